// Inversion.cpp - the loop. Two copies of the band are kept, the last accepted one and
// the trial; a step touches only the pixels of the band before and after it, so a trial is
// accepted or undone by copying those pixels, never the whole grid.
#include "Inversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "NBcont2D.h"
#include "RampSpeed.h"
#include "argumentChecks.h"
#include "bodyPruning.h"
#include "inversionOptions.h"
#include "lsgravError.h"
#include "parallelFor.h"
#include "weightedData.h"
#include "zeroCrossingPoints.h"

namespace lsgrav::inversion {

namespace {

using lsgrav::ArgumentError;
using lsgrav::ArgumentKind;
using lsgrav::NumericalError;
using Clock = std::chrono::steady_clock;

// Mask clamps: a cell kept outside has no coverage, one kept inside is fully covered,
// under either coverage rule.
constexpr double outsideValue = 0.5;
constexpr double insideValue = -0.5;
// A split must leave two bodies of weight, not a body and a remnant.
constexpr double splitShare = 0.2;

void require(bool condition, const char* reason, const std::string& text)
{
    if (!condition) throw ArgumentError(ArgumentKind::value, reason, text);
}

std::string sizeText(long rows, long columns)
{
    return std::to_string(rows) + " x " + std::to_string(columns);
}

// The loops over touched cells run in ranges of kCellSpan cells, a worker for each
// kCellsPerWorker cells (each a few nanoseconds, mostly the reads of scattered cells).
constexpr std::size_t kCellSpan = 1024;
constexpr double kCellsPerWorker = 4096;

// out[i] = value(i) for i < count, on the pool; each value depends on i alone.
template <class T, class Value>
void valuesOnPool(std::size_t count, std::vector<T>& out, Value value)
{
    out.resize(count);
    lsgrav::parallel::parallelRanges(count, kCellSpan, kCellsPerWorker, [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) out[i] = value(i);
    });
}

void checkEngine(const FrontStepStatus& status)
{
    if (status.status != 0) throw NumericalError(std::string("engine failure in ") + status.failedOperation);
}

// Solves the symmetric positive definite n x n system (lower triangle given), n <= 3, by
// Cholesky on the matrix scaled to a unit diagonal; false when it is singular to working
// precision.
bool solveSmallSystem(const double (&normal)[3][3], const double (&right)[3], int n, double (&x)[3])
{
    double scale[3], L[3][3] = {}, y[3];
    for (int i = 0; i < n; ++i) {
        if (!(normal[i][i] > 0.0) || !std::isfinite(normal[i][i])) return false;
        scale[i] = 1.0 / std::sqrt(normal[i][i]);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            double sum = normal[i][j] * scale[i] * scale[j];
            for (int k = 0; k < j; ++k) sum -= L[i][k] * L[j][k];
            if (i != j) {
                L[i][j] = sum / L[j][j];
            } else {
                if (!(sum > 1e-10)) return false;
                L[i][i] = std::sqrt(sum);
            }
        }
    for (int i = 0; i < n; ++i) {
        double sum = right[i] * scale[i];
        for (int k = 0; k < i; ++k) sum -= L[i][k] * y[k];
        y[i] = sum / L[i][i];
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = y[i];
        for (int k = i + 1; k < n; ++k) sum -= L[k][i] * x[k];
        x[i] = sum / L[i][i];
    }
    for (int i = 0; i < n; ++i) x[i] *= scale[i];
    return true;
}

}  // namespace

const char* stopReasonName(StopReason reason)
{
    switch (reason) {
    case StopReason::running: return "running";
    case StopReason::targetReached: return "target";
    case StopReason::noProgress: return "noProgress";
    case StopReason::maxIterations: return "maxIterations";
    case StopReason::bodyVanished: return "bodyVanished";
    case StopReason::interrupted: return "interrupted";
    }
    return "running";
}

Inversion::Inversion(std::unique_ptr<ForwardModel> model, MatrixView observed, MatrixView sigma,
                     MatrixView startPsi, MaskView outside, MaskView inside, const InversionOptions& options,
                     Printer printer)
    : model_(std::move(model)), options_(options), printer_(std::move(printer)), M_(model_->rows()),
      N_(model_->columns()), S_(model_->stationCount())
{
    checkProblem(startPsi, outside, inside);
    takeData(observed, sigma);
    buildBands(clampedStart(startPsi, outside, inside));
    startLoop();
}

void Inversion::checkProblem(MatrixView startPsi, MaskView outside, MaskView inside) const
{
    require(startPsi.rows == M_ && startPsi.columns == N_, "sizesDisagree",
            "startPsi must be " + sizeText(M_, N_) + " like the section, not " +
                sizeText(startPsi.rows, startPsi.columns));
    for (long i = 0; i < startPsi.count(); ++i)
        require(std::isfinite(startPsi.data[i]), "badStartPsi", "startPsi must hold finite values");
    maskCells(outside, "outside", M_, N_);
    maskCells(inside, "inside", M_, N_);
    checkLoopOptions(options_);
    require(std::isfinite(model_->contrast()) && model_->contrast() != 0.0, "badContrast",
            "contrast must be a finite, non-zero density contrast (kg/m^3)");
    const double low = options_.contrastLow, high = options_.contrastHigh, c = model_->contrast();
    require((std::isnan(low) && std::isnan(high)) ||
                (low < high && low * high > 0.0 && low <= c && c <= high),
            "badContrast",
            "contrast bounds [lo hi] must be finite, of one sign, lo < hi, and hold the model's contrast");
}

