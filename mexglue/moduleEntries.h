// moduleEntries.h - the entry of every module, callable from a host or from tests.
// Each module's mexFunction forwards to one of these (mexEntry.cpp).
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
