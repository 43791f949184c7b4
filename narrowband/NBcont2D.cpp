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

// The container's own grids: plain blocks of the nothrow array allocation.
const GridAllocator ownGrids = {
    [](std::size_t bytes) { return ::operator new[](bytes, std::nothrow); },
    [](void* block) { ::operator delete[](block); },
};

// A reservation size; a negative one (from a width or size nobody validated) reserves nothing.
std::size_t roomFor(long long n) {
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

NBcont::NBcont() : alpha(0.0), dt(0.5), gridAllocator(&ownGrids), ownsGrids(true) {
    setNullNBvars();
    setNullImgvars();
}

NBcont::NBcont(int bw) : alpha(0.0), dt(0.5), gridAllocator(&ownGrids), ownsGrids(true) {
    initSetBW(bw);
    setNullImgvars();
}

NBcont::NBcont(int bw, const int* imgSz) : alpha(0.0), dt(0.5), gridAllocator(&ownGrids), ownsGrids(true) {
    initSetBW(bw);
    initSetImgSz(imgSz);
}

NBcont::~NBcont() {
    if (!ownsGrids) return;
    if (Psi != nullptr) gridAllocator->release(Psi);
    if (locNB != nullptr) gridAllocator->release(locNB);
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
    allocateGrids(sz, "ERROR: Problem allocating Psi in initSetImgSz\n",
                  "ERROR: Problem allocating locNB in initSetImgSz\n");
    std::fill_n(locNB, static_cast<std::size_t>(sz[0]) * static_cast<std::size_t>(sz[1]), -1);
    const std::size_t room = roomFor((4LL * bw + 4) * (static_cast<long long>(sz[0]) + sz[1]));
    indices.reserve(room);
    bandDist.reserve(room);
    velExtInd.reserve(room);
}

void NBcont::allocateGrids(const int* sz, const char* psiText, const char* locNBText) {
    imgSz[0] = sz[0];
    imgSz[1] = sz[1];
    const long long n = (sz[0] < 0 || sz[1] < 0) ? -1 : static_cast<long long>(sz[0]) * sz[1];
    // Pixel indices are ints: a grid they cannot index counts as one that cannot be had.
    const bool indexable = n >= 0 && n <= std::numeric_limits<int>::max();
    const std::size_t count = indexable ? static_cast<std::size_t>(n) : 0;
    Psi = indexable ? static_cast<double*>(gridAllocator->allocate(count * sizeof(double))) : nullptr;
    locNB = indexable ? static_cast<int*>(gridAllocator->allocate(count * sizeof(int))) : nullptr;
    if (Psi != nullptr && locNB != nullptr) return;
    // Release the grid that did come, so that a failed sizing leaves no half-sized container.
    const bool psiFailed = Psi == nullptr;
    if (Psi != nullptr) gridAllocator->release(Psi);
    if (locNB != nullptr) gridAllocator->release(locNB);
    Psi = nullptr;
    locNB = nullptr;
    reportAllocationFailure(psiFailed ? psiText : locNBText);
}

void NBcont::handOverGrids() {
    ownsGrids = false;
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
