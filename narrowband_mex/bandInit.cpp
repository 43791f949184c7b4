// bandInit.cpp: not written yet
