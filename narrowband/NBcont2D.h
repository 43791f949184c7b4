// NBcont2D.h - the narrow-band level-set container on a regular 2-D grid.
// Holds the level-set grid, the band map, the layered band with its per-position
// lists and the zero-level-set points; knows nothing of the host.
//
// Grid: M rows, N columns, column-major; pixel (r, c) has index k = r + c*M.
// The container's failures of preconditions and allocations are thrown as constant C strings;
// the engine's own checks (a step beyond the range of doubles, layer 0 without curve points)
// throw lsgrav's errors (lsgravError.h).
#ifndef LSGRAV_NBCONT2D_H
#define LSGRAV_NBCONT2D_H

#include <array>
#include <cstddef>
#include <vector>

/// How the engine and the exchange report a failed allocation: prints text, which ends in
/// "\n", as one line without that newline on standard output, flushes it, then throws text.
[[noreturn]] void reportAllocationFailure(const char* text);

/// Six first differences per band position: central, forward and backward along the columns,
/// then the same along the rows.
using DerivativeSet = std::array<std::vector<double>, 6>;

/// Band positions of the four neighbours of each band position (next column, previous column,
/// next row, previous row), -1 for one outside the grid or the band.
using BandNeighbourList = std::vector<std::array<int, 4>>;

/// Where a container's grids come from and go back to: the container's own allocation by
/// default, or a host's allocator, so that a host array can take a grid over without a copy.
struct GridAllocator {
    void* (*allocate)(std::size_t bytes);  ///< null when the block cannot be had
    void (*release)(void* block);
};

class NBcont {
public:
    // Members in declaration order; they carry the names of the band structure's fields.
    int bw;                              ///< layers beyond layer 0; 0 = not set yet
    int imgSz[2];                        ///< {M, N}; {0, 0} when not set
    double alpha;                        ///< curvature weight, never negative
    double dt;                           ///< step factor, never negative
    double* Psi;                         ///< M*N level-set values, or null
    int* locNB;                          ///< M*N band positions, -1 outside the band, or null
    std::vector<int> indices;            ///< band pixels, layer 0 first
    std::vector<double> bandDist;        ///< unsigned band value per position
    std::vector<int> velExtInd;          ///< layer 0: nearest curve point; layer l>=1: parent position
    std::vector<double> pertExt;         ///< extended speed per position
    std::vector<int> headLocs;           ///< layer starts; bw+2 entries in a complete band
    std::vector<int> prevIndices;        ///< indices of the band before the last refresh
    std::vector<int> prevHeadLocs;       ///< headLocs of the band before the last refresh
    std::vector<int> changedInd;         ///< pixels whose inside/outside state changed
    std::vector<double> curveCol;        ///< column coordinate of each zero-level-set point
    std::vector<double> curveRow;        ///< row coordinate of each zero-level-set point
    const GridAllocator* gridAllocator;  ///< gives and takes back Psi and locNB
    bool ownsGrids;                      ///< false once something else (an output array) owns them

    // ---- construction, sizing and setters (NBcont2D.cpp) ----
    NBcont();
    explicit NBcont(int bw);
    NBcont(int bw, const int* imgSz);
    ~NBcont();
    NBcont(const NBcont&) = delete;
    NBcont& operator=(const NBcont&) = delete;

    void setNullNBvars();
    void initSetBW(int b);
    void setNullImgvars();
    /// Allocates the grids; throws when bw is 0 or an allocation fails.
    void initSetImgSz(const int* sz);
    /// Only while bw is 0; throws "Unsupported action: trying to reset bw" otherwise.
    void setBW(int b);
    /// Only while Psi is null; throws "Unsupported action: trying to reset imgSz" otherwise.
    void setImgSz(const int* sz);
    /// Throws on a negative or NaN value.
    void setAlpha(double a);
    /// Throws on a negative or NaN value.
    void setdt(double d);
    /// Copies M*N values; throws when Psi is not allocated.
    void setPsi(const double* src);
    /// Takes grids of M*N entries for imgSz = sz from gridAllocator (Psi first), releasing
    /// what came when one fails; a failure is reported with psiText or locNBText (each
    /// ending in "\n"). A size that is negative or beyond int indices counts as a failure.
    void allocateGrids(const int* sz, const char* psiText, const char* locNBText);
    /// From now on something else owns Psi and locNB; the container only points at them.
    void handOverGrids();

    // ---- band construction and refresh (NBcont2D.cpp) ----
    /// Copies psi into Psi, builds layers 0..bw around its zero level set, writes band values.
    int initNB(const double* psi);
    int helperNBinitFindZLS();
    int helperNBAddLayer();
    int helperNBSetPsiValues(int firstLayer, int lastLayer);
    /// Rebuilds the band from the first layers of the current one; see changedInd for zeros it moves.
    int bandRefresh();
    int helperNBResetLocNB();
    int helperNBupdateFindZLS(int searchDepth);

    // ---- nearest curve points (levelSetStep.cpp) ----
    /// Nearest curve point of every layer-0 pixel; exact result of the exhaustive search.
    /// Throws when layer 0 is not empty and there are no curve points.
    int helperNearestCurvePtLayer0();
    /// Windowed variant: exhaustive for the first 200 positions, then near the neighbours' choices.
    int helperNearestCurvePtLayer0b();
    /// pts holds n pairs (column, row).
    void setCurveOnPixel(int n, const double* pts);

