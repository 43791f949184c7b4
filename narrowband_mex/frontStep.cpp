// frontStep.cpp: not written yet
