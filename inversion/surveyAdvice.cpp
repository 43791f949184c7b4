// surveyAdvice.cpp - each check is a small function of the facts; the texts are written
// once here for every host.
#include "surveyAdvice.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace lsgrav::inversion {

namespace {

// Fills a printf pattern with its arguments. Nothing converts an argument to the type its
// specifier asks for, so each call has to pair them exactly: %zu with a std::size_t, %d with an
// int, %g with a double. That is why fewestData, a double, is printed with %g beside dataUsed, an
// int, with %d.
std::string format(const char* pattern, ...)
{
    // vsnprintf writes at most 639 characters and the terminating zero, so a longer text is cut at
    // its end rather than overrunning the buffer. Keep this in mind when lengthening a message.
    char text[640];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// z grows downward, so top is the smaller of the two z values.
struct Span {
    double left, right;  // the section's outer edges in x
    double top, bottom;  // and in z
};

// x0 and z0 are the centre of the first cell, hence the half cell taken off on one side and added
// on the other. With x0 = 5, dx = 10 and 4 columns, left is 0 and right is 5 + 3.5 * 10 = 40.
Span spanOf(const gravity::Section& s)
{
    return {s.x0 - 0.5 * s.dx, s.x0 + (s.columns - 0.5) * s.dx, s.z0 - 0.5 * s.dz,
            s.z0 + (s.rows - 0.5) * s.dz};
}

// A datum that was left out has inverse variance 0 and would give an infinite sigma, so callers
// drop those before they ask. An inverse variance of 100 gives 0.1.
double sigmaOf(double inverseVariance)
{
    return 1.0 / std::sqrt(inverseVariance);
}

// The top of the cells that may hold the body in column c: the section's top, or the top
// of the first cell below those kept outside.
double bodyTop(const ProblemFacts& f, int c)
{
    // The mask is stored column by column, the row running fastest. Only the unbroken run of
    // masked cells from the top is skipped; a masked cell further down has no effect. A column
    // masked throughout ends with r = rows, and the result is then the section's bottom.
    const gravity::Section& s = f.section->section;
    int r = 0;
    if (!f.outside->empty())
        while (r < s.rows && (*f.outside)[r + static_cast<std::size_t>(c) * s.rows]) ++r;
    return spanOf(s).top + r * s.dz;
}

// Puts each station in at most one of two groups, beyond the section's sides or buried in it, and
// raises one advice per group that is not empty, however many stations are in it.
void checkStationPlaces(const ProblemFacts& f, std::vector<Advice>& out)
{
    // A station on the ground may sit in the cell the ground line crosses; one more than a
    // cell below the top of the cells that may hold the body is buried in them.
    const gravity::Section& s = f.section->section;
    const Span span = spanOf(s);
    std::size_t beyond = 0, inBody = 0, example = 0;
    for (std::size_t i = 0; i < f.stations.count; ++i) {
        const double x = f.stations.x[i], z = f.stations.z[i];
        if (x < span.left || x > span.right) {
            ++beyond;
            continue;
        }
        // A station exactly on the right edge passes the test above but falls one column too far:
        // with left 0, dx 10 and 4 columns, x = 40 gives column 4, which the clamp brings back to
        // 3. Without it bodyTop would read past the mask.
        const int c = std::clamp(static_cast<int>(std::floor((x - span.left) / s.dx)), 0, s.columns - 1);
        if (!(z > bodyTop(f, c) + s.dz)) continue;
        // The post-increment keeps the first buried station, in the order the stations were given,
        // as the one the text quotes.
        if (inBody++ == 0) example = i;
    }
    if (beyond > 0)
        out.push_back(
            {"stationsOutside",
             format("%zu of %zu stations lie beyond the section's horizontal span (x from %g to %g m):"
                    " the body cannot lie under them, and the fit bends to make up for it. Likely "
                    "cause: a section built for other stations, or x in another unit or origin. "
                    "Check the stations' x against the section (lsgravSurveySection builds one "
                    "under the stations).",
                    beyond, f.stations.count, span.left, span.right)});
    if (inBody > 0)
        out.push_back(
            {"stationsInBody",
             format("%zu of %zu stations lie more than a cell deep in the cells that may hold the "
                    "body (the first at x = %g m, z = %g m; the section's top is z = %g m): gravity "
                    "measured inside the body is not what the model expects. Likely cause: "
                    "stations given as [z x], or elevation given as depth (z is positive down: "
                    "z = -elevation). Check the columns and the sign of z, or keep the cells above "
                    "the ground out with 'outside'.",
                    inBody, f.stations.count, f.stations.x[example], f.stations.z[example], span.top)});
}

// Compares the median gap between neighbouring stations with the cell width, so one long break in
// the line does not decide the outcome.
void checkSpacing(const ProblemFacts& f, std::vector<Advice>& out)
{
    // One station has no spacing, and with none the x[0] in the text below would not exist.
    if (f.stations.count < 2) return;
    std::vector<double> x(f.stations.x, f.stations.x + f.stations.count);
    std::sort(x.begin(), x.end());
    std::vector<double> gaps;
    // Stations that share an x give a gap of zero; leaving those out keeps repeated readings from
    // pulling the median down. If no gap is left, all stations share one x.
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i] > x[i - 1]) gaps.push_back(x[i] - x[i - 1]);
    const double dx = f.section->section.dx;
    if (gaps.empty()) {
        out.push_back({"stationSpacing",
                       format("all %zu stations share one x (%g m): a profile needs stations along x. Likely "
                              "cause: stations given as [z x]. Check that the first column of stations is x.",
                              f.stations.count, x[0])});
        return;
    }
    // Only the middle element needs to be in its sorted place. For an even count this takes the
    // upper of the two middle gaps: 10, 10, 20, 40 gives 20.
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double spacing = gaps[gaps.size() / 2];
    // Stations 100 m apart but given in km have a spacing of 0.1; on 10 m cells that is 0.01
    // cells, under the lower limit of 0.1.
    const double cells = spacing / dx;
    if (cells < adviceLimits::smallestSpacing || cells > adviceLimits::largestSpacing)
        out.push_back(
            {"stationSpacing",
             format("the stations' median spacing, %g m, is %g cells of %g m, where %g to %g cells "
                    "is plausible. Likely cause: x in km read as m (or m as km), or a section in "
                    "another unit. Check the unit of x (a header x[km] says it) and the cell size.",
                    spacing, cells, dx, adviceLimits::smallestSpacing, adviceLimits::largestSpacing)});
}

