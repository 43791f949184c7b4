// regionalFit.cpp - the small least-squares solve of regionalFit.h. For a fixed scale the
// regional of each component is its own small solve, A_c a_c = P'W(o_c - s d_c), with the
// normal matrix A_c = P'WP fixed by the stations and the weights (its inverse is kept).
// Put back into the misfit, that leaves a quadratic in s alone, J(s) = J0 - 2 s J1 + s^2 J2,
// whose minimum J1 / J2 is clamped to the bounds: for a misfit convex in every unknown the
// clamped minimum of that profile is the best fit within the bounds.
#include "regionalFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "argumentChecks.h"

namespace lsgrav::inversion {

namespace {

// Inverts the symmetric positive semi-definite n x n matrix m in place (Gauss-Jordan with
// the largest pivot); a pivot below 1e-12 of the largest diagonal leaves its unknown out
// (its row and column 0). Returns false when some unknown was left out.
bool invertInPlace(std::vector<double>& m, int n)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(m[i * n + i]));
    std::vector<double> inverse(n * n, 0.0);
    for (int i = 0; i < n; ++i) inverse[i * n + i] = 1.0;
    std::vector<bool> used(n, false);
    bool complete = true;
    for (int step = 0; step < n; ++step) {
        int p = -1;
        for (int i = 0; i < n; ++i)
            if (!used[i] && (p < 0 || std::fabs(m[i * n + i]) > std::fabs(m[p * n + p]))) p = i;
        used[p] = true;
        const double pivot = m[p * n + p];
        if (!(std::fabs(pivot) > 1e-12 * largest)) {
            complete = false;
            for (int j = 0; j < n; ++j)
                m[p * n + j] = m[j * n + p] = inverse[p * n + j] = inverse[j * n + p] = 0.0;
            continue;
        }
        for (int j = 0; j < n; ++j) {
            m[p * n + j] /= pivot;
            inverse[p * n + j] /= pivot;
        }
        for (int i = 0; i < n; ++i) {
            if (i == p) continue;
            const double f = m[i * n + p];
            if (f == 0.0) continue;
            for (int j = 0; j < n; ++j) {
                m[i * n + j] -= f * m[p * n + j];
                inverse[i * n + j] -= f * inverse[p * n + j];
            }
        }
    }
    m.swap(inverse);
    return complete;
}

}  // namespace

RegionalFit::RegionalFit(int degree, const std::vector<double>& x, const std::vector<double>& inverseVariance,
                         double scaleLow, double scaleHigh)
    : degree_(degree), S_(static_cast<int>(x.size())), w_(inverseVariance), scaleLow_(scaleLow),
      scaleHigh_(scaleHigh)
{
    double sum = 0.0;
    int used = 0;
    for (int s = 0; s < S_; ++s)
        if (w_[s] > 0.0 || w_[S_ + s] > 0.0) sum += x[s], ++used;
    reference_ = used > 0 ? sum / used : 0.0;
    double span = 0.0;
    for (int s = 0; s < S_; ++s)
        if (w_[s] > 0.0 || w_[S_ + s] > 0.0) span = std::max(span, std::fabs(x[s] - reference_));
    halfSpan_ = span > 0.0 ? span : 1.0;
    u_.resize(S_);
    for (int s = 0; s < S_; ++s) u_[s] = (x[s] - reference_) / halfSpan_;
    for (int c = 0; c < 2; ++c) {
        std::set<double> positions;
        for (int s = 0; s < S_; ++s)
            if (w_[c * S_ + s] > 0.0) positions.insert(x[s]);
        hasData_[c] = !positions.empty();
        if (!hasData_[c] || degree_ < 0) continue;
        if (static_cast<int>(positions.size()) < terms())
            arguments::refuse(lsgrav::ArgumentKind::value, "badOption",
                              "a regional of degree %d needs %s data at %d station positions or more "
                              "(%zu given)",
                              degree_, c == 0 ? "gz" : "gx", terms(), positions.size());
        std::vector<double> normal(terms() * terms(), 0.0);
        for (int s = 0; s < S_; ++s)
            for (int i = 0; i < terms(); ++i)
                for (int j = 0; j < terms(); ++j)
                    normal[i * terms() + j] += w_[c * S_ + s] * basis(s, i) * basis(s, j);
        invertInPlace(normal, terms());
        inverse_[c] = std::move(normal);
    }
}

double RegionalFit::basis(int s, int k) const
{
    double v = 1.0;
    for (int i = 0; i < k; ++i) v *= u_[s];
    return v;
}

void RegionalFit::regionalOnly(const std::vector<double>& v, std::vector<double>& coefficients) const
{
    coefficients.assign(2 * std::max(terms(), 0), 0.0);
    for (int c = 0; c < 2 && degree_ >= 0; ++c) {
        if (!hasData_[c]) continue;
        double b[4] = {};
        for (int s = 0; s < S_; ++s)
            for (int k = 0; k < terms(); ++k) b[k] += w_[c * S_ + s] * basis(s, k) * v[c * S_ + s];
        for (int i = 0; i < terms(); ++i)
            for (int k = 0; k < terms(); ++k)
                coefficients[c * terms() + i] += inverse_[c][i * terms() + k] * b[k];
    }
}

