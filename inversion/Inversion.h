// Inversion.h - the level-set inversion loop of a gravity profile, compiled end to end:
// curve points from the band's zero crossings, the shape derivative of the weighted misfit
// as speed, one front step, the incremental data update, step control and resynchronisation.
// Host-free; a host drives it in time-bounded chunks (run) and reads the result.
#ifndef LSGRAV_INVERSION_H
#define LSGRAV_INVERSION_H

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ForwardModel.h"
#include "topologyMoves.h"
#include "NBcont2D.h"
#include "RampSpeed.h"
#include "bodyPieces.h"
#include "surveyAdvice.h"
#include "regionalFit.h"

namespace lsgrav::inversion {

/// A column-major matrix handed in by a host.
struct MatrixView {
    const double* data = nullptr;
    long rows = 0;
    long columns = 0;
    long count() const { return rows * columns; }
};

/// A column-major logical M x N mask; empty (null) when not given.
struct MaskView {
    const bool* data = nullptr;
    long rows = 0;
    long columns = 0;
};

struct InversionOptions {
    double alpha = 0.2;         ///< curvature weight
    int bw = 3;                 ///< band width (layers beyond layer 0), >= 2
    int maxIterations = 500;    ///< accepted steps at most
    double targetChi2 = -1.0;   ///< stop at chi2 <= target; < 0: the number of data used
    double dt = 1.0;            ///< first and largest step (front moves <= 2*dt cells)
    int resync = 5;             ///< accepted steps between full recomputations and refreshes
    /// noProgress when chi2 fell over the last progressWindow accepted steps by less than
    /// this fraction of its excess over the target: at that rate the target lies more than
    /// progressWindow / progressTolerance steps away.
    double progressTolerance = 1e-3;
    int progressWindow = 10;
    bool verbose = false;       ///< one line per accepted step through the printer
    /// When the loop ends (but for an interrupt, a vanished body or maxIterations 0), also at
    /// a start that already fits:
    /// slivers and the pieces the data do not need are removed (bodyPruning.h), pieces whose
    /// removal raises chi2 by less than sqrt(2 * data used), the spread of chi2 over noise
    /// alone; the loop then settles under its stop rules, up to maxIterations in all or
    /// settleSteps more steps, whichever is more. When it stops again the removal is tried
    /// again, until nothing goes or it has been made three times.
    bool prune = true;
    int settleSteps = 50;
    int regionalDegree = -1;    ///< the regional of each component: -1 none, 0 a constant ... 3
    /// The contrast's bounds (kg/m^3) when it is known only within them, the model's contrast
    /// between them; NaN: the model's contrast is known.
    double contrastLow = std::numeric_limits<double>::quiet_NaN();
    double contrastHigh = std::numeric_limits<double>::quiet_NaN();
    /// When the loop stops at the target or for lack of progress: a change of the body's
    /// topology (topologyMoves.h) that the data ask for, a neck cut or a body or hole made, is
    /// made and the loop runs on from it, at most topologyMoves times in all, each time for
    /// up to maxIterations or settleSteps more steps, whichever is more.
    bool topology = true;
    int topologyMoves = 8;
};

enum class StopReason { running, targetReached, noProgress, maxIterations, bodyVanished, interrupted };

/// Name of a stop reason as the hosts show it: "target", "noProgress", ...
const char* stopReasonName(StopReason reason);

class Inversion {
public:
    using Printer = std::function<void(const std::string& line)>;

    /// Checks the problem and builds the start; throws lsgrav::ArgumentError naming the fault.
    /// observed is S x 1 (gz) or S x 2 ([gz gx]); NaN data are left out. sigma holds one
    /// value or one per datum, all > 0. startPsi is M x N; outside and inside are M x N or
    /// empty. The startPsi is clamped to the masks before the band is built.
    Inversion(std::unique_ptr<ForwardModel> model, MatrixView observed, MatrixView sigma,
              MatrixView startPsi, MaskView outside, MaskView inside, const InversionOptions& options,
              Printer printer = {});
    ~Inversion();
    Inversion(const Inversion&) = delete;
    Inversion& operator=(const Inversion&) = delete;

    /// Runs accepted steps until the loop stops or about `seconds` have passed (checked
    /// after each step); returns true when the loop has stopped.
    bool run(double seconds);
    /// Stops the loop with reason interrupted (the state reached is kept).
    void interrupt();

