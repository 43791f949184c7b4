// bandRefresh.cpp: not written yet