void RegionalFit::profileTerms(const std::vector<double>& v, const std::vector<double>& data, double& J1,
                               double& J2) const
{
    // J1 = d'W v - q'A^-1 b and J2 = d'W d - q'A^-1 q, with q = P'W d and b = P'W v: with
    // a = A^-1 P'W x the regional fitted to x, q'A^-1 b = (P a_v)'W d and q'A^-1 q = (P a_d)'W d.
    LinearFit ofV, ofData;
    regionalOnly(v, ofV.coefficients);
    regionalOnly(data, ofData.coefficients);
    J1 = J2 = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < S_; ++s) {
            const int i = c * S_ + s;
            J1 += w_[i] * data[i] * (v[i] - regionalAt(ofV, s, c));
            J2 += w_[i] * data[i] * (data[i] - regionalAt(ofData, s, c));
        }
}

LinearFit RegionalFit::fit(const std::vector<double>& observed, const std::vector<double>& data) const
{
    LinearFit out;
    out.scale = scaleLow_;
    if (scaleIsFree()) {
        double J1 = 0.0, J2 = 0.0;
        profileTerms(observed, data, J1, J2);
        const double best = J2 > 0.0 ? J1 / J2 : 0.5 * (scaleLow_ + scaleHigh_);
        out.scale = std::clamp(best, scaleLow_, scaleHigh_);
        out.bound = best < scaleLow_ ? -1 : best > scaleHigh_ ? 1 : 0;
    }
    std::vector<double> rest(2 * S_);
    for (int i = 0; i < 2 * S_; ++i) rest[i] = observed[i] - out.scale * data[i];
    regionalOnly(rest, out.coefficients);
    double chi2 = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < S_; ++s) {
            const double r = rest[c * S_ + s] - regionalAt(out, s, c);
            chi2 += r * r * w_[c * S_ + s];
        }
    out.chi2 = chi2;
    return out;
}

double RegionalFit::regionalAt(const LinearFit& fit, int s, int component) const
{
    if (degree_ < 0 || !hasData_[component]) return 0.0;
    double sum = 0.0;
    for (int k = terms() - 1; k >= 0; --k) sum = sum * u_[s] + fit.coefficients[component * terms() + k];
    return sum;
}

void RegionalFit::residual(const std::vector<double>& observed, const std::vector<double>& data,
                           const LinearFit& fit, std::vector<double>& out) const
{
    out.resize(2 * S_);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < S_; ++s) {
            const int i = c * S_ + s;
            out[i] = w_[i] > 0.0 ? observed[i] - fit.scale * data[i] - regionalAt(fit, s, c) : 0.0;
        }
}

void RegionalFit::removeFitted(std::vector<double>& v, const std::vector<double>& data,
                               const LinearFit& fit) const
{
    double t = 0.0;
    if (scaleIsFree() && fit.bound == 0) {
        double J1 = 0.0, J2 = 0.0;
        profileTerms(v, data, J1, J2);
        t = J2 > 0.0 ? J1 / J2 : 0.0;
    }
    for (int i = 0; i < 2 * S_; ++i) v[i] -= t * data[i];
    LinearFit regional;
    regionalOnly(v, regional.coefficients);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < S_; ++s) v[c * S_ + s] -= regionalAt(regional, s, c);
}

std::vector<double> RegionalFit::coefficientsInMetres(const LinearFit& fit) const
{
    std::vector<double> out(fit.coefficients);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < terms(); ++k) out[c * terms() + k] /= std::pow(halfSpan_, k);
    return out;
}

std::vector<double> RegionalFit::standardErrors(const std::vector<double>& data, const LinearFit& fit,
                                                double& scaleError) const
{
    // The covariance of the unknowns is the inverse of their whole normal matrix.
    const bool withScale = scaleIsFree() && fit.bound == 0;
    const int regionals = degree_ >= 0 ? 2 * terms() : 0;
    const int n = regionals + (withScale ? 1 : 0);
    std::vector<double> normal(n * n, 0.0);
    auto column = [&](int j, int s, int c) {  // the regressor of unknown j at datum (s, c)
        if (j == regionals) return data[c * S_ + s];
        return j / terms() == c ? basis(s, j % terms()) : 0.0;
    };
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < S_; ++s) {
            const double w = w_[c * S_ + s];
            if (w == 0.0) continue;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) normal[i * n + j] += w * column(i, s, c) * column(j, s, c);
        }
    invertInPlace(normal, n);
    std::vector<double> errors(regionals, 0.0);
    for (int j = 0; j < regionals; ++j)
        errors[j] = std::sqrt(std::max(0.0, normal[j * n + j])) / std::pow(halfSpan_, j % terms());
    scaleError = withScale ? std::sqrt(std::max(0.0, normal[regionals * n + regionals])) : 0.0;
    return errors;
}

}  // namespace lsgrav::inversion