    StopReason stopReason() const { return stopReason_; }
    const NBcont& band() const { return current_; }
    /// S x 2 [gz gx] predicted data: the current body's at the present contrast plus the
    /// regional of each component with data.
    std::vector<double> predicted() const;
    /// S x 2 [gz gx] the regional alone at the stations (0 for a component without data).
    std::vector<double> regionalAtStations() const;
    /// The present contrast (kg/m^3), and -1 / +1 when it sits on its lower / upper bound.
    double contrast() const { return model_->contrast() * fit_.scale; }
    int contrastBound() const { return fit_.bound; }
    /// The regional and the contrast of the state reached, with their standard errors from
    /// the final least-squares fit (the shape held).
    RegionalReport regionalReport() const;
    /// Mass per metre of strike (kg/m) of the covered cells whose centres lie beyond the
    /// first or the last station: the part the data constrain least.
    double massBeyondStations() const;
    const std::vector<double>& chi2History() const { return chi2_; }
    const std::vector<double>& massHistory() const { return mass_; }
    const std::vector<double>& dtHistory() const { return dtUsed_; }
    int iterations() const { return static_cast<int>(chi2_.size()) - 1; }
    double targetChi2() const { return target_; }
    int dataUsed() const { return dataUsed_; }
    double seconds() const { return seconds_; }
    const ForwardModel& model() const { return *model_; }
    /// Cells whose coverage the last accepted step changed (what its data update summed).
    std::size_t lastChangedCells() const { return changedCells_.size(); }
    /// The connected pieces of the current body, in the model's grid (metres).
    std::vector<Piece> pieces() const;
    /// What the pruning took away: cells of slivers and whole pieces (0 before it ran).
    int prunedSliverCells() const { return prunedSliverCells_; }
    int prunedPieces() const { return prunedPieces_; }
    /// The topology changes made, in order.
    const std::vector<TopologyChange>& topologyChanges() const { return topologyChanges_; }
    /// The checks of the problem (surveyAdvice.h) and, once the loop has stopped, of the result.
    std::vector<Advice> advice() const;

private:
    // The start, in the order the constructor runs: the checks, the data, the masks' clamp of
    // startPsi, the two bands, the first data and chi2.
    void checkProblem(MatrixView startPsi, MaskView outside, MaskView inside) const;
    void takeData(MatrixView observed, MatrixView sigma);
    std::vector<double> clampedStart(MatrixView startPsi, MaskView outside, MaskView inside);
    void buildBands(const std::vector<double>& psi);
    void startBands(const std::vector<double>& psi, bool keepRamp);  // both bands from psi
    void startLoop();
    void pruneAndSettle();  // once the loop stops: pruning, then the loop runs on from its result
    bool changeTopology();  // once the loop stops: a topology move, and the loop runs on from it
    void restartFrom(const std::vector<double>& psi);  // a new start, recorded as a step of dt 0
    bool settleSplit(const std::vector<double>& psi);  // the loop run on from a cut body, kept or undone
    void advance();  // one step and the stop rules

    bool step();  // one accepted step, or sets stopReason_
    bool frontSpeed(double& predicted);  // speed_ normalised; false when it vanishes
    double tryStep(double dt);  // the trial's front, band and data; returns its chi2
    void judgeSubspaceMove(double predicted, double dt, double trialChi2);
    void acceptStep(double dt, double trialChi2);  // refresh or resync, then keep the trial
    void checkStop();
    void moveFront();  // one front step; the band is rebuilt in it for binary coverage
    void refreshBand();  // rebuilds the band around the front, touched pixels collected
    double subspaceStep();  // speed_: the gradient in, the move out; returns the predicted dt
    // The exact steps of fractional coverage: the move and its length from the linear model
    // of the whole step over the ramp cells (returns the predicted dt, 0 when the model finds
    // no descent; sets the step's curvature weight).
    double planRampStep(bool subspace);
    void rampResponse(const std::vector<double>& first, const std::vector<double>* second,
                      std::vector<double>& firstData, std::vector<double>& secondData);
    void previousMoveAtPoints(std::vector<double>& out) const;
    void keepMove();  // the accepted step's move, a direction of the next one
    bool levelledOff() const;  // the noProgress rule over the last progressWindow steps
    bool curvePointStepsLevelledOff() const;  // the steps before the exact ones have done their part
    void startExactSteps();    // the loop runs on with the exact steps
    void finish();  // the full model's data and chi2 for the state reached
    double chi2Of(const std::vector<double>& data, LinearFit& fit) const;  // fit: the best linear unknowns
    double massOf(double coveredCells) const;
    void computeWeights();
    void collectTouched(const std::vector<int>& pixels);
    bool enforceMasks();
    void coverageChanges();
    void updateTrialData(const std::vector<int>& cells);  // their changes, or the full model when cheaper
    void holdValuesBeforeRefresh();  // beforeRefresh_: the touched cells' values
    void addRefreshChanges();        // the data change of the refresh alone
    void sortTouched();  // touchedSorted_: touched_ in runs of nearby cells
    void copyBand(const NBcont& from, NBcont& to);
    void clearTouched();
    void report(double dt);