void Inversion::takeData(MatrixView observed, MatrixView sigma)
{
    WeightedData weighted = weightedData(observed, sigma, S_);
    observed_.swap(weighted.observed);
    inverseVariance_.swap(weighted.inverseVariance);
    dataUsed_ = weighted.used;
    target_ = options_.targetChi2 < 0.0 ? dataUsed_ : options_.targetChi2;
    std::vector<double> x(S_);
    for (int s = 0; s < S_; ++s) x[s] = model_->stationPosition(s);
    const double c = model_->contrast();
    double scaleLow = 1.0, scaleHigh = 1.0;
    if (!std::isnan(options_.contrastLow)) {
        scaleLow = std::min(options_.contrastLow / c, options_.contrastHigh / c);
        scaleHigh = std::max(options_.contrastLow / c, options_.contrastHigh / c);
    }
    regional_ =
        std::make_unique<RegionalFit>(options_.regionalDegree, x, inverseVariance_, scaleLow, scaleHigh);
}

std::vector<double> Inversion::clampedStart(MatrixView startPsi, MaskView outside, MaskView inside)
{
    const std::size_t cells = static_cast<std::size_t>(M_) * N_;
    std::vector<double> psi(startPsi.data, startPsi.data + cells);
    if (outside.data != nullptr) outside_.assign(outside.data, outside.data + cells);
    if (inside.data != nullptr) inside_.assign(inside.data, inside.data + cells);
    for (std::size_t k = 0; k < outside_.size(); ++k)
        require(!(outside_[k] && !inside_.empty() && inside_[k]), "masksOverlap",
                "outside and inside must not both hold a cell");
    for (std::size_t k = 0; k < cells; ++k) {
        if (!outside_.empty() && outside_[k]) psi[k] = std::max(psi[k], outsideValue);
        if (!inside_.empty() && inside_[k]) psi[k] = std::min(psi[k], insideValue);
    }
    bool anyInside = false, anyOutside = false;
    for (double v : psi) (v <= 0.0 ? anyInside : anyOutside) = true;
    require(anyInside && anyOutside, "noBody",
            "startPsi must hold a body with a boundary: some cells <= 0 (inside) and some > 0, "
            "after the masks are applied");
    return psi;
}

void Inversion::buildBands(const std::vector<double>& psi)
{
    const int size[2] = {M_, N_};
    for (NBcont* band : {&current_, &previous_}) {
        band->initSetBW(options_.bw);
        band->initSetImgSz(size);
        band->setAlpha(options_.alpha);
        band->setdt(options_.dt);
    }
    refreshEveryStep_ = model_->coverage() == Coverage::binary;
    isTouched_.assign(psi.size(), 0);
    startBands(psi, false);
}

void Inversion::startBands(const std::vector<double>& psi, bool keepRamp)
{
    for (NBcont* band : {&current_, &previous_}) {
        for (std::vector<int>* list : {&band->indices, &band->velExtInd, &band->headLocs, &band->prevIndices,
                                       &band->prevHeadLocs, &band->changedInd})
            list->clear();
        band->headLocs.push_back(0);  // as a new band begins
        for (std::vector<double>* list : {&band->bandDist, &band->pertExt, &band->curveRow, &band->curveCol})
            list->clear();
        std::fill(band->locNB, band->locNB + psi.size(), -1);
        band->dt = options_.dt;
        band->initNB(psi.data());
        // As a refresh does: the cells on the coverage ramp keep their values.
        if (keepRamp)
            for (int k : band->indices)
                if (std::fabs(psi[k]) < 0.5) band->Psi[k] = psi[k];
    }
    collectTouched(current_.indices);
    enforceMasks();
    for (int k : touched_) previous_.Psi[k] = current_.Psi[k];
    clearTouched();
    setCurveFromZeroCrossings(current_);
    bandRebuilt_ = true;
    copyBand(current_, previous_);
    havePreviousMove_ = false;  // a new start has no last move
}

void Inversion::startLoop()
{
    const std::size_t cells = static_cast<std::size_t>(M_) * N_;
    data_.assign(2 * S_, 0.0);
    model_->compute(current_.Psi, data_.data());
    for (std::size_t k = 0; k < cells; ++k) coveredCells_ += coverageOf(current_.Psi[k], model_->coverage());
    chi2Now_ = chi2Of(data_, fit_);
    require(std::isfinite(chi2Now_), "badChi2",
            "chi^2 of the start is not finite: the residuals (observed - predicted) ./ sigma overflow; "
            "check the units of observed and sigma");
    dt_ = options_.dt;
    dtSmallest_ = options_.dt / 256.0;
    chi2_.push_back(chi2Now_);
    mass_.push_back(massOf(coveredCells_));
    iterationLimit_ = options_.maxIterations;
    chunkStart_ = Clock::now();
    report(dt_);
    checkStop();
}

void Inversion::pruneAndSettle()
{
    // Settling may leave a speck of its own; the removal is tried again, a few times at most.
    constexpr int mostPrunings = 3;
    if (prunings_ >= mostPrunings || !options_.prune || options_.maxIterations == 0 ||
        stopReason_ == StopReason::interrupted || stopReason_ == StopReason::bodyVanished)
        return;
    const Pruning pruning = pruneBody(
        *model_, current_.Psi, inside_,
        [this](const std::vector<double>& data) {
            LinearFit fit;
            return chi2Of(data, fit);
        },
        std::sqrt(2.0 * dataUsed_));
    if (pruning.Psi.empty()) {
        prunings_ = mostPrunings;  // nothing to take: the body stays as it is
        return;
    }
    ++prunings_;
    prunedSliverCells_ += pruning.sliverCells;
    prunedPieces_ += pruning.pieces;
    restartFrom(pruning.Psi);
}

