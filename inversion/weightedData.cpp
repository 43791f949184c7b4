// weightedData.cpp - the checks and weights of the data.
#include "weightedData.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "argumentChecks.h"

namespace lsgrav::inversion {

namespace {

// The message is built before the condition is tested, so what a caller puts in it must be valid
// on passing calls too.
void require(bool condition, const char* reason, const std::string& text)
{
    if (!condition) throw arguments::ArgumentError(arguments::ErrorKind::value, reason, text);
}

std::string sizeText(long rows, long columns)
{
    return std::to_string(rows) + " x " + std::to_string(columns);
}

}  // namespace

WeightedData weightedData(MatrixView observed, MatrixView sigma, int stations)
{
    const long S = stations;
    require(observed.rows == S && (observed.columns == 1 || observed.columns == 2), "sizesDisagree",
            "observed must be " + std::to_string(S) + " x 1 (gz) or " + std::to_string(S) +
                " x 2 ([gz gx]), one row per station, not " + sizeText(observed.rows, observed.columns));
    // The shapes must agree as well: with S = 3, a 3 x 1 sigma for a 3 x 2 observed is refused,
    // not reused for gx.
    require(sigma.count() == 1 || (sigma.rows == observed.rows && sigma.columns == observed.columns),
            "sizesDisagree",
            "sigma must be one value or one per datum (" + sizeText(observed.rows, observed.columns) +
                "), not " + sizeText(sigma.rows, sigma.columns));
    // A missing datum's sigma is not used: a station file leaves it empty (NaN).
    const char* const sigmaText = "sigma must be finite and > 0: the standard deviation of each datum "
                                  "(a missing datum's may be NaN)";
    // One common sigma is checked before the loop, so a bad one is refused even when each datum is
    // NaN and the loop would not look at it.
    if (sigma.count() == 1) require(std::isfinite(sigma.data[0]) && sigma.data[0] > 0.0, "badSigma", sigmaText);
    WeightedData out;
    // Both columns exist even for gz alone. With S = 3 and one column the loop fills 0 to 2, while
    // 3 to 5 keep weight 0, so gx counts for nothing.
    out.observed.assign(2 * S, 0.0);
    out.inverseVariance.assign(2 * S, 0.0);
    for (long i = 0; i < observed.count(); ++i) {
        const double value = observed.data[i];
        require(!std::isinf(value), "badObserved", "observed must hold finite values or NaN (left out)");
        // Skipping before sigma is read is what lets a missing datum carry a NaN sigma; both its
        // entries stay 0.
        if (std::isnan(value)) continue;
        const double s = sigma.count() == 1 ? sigma.data[0] : sigma.data[i];
        require(std::isfinite(s) && s > 0.0, "badSigma", sigmaText);
        out.observed[i] = value;
        // A sigma of 0.5 gives the weight 4. One of 1e-155 squares to 1e-310, whose reciprocal is
        // too large for a double and becomes infinite, which the next test refuses.
        out.inverseVariance[i] = 1.0 / (s * s);
        if (!std::isfinite(out.inverseVariance[i])) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "sigma must exceed about 1.4e-154: 1/sigma^2 of a sigma of %g overflows (sigma is "
                          "in the unit of observed)",
                          s);
            require(false, "badSigma", text);
        }
        ++out.used;
    }
    require(out.used > 0, "noData", "observed must hold at least one datum that is not NaN");
    return out;
}

std::vector<unsigned char> maskCells(MaskView mask, const char* name, int rows, int columns)
{
    // An empty vector means no mask, so a user must test for it before reading a cell.
    if (mask.data == nullptr) return {};
    require(mask.rows == rows && mask.columns == columns, "badMask",
            std::string(name) + " must be a logical " + sizeText(rows, columns) +
                " mask like the section, not " + sizeText(mask.rows, mask.columns));
    return std::vector<unsigned char>(mask.data, mask.data + static_cast<std::size_t>(rows) * columns);
}

}  // namespace lsgrav::inversion
