// nearestCurvePoints.cpp: not written yet
