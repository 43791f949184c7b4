// surveyAdvice.h - the checks of a problem and of its result that catch the usual mistakes
// (stations in the wrong place or unit, data or sigma in the wrong unit, a contrast or
// strike in the wrong unit, too few data, a fit that says nothing), each with a reason and a
// text that says what looks wrong, the likely cause and what to check. The hosts raise them
// as warnings lsgrav:lsgravInvert:<reason>.
#ifndef LSGRAV_SURVEYADVICE_H
#define LSGRAV_SURVEYADVICE_H

#include <string>
#include <vector>

#include "sectionGravity.h"

namespace lsgrav::inversion {

struct Advice {
    const char* reason;  ///< one of adviceReasons()
    std::string text;
};

/// The thresholds the checks use (stated in the hosts' help).
namespace adviceLimits {
constexpr double smallestContrast = 10.0;   ///< kg/m^3: a smaller |contrast| is in another unit
constexpr double fewestData = 5;            ///< fewer data cannot place a body
constexpr double smallestSpacing = 0.1;     ///< median station spacing in cells, at least
constexpr double largestSpacing = 100.0;    ///< and at most
constexpr double noiseMultiple = 2.0;       ///< data all within this many sigma: noise alone
constexpr double amplitudeMargin = 2.0;     ///< data beyond this many times the filled section
constexpr double amplitudeSigmas = 3.0;     ///< and beyond it by this many sigma
constexpr double scatterFraction = 0.25;    ///< data scatter below this fraction of sigma
constexpr int scatterStations = 10;         ///< stations with gz the scatter needs
constexpr double massBeyondFraction = 0.1;  ///< of the mass beyond the station span
}  // namespace adviceLimits

/// Every reason a check can give, in the order of the checks.
const std::vector<const char*>& adviceReasons();

/// What the checks of a problem read. anomaly and inverseVariance are S x 2 [gz gx] as the
/// loop keeps them (inverse variance 0 for a datum left out); the anomaly is the data less
/// the regional fitted to them alone (the data when no regional is fitted), so that its
/// chi^2 is that of no body. section is null for a model without geometry in metres (the
/// seed model): then only the checks of the data run.
struct ProblemFacts {
    const gravity::SectionModel* section = nullptr;
    gravity::Stations stations;
    const std::vector<double>* anomaly = nullptr;
    const std::vector<double>* inverseVariance = nullptr;
    const std::vector<unsigned char>* outside = nullptr;  ///< empty: no mask
    double contrast = 0.0;  ///< kg/m^3: the contrast, or of its bounds the larger in size
    int dataUsed = 0;
    double startChi2 = 0.0;
    double target = 0.0;
};

/// The checks of the problem, before the loop runs.
std::vector<Advice> adviseProblem(const ProblemFacts& facts);

/// What the checks of a result read.
struct ResultFacts {
    double mass = 0.0;                ///< kg/m
    double massBeyondStations = 0.0;  ///< kg/m in the cells beyond the first or last station
    int contrastBound = 0;            ///< -1 / +1: the fitted contrast sits on its lower / upper bound
    double contrast = 0.0, lowest = 0.0, highest = 0.0;  ///< kg/m^3: the final one and the bounds
};

/// The checks of the result: more than adviceLimits::massBeyondFraction of the mass beyond
/// the station span, a contrast that ended on its bound.
std::vector<Advice> adviseResult(const ResultFacts& facts);

}  // namespace lsgrav::inversion

#endif
