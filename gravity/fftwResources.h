// fftwResources.h - FFTW memory owned by scope, plans shared by every thread and call, and
// the transform sizes and spectrum arithmetic the FFT paths use.
#ifndef LSGRAV_FFTWRESOURCES_H
#define LSGRAV_FFTWRESOURCES_H

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

namespace lsgrav::fftw {

/// Memory from fftw_malloc, aligned for its vector code; released on scope exit.
template <class T>
class Buffer {
public:
    explicit Buffer(std::size_t count)
        : data_(static_cast<T*>(fftw_malloc(sizeof(T) * std::max<std::size_t>(count, 1)))),
          count_(count)
    {
        if (!data_)
            throw std::bad_alloc();
    }
    ~Buffer() { fftw_free(data_); }
    Buffer(Buffer&& other) noexcept : data_(other.data_), count_(other.count_)
    {
        other.data_ = nullptr;
        other.count_ = 0;
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer& operator=(Buffer&&) = delete;

    T* data() const { return data_; }
    std::size_t size() const { return count_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    void clear() const { std::fill(data_, data_ + count_, T()); }

private:
    T* data_;
    std::size_t count_;
};

/// Spectra are kept as interleaved (real, imaginary) doubles.
inline fftw_complex* asComplex(double* spectrum)
{
    return reinterpret_cast<fftw_complex*>(spectrum);
}

/// The forward (real to spectrum) and backward (spectrum to real, unnormalised) transforms
/// of one length, for arrays from Buffer (the plans expect its alignment). Running them from
/// several threads at once is safe; making and destroying plans is serialised here, as
/// FFTW's planner requires, so that host threads may call any FFT path at the same time.
class RealPlans {
public:
    /// The plans of this length, shared with every other caller; throws std::bad_alloc when
    /// FFTW cannot make them.
    static std::shared_ptr<const RealPlans> of(long long length);

    ~RealPlans();
    RealPlans(const RealPlans&) = delete;
    RealPlans& operator=(const RealPlans&) = delete;

    void forward(double* real, double* spectrum) const
    {
        fftw_execute_dft_r2c(forward_, real, asComplex(spectrum));
    }
    /// Overwrites the spectrum.
    void backward(double* spectrum, double* real) const
    {
        fftw_execute_dft_c2r(backward_, asComplex(spectrum), real);
    }

private:
    RealPlans(fftw_plan forward, fftw_plan backward, std::recursive_mutex* planner)
        : forward_(forward), backward_(backward), planner_(planner)
    {
    }

    fftw_plan forward_, backward_;
    std::recursive_mutex* planner_;
};

/// The smallest even length >= minimum whose prime factors are at most 7: FFTW's fast sizes.
inline long long transformLength(long long minimum)
{
    for (long long length = std::max(2LL, minimum + (minimum & 1));; length += 2) {
        long long rest = length;
        for (const int prime : {2, 3, 5, 7})
            while (rest % prime == 0)
                rest /= prime;
        if (rest == 1)
            return length;
    }
}

/// Doubles of the spectrum of a real transform of this length.
inline std::size_t spectrumSize(long long length)
{
    return 2 * (static_cast<std::size_t>(length) / 2 + 1);
}

/// sum += a * b for spectra, multiplied out by hand: the values are finite, so the
/// infinity rules of std::complex's product are not needed, and the loop vectorises.
inline void addProduct(const double* __restrict a, const double* __restrict b, double* __restrict sum,
                       std::size_t size)
{
    for (std::size_t j = 0; j < size; j += 2) {
        sum[j] += a[j] * b[j] - a[j + 1] * b[j + 1];
        sum[j + 1] += a[j] * b[j + 1] + a[j + 1] * b[j];
    }
}

/// sumA += m * a and sumB += m * b for spectra of `size` doubles: one pass over m for two
/// kernels, as the two components of a field share the body's spectrum.
inline void addProductPair(const double* __restrict m, const double* __restrict a, const double* __restrict b,
                           double* __restrict sumA, double* __restrict sumB, std::size_t size)
{
    for (std::size_t j = 0; j < size; j += 2) {
        const double re = m[j], im = m[j + 1];
        sumA[j] += re * a[j] - im * a[j + 1];
        sumA[j + 1] += re * a[j + 1] + im * a[j];
        sumB[j] += re * b[j] - im * b[j + 1];
        sumB[j + 1] += re * b[j + 1] + im * b[j];
    }
}

}  // namespace lsgrav::fftw

#endif
