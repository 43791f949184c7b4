// bandBuilders.h - band structures built through the stand-in host for tests and
// benchmarks: a disk band made by the engine, arrays from C++ lists, field surgery.
#ifndef LSGRAV_TESTS_BANDBUILDERS_H
#define LSGRAV_TESTS_BANDBUILDERS_H

#include "mex.h"
#include "narrowband2Dmex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace bandtest {

inline mxArray* int32Matrix(const std::vector<int>& values, mwSize m, mwSize n)
{
    mxArray* array = mxCreateNumericMatrix(m, n, mxINT32_CLASS, mxREAL);
    std::copy(values.begin(), values.end(), static_cast<int32_t*>(mxGetData(array)));
    return array;
}

inline mxArray* int32Column(const std::vector<int>& values)
{
    return int32Matrix(values, static_cast<mwSize>(values.size()), 1);
}

inline mxArray* doubleMatrix(const std::vector<double>& values, mwSize m, mwSize n)
{
    mxArray* array = mxCreateDoubleMatrix(m, n, mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(array));
    return array;
}

inline std::vector<int> int32Values(const mxArray* array)
{
    const auto* data = static_cast<const int32_t*>(mxGetData(array));
    return std::vector<int>(data, data + mxGetNumberOfElements(array));
}

inline std::vector<double> doubleValues(const mxArray* array)
{
    const double* data = mxGetPr(array);
    return std::vector<double>(data, data + mxGetNumberOfElements(array));
}

inline const mxArray* field(const mxArray* s, const char* name)
{
    return mxGetField(s, 0, name);
}

/// Replaces (or adds) a field; the old value is destroyed.
inline void setField(mxArray* s, const char* name, mxArray* value)
{
    mxAddField(s, name);
    mxSetField(s, 0, name, value);
}

inline void removeField(mxArray* s, const char* name)
{
    mxRemoveField(s, mxGetFieldNumber(s, name));
}

inline std::vector<std::string> fieldNames(const mxArray* s)
{
    std::vector<std::string> names;
    for (int f = 0; f < mxGetNumberOfFields(s); ++f) names.emplace_back(mxGetFieldNameByNumber(s, f));
    return names;
}

/// Zero crossings along the grid edges of psi as [row col] points, in scan order.
inline std::vector<double> zeroCrossings(const std::vector<double>& psi, int M, int N)
{
    std::vector<double> rows, cols;
    auto edge = [&](int a, int b) {
        if ((psi[a] < 0) == (psi[b] < 0)) return;
        const double t = -psi[a] / (psi[b] - psi[a]);
        rows.push_back((a % M) + t * ((b % M) - (a % M)));
        cols.push_back((a / M) + t * ((b / M) - (a / M)));
    };
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < M; ++r) {
            const int k = r + c * M;
            if (c + 1 < N) edge(k, k + M);
            if (r + 1 < M) edge(k, k + 1);
        }
    rows.insert(rows.end(), cols.begin(), cols.end());
    return rows;  // K rows then K columns: the column-major K x 2 matrix
}

/// A band structure of the given form for the level-set grid psi (M x N), built by the
/// engine from scratch, with its curve points on the zero crossings of psi's band.
inline mxArray* bandFromGrid(const std::vector<double>& psi, int M, int N, int bw, double alpha = 0.0,
                             double dt = 0.5, NBstructForm form = NBstructForm::full)
{
    const int imgSz[2] = {M, N};
    mxNBcont band(bw, imgSz, alpha);
    band.setdt(dt);
    band.form = form;
    band.initNB(psi.data());
    const std::vector<double> points =
        zeroCrossings(std::vector<double>(band.Psi, band.Psi + psi.size()), M, N);
    const std::size_t K = points.size() / 2;
    band.curveRow.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(K));
    band.curveCol.assign(points.begin() + static_cast<std::ptrdiff_t>(K), points.end());
    return band.convertCpp2Mex();
}

/// A disk (Psi = distance - radius) centred on an M x N grid, as a band structure.
inline mxArray* diskBand(int M, int N, double radius, int bw, double alpha = 0.0, double dt = 0.5,
                         NBstructForm form = NBstructForm::full)
{
    std::vector<double> psi(static_cast<std::size_t>(M) * N);
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < M; ++r)
            psi[r + static_cast<std::size_t>(c) * M] = std::hypot(r - (M - 1) / 2.0, c - (N - 1) / 2.0) - radius;
    return bandFromGrid(psi, M, N, bw, alpha, dt, form);
}

/// A band structure without any sign change: every layer empty, for any bw.
inline mxArray* emptyBand(int bw, int M = 3, int N = 4)
{
    return diskBand(M, N, -1.0, bw);
}

}  // namespace bandtest

#endif