    std::unique_ptr<ForwardModel> model_;
    InversionOptions options_;
    Printer printer_;
    int M_, N_, S_;
    std::vector<double> observed_;   // S x 2, NaN where left out or not given
    std::vector<double> inverseVariance_;  // S x 2, 0 where left out
    std::vector<unsigned char> outside_, inside_;
    NBcont current_, previous_;
    // The band of current_ was rebuilt since the bands were last copied: its lists differ
    // from those of previous_, not only in what a step that keeps the band changes.
    bool bandRebuilt_ = true;
    std::vector<double> data_, trialData_, weights_, speed_;
    bool dataAreFull_ = true;  // data_ is the full model's of current_.Psi, not updates summed
    bool trialDataAreFull_ = false;  // the same for trialData_ and the trial's current_.Psi
    std::vector<double> beforeRefresh_;  // touched_[i]'s value before the refresh at i
    std::vector<int> refreshCells_;
    std::vector<std::size_t> heldPositions_;  // i of the refresh's cells with a value held
    std::vector<std::pair<int, double>> ramp_;  // the ramp cells a refresh keeps
    std::vector<int> touched_, changedCells_;
    std::vector<int> touchedSorted_, bucketStart_;
    std::vector<double> coverageChange_;
    std::vector<double> touchedChange_;  // per touched cell: its coverage change (0 for most)
    std::vector<unsigned char> marks_;   // per listed cell: whether a pass over the list takes it
    std::vector<unsigned char> isTouched_;
    double chi2Now_ = 0.0, coveredCells_ = 0.0, target_ = 0.0, dt_ = 1.0, dtSmallest_ = 0.0;
    int dataUsed_ = 0;
    bool refreshEveryStep_ = true;     // binary coverage: as frontStep does
    double movedSinceRefresh_ = 0.0;   // the largest front movement since the band was built
    std::unique_ptr<RegionalFit> regional_;
    LinearFit fit_, trialFit_;  // the linear unknowns of data_ and of trialData_
    std::vector<double> residual_;
    std::vector<double> move_, gradient_;
    bool subspaceUsed_ = false;  // the step under way takes the subspace move
    std::vector<double> responseGradient_, responseUniform_;
    // Fractional coverage, once the steps above fail down to 1/256 of their first trial, for
    // the subspace move and the gradient alike, and the stop's topology changes and pruning
    // are made: the exact model's steps from then on.
    bool exactSteps_ = false;
    RampSpeed rampSpeed_;  // fractional coverage: the ramp cells and the gradient at the points
    DerivativeSet derivatives_;
    std::vector<double> directions_[3], amplitudes_[3], responses_[3];
    std::vector<double> moveData_, curvatureData_, scratchData_, plannedSpeed_;
    std::vector<double> previousMove_;  // per cell: the last accepted step's move
    std::vector<int> previousMoveCells_;
    bool havePreviousMove_ = false;
    double predictedDecrease_ = 0.0;  // chi2 fall the linear model gives the last subspace move
    bool gradientOnly_ = false;  // the last subspace move failed or was misled: the gradient next
    std::vector<double> chi2_, mass_, dtUsed_;
    StopReason stopReason_ = StopReason::running;
    int prunings_ = 0;  // removals made (each followed by settling)
    std::vector<TopologyChange> topologyChanges_;
    int prunedSliverCells_ = 0, prunedPieces_ = 0;
    int iterationLimit_ = 0;  // maxIterations, then the settling's own limit
    int progressFrom_ = 0;    // the progress window looks no further back than this iteration
    double seconds_ = 0.0;
    std::chrono::steady_clock::time_point chunkStart_{};  // start of the running chunk
    double secondsBeforeChunk_ = 0.0;
};

}  // namespace lsgrav::inversion

#endif