bool Inversion::changeTopology()
{
    if (!options_.topology || static_cast<int>(topologyChanges_.size()) >= options_.topologyMoves ||
        (stopReason_ != StopReason::targetReached && stopReason_ != StopReason::noProgress))
        return false;
    TopologyProblem problem;
    problem.model = model_.get();
    problem.Psi = current_.Psi;
    problem.chi2 = chi2Now_;
    problem.target = target_;
    problem.dataUsed = dataUsed_;
    problem.bandWidth = options_.bw;
    problem.observed = &observed_;
    problem.inverseVariance = &inverseVariance_;
    problem.outside = &outside_;
    problem.inside = &inside_;
    const TopologyMove move = topologyMove(problem);
    if (move.change == TopologyChange::none) return false;
    if (move.change == TopologyChange::split) return settleSplit(move.Psi);
    topologyChanges_.push_back(move.change);
    restartFrom(move.Psi);
    return true;
}

bool Inversion::settleSplit(const std::vector<double>& psi)
{
    // A cut body is kept when the loop, run on from it, fits the data as well as the body
    // before the cut (within the noise) and stays in pieces, the second largest holding at
    // least splitShare of the area; otherwise the state before the cut comes back.
    const std::vector<double> before(current_.Psi, current_.Psi + psi.size());
    const double chi2Before = chi2Now_;
    const StopReason reasonBefore = stopReason_;
    const std::size_t stepsBefore = chi2_.size();
    const int progressBefore = progressFrom_, limitBefore = iterationLimit_;
    restartFrom(psi);
    while (stopReason_ == StopReason::running) advance();
    finish();
    const std::vector<Piece> parts = bodyPieces(current_.Psi, model_->grid(), Coverage::binary, 1.0);
    double total = 0.0;
    for (const Piece& part : parts) total += part.area;
    const bool kept = chi2Now_ <= std::max(chi2Before, target_) + std::sqrt(2.0 * dataUsed_) &&
                      parts.size() >= 2 && parts[1].area >= splitShare * total;
    if (kept) {
        topologyChanges_.push_back(TopologyChange::split);
        return true;
    }
    restartFrom(before);
    chi2_.resize(stepsBefore);
    mass_.resize(stepsBefore);
    dtUsed_.resize(stepsBefore - 1);
    chi2Now_ = chi2_.back();
    progressFrom_ = progressBefore;
    iterationLimit_ = limitBefore;
    stopReason_ = reasonBefore;
    return false;
}

void Inversion::restartFrom(const std::vector<double>& psi)
{
    // A new start: its bands, its full data, and the step control afresh.
    startBands(psi, true);
    model_->compute(current_.Psi, data_.data());
    dataAreFull_ = true;
    coveredCells_ = 0.0;
    for (std::size_t k = 0; k < psi.size(); ++k)
        coveredCells_ += coverageOf(current_.Psi[k], model_->coverage());
    chi2Now_ = chi2Of(data_, fit_);
    dt_ = options_.dt;
    gradientOnly_ = false;
    movedSinceRefresh_ = 0.0;
    chi2_.push_back(chi2Now_);
    mass_.push_back(massOf(coveredCells_));
    dtUsed_.push_back(0.0);
    progressFrom_ = iterations();
    iterationLimit_ = std::max(options_.maxIterations, iterations() + options_.settleSteps);
    stopReason_ = StopReason::running;
    checkStop();
}

std::vector<Piece> Inversion::pieces() const
{
    return bodyPieces(current_.Psi, model_->grid(), model_->coverage(), contrast());
}

