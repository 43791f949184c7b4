// bandStructures.cpp - host arrays and band structures through the stand-in host.
#include "bandStructures.h"

#include "diskLevelSet.h"
#include "zeroCrossingPoints.h"

#include <algorithm>
#include <cstdint>

namespace testsupport {

mxArray* int32Matrix(const std::vector<int>& values, mwSize m, mwSize n)
{
    mxArray* array = mxCreateNumericMatrix(m, n, mxINT32_CLASS, mxREAL);
    std::copy(values.begin(), values.end(), static_cast<int32_t*>(mxGetData(array)));
    return array;
}

mxArray* int32Column(const std::vector<int>& values)
{
    return int32Matrix(values, static_cast<mwSize>(values.size()), 1);
}

mxArray* doubleMatrix(const std::vector<double>& values, mwSize m, mwSize n)
{
    mxArray* array = mxCreateDoubleMatrix(m, n, mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(array));
    return array;
}

std::vector<int> int32Values(const mxArray* array)
{
    const auto* data = static_cast<const int32_t*>(mxGetData(array));
    return std::vector<int>(data, data + mxGetNumberOfElements(array));
}

std::vector<double> doubleValues(const mxArray* array)
{
    const double* data = mxGetPr(array);
    return std::vector<double>(data, data + mxGetNumberOfElements(array));
}

const mxArray* field(const mxArray* s, const char* name)
{
    return mxGetField(s, 0, name);
}

void setField(mxArray* s, const char* name, mxArray* value)
{
    mxAddField(s, name);
    mxSetField(s, 0, name, value);
}

void removeField(mxArray* s, const char* name)
{
    mxRemoveField(s, mxGetFieldNumber(s, name));
}

std::vector<std::string> fieldNames(const mxArray* s)
{
    std::vector<std::string> names;
    for (int f = 0; f < mxGetNumberOfFields(s); ++f) names.emplace_back(mxGetFieldNameByNumber(s, f));
    return names;
}

mxArray* bandFromGrid(const std::vector<double>& psi, int M, int N, int bw, double alpha, double dt,
                      NBstructForm form)
{
    const int imgSz[2] = {M, N};
    mxNBcont band(bw, imgSz, alpha);
    band.setdt(dt);
    band.form = form;
    band.initNB(psi.data());
    setCurveFromZeroCrossings(band);
    return band.convertCpp2Mex();
}

mxArray* diskBand(int M, int N, double radius, int bw, double alpha, double dt, NBstructForm form)
{
    return bandFromGrid(centredDiskLevelSet(M, N, radius), M, N, bw, alpha, dt, form);
}

mxArray* emptyBand(int bw, int M, int N)
{
    return diskBand(M, N, -1.0, bw);
}

}  // namespace testsupport