// Runs the forward model once on the filled section and tests gz alone, station by station. It
// stops at the first station over the bound, so it gives one advice at most.
void checkAmplitude(const ProblemFacts& f, std::vector<Advice>& out)
{
    // A station above the cells that may hold the body sees each of them pull the same way,
    // so those cells filled bound what any body gives there. A station in a valley sees the
    // hills beside it pull a little upwards: the bound is taken twice.
    const gravity::Section& s = f.section->section;
    // A copy, because the coverage and contrast set next must not reach the caller's model.
    gravity::SectionModel filled = *f.section;
    filled.coverage = gravity::Coverage::binary;
    filled.contrast = f.contrast;
    // Negative values mark cells inside the body and positive ones cells outside it. The section
    // starts entirely filled, then the masked cells are emptied; an empty mask leaves it full.
    std::vector<double> full(static_cast<std::size_t>(s.rows) * s.columns, -1.0);
    for (std::size_t k = 0; k < f.outside->size(); ++k)
        if ((*f.outside)[k]) full[k] = 1.0;
    // gz for all stations comes first and gx after it, the same layout as the anomaly, so an index
    // below the station count reads gz in g, anomaly and weight alike.
    std::vector<double> g(2 * f.stations.count);
    gravity::sectionGravity(filled, full.data(), f.stations, g.data(), gravity::ComputeOptions{});
    const std::vector<double>& anomaly = *f.anomaly;
    const std::vector<double>& weight = *f.inverseVariance;
    const Span span = spanOf(s);
    for (std::size_t i = 0; i < f.stations.count; ++i) {
        const double x = f.stations.x[i];
        const int c = std::clamp(static_cast<int>(std::floor((x - span.left) / s.dx)), 0, s.columns - 1);
        // The bound holds only for a station above the cells that may hold the body, since one
        // among them is pulled up by some and down by others. The test for zero weight also keeps
        // sigmaOf finite.
        if (weight[i] == 0.0 || !(f.stations.z[i] <= bodyTop(f, c) + s.dz)) continue;
        // If the filled section gives 3 mGal and sigma is 0.1, gz has to exceed 2 * 3 + 3 * 0.1 =
        // 6.3 in size to be reported.
        const double bound = adviceLimits::amplitudeMargin * std::fabs(g[i]);
        if (std::fabs(anomaly[i]) > bound + adviceLimits::amplitudeSigmas * sigmaOf(weight[i])) {
            out.push_back(
                {"amplitudeTooLarge",
                 format("gz at x = %g m is %g, more than twice what the whole section filled at "
                        "the contrast %g kg/m^3 gives there (%g mGal): no body in the section can "
                        "make it. Likely cause: gz in uGal read as mGal, a contrast in g/cm^3, or a "
                        "section too shallow. Check the unit of gz, the contrast and the section's "
                        "depth.",
                        f.stations.x[i], anomaly[i], f.contrast, g[i])});
            return;
        }
    }
}

