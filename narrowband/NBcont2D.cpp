// NBcont2D.cpp - construction, sizing, setters and release of the band container.
#include "NBcont2D.h"
#include "allocationFailure.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// A grid of n entries, or null when the allocation fails. A count that is negative or
// larger than an int can index counts as a failed allocation: pixel indices are ints.
template <class T>
T* allocateGrid(long long n) {
    if (n < 0 || n > std::numeric_limits<int>::max()) return nullptr;
    return new (std::nothrow) T[static_cast<std::size_t>(n)];
}

// A reservation size; a negative one (from a width or size nobody validated) reserves nothing.
std::size_t roomFor(long long n) {
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

NBcont::NBcont() : alpha(0.0), dt(0.5) {
    setNullNBvars();
    setNullImgvars();
}

NBcont::NBcont(int bw) : alpha(0.0), dt(0.5) {
    initSetBW(bw);
    setNullImgvars();
}

NBcont::NBcont(int bw, const int* imgSz) : alpha(0.0), dt(0.5) {
    initSetBW(bw);
    initSetImgSz(imgSz);
}

NBcont::~NBcont() {
    if (Psi != nullptr) delete[] Psi;
    if (locNB != nullptr) delete[] locNB;
}

void NBcont::setNullNBvars() {
    bw = 0;
}

void NBcont::initSetBW(int b) {
    bw = b;
    headLocs.reserve(roomFor(static_cast<long long>(b) + 2));
    prevHeadLocs.reserve(roomFor(static_cast<long long>(b) + 2));
    headLocs.push_back(0);
}

void NBcont::setNullImgvars() {
    imgSz[0] = 0;
    imgSz[1] = 0;
    Psi = nullptr;
    locNB = nullptr;
}

void NBcont::initSetImgSz(const int* sz) {
    if (bw == 0) throw "Unsupported action: trying to init imgSz before bandwidth";
    imgSz[0] = sz[0];
    imgSz[1] = sz[1];
    const long long n = (sz[0] < 0 || sz[1] < 0) ? -1 : static_cast<long long>(sz[0]) * sz[1];
    Psi = allocateGrid<double>(n);
    locNB = allocateGrid<int>(n);
    if (Psi == nullptr || locNB == nullptr) {
        // Release the grid that did come, so that a failed sizing leaves no half-sized container.
        const bool psiFailed = Psi == nullptr;
        delete[] Psi;
        delete[] locNB;
        Psi = nullptr;
        locNB = nullptr;
        if (psiFailed) reportAllocationFailure("ERROR: Problem allocating Psi in initSetImgSz\n");
        reportAllocationFailure("ERROR: Problem allocating locNB in initSetImgSz\n");
    }
    std::fill_n(locNB, n, -1);
    const std::size_t room = roomFor((4LL * bw + 4) * (static_cast<long long>(sz[0]) + sz[1]));
    indices.reserve(room);
    bandDist.reserve(room);
    velExtInd.reserve(room);
}

void NBcont::setBW(int b) {
    if (bw != 0) throw "Unsupported action: trying to reset bw";
    initSetBW(b);
}

void NBcont::setImgSz(const int* sz) {
    if (Psi != nullptr) throw "Unsupported action: trying to reset imgSz";
    initSetImgSz(sz);
}

void NBcont::setAlpha(double a) {
    if (!(a >= 0.0)) throw "ERROR: trying to set a negative alpha";
    alpha = a;
}

void NBcont::setdt(double d) {
    if (!(d >= 0.0)) throw "ERROR: trying to set a negative dt";
    dt = d;
}

void NBcont::setPsi(const double* src) {
    if (Psi == nullptr) throw "ERROR: Trying to write to Psi before it's allocated";
    std::copy_n(src, static_cast<std::size_t>(imgSz[0]) * static_cast<std::size_t>(imgSz[1]), Psi);
}
