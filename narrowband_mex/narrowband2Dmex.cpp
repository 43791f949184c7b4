// narrowband2Dmex.cpp: not written yet
