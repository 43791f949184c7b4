// mexEntry.cpp - the two exports of a module. Built once per module with
// LSGRAV_ENTRY naming the entry function that the module offers.
// Everything else in a module is hidden; the version script names these two.
#include "moduleEntries.h"

#ifndef LSGRAV_ENTRY
#error "LSGRAV_ENTRY must name the module's entry function"
#endif

#define LSGRAV_EXPORT __attribute__((visibility("default")))

extern "C" LSGRAV_EXPORT const char* mexVersion(void)
{
    return "MATLAB R14 native";
}

LSGRAV_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    LSGRAV_ENTRY(nlhs, plhs, nrhs, prhs);
}