    // ---- velocity extension (levelSetStep.cpp) ----
    /// perturbation[j] is the speed at curve point j; needs one value per curve point.
    int extendVelocityLayer0_OnCurveNN(const double* perturbation);
    int extendVelocityLayersN_PureFMM();
    /// perturbation is indexed by band position; needs headLocs[1] values.
    int extendVelocityLayer0_OnNBInterp(const double* perturbation);
    void extendVelocityFMMLocalSearch(const double* perturbation);

    // ---- level-set time step (levelSetStep.cpp) ----
    /// Advances Psi over the band so that the largest change is 2*dt; records state changes.
    /// Throws, with Psi unchanged, when a combined speed overflows to a non-finite value.
    int updatePsi();
    /// The derivative set of the band, from Psi.
    DerivativeSet helperCalcFirstDerivs() const;
    int helperApplyNGrPsi(const DerivativeSet& derivs);
    /// Curvature term per band position.
    std::vector<double> helperCalcKappaNGrPsi(const DerivativeSet& derivs) const;

private:
    // Zero-crossing pair rule shared by the whole-grid scan and the refresh.
    void helperZeroCrossingPair(int a, int b);
    void helperOfferLayer0(int q, double v);
    // Signed band values for layers first..last; lists each pixel the rewrite moves between
    // inside (Psi <= 0) and outside in stateChanged when that is not null.
    void helperNBWriteBandValues(int firstLayer, int lastLayer, std::vector<int>* stateChanged);
    // Keeps changedInd to the pixels whose inside/outside state changed over the call.
    void helperNBRecordStateChanges(const std::vector<int>& stateChanged);

    // The passes of the step over the band positions [first, last), into buffers of the band's size.
    void helperFindBandNeighbours(BandNeighbourList& neighbours, int first, int last) const;
    void helperFillFirstDerivs(const BandNeighbourList& neighbours, DerivativeSet& derivs, int first,
                               int last) const;
    void helperApplyGradientNorm(const DerivativeSet& derivs, int first, int last);
    void helperFillKappa(const BandNeighbourList& neighbours, const DerivativeSet& derivs,
                         std::vector<double>& kappa, int first, int last) const;

    // Work buffers of updatePsi and bandRefresh, kept between steps: once they have the
    // band's size a step allocates nothing.
    BandNeighbourList stepNeighbours;
    DerivativeSet stepDerivs;
    std::vector<double> stepKappa;
    std::vector<double> stepRangeLargest;     // per range of positions: the largest |F|
    std::vector<unsigned char> stepCrossed;  // per position: crossed between inside and outside
    std::vector<int> refreshStateChanged;
    std::vector<unsigned char> refreshCrossed;  // per position: moved between inside and outside
};

/// The outcome of one front step: status 0, or the status and label of the first
/// operation that returned a non-zero one.
struct FrontStepStatus {
    int status = 0;
    const char* failedOperation = nullptr;  ///< e.g. "C++:updatePsi"; null when status is 0
};

/// What a front step leaves of the band: rebuilt around the new zero level set, or kept as
/// it was for a caller that rebuilds it itself, later.
enum class BandAfterStep { rebuilt, kept };

/// One time step of the zero level set: every layer-0 pixel takes the speed of its nearest
/// curve point (perturbation[j] for curve point j, one value per point), the outer layers copy
/// their parent's speed, Psi advances over the band (largest change 2*dt, state changes
/// appended to changedInd) and, unless after is kept, the band is rebuilt around the new zero
/// level set. Stops at the first operation with a non-zero status; throws the engine's texts.
FrontStepStatus advanceFront(NBcont& band, const double* perturbation,
                             BandAfterStep after = BandAfterStep::rebuilt);

// ---- the band structure's fields, listed once ----
// Each field's name in the host structure and in Python, its element class, its size rule and
// the container member that holds it, and the container's further band state. The structure
// reader and writers, the Python Band and the copies of a band all run over this table.

namespace bandFields {

/// The element class of a field in a host array.
enum class Element { real, int32 };

/// How many values a field holds.
enum class Extent {
    scalar,         ///< one value
    layerStarts,    ///< bw + 2
    bandPositions,  ///< one per band position, headLocs.back()
    whole,          ///< every entry of the list; a host writes an empty list as 0 x 0
    points,         ///< K x 2 [row col]
    grid,           ///< M x N
};

/// One member of the band: exactly one of the member pointers is set (points: the two lists).
struct Field {
    const char* name;         ///< field of the host structure and member of NBcont
    const char* pythonName;   ///< attribute of the Python Band
    const char* missingText;  ///< thrown, as the container's texts are, for an absent field
    Element element;
    Extent extent;
    int NBcont::*integer;
    double NBcont::*real;
    std::vector<int> NBcont::*ints;
    std::vector<double> NBcont::*reals;
    std::vector<double> NBcont::*columns;  ///< points: the second coordinate
    double* NBcont::*realGrid;
    int* NBcont::*intGrid;
};

/// Slots of the table: the structure's fields in the order in which they are looked up,
/// created and stored, then the container's own band state, which no structure holds.
enum Slot {
    bwField,
    alphaField,
    dtField,
    headLocsField,
    indicesField,
    velExtIndField,
    pertExtField,
    changedIndField,
    curvePtsField,
    PsiField,
    locNBField,
    fieldCount,  ///< fields of a structure in its full form
    bandDistMember = fieldCount,
    prevIndicesMember,
    prevHeadLocsMember,
    memberCount
};

/// The table, indexed by Slot.
extern const Field members[memberCount];

/// Copies every member of from that is not a grid into to: the scalars and the lists.
void copyBandState(const NBcont& from, NBcont& to);

}  // namespace bandFields

#endif