std::vector<Advice> Inversion::advice() const
{
    // The data less the regional a body of nothing leaves: what a body must explain.
    const std::vector<double> nothing(2 * S_, 0.0);
    std::vector<double> anomaly;
    regional_->residual(observed_, nothing, regional_->fit(observed_, nothing), anomaly);
    const bool bounded = !std::isnan(options_.contrastLow);
    const double low = bounded ? options_.contrastLow : model_->contrast();
    const double high = bounded ? options_.contrastHigh : model_->contrast();
    ProblemFacts facts;
    facts.section = model_->sectionModel();
    facts.stations = model_->stations();
    facts.anomaly = &anomaly;
    facts.inverseVariance = &inverseVariance_;
    facts.outside = &outside_;
    facts.contrast = std::fabs(low) > std::fabs(high) ? low : high;
    facts.dataUsed = dataUsed_;
    facts.startChi2 = chi2_.front();
    facts.target = target_;
    std::vector<Advice> out = adviseProblem(facts);
    if (stopReason_ != StopReason::running) {
        ResultFacts result;
        result.mass = mass_.back();
        result.massBeyondStations = facts.section != nullptr ? massBeyondStations() : 0.0;
        result.contrastBound = contrastBound();
        result.contrast = contrast();
        result.lowest = low;
        result.highest = high;
        const std::vector<Advice> more = adviseResult(result);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

Inversion::~Inversion() = default;

double Inversion::chi2Of(const std::vector<double>& data, LinearFit& fit) const
{
    fit = regional_->fit(observed_, data);
    return fit.chi2;
}

double Inversion::massOf(double coveredCells) const
{
    return contrast() * model_->cellArea() * coveredCells;
}

void Inversion::computeWeights()
{
    // The shape derivative of the misfit after the linear unknowns are refitted is the one
    // at their best values: the residual after the regional, at the present contrast.
    regional_->residual(observed_, data_, fit_, residual_);
    weights_.resize(2 * S_);
    for (int i = 0; i < 2 * S_; ++i) weights_[i] = fit_.scale * residual_[i] * inverseVariance_[i];
}

std::vector<double> Inversion::predicted() const
{
    std::vector<double> out = regionalAtStations();
    for (int i = 0; i < 2 * S_; ++i) out[i] += fit_.scale * data_[i];
    return out;
}

std::vector<double> Inversion::regionalAtStations() const
{
    std::vector<double> out(2 * S_);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < S_; ++s) out[c * S_ + s] = regional_->regionalAt(fit_, s, c);
    return out;
}

RegionalReport Inversion::regionalReport() const
{
    static const char* const names[] = {"none", "constant", "linear", "quadratic", "cubic"};
    static const char* const units[] = {"mGal", "mGal/m", "mGal/m^2", "mGal/m^3"};
    RegionalReport r;
    r.degree = regional_->degree();
    r.name = names[r.degree + 1];
    r.terms = r.degree + 1;
    r.reference = regional_->reference();
    r.coefficients = regional_->coefficientsInMetres(fit_);
    double scaleError = 0.0;
    r.standardErrors = regional_->standardErrors(data_, fit_, scaleError);
    r.units.assign(units, units + r.terms);
    r.atStations = regionalAtStations();
    r.contrast = contrast();
    r.contrastError = std::fabs(model_->contrast()) * scaleError;
    const bool bounded = !std::isnan(options_.contrastLow);
    r.contrastBounds[0] = bounded ? options_.contrastLow : model_->contrast();
    r.contrastBounds[1] = bounded ? options_.contrastHigh : model_->contrast();
    r.contrastOnBound = fit_.bound != 0;
    return r;
}

double Inversion::massBeyondStations() const
{
    double first = 0.0, last = 0.0;
    for (int s = 0; s < S_; ++s) {
        const double x = model_->stationPosition(s);
        first = s == 0 ? x : std::min(first, x);
        last = s == 0 ? x : std::max(last, x);
    }
    const gravity::Section grid = model_->grid();
    double covered = 0.0;
    for (int c = 0; c < N_; ++c) {
        const double x = grid.x0 + c * grid.dx;
        if (x >= std::min(first, last) && x <= std::max(first, last)) continue;
        for (int r = 0; r < M_; ++r)
            covered += coverageOf(current_.Psi[r + static_cast<std::size_t>(c) * M_], model_->coverage());
    }
    return massOf(covered);
}

void Inversion::collectTouched(const std::vector<int>& pixels)
{
    // Which pixels were not yet touched is read on the pool; they are listed in order after
    // it (a pixel listed twice counts once).
    valuesOnPool(pixels.size(), marks_,
                 [&](std::size_t i) -> unsigned char { return !isTouched_[pixels[i]]; });
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int k = pixels[i];
        if (!marks_[i] || isTouched_[k]) continue;
        isTouched_[k] = 1;
        touched_.push_back(k);
    }
}

void Inversion::clearTouched()
{
    for (int k : touched_) isTouched_[k] = 0;
    touched_.clear();
}

bool Inversion::enforceMasks()
{
    bool clamped = false;
    for (int k : current_.indices) {
        double& v = current_.Psi[k];
        if (!outside_.empty() && outside_[k] && v < outsideValue) v = outsideValue, clamped = true;
        if (!inside_.empty() && inside_[k] && v > insideValue) v = insideValue, clamped = true;
    }
    return clamped;
}

void Inversion::coverageChanges()
{
    changedCells_.clear();
    coverageChange_.clear();
    const Coverage rule = model_->coverage();
    valuesOnPool(touched_.size(), touchedChange_, [&](std::size_t i) {
        const int k = touched_[i];
        return coverageOf(current_.Psi[k], rule) - coverageOf(previous_.Psi[k], rule);
    });
    for (std::size_t i = 0; i < touched_.size(); ++i) {
        if (touchedChange_[i] == 0.0) continue;
        changedCells_.push_back(touched_[i]);
        coverageChange_.push_back(touchedChange_[i]);
    }
}

void Inversion::sortTouched()
{
    // The band's own order jumps across the grid; in runs of nearby cells the copies share
    // cache lines. Cells go into buckets of 4096 consecutive cells, in the order listed.
    constexpr int bucketShift = 12;
    bucketStart_.assign((static_cast<std::size_t>(M_) * N_ >> bucketShift) + 2, 0);
    for (int k : touched_) ++bucketStart_[(k >> bucketShift) + 1];
    for (std::size_t b = 1; b < bucketStart_.size(); ++b) bucketStart_[b] += bucketStart_[b - 1];
    touchedSorted_.resize(touched_.size());
    for (int k : touched_) touchedSorted_[bucketStart_[k >> bucketShift]++] = k;
}

void Inversion::copyBand(const NBcont& from, NBcont& to)
{
    sortTouched();
    lsgrav::parallel::parallelRanges(touchedSorted_.size(), kCellSpan, kCellsPerWorker,
                                     [&](std::size_t a, std::size_t b) {
                                         for (std::size_t i = a; i < b; ++i) {
                                             const int k = touchedSorted_[i];
                                             to.Psi[k] = from.Psi[k];
                                             to.locNB[k] = from.locNB[k];
                                         }
                                     });
    if (bandRebuilt_) {
        bandFields::copyBandState(from, to);
        bandRebuilt_ = false;
        return;
    }
    // The same band in both: a step that keeps it changes only the step factors, the nearest
    // curve points of layer 0, the speeds, the record of changes and the curve points.
    to.dt = from.dt;
    to.alpha = from.alpha;
    std::copy_n(from.velExtInd.begin(), from.headLocs[1], to.velExtInd.begin());
    to.pertExt = from.pertExt;
    to.changedInd = from.changedInd;
    to.curveRow = from.curveRow;
    to.curveCol = from.curveCol;
}

void Inversion::checkStop()
{
    if (stopReason_ != StopReason::running) return;
    if (chi2Now_ <= target_)
        stopReason_ = StopReason::targetReached;
    else if (coveredCells_ <= 0.0 || current_.curveRow.empty())
        stopReason_ = StopReason::bodyVanished;
    else if (iterations() >= iterationLimit_)
        stopReason_ = StopReason::maxIterations;
}

