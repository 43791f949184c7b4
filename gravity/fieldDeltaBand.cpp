// fieldDeltaBand.cpp: not written yet
