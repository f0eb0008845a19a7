/*
 * Draws a natural cubic spline through the logarithms of a few unevenly spaced samples and reads
 * it off on a uniform grid. The four public functions differ only in the knots, grid and tangent
 * counts they pass to Resample. The inputs are left as logarithms, so a second call on the same
 * array would give other results.
 */
#include "records/splineresample.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace {

// Bounds the work arrays in Resample; a longer knot table needs a larger value here.
constexpr size_t kMaxKnots = 16;

struct Resampler {
    const double* knots;
    size_t inputs;
    size_t outputs;
    double spacing;    // output j lies at j × spacing
    size_t startLine;  // the first outputs taken from the tangent at the first knot
    size_t endLine;    // the last outputs taken from the tangent at the last knot
};

constexpr double kKnots8[] = {3, 7, 11, 15, 23, 31, 39, 47};
constexpr double kKnots8Z[] = {0, 5, 10, 15, 23, 31, 39, 47};
constexpr double kKnots16[] = {3, 7, 11, 15, 23, 39, 55, 71, 87, 103, 119, 135, 151, 167, 183, 199};
constexpr double kKnots15[] = {3, 7, 11, 15, 23, 39, 55, 71, 87, 103, 119, 135, 151, 167, 199};

void Resample(const Resampler& r, float* v, float* out) {
    const size_t n = r.inputs;
    const double* x = r.knots;

    // The shift by m − 2 makes the smallest argument of the logarithm 2, so zero and negative
    // samples are allowed.
    float m = FLT_MAX;
    for (size_t i = 0; i < n; ++i)
        if (v[i] < m) m = v[i];
    double y[kMaxKnots];
    for (size_t i = 0; i < n; ++i) {
        v[i] = float(std::log(double(v[i]) - m + 2));
        y[i] = v[i];
    }

    // Natural spline: M(0) = M(n-1) = 0, the inner second derivatives from the
    // tridiagonal system, by forward elimination and back substitution.
    double h[kMaxKnots], d[kMaxKnots], M[kMaxKnots] = {};
    for (size_t i = 0; i + 1 < n; ++i) {
        h[i] = x[i + 1] - x[i];
        d[i] = (y[i + 1] - y[i]) / h[i];
    }
    double diag[kMaxKnots], rhs[kMaxKnots], upper[kMaxKnots];
    // With knots 3, 7, 11, 15 every step is 4, so lower and upper are 0.5; at i = 2, f is 0.25 and
    // diag becomes 1.875.
    for (size_t i = 1; i + 1 < n; ++i) {
        const double sum = h[i - 1] + h[i];
        const double lower = h[i - 1] / sum;
        upper[i] = h[i] / sum;
        diag[i] = 2;
        rhs[i] = 6 * (d[i] - d[i - 1]) / sum;
        if (i > 1) {
            const double f = lower / diag[i - 1];
            diag[i] -= f * upper[i - 1];
            rhs[i] -= f * rhs[i - 1];
        }
    }
    // Stops at 1, so the unsigned index never wraps below zero.
    for (size_t i = n - 2; i >= 1; --i) {
        const double next = i + 2 < n ? M[i + 1] : 0;
        M[i] = (rhs[i] - upper[i] * next) / diag[i];
    }

    // Slopes of the spline at its end knots; the terms with M(0) and M(n-1) drop out as zero.
    const double s0 = d[0] - h[0] * M[1] / 6;
    const double s1 = d[n - 2] + h[n - 2] * M[n - 2] / 6;
    size_t k = 0;
    for (size_t j = 0; j < r.outputs; ++j) {
        const double u = double(j) * r.spacing;
        double o;
        if (j < r.startLine || u < x[0]) {
            o = y[0] + (u - x[0]) * s0;
        } else if (j >= r.outputs - r.endLine || u > x[n - 1]) {
            o = y[n - 1] + (u - x[n - 1]) * s1;
        } else {
            while (k + 2 < n && u >= x[k + 1]) ++k;
            const double hk = x[k + 1] - x[k];
            const double A = x[k + 1] - u;
            const double B = u - x[k];
            o = (M[k] * A * A * A + M[k + 1] * B * B * B) / (6 * hk) +
                ((y[k] - M[k] * hk * hk / 6) * A + (y[k + 1] - M[k + 1] * hk * hk / 6) * B) / hk;
        }
        out[j] = float(o);
    }
    for (size_t j = 0; j < r.outputs; ++j) out[j] = float(std::exp(double(out[j])) + m - 2);
}

}  // namespace

void SplineResample8To50(float* inputs, float* outputs) {
    Resample({kKnots8, 8, 50, 1, 3, 2}, inputs, outputs);
}

void SplineResample8To50Z(float* inputs, float* outputs) {
    Resample({kKnots8Z, 8, 50, 1, 3, 2}, inputs, outputs);
}

void SplineResample16To100(float* inputs, float* outputs) {
    Resample({kKnots16, 16, 100, 2, 2, 0}, inputs, outputs);
}

void SplineResample15To100(float* inputs, float* outputs) {
    Resample({kKnots15, 15, 100, 2, 2, 0}, inputs, outputs);
}
