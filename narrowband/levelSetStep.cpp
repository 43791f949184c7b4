// levelSetStep.cpp: not written yet
