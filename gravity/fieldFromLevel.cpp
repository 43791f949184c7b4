// fieldFromLevel.cpp: not written yet
