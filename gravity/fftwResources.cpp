// fftwResources.cpp - the table of shared plans and the lock around FFTW's planner.
#include "fftwResources.h"

#include <map>

namespace lsgrav::fftw {

namespace {

// Lengths whose plans are kept until unload; further lengths get plans of their own.
constexpr std::size_t largestKeptLengthCount = 32;

struct PlanTable {
    // Declared first: the plans below are destroyed while it exists. Recursive, because a
    // plan made under it may have to be destroyed under it.
    std::recursive_mutex planner;
    std::map<long long, std::shared_ptr<const RealPlans>> plans;
};

PlanTable& planTable()
{
    static PlanTable table;
    return table;
}

}  // namespace

std::shared_ptr<const RealPlans> RealPlans::of(long long length)
{
    PlanTable& table = planTable();
    const std::lock_guard<std::recursive_mutex> lock(table.planner);
    const auto found = table.plans.find(length);
    if (found != table.plans.end()) return found->second;
    const int n = static_cast<int>(length);
    const Buffer<double> real(length), spectrum(spectrumSize(length));
    const fftw_plan forward = fftw_plan_dft_r2c_1d(n, real.data(), asComplex(spectrum.data()), FFTW_ESTIMATE);
    const fftw_plan backward =
        fftw_plan_dft_c2r_1d(n, asComplex(spectrum.data()), real.data(), FFTW_ESTIMATE);
    if (!forward || !backward) {
        if (forward) fftw_destroy_plan(forward);
        if (backward) fftw_destroy_plan(backward);
        throw std::bad_alloc();
    }
    std::shared_ptr<const RealPlans> plans(new RealPlans(forward, backward, &table.planner));
    if (table.plans.size() < largestKeptLengthCount) table.plans.emplace(length, plans);
    return plans;
}

RealPlans::~RealPlans()
{
    const std::lock_guard<std::recursive_mutex> lock(*planner_);
    fftw_destroy_plan(forward_);
    fftw_destroy_plan(backward_);
}

}  // namespace lsgrav::fftw
