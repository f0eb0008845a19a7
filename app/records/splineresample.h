#pragma once
// Resampling a defectoscope probe's gate amplitudes, taken at unevenly spaced
// positions along the decay, onto a uniform grid of 50 (small probe) or 100
// (big probe) points, along a natural cubic spline drawn through the
// logarithms of the amplitudes.
//
// Each resampler reads its inputs, overwrites them in place with their
// logarithms ln(v − m + 2), m the smallest input, and writes its outputs
// exp(o) + m − 2. Outputs before the first knot (and the first three of the
// 50-point grids even inside the first segment) lie on the tangent at the
// first knot; the last two of the 50-point grids on the tangent at the last
// knot. The work arrays are the call's own, so calls may run side by side.

// ФЕЛ-А small probe: 8 inputs at 3, 7, 11, 15, 23, 31, 39, 47; outputs at 0..49.
void SplineResample8To50(float* inputs, float* outputs);
// ФЕЛ-НМ-АС small probe: 8 inputs at 0, 5, 10, 15, 23, 31, 39, 47; outputs at 0..49.
void SplineResample8To50Z(float* inputs, float* outputs);
// ФЕЛ-А big probe: 16 inputs at 3, 7, 11, 15, 23, 39, ..., 183, 199; outputs at 0, 2, ..., 198.
void SplineResample16To100(float* inputs, float* outputs);
// ФЕЛ-НМ-АС big probe: 15 inputs, the same knots without 183; outputs at 0, 2, ..., 198.
void SplineResample15To100(float* inputs, float* outputs);