bool Inversion::step()
{
    // Fractional coverage: the step along the best move of the span, or the gradient after
    // that move failed, with the length the linear model of the step predicts. Binary
    // coverage: the gradient with the dt that grew back.
    double predicted = 0.0;
    if (!frontSpeed(predicted)) {
        stopReason_ = StopReason::noProgress;
        return false;
    }
    double dt = predicted > 0.0 ? std::min(predicted, options_.dt) : dt_;
    const double smallest = predicted > 0.0 ? dt / 256.0 : dtSmallest_;
    double trialChi2 = tryStep(dt);
    while (!(trialChi2 <= chi2Now_)) {  // only a step that raises chi2 is retried
        copyBand(previous_, current_);  // undo the trial
        clearTouched();
        if (dt <= smallest) {
            if (subspaceUsed_) gradientOnly_ = true;  // the next call tries the gradient
            else stopReason_ = StopReason::noProgress;
            return false;
        }
        dt *= 0.5;
        trialChi2 = tryStep(dt);
    }
    if (subspaceUsed_) judgeSubspaceMove(predicted, dt, trialChi2);
    acceptStep(dt, trialChi2);
    return true;
}

bool Inversion::frontSpeed(double& predicted)
{
    computeWeights();
    const bool subspace = !gradientOnly_;
    gradientOnly_ = false;
    subspaceUsed_ = false;
    if (exactSteps_) {
        derivatives_ = current_.helperCalcFirstDerivs();
        rampSpeed_.compute(*model_, current_, derivatives_, weights_.data());
        gradient_ = rampSpeed_.speed();
        predicted = planRampStep(subspace);
        if (!(predicted > 0.0) && subspace) predicted = planRampStep(false);
        subspaceUsed_ = subspace && predicted > 0.0;
        return predicted > 0.0;
    }
    speed_.resize(current_.curveRow.size());
    model_->sensitivity(current_.curveRow, current_.curveCol, weights_.data(), speed_.data());
    predicted = !refreshEveryStep_ && subspace ? subspaceStep() : 0.0;
    subspaceUsed_ = predicted > 0.0;
    double largest = 0.0;
    for (double v : speed_) largest = std::max(largest, std::fabs(v));
    if (!(largest > 0.0) || !std::isfinite(largest)) return false;
    for (double& v : speed_) v /= largest;
    return true;
}

double Inversion::tryStep(double dt)
{
    current_.dt = dt;
    current_.changedInd.clear();
    collectTouched(current_.indices);
    moveFront();
    bandRebuilt_ = bandRebuilt_ || refreshEveryStep_;
    if (refreshEveryStep_) collectTouched(current_.indices);  // the rebuilt band; a kept one is touched
    if (enforceMasks() && refreshEveryStep_) {
        checkEngine({current_.bandRefresh(), "C++:bandRefresh"});
        collectTouched(current_.indices);
        enforceMasks();
    }
    coverageChanges();
    trialData_ = data_;
    trialDataAreFull_ = false;
    updateTrialData(changedCells_);
    return chi2Of(trialData_, trialFit_);
}

void Inversion::updateTrialData(const std::vector<int>& cells)
{
    if (model_->recomputeCheaper(cells.size())) {
        model_->compute(current_.Psi, trialData_.data());
        trialDataAreFull_ = true;
        return;
    }
    model_->addCells(cells, previous_.Psi, current_.Psi, trialData_.data());
    trialDataAreFull_ = trialDataAreFull_ && cells.empty();
}

void Inversion::holdValuesBeforeRefresh()
{
    valuesOnPool(touched_.size(), beforeRefresh_, [&](std::size_t i) { return current_.Psi[touched_[i]]; });
}

void Inversion::addRefreshChanges()
{
    // The step's changes are in trialData_; the refresh adds its own: a cell the step touched
    // is compared with its value before the refresh, any other with the accepted band, which
    // it kept until the refresh. For the update the values before the refresh stand in
    // previous_.Psi, and are put back after it.
    const Coverage rule = model_->coverage();
    const std::size_t held = beforeRefresh_.size();
    refreshCells_.clear();
    heldPositions_.clear();
    valuesOnPool(touched_.size(), touchedChange_, [&](std::size_t i) {
        const int k = touched_[i];
        const double before = i < held ? beforeRefresh_[i] : previous_.Psi[k];
        return coverageOf(current_.Psi[k], rule) - coverageOf(before, rule);
    });
    for (std::size_t i = 0; i < touched_.size(); ++i) {
        const int k = touched_[i];
        const double change = touchedChange_[i];
        if (change == 0.0) continue;
        refreshCells_.push_back(k);
        if (i < held) heldPositions_.push_back(i);
        changedCells_.push_back(k);  // after the step's own: the step's net change in all
        coverageChange_.push_back(change);
    }
    const auto exchange = [&] {
        for (std::size_t i : heldPositions_) std::swap(previous_.Psi[touched_[i]], beforeRefresh_[i]);
    };
    exchange();
    try {
        updateTrialData(refreshCells_);
    } catch (...) {
        exchange();
        throw;
    }
    exchange();
}

void Inversion::judgeSubspaceMove(double predicted, double dt, double trialChi2)
{
    // A subspace move that gains less than a tenth of what its linear model promised for the
    // length taken is misled (cells leave the coverage ramp, the curvature of chi2):
    // halving would shrink it to steps that barely count as progress. The next step takes
    // the gradient.
    const double fraction = dt / predicted;  // of the model's best length
    const double promised = predictedDecrease_ * fraction * (2.0 - fraction);
    if (chi2Now_ - trialChi2 < 0.1 * promised) gradientOnly_ = true;
}

