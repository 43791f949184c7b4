// narrowband2D.cpp: not written yet
