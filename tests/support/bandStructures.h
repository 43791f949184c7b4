// bandStructures.h - host arrays and band structures through the stand-in host: arrays
// from C++ lists and back, field surgery, and band structures built by the engine.
#ifndef LSGRAV_TESTSUPPORT_BANDSTRUCTURES_H
#define LSGRAV_TESTSUPPORT_BANDSTRUCTURES_H

#include "mex.h"
#include "narrowband2Dmex.h"

#include <string>
#include <vector>

namespace testsupport {

mxArray* int32Matrix(const std::vector<int>& values, mwSize m, mwSize n);
mxArray* int32Column(const std::vector<int>& values);
mxArray* doubleMatrix(const std::vector<double>& values, mwSize m, mwSize n);
std::vector<int> int32Values(const mxArray* array);
std::vector<double> doubleValues(const mxArray* array);

const mxArray* field(const mxArray* s, const char* name);
/// Replaces (or adds) a field; the old value is destroyed.
void setField(mxArray* s, const char* name, mxArray* value);
void removeField(mxArray* s, const char* name);
std::vector<std::string> fieldNames(const mxArray* s);

/// A band structure of the given form for the level-set grid psi (M x N), built by the
/// engine from scratch, with its curve points on the zero crossings of psi's band.
mxArray* bandFromGrid(const std::vector<double>& psi, int M, int N, int bw, double alpha = 0.0,
                      double dt = 0.5, NBstructForm form = NBstructForm::full);

/// The band structure of a disk centred on an M x N grid.
mxArray* diskBand(int M, int N, double radius, int bw, double alpha = 0.0, double dt = 0.5,
                  NBstructForm form = NBstructForm::full);

/// A band structure without any sign change: every layer empty, for any bw.
mxArray* emptyBand(int bw, int M = 3, int N = 4);

}  // namespace testsupport

#endif