void Inversion::acceptStep(double dt, double trialChi2)
{
    if (exactSteps_) keepMove();
    const bool resync = (iterations() + 1) % options_.resync == 0;
    movedSinceRefresh_ += 2.0 * dt;
    const bool refresh = refreshEveryStep_ ? resync : movedSinceRefresh_ >= 1.0;
    if (refresh) {
        if (!resync) holdValuesBeforeRefresh();
        refreshBand();
        enforceMasks();
        if (resync) {
            coverageChanges();
        } else {
            addRefreshChanges();
            trialChi2 = chi2Of(trialData_, trialFit_);
        }
    }
    if (resync) {
        model_->compute(current_.Psi, trialData_.data());
        trialChi2 = chi2Of(trialData_, trialFit_);
    }
    for (double change : coverageChange_) coveredCells_ += change;
    current_.dt = std::min(2.0 * dt, options_.dt);
    setCurveFromBandCrossings(current_);
    copyBand(current_, previous_);  // accept the trial
    clearTouched();
    data_.swap(trialData_);
    fit_ = trialFit_;
    dataAreFull_ = resync || trialDataAreFull_;
    chi2Now_ = trialChi2;
    dt_ = current_.dt;
    chi2_.push_back(chi2Now_);
    mass_.push_back(massOf(coveredCells_));
    dtUsed_.push_back(dt);
    report(dt);
}

void Inversion::rampResponse(const std::vector<double>& first, const std::vector<double>* second,
                             std::vector<double>& firstData, std::vector<double>& secondData)
{
    // The change of the residual when the ramp cells change coverage by these amounts (one
    // per ramp cell): the data change by the present contrast's response; the regional and a
    // free contrast are refitted after it, so only what they cannot absorb counts.
    firstData.resize(2 * S_);
    secondData.resize(2 * S_);
    const double* const amplitudes[2] = {first.data(), second ? second->data() : first.data()};
    double* const data[2] = {firstData.data(), secondData.data()};
    model_->response(rampSpeed_.rows, rampSpeed_.columns, amplitudes, data);
    for (std::vector<double>* response : {&firstData, &secondData}) {
        for (double& v : *response) v *= fit_.scale;
        regional_->removeFitted(*response, data_, fit_);
    }
}

double Inversion::planRampStep(bool subspace)
{
    // gradient_ holds the gradient g at the curve points (RampSpeed), residual_ the
    // residual after the regional at the present contrast (computeWeights). The data respond
    // linearly to small moves of the ramp cells, so the best move in the span of g, of a
    // uniform move (the mass, which the data fix far more firmly than the shape) and of the
    // last step's move (which keeps the steps from zigzagging along a narrow valley of chi2)
    // follows from a small least-squares problem; the step's length from the response of
    // the whole step, curvature term included.
    const std::size_t K = gradient_.size(), R = rampSpeed_.rows.size();
    if (R == 0 || K == 0) return 0.0;
    constexpr int most = 3;
    std::vector<double>* direction = directions_;
    direction[0] = gradient_;
    int moves = 1;
    if (subspace) {
        direction[moves++].assign(K, 1.0);
        if (havePreviousMove_) previousMoveAtPoints(direction[moves++]);
    }
    for (int m = 0; m < moves; ++m) {
        amplitudes_[m].resize(R);
        for (std::size_t i = 0; i < R; ++i)
            amplitudes_[m][i] = rampSpeed_.lengths[i] * direction[m][rampSpeed_.points[i]];
    }
    if (moves > 1) rampResponse(amplitudes_[0], &amplitudes_[1], responses_[0], responses_[1]);
    if (moves != 2) rampResponse(amplitudes_[moves - 1], nullptr, responses_[moves - 1], scratchData_);
    double normal[most][most] = {}, right[most] = {};
    for (int i = 0; i < 2 * S_; ++i) {
        const double w = inverseVariance_[i], r = residual_[i];
        for (int m = 0; m < moves; ++m) {
            right[m] += w * responses_[m][i] * r;
            for (int n = 0; n <= m; ++n) normal[m][n] += w * responses_[m][i] * responses_[n][i];
        }
    }
    double coefficients[most] = {1.0, 0.0, 0.0};
    if (subspace)
        while (moves > 1 && !solveSmallSystem(normal, right, moves, coefficients)) --moves;
    // The move must lower chi2 to first order; otherwise the linear model misleads.
    double largest = 0.0;
    move_.resize(K);
    for (std::size_t j = 0; j < K; ++j) {
        double v = 0.0;
        for (int m = 0; m < moves; ++m) v += coefficients[m] * direction[m][j];
        move_[j] = v;
        largest = std::max(largest, std::fabs(v));
    }
    double descent = 0.0;
    for (std::size_t i = 0; i < R; ++i)
        descent += rampSpeed_.lengths[i] * move_[rampSpeed_.points[i]] * rampSpeed_.sensitivity[i];
    if (!(descent > 0.0) || !(largest > 0.0) || !std::isfinite(largest)) return 0.0;
    for (double& v : move_) v /= largest;
    speed_ = move_;

    // The step changes Psi by 2 dt F / max|F| over the band, F = |grad Psi| v - alpha kappa,
    // with v the move extended from the curve points as advanceFront extends it.
    checkEngine(
        {current_.extendVelocityLayer0_OnCurveNN(speed_.data()), "C++:extendVelocityLayer0_OnCurveNN"});
    checkEngine({current_.extendVelocityLayersN_PureFMM(), "C++:extendVelocityLayersN_PureFMM"});
    plannedSpeed_ = current_.pertExt;
    current_.helperApplyNGrPsi(derivatives_);
    const std::vector<double> kappa = current_.helperCalcKappaNGrPsi(derivatives_);
    amplitudes_[0].resize(R);
    amplitudes_[1].resize(R);
    for (std::size_t i = 0; i < R; ++i) {
        amplitudes_[0][i] = current_.pertExt[rampSpeed_.positions[i]];
        amplitudes_[1][i] = kappa[rampSpeed_.positions[i]];
    }
    rampResponse(amplitudes_[0], &amplitudes_[1], moveData_, curvatureData_);
    double moveSlope = 0.0, curvatureSlope = 0.0;
    for (int i = 0; i < 2 * S_; ++i) {
        const double wr = inverseVariance_[i] * residual_[i];
        moveSlope += wr * moveData_[i];
        curvatureSlope += wr * curvatureData_[i];
    }
    if (!(moveSlope > 0.0)) return 0.0;
    // The curvature term smooths the front. Where it would undo more than half of the
    // move's first-order fall of chi2 its weight is lowered for this step, so that it never
    // holds the fit above its target.
    double alpha = options_.alpha;
    if (alpha * curvatureSlope > 0.5 * moveSlope) alpha = 0.5 * moveSlope / curvatureSlope;
    current_.setAlpha(alpha);
    double fmax = 0.0;
    for (std::size_t p = 0; p < kappa.size(); ++p)
        fmax = std::max(fmax, std::fabs(current_.pertExt[p] - alpha * kappa[p]));
    double slope = 0.0, curve = 0.0;
    for (int i = 0; i < 2 * S_; ++i) {
        const double d = moveData_[i] - alpha * curvatureData_[i];
        slope += inverseVariance_[i] * d * residual_[i];
        curve += inverseVariance_[i] * d * d;
    }
    if (!(slope > 0.0) || !(curve > 0.0) || !(fmax > 0.0) || !std::isfinite(fmax)) return 0.0;
    // chi2(tau) = chi2 - 2 tau slope + tau^2 curve along the step's change of coverage,
    // tau = 2 dt / fmax.
    predictedDecrease_ = slope * slope / curve;
    return 0.5 * fmax * slope / curve;
}

