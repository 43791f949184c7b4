// keptTransforms.h - kernel spectra kept between calls for one geometry, filled slot by slot by
// the calls that need them. Several host threads may fill and read one table at a time.
#ifndef LSGRAV_KEPTTRANSFORMS_H
#define LSGRAV_KEPTTRANSFORMS_H

#include "fftwResources.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lsgrav::gravity {

/// slotCount slots of spectraPerSlot spectra, each spectrum `stride` doubles, padded so that
/// every spectrum keeps the alignment FFTW's shared plans expect. A slot is empty, being
/// written by one call, or ready; a call that finds it being written transforms for itself
/// meanwhile, so nobody waits and nobody reads half a slot. Memory is taken from the system
/// as slots are written.
class SpectraTable {
public:
    SpectraTable(std::size_t slotCount, int spectraPerSlot, std::size_t spectrumSize)
        : stride_((spectrumSize + 7) / 8 * 8), slotSize_(stride_ * static_cast<std::size_t>(spectraPerSlot)),
          data_(slotSize_ * slotCount), states_(new std::atomic<unsigned char>[slotCount])
    {
        for (std::size_t slot = 0; slot < slotCount; ++slot)
            states_[slot].store(empty, std::memory_order_relaxed);
        askForLargePages(data_.data(), data_.size() * sizeof(double));
    }

    /// The bytes a table of this shape holds once filled.
    static std::size_t bytesFor(std::size_t slotCount, int spectraPerSlot, std::size_t spectrumSize)
    {
        const std::size_t perSlot = (spectrumSize + 7) / 8 * 8 * static_cast<std::size_t>(spectraPerSlot);
        return slotCount * (perSlot * sizeof(double) + 1);
    }

    /// Doubles from one spectrum of a slot to the next.
    std::size_t stride() const { return stride_; }

    /// The slot's first spectrum when it is ready, else null.
    const double* ready(std::size_t slot) const
    {
        return states_[slot].load(std::memory_order_acquire) == full ? data_.data() + slot * slotSize_
                                                                     : nullptr;
    }
    /// Where to write an empty slot, which this call then owns until publish(slot); null when
    /// the slot is not empty.
    double* claim(std::size_t slot) const
    {
        unsigned char expected = empty;
        return states_[slot].compare_exchange_strong(expected, writing, std::memory_order_acquire)
                   ? data_.data() + slot * slotSize_
                   : nullptr;
    }
    /// Makes a claimed slot's spectra readable by every call.
    void publish(std::size_t slot) const { states_[slot].store(full, std::memory_order_release); }

private:
    static constexpr unsigned char empty = 0, writing = 1, full = 2;

    // A table of many megabytes is written once, page by page: with 2 MB pages the first
    // writes cost a few page faults instead of thousands.
    static void askForLargePages(void* data, std::size_t bytes)
    {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        const std::uintptr_t largePage = std::uintptr_t(1) << 21;
        const std::uintptr_t begin =
            (reinterpret_cast<std::uintptr_t>(data) + largePage - 1) & ~(largePage - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(largePage - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
#else
        (void)data;
        (void)bytes;
#endif
    }

    std::size_t stride_, slotSize_;
    fftw::Buffer<double> data_;
    std::unique_ptr<std::atomic<unsigned char>[]> states_;
};

}  // namespace lsgrav::gravity

#endif