// Two independent checks, so both texts can be raised. The contrast is tested by size, since a
// negative one is as valid as a positive one.
void checkContrastAndStrike(const ProblemFacts& f, std::vector<Advice>& out)
{
    const double contrast = f.contrast;
    if (std::fabs(contrast) < adviceLimits::smallestContrast)
        out.push_back(
            {"smallContrast",
             format("the contrast, %g kg/m^3, is below %g kg/m^3 in size: a body of it needs a huge "
                    "volume. Likely cause: a contrast in g/cm^3 (0.5 g/cm^3 is 500 kg/m^3). Check "
                    "the unit of the contrast.",
                    contrast, adviceLimits::smallestContrast)});
    const gravity::Section& s = f.section->section;
    // The smaller side of the cell is the yardstick, which makes the check lenient for flat or
    // tall cells. An infinite strike, the 2-D case, never falls below it.
    const double cell = std::min(s.dx, s.dz);
    if (f.section->strike < cell)
        out.push_back({"shortStrike",
                       format("the strike, %g m, is shorter than a cell (%g m): the body is a thin slice "
                              "across the profile and needs far more mass to fit. Likely cause: a strike in "
                              "km (give metres; Inf for 2-D). Check 'strike'.",
                              f.section->strike, cell)});
}

// Needs no geometry and goes over gz and gx together. The four tests do not exclude each other:
// with no data used, both sums stay 0, and the first two tests hold at once.
void checkData(const ProblemFacts& f, std::vector<Advice>& out)
{
    const std::vector<double>& anomaly = *f.anomaly;
    const std::vector<double>& weight = *f.inverseVariance;
    double zeroChi2 = 0.0, largest = 0.0;
    for (std::size_t i = 0; i < anomaly.size(); ++i) {
        // Skipping is not the same as adding a zero term: a NaN value times a weight of 0 is still
        // NaN and would spoil the whole sum.
        if (weight[i] == 0.0) continue;
        // An anomaly of 0.3 with sigma 0.1 has weight 100: it adds 9 to chi^2 and counts as 3
        // sigma in the largest.
        zeroChi2 += anomaly[i] * anomaly[i] * weight[i];
        largest = std::max(largest, std::fabs(anomaly[i]) * std::sqrt(weight[i]));
    }
    if (f.dataUsed < adviceLimits::fewestData)
        out.push_back({"fewData",
                       format("only %d data are used: far too few to place a body, and many bodies fit them. "
                              "Likely cause: a file read only in part, or readings left out (NaN). Check the "
                              "data; at least %g are needed.",
                              f.dataUsed, adviceLimits::fewestData)});
    if (largest < adviceLimits::noiseMultiple)
        out.push_back({"dataWithinNoise",
                       format("every datum lies within %g sigma of zero (the largest %g sigma): the data "
                              "cannot be told from noise. Likely cause: sigma far too large, or in another "
                              "unit than the data. Check sigma against the data.",
                              adviceLimits::noiseMultiple, largest)});
    if (zeroChi2 <= f.target)
        out.push_back({"zeroBodyFits",
                       format("a section without any body already fits the data (chi^2 %g, target %g): the "
                              "data cannot tell a body from noise, and the body returned is the start's. "
                              "Likely cause: sigma too large. Check sigma and 'targetChi2'.",
                              zeroChi2, f.target)});
    if (f.startChi2 <= f.target)
        out.push_back({"startFits",
                       format("the start already fits the data (chi^2 %g, target %g): the loop returns the "
                              "start, whatever the truth. Likely cause: sigma too large, or a target too "
                              "loose. Check sigma and 'targetChi2'.",
                              f.startChi2, f.target)});
}