void Inversion::previousMoveAtPoints(std::vector<double>& out) const
{
    // A curve point lies on the edge between two cells: the last step's move interpolated
    // along that edge.
    out.resize(current_.curveRow.size());
    for (std::size_t j = 0; j < out.size(); ++j) {
        const double r = current_.curveRow[j], c = current_.curveCol[j];
        const int r0 = static_cast<int>(std::floor(r)), c0 = static_cast<int>(std::floor(c));
        const double tr = r - r0, tc = c - c0, t = tr > 0.0 ? tr : tc;
        const int k0 = r0 + c0 * M_, k1 = tr > 0.0 ? k0 + 1 : k0 + M_;
        out[j] = t > 0.0 ? (1.0 - t) * previousMove_[k0] + t * previousMove_[k1] : previousMove_[k0];
    }
}

void Inversion::keepMove()
{
    // The accepted step's move (the speed extended over the band, before the gradient
    // length and the curvature term), per cell, before a refresh rebuilds the band.
    previousMove_.resize(static_cast<std::size_t>(M_) * N_, 0.0);
    for (int k : previousMoveCells_) previousMove_[k] = 0.0;
    previousMoveCells_.assign(current_.indices.begin(), current_.indices.end());
    for (std::size_t p = 0; p < current_.indices.size() && p < plannedSpeed_.size(); ++p)
        previousMove_[current_.indices[p]] = plannedSpeed_[p];
    havePreviousMove_ = true;
}

double Inversion::subspaceStep()
{
    // speed_ holds the gradient g at the points. The data respond almost linearly to small
    // moves, so the best move in the span of g and of a uniform move (the mass, which the
    // data fix far more firmly than the shape) follows from a 2 x 2 least-squares problem.
    const std::size_t K = speed_.size();
    const std::vector<double> uniform(K, 1.0);
    responseGradient_.resize(2 * S_);
    responseUniform_.resize(2 * S_);
    const double* const moves[2] = {speed_.data(), uniform.data()};
    double* const responses[2] = {responseGradient_.data(), responseUniform_.data()};
    model_->response(current_.curveRow, current_.curveCol, moves, responses);
    // A move changes the data by the present contrast's response; the regional and a free
    // contrast are refitted after it, so only what they cannot absorb changes the residual
    // (residual_ holds the residual after them, from computeWeights).
    // A uniform move of a layer that goes on changes the data by nearly a constant, which a
    // base level takes whole: that move gains nothing and is left out, or the loop would
    // thicken and thin the layer step after step with chi2 unchanged.
    double uniformBefore = 0.0;
    for (int i = 0; i < 2 * S_; ++i)
        uniformBefore += inverseVariance_[i] * responseUniform_[i] * responseUniform_[i];
    for (std::vector<double>* response : {&responseGradient_, &responseUniform_}) {
        for (double& v : *response) v *= fit_.scale;
        regional_->removeFitted(*response, data_, fit_);
    }
    uniformBefore *= fit_.scale * fit_.scale;
    double gg = 0.0, gu = 0.0, uu = 0.0, gr = 0.0, ur = 0.0;
    for (int i = 0; i < 2 * S_; ++i) {
        const double w = inverseVariance_[i], r = residual_[i];
        gg += w * responseGradient_[i] * responseGradient_[i];
        gu += w * responseGradient_[i] * responseUniform_[i];
        uu += w * responseUniform_[i] * responseUniform_[i];
        gr += w * responseGradient_[i] * r;
        ur += w * responseUniform_[i] * r;
    }
    const double determinant = gg * uu - gu * gu;
    double a = gg > 0.0 ? gr / gg : 0.0, b = 0.0;
    if (determinant > 1e-12 * gg * uu && uu > 1e-9 * uniformBefore) {
        a = (gr * uu - ur * gu) / determinant;
        b = (ur * gg - gr * gu) / determinant;
    }
    // The move must go down the gradient; otherwise the linear model misleads and the
    // gradient itself is taken.
    double largest = 0.0, descent = 0.0;
    move_.resize(K);
    for (std::size_t j = 0; j < K; ++j) {
        move_[j] = a * speed_[j] + b;
        largest = std::max(largest, std::fabs(move_[j]));
        descent += move_[j] * speed_[j];
    }
    if (!(descent > 0.0) || !(largest > 0.0)) return 0.0;
    predictedDecrease_ = a * gr + b * ur;
    speed_.swap(move_);
    return 0.5 * largest;  // the front moves 2 dt at its fastest point
}

