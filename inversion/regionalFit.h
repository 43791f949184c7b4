// regionalFit.h - the few linear unknowns fitted with the body at every step: a regional
// polynomial in x for each measured component (the base level and a trend from deeper
// sources) and, when it is known only within bounds, the density contrast. For a given body
// the data are linear in all of them, so their weighted least-squares best fit is a small
// solve; the front's speed then comes from the residual after it.
#ifndef LSGRAV_REGIONALFIT_H
#define LSGRAV_REGIONALFIT_H

#include <string>
#include <vector>

namespace lsgrav::inversion {

/// The linear unknowns of one body's data: scale times the body's data (made at the
/// model's contrast) plus the regional of each component.
struct LinearFit {
    double scale = 1.0;                ///< contrast / the model's contrast
    int bound = 0;                     ///< -1, +1: the scale was clamped to the lower, upper bound
    std::vector<double> coefficients;  ///< 2 x (degree + 1): gz's then gx's, in the scaled x
    double chi2 = 0.0;
};

/// The regional as the hosts report it. Coefficient k of component c (0: gz, 1: gx) is
/// coefficients[c * terms + k], in units[k], for regional(x) = sum_k a_k (x - reference)^k.
struct RegionalReport {
    int degree = -1;
    const char* name = "none";
    int terms = 0;
    double reference = 0.0;  ///< metres (the mean station position)
    std::vector<double> coefficients, standardErrors;
    std::vector<std::string> units;  ///< "mGal", "mGal/m", "mGal/m^2", "mGal/m^3" (the data's unit per m^k)
    std::vector<double> atStations;  ///< S x 2
    double contrast = 0.0, contrastError = 0.0;  ///< kg/m^3; the error 0 when known or on a bound
    double contrastBounds[2] = {0.0, 0.0};
    bool contrastOnBound = false;
};

class RegionalFit {
public:
    /// degree -1 (none) to 3; x: the S station positions (m); inverseVariance: S x 2, 0 where
    /// a datum is left out. scaleLow <= scaleHigh bound the scale (equal: the contrast is
    /// known). Throws arguments::ArgumentError (badOption) when a component's data hold
    /// fewer station positions than the polynomial has coefficients.
    RegionalFit(int degree, const std::vector<double>& x, const std::vector<double>& inverseVariance,
                double scaleLow, double scaleHigh);

    int degree() const { return degree_; }
    bool scaleIsFree() const { return scaleLow_ < scaleHigh_; }

    /// The best fit of observed by scale * data + regional (S x 2 each).
    LinearFit fit(const std::vector<double>& observed, const std::vector<double>& data) const;
    /// out = observed - scale * data - regional.
    void residual(const std::vector<double>& observed, const std::vector<double>& data, const LinearFit& fit,
                  std::vector<double>& out) const;
    /// The regional of the fit at station s for component (0: gz, 1: gx); 0 without data.
    double regionalAt(const LinearFit& fit, int s, int component) const;
    /// v minus its weighted best fit by the regional and, when the scale is free and off
    /// its bounds, by data: how a data change shows in the residual once they are refitted.
    void removeFitted(std::vector<double>& v, const std::vector<double>& data, const LinearFit& fit) const;

    /// The coefficients of the fit in metres from the reference position: coefficient k of
    /// component c in (mGal)/m^k, as regional(x) = sum_k a_k (x - reference())^k.
    std::vector<double> coefficientsInMetres(const LinearFit& fit) const;
    /// Their standard errors from the final least-squares fit (the data's sigma, the shape
    /// held), with the scale's error last when it is free; same layout as coefficientsInMetres.
    std::vector<double> standardErrors(const std::vector<double>& data, const LinearFit& fit,
                                       double& scaleError) const;
    double reference() const { return reference_; }
    bool componentFitted(int c) const { return hasData_[c]; }

private:
    double basis(int s, int k) const;  // u_s^k, u = (x - reference) / halfSpan
    int terms() const { return degree_ + 1; }
    // The quadratic in the scale that the misfit of v - scale * data is once the regional is
    // fitted: J0 - 2 scale J1 + scale^2 J2.
    void profileTerms(const std::vector<double>& v, const std::vector<double>& data, double& J1,
                      double& J2) const;
    // The regional of each component fitted to v alone (coefficients in the scaled x).
    void regionalOnly(const std::vector<double>& v, std::vector<double>& coefficients) const;

    int degree_;
    int S_;
    std::vector<double> u_, w_;
    double reference_ = 0.0, halfSpan_ = 1.0;
    double scaleLow_, scaleHigh_;
    bool hasData_[2] = {false, false};
    std::vector<double> inverse_[2];  // the inverse of each component's regional normal matrix
};

}  // namespace lsgrav::inversion

#endif
