// NBcont2D.cpp: not written yet
