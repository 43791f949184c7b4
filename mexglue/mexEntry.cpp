// mexEntry.cpp - the two exports of a module. Built once per module with
// LSGRAV_ENTRY naming the entry function that the module offers.
#include "moduleEntries.h"

#ifndef LSGRAV_ENTRY
#error "LSGRAV_ENTRY must name the module's entry function"
#endif

extern "C" const char* mexVersion(void)
{
    return "MATLAB R14 native";
}

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    LSGRAV_ENTRY(nlhs, plhs, nrhs, prhs);
}
