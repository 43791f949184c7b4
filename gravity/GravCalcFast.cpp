// GravCalcFast.cpp: not written yet
