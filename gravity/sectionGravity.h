// sectionGravity.h - gravity of a body in a vertical section, in physical units (mGal).
// Each cell is a rectangle of the section (2-D: infinite along strike) or a rectangular
// prism of finite strike length centred on the profile (2.5-D); its attraction is the
// closed-form integral over the whole cell, finite for stations anywhere, on edges and
// corners and inside cells too. Host-free: the module entries and bindings check their
// arguments and call these; the functions here assume valid arguments as documented.
#ifndef LSGRAV_SECTIONGRAVITY_H
#define LSGRAV_SECTIONGRAVITY_H

#include <algorithm>
#include <cstddef>
#include <limits>

namespace lsgrav::gravity {

/// Newton's constant G, m^3 kg^-1 s^-2.
constexpr double newtonConstant = 6.6743e-11;
/// mGal in one m/s^2.
constexpr double milligalPerSI = 1.0e5;

/// The ranges every function that takes a section, stations or a strike accepts: spacings
/// and strike lengths of at least 1e-6 m, coordinates and lengths within 1e12 m (squares of
/// them stay far from overflow, and no survey comes near).
constexpr double smallestSpacing = 1.0e-6;
constexpr double smallestStrike = 1.0e-6;
constexpr double largestCoordinate = 1.0e12;

/// rows x columns rectangular cells; cell (r, c) is centred at depth z0 + r*dz and at
/// position x0 + c*dx (metres, z positive down, dz > 0, dx > 0), spans +-dz/2 and +-dx/2
/// about its centre and has the pixel index r + c*rows, as in the level-set grid.
struct Section {
    int rows = 0, columns = 0;
    double z0 = 0.0, dz = 1.0, x0 = 0.0, dx = 1.0;
};

/// Points (x[s], z[s]), s < count, in metres, z positive down: anywhere, inside the
/// section or out of it. Two arrays, for example the columns of an S x 2 matrix [x z].
struct Stations {
    const double* x = nullptr;
    const double* z = nullptr;
    std::size_t count = 0;
};

/// How much of a cell counts, from its Psi (cell units, negative inside):
/// binary: 1 where Psi <= 0, else 0; fractional: min(1, max(0, 1/2 - Psi)).
enum class Coverage { binary, fractional };

/// Coverage of one cell; for finite psi the result is 0, 1 or (fractional) in between.
inline double coverageOf(double psi, Coverage coverage)
{
    if (coverage == Coverage::binary) return psi <= 0.0 ? 1.0 : 0.0;
    return std::min(1.0, std::max(0.0, 0.5 - psi));
}

/// What the calls on one body share.
/// What lies beyond the section's first and last columns. truncate: nothing. extend: each
/// run of covered cells of an edge column continues outward, as one long rectangle (a prism
/// for a finite strike) of the run's rows, extendTo metres beyond the section's outer edge.
/// A layer that continues then shows no end effect at the stations: gz of the part beyond
/// extendTo falls like (depth / distance), about 2/pi * depth / extendTo of a half-infinite
/// slab's gz; in 2-D gx of the continued part grows like log(extendTo) and has no limit.
enum class Edges { truncate, extend };

/// The default and the largest reach of extended edges, metres.
constexpr double defaultExtendTo = 1.0e6;

struct SectionModel {
    Section section;
    double contrast = 0.0;                                    ///< density contrast, kg/m^3
    double strike = std::numeric_limits<double>::infinity();  ///< L >= smallestStrike; infinite: 2-D
    Coverage coverage = Coverage::binary;
    Edges edges = Edges::truncate;
    double extendTo = defaultExtendTo;  ///< metres beyond the outer edge, > 0 (extend)
};

/// Attraction at a station in mGal: gz positive down (towards a body below the station),
/// gx positive towards +x (towards a body at larger x).
struct Attraction {
    double gz = 0.0, gx = 0.0;
};

/// Which value a sum takes for a rectangle (a cell or a column run) at a station.
enum class CellKernel {
    exact,     ///< always the closed-form integral
    /// 2-D: beyond 6 diagonals of the rectangle, its two-term multipole expansion, within
    /// 1e-5 of the closed form (4e-6 for a cell of aspect up to 2.5), for an inversion's
    /// steps, whose data are resynchronised with the exact model; the closed form nearer
    /// and for a finite strike.
    farField,
};

/// The attraction of the whole cell (row, column) of unit contrast (1 kg/m^3) at the station
/// (x, z), for the strike length strike (infinite: 2-D). This is the cell's term in
/// every sum below, and the change of the result per unit change of the cell's coverage.
Attraction cellAttraction(const Section& section, double strike, int row, int column, double x, double z,
                          CellKernel kernel = CellKernel::exact);

/// The strip beyond one edge of the section (side -1: before column 0, +1: after the last
/// column), extendTo metres long, between the depths zTop < zBottom, of unit contrast, at the
/// station (x, z): the continuation of an edge column's run under Edges::extend.
Attraction edgeStripAttraction(const Section& section, double strike, double extendTo, int side, double zTop,
                               double zBottom, double x, double z);

/// The same for the rows firstRow ... lastRow of one column taken as one rectangle.
Attraction columnRunAttraction(const Section& section, double strike, int column, int firstRow, int lastRow,
                               double x, double z, CellKernel kernel = CellKernel::exact);

/// How the full model is summed; both give the same values to rounding (1e-12 of the largest).
enum class Summation {
    automatic,   ///< the cheaper of the two that apply
    columnRuns,  ///< any stations: each column's runs of full cells as one rectangle each
    lattice,     ///< stations at one height on x0 + j*dx, j whole: rows correlated by FFT
};

struct ComputeOptions {
    Summation summation = Summation::automatic;
    int threads = 1;          ///< workers; results do not depend on this number
    bool keepSpectra = true;  ///< the lattice path keeps its kernel spectra for the next call
};

/// Gravity of the body at the stations: g receives 2 * stations.count doubles, the
/// stations.count x 2 column-major matrix [gz gx] in mGal. Psi is the rows x columns
/// column-major grid of finite values. Throws std::bad_alloc when memory runs out, and
/// lsgrav::ArgumentError (badStations) when options.summation is lattice and the stations
/// are not on the lattice.
void sectionGravity(const SectionModel& model, const double* Psi, const Stations& stations, double* g,
                    const ComputeOptions& options = {});

/// Adds to g (2 * stations.count doubles, as from sectionGravity) the change from the cells
/// listed in cells[0 .. count-1] (pixel indices, each in [0, rows*columns); a cell listed
/// more than once counts once) whose coverage goes from that of oldPsi to that of newPsi.
/// oldPsi and newPsi are whole rows x columns grids; only the listed cells are read, so
/// list every cell whose coverage changed. Throws std::bad_alloc.
void sectionGravityUpdate(const SectionModel& model, const int* cells, std::size_t count,
                          const double* oldPsi, const double* newPsi, const Stations& stations, double* g,
                          int threads = 1, CellKernel kernel = CellKernel::exact);

/// True when every station has the same z and an x on x0 + j*dx for a whole j (to rounding).
bool stationsOnLattice(const Section& section, const Stations& stations);

/// Whether sectionGravity by the lattice transform is expected to be faster than
/// sectionGravityUpdate of changedCells cells with the kernel; the stations must be on the
/// lattice (stationsOnLattice).
bool latticeRecomputeCheaper(const SectionModel& model, std::size_t changedCells, const Stations& stations,
                             const ComputeOptions& options, CellKernel kernel);

/// Releases the kernel spectra the lattice path keeps between calls.
void releaseSectionSpectra();

}  // namespace lsgrav::gravity

#endif
