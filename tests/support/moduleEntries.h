// moduleEntries.h - the entry of every module, for the tests, benchmarks and fuzzers that
// call them through the stand-in host. A module's mexFunction forwards to its entry.
#ifndef LSGRAV_MODULEENTRIES_H
#define LSGRAV_MODULEENTRIES_H

#include "mex.h"

void frontStepEntry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void bandRefreshEntry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void bandInitEntry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void fieldFromLevelEntry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void fieldDeltaBandEntry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void sectionGravityEntry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void sectionGravityDeltaEntry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void lsgravInvertSessionEntry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
