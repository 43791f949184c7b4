// fftwResources.h - FFTW memory and plans owned by scope, and the transform sizes the
// FFT paths use.
#ifndef LSGRAV_FFTWRESOURCES_H
#define LSGRAV_FFTWRESOURCES_H

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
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

/// One plan, destroyed on scope exit. Plans are made and destroyed on the calling thread
/// only (the planner is not thread-safe); executing them on any thread is.
class Plan {
public:
    explicit Plan(fftw_plan plan) : plan_(plan)
    {
        if (!plan_)
            throw std::bad_alloc();
    }
    ~Plan() { fftw_destroy_plan(plan_); }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    fftw_plan get() const { return plan_; }

private:
    fftw_plan plan_;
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

}  // namespace lsgrav::fftw

#endif