// Estimates the noise from the gz readings themselves and compares it with the sigma stated for
// them. Only a sigma that is too large is reported, not one that is too small.
void checkScatter(const ProblemFacts& f, std::vector<Advice>& out)
{
    // Second differences along the line take out a smooth anomaly and leave the noise,
    // sqrt(6) sigma for noise of sigma; an anomaly that bends between stations only adds to
    // them, so the estimate errs towards silence.
    const std::vector<double>& anomaly = *f.anomaly;
    const std::vector<double>& weight = *f.inverseVariance;
    std::vector<std::pair<double, std::size_t>> along;
    // Pairs of x and station index, so that sorting by x keeps the way back to each reading;
    // stations with equal x stay in index order.
    for (std::size_t i = 0; i < f.stations.count; ++i)
        if (weight[i] > 0.0) along.emplace_back(f.stations.x[i], i);
    // This also guards the count below: with fewer than two stations, size() - 2 would wrap round
    // to a huge unsigned number.
    if (static_cast<int>(along.size()) < adviceLimits::scatterStations) return;
    std::sort(along.begin(), along.end());
    double sum = 0.0, sigmas = 0.0;
    // Each inner station is the middle of one triple. The weights 1, -2, 1 cancel a straight line
    // at even spacing (1, 2, 3 gives 0) and turn independent noise of variance sigma^2 into 1 + 4
    // + 1 = 6 times that.
    for (std::size_t j = 1; j + 1 < along.size(); ++j) {
        const double d =
            anomaly[along[j - 1].second] - 2.0 * anomaly[along[j].second] + anomaly[along[j + 1].second];
        sum += d * d;
        sigmas += sigmaOf(weight[along[j].second]);
    }
    // The number of triples: 10 stations give 8. The 6 in the next line undoes the growth in
    // variance, so scatter can be compared directly with sigma.
    const std::size_t n = along.size() - 2;
    const double scatter = std::sqrt(sum / (6.0 * n)), sigma = sigmas / n;
    // With a scatter of 0.02 and a mean sigma of 0.1 the ratio is 0.2, below 0.25, and the advice
    // is raised.
    if (scatter < adviceLimits::scatterFraction * sigma)
        out.push_back(
            {"sigmaAboveScatter",
             format("the data scatter by about %g from station to station, %g of the mean sigma %g: "
                    "the fit stops while the body is still far from what the data say. Likely "
                    "cause: sigma too large (in another unit, or a stated error much larger than "
                    "the readings' scatter). Check sigma.",
                    scatter, scatter / sigma, sigma)});
}

}  // namespace

// The strings repeat by hand those the checks write into Advice, so a new or renamed reason has to
// be changed in both places. The list is built on the first call and lives to the end of the
// program, so the reference stays valid.
const std::vector<const char*>& adviceReasons()
{
    static const std::vector<const char*> reasons = {
        "stationsOutside", "stationsInBody", "stationSpacing",    "amplitudeTooLarge",
        "smallContrast",   "shortStrike",    "fewData",           "dataWithinNoise",
        "zeroBodyFits",    "startFits",      "sigmaAboveScatter", "massBeyondStations",
        "contrastOnBound"};
    return reasons;
}

// Advice comes out in the order the checks run. anomaly and inverseVariance must be set in every
// case; with a section, outside must point to a mask too, if only an empty one, since the checks
// dereference it without a test.
std::vector<Advice> adviseProblem(const ProblemFacts& facts)
{
    std::vector<Advice> out;
    if (facts.section != nullptr) {
        checkStationPlaces(facts, out);
        checkSpacing(facts, out);
        checkAmplitude(facts, out);
        checkContrastAndStrike(facts, out);
    }
    checkData(facts, out);
    // The scatter check sorts by station x, so it too waits for a section, although it reads only
    // data and stations.
    if (facts.section != nullptr) checkScatter(facts, out);
    return out;
}

// Works on the finished fit alone; both advices can be raised together, and an empty result means
// neither applied.
std::vector<Advice> adviseResult(const ResultFacts& facts)
{
    std::vector<Advice> out;
    // A body of zero mass gives fraction 0 instead of a division by zero. For a negative contrast
    // both masses are negative and the ratio is still positive, so one threshold serves both
    // signs.
    const double fraction = facts.mass != 0.0 ? facts.massBeyondStations / facts.mass : 0.0;
    if (fraction > adviceLimits::massBeyondFraction)
        out.push_back(
            {"massBeyondStations",
             format("%.0f%% of the body's mass lies beyond the stations' span in x, where no "
                    "station sees it from above: the data place it poorly. Likely cause: an anomaly "
                    "that continues beyond the line, a regional trend, or a section padded far "
                    "wider than the line. Check the data near the line's ends, and widen the "
                    "survey or fit a regional.",
                    100.0 * fraction)});
    // Zero means the contrast is not on a bound; otherwise the sign picks the word in the text, -1
    // for lower and +1 for upper.
    if (facts.contrastBound != 0)
        out.push_back({"contrastOnBound",
                       format("the fitted contrast ended on its %s bound, %g kg/m^3 (bounds %g to %g): the "
                              "data ask for a contrast beyond it, and the body's size makes up for the "
                              "difference. Likely cause: bounds too narrow or of the wrong sign, or a "
                              "regional left out. Check the bounds and 'regional'.",
                              facts.contrastBound < 0 ? "lower" : "upper", facts.contrast, facts.lowest,
                              facts.highest)});
    return out;
}

}  // namespace lsgrav::inversion
