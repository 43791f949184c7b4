// Ensemble.h - many inversions of one survey, each member changing one thing of the shared
// problem (its start, contrast, curvature weight, noise or regional), run on the thread pool
// one member per thread, and the statistics of the members that fit: the probability map,
// the spread of mass and centroid, the depth-contrast trade-off. Host-free; a host drives it
// in time-bounded chunks (run) so that it stays interruptible.
#ifndef LSGRAV_ENSEMBLE_H
#define LSGRAV_ENSEMBLE_H

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Inversion.h"
#include "inversionOptions.h"
#include "sectionGravity.h"

namespace lsgrav::inversion {

/// What every member shares: one survey on the physical model.
struct EnsembleProblem {
    gravity::Section section;
    std::vector<double> stationX, stationZ;
    std::vector<double> observed;  ///< S x columns (1: gz, 2: [gz gx]), NaN left out
    long dataColumns = 1;
    std::vector<double> sigma;  ///< one value or one per datum
    long sigmaRows = 1, sigmaColumns = 1;
    std::unique_ptr<bool[]> outside, inside;  ///< M x N, or null when not given
    InversionSettings settings;
    ContrastChoice contrast;
};

/// One member: the problem with at most these changes (NaN / -2 / empty: the problem's).
struct EnsembleMember {
    std::string label;
    std::vector<double> startPsi;  ///< M x N start; empty: the start from the member's data
    double contrast = std::numeric_limits<double>::quiet_NaN();  ///< a known contrast
    double alpha = std::numeric_limits<double>::quiet_NaN();
    /// >= 0: noise of the data's sigma drawn from this seed added to the data, and the target
    /// twice the problem's (the data's own noise and the redrawn noise)
    std::int64_t noiseSeed = -1;
    int regionalDegree = -2;  ///< -1 none ... 3; -2: the problem's
};

/// count standard normal numbers from seed: splitmix64 uniforms through the Box-Muller
/// transform, the same on every host for the same seed.
std::vector<double> standardNormal(std::uint64_t seed, std::size_t count);

/// The member's data: the observed data plus sigma times standardNormal(seed, S * columns),
/// column-major (NaN data stay NaN); the observed data when it draws no noise.
std::vector<double> memberData(const EnsembleProblem& problem, const EnsembleMember& member);

/// The area-weighted centroid [x z] (m) of the body's pieces; NaN without a body.
struct Centroid {
    double x = std::numeric_limits<double>::quiet_NaN(), z = std::numeric_limits<double>::quiet_NaN();
};
Centroid centroidOf(const std::vector<Piece>& pieces);

/// What the fitting members agree on. A member fits when it has finished (not interrupted,
/// no error) with chi^2 at or below its target.
struct EnsembleSummary {
    int finished = 0, fitting = 0;
    std::vector<double> probability;  ///< M x N: fraction of the fitting members with Psi <= 0 there
    /// Over the fitting members, or over the finished members when none fits.
    double massMean = 0.0, massSpread = 0.0, massLow = 0.0, massHigh = 0.0;
    Centroid centroidMean, centroidSpread, centroidLow, centroidHigh;
};

/// One finished member on the depth-contrast trade-off: its final contrast (kg/m^3), chi^2,
/// mass (kg/m) and the depth of its centroid (m).
struct TradeoffRow {
    std::size_t member = 0;
    double contrast = 0.0, chi2 = 0.0, mass = 0.0, depth = 0.0;
    bool fits = false;
};

class Ensemble {
public:
    /// Checks the members against the problem (start sizes, alphas, contrasts, degrees) and
    /// the problem by building the first member's inversion; throws ArgumentError naming
    /// the fault (reason badMember for a member's own).
    Ensemble(EnsembleProblem problem, std::vector<EnsembleMember> members);
    ~Ensemble();

    /// Runs unfinished members on up to `threads` threads of the pool, one member per
    /// thread, until they all stop or about `seconds` have passed; returns true when every
    /// member has stopped. Members are taken in order, so the first ones finish first.
    bool run(double seconds, int threads);
    /// Stops every running member (reason interrupted); members not yet started stay so.
    void interrupt();

    std::size_t size() const { return members_.size(); }
    const gravity::Section& section() const { return problem_.section; }
    const EnsembleMember& member(std::size_t i) const { return members_[i]; }
    /// The member's inversion; null when it has not started or failed to start.
    const Inversion* inversion(std::size_t i) const { return runs_[i].get(); }
    /// The text of the error that stopped the member; empty when none did.
    const std::string& error(std::size_t i) const { return errors_[i]; }
    bool finished(std::size_t i) const;
    bool fits(std::size_t i) const;
    EnsembleSummary summary() const;
    /// The finished members, by contrast (members of one contrast in their order).
    std::vector<TradeoffRow> tradeoff() const;

private:
    void start(std::size_t i);  // builds member i's inversion, or keeps its error

    EnsembleProblem problem_;
    std::vector<EnsembleMember> members_;
    std::vector<std::unique_ptr<Inversion>> runs_;
    std::vector<std::string> errors_;
    std::vector<unsigned char> done_;  // stopped, or failed
};

}  // namespace lsgrav::inversion

#endif
