// GravCalc2D.cpp: not written yet
