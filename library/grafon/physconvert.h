#pragma once
// The conversion at the heart of drawing a long record: physical points to
// axis points, xs[j] = TruncToPoint((x - begA) x kA) and likewise for the
// ordinate, over a block of points. It touches every sample, so it runs on
// the widest vector registers the processor has; every path gives the same
// integers (a NaN, the break marker, comes out as -kPointLimit).

#include "grafon/planshet.h"

namespace grafon {

enum class VectorPath { Scalar, Sse2, Avx2 };

// The widest path this processor runs.
VectorPath BestVectorPath();

// path defaults to the best; a path the processor lacks falls back to it.
void ConvertPhysBlock(const POSITIONPHYS* p, int n, double begA, double kA, double begO, double kO,
                      int* xs, int* ys, VectorPath path = VectorPath::Avx2);

}  // namespace grafon
