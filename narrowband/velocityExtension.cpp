// velocityExtension.cpp: not written yet