void Inversion::refreshBand()
{
    // Rebuilt band values are distances measured along grid edges; in the cells of the
    // coverage ramp they would shift the body by a few hundredths of a cell each time, so
    // with fractional coverage those cells keep the values the steps gave them.
    ramp_.clear();
    if (!refreshEveryStep_) {
        const std::vector<int>& band = current_.indices;
        valuesOnPool(band.size(), marks_,
                     [&](std::size_t p) -> unsigned char { return std::fabs(current_.Psi[band[p]]) < 0.5; });
        for (std::size_t p = 0; p < band.size(); ++p)
            if (marks_[p]) ramp_.emplace_back(band[p], current_.Psi[band[p]]);
    }
    bandRebuilt_ = true;
    checkEngine({current_.bandRefresh(), "C++:bandRefresh"});
    for (const auto& [k, value] : ramp_) current_.Psi[k] = value;
    collectTouched(current_.indices);
    movedSinceRefresh_ = 0.0;
}

void Inversion::moveFront()
{
    // With fractional coverage the band is rebuilt only once the front has moved a cell
    // (step): a rebuild shifts the coverage by up to a few hundredths of a cell whatever the
    // step, which would otherwise stall small steps.
    checkEngine(advanceFront(current_, speed_.data(),
                             refreshEveryStep_ ? BandAfterStep::rebuilt : BandAfterStep::kept));
}

void Inversion::report(double dt)
{
    if (!options_.verbose || !printer_) return;
    char line[160];
    std::snprintf(line, sizeof line, "iter %5d  chi2/target %10.4e  mass %11.4e kg/m  dt %7.5f  %7.2f s\n",
                  iterations(), chi2Now_ / target_, mass_.back(), dt,
                  secondsBeforeChunk_ + std::chrono::duration<double>(Clock::now() - chunkStart_).count());
    printer_(line);
}

bool Inversion::run(double seconds)
{
    chunkStart_ = Clock::now();
    secondsBeforeChunk_ = seconds_;
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - chunkStart_).count(); };
    const double before = seconds_;
    if (stopReason_ != StopReason::running) pruneAndSettle();  // a start that fits already
    while (stopReason_ == StopReason::running) {
        advance();
        seconds_ = before + elapsed();
        if (stopReason_ != StopReason::running) {
            finish();
            // A split is settled when it is made: more changes may follow it.
            while (stopReason_ != StopReason::running && changeTopology()) {
            }
            if (stopReason_ != StopReason::running) pruneAndSettle();
            if (stopReason_ == StopReason::noProgress && !exactSteps_ && !refreshEveryStep_)
                startExactSteps();
        }
        if (elapsed() >= seconds) break;
    }
    if (stopReason_ != StopReason::running) finish();
    seconds_ = before + elapsed();
    return stopReason_ != StopReason::running;
}

void Inversion::startExactSteps()
{
    // The steps of the linear model at the curve points failed where the body has taken
    // its shape (and any topology change or pruning that stop calls for is made): the fit
    // goes on with the exact steps, its progress judged afresh.
    exactSteps_ = true;
    gradientOnly_ = false;
    progressFrom_ = iterations();
    stopReason_ = StopReason::running;
    checkStop();
}

void Inversion::advance()
{
    if (!step()) return;
    if (exactSteps_ || refreshEveryStep_ ? levelledOff() : curvePointStepsLevelledOff())
        stopReason_ = StopReason::noProgress;
    checkStop();
}

bool Inversion::curvePointStepsLevelledOff() const
{
    // The steps of the linear model at the curve points slow down long before the target
    // as they near it: once chi2 falls by less than 1e-4 of itself over a window the body
    // has its shape, and the exact steps take over.
    const int window = options_.progressWindow;
    if (iterations() - progressFrom_ < window) return false;
    return chi2_[iterations() - window] - chi2Now_ < 1e-4 * chi2_[iterations() - window];
}

bool Inversion::levelledOff() const
{
    // At the rate of the last `window` accepted steps chi2 would reach the target within
    // window / tolerance more steps; the loop gives up only when it would not. A chi2 that
    // has stopped falling (or rose at a resync) gives up one window after it stopped.
    const int window = options_.progressWindow;
    if (iterations() - progressFrom_ < window) return false;
    const double fall = chi2_[iterations() - window] - chi2Now_;
    return fall < options_.progressTolerance * (chi2Now_ - target_);
}

void Inversion::interrupt()
{
    if (stopReason_ != StopReason::running) return;
    stopReason_ = StopReason::interrupted;
    finish();
}

void Inversion::finish()
{
    // The final data are the full model's, not the sum of the updates; after a resync (or
    // no accepted step) they are already.
    if (dataAreFull_) return;
    model_->compute(current_.Psi, data_.data());
    dataAreFull_ = true;
    chi2Now_ = chi2Of(data_, fit_);
    chi2_.back() = chi2Now_;
    mass_.back() = massOf(coveredCells_);
}

}  // namespace lsgrav::inversion
