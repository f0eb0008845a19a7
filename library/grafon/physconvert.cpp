/*
 * Turns blocks of physical points into separate arrays of integer abscissas and ordinates.
 * ConvertPhysBlock picks an AVX2, SSE2 or scalar loop; the vector loops take four or two points at
 * a time and leave the remainder to ConvertScalar. The loops must agree to the last integer, so
 * each subtracts, multiplies, limits and truncates in double precision in the same order.
 */
#include "grafon/physconvert.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GRAFON_X86_VECTORS 1
#endif

namespace grafon {

namespace {

void ConvertScalar(const POSITIONPHYS* p, int from, int n, double begA, double kA, double begO,
                   double kO, int* xs, int* ys) {
    for (int j = from; j < n; ++j) {
        xs[j] = TruncToPoint((double(p[j].x) - begA) * kA);
        ys[j] = TruncToPoint((double(p[j].y) - begO) * kO);
    }
}

#ifdef GRAFON_X86_VECTORS

// Vector max and min pin out-of-range values and NaN alike: max(v, low)
// answers low when v is NaN, as TruncToPoint does.

[[gnu::target("avx2")]] void ConvertAvx2(const POSITIONPHYS* p, int n, double begA, double kA,
                                         double begO, double kO, int* xs, int* ys) {
    const __m256d low = _mm256_set1_pd(-kPointLimit), high = _mm256_set1_pd(kPointLimit);
    const __m256d a0 = _mm256_set1_pd(begA), ka = _mm256_set1_pd(kA);
    const __m256d o0 = _mm256_set1_pd(begO), ko = _mm256_set1_pd(kO);
    // Lane order that gathers the even floats (abscissas) in the lower half and the odd ones
    // (ordinates) in the upper half, ready for widening to double.
    const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        // x0 y0 x1 y1 x2 y2 x3 y3 -> x0..x3 | y0..y3
        const __m256 v =
            _mm256_permutevar8x32_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(p + j)), split);
        __m256d x = _mm256_cvtps_pd(_mm256_castps256_ps128(v));
        __m256d y = _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
        x = _mm256_mul_pd(_mm256_sub_pd(x, a0), ka);
        y = _mm256_mul_pd(_mm256_sub_pd(y, o0), ko);
        // Limiting comes before the integer conversion, which would otherwise turn any value
        // outside the int range into the same most negative integer. The operand order matters
        // too: with v second in the max, a NaN would pass through.
        x = _mm256_min_pd(_mm256_max_pd(x, low), high);
        y = _mm256_min_pd(_mm256_max_pd(y, low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + j), _mm256_cvttpd_epi32(x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + j), _mm256_cvttpd_epi32(y));
    }
    // Finishes the points that do not fill a vector: with n = 10 the loop covers 0 to 7 and this
    // call converts 8 and 9.
    ConvertScalar(p, j, n, begA, kA, begO, kO, xs, ys);
}

void ConvertSse2(const POSITIONPHYS* p, int n, double begA, double kA, double begO, double kO,
                 int* xs, int* ys) {
    const __m128d low = _mm_set1_pd(-kPointLimit), high = _mm_set1_pd(kPointLimit);
    const __m128d a0 = _mm_set1_pd(begA), ka = _mm_set1_pd(kA);
    const __m128d o0 = _mm_set1_pd(begO), ko = _mm_set1_pd(kO);
    int j = 0;
    for (; j + 2 <= n; j += 2) {
        // x0 y0 x1 y1 -> x0 x1 y0 y1
        const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(p + j));
        const __m128 s = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 2, 0));
        __m128d x = _mm_cvtps_pd(s);
        __m128d y = _mm_cvtps_pd(_mm_movehl_ps(s, s));
        x = _mm_mul_pd(_mm_sub_pd(x, a0), ka);
        y = _mm_mul_pd(_mm_sub_pd(y, o0), ko);
        x = _mm_min_pd(_mm_max_pd(x, low), high);
        y = _mm_min_pd(_mm_max_pd(y, low), high);
        // The conversion leaves two ints in the low 64 bits, so just those are stored; a full
        // 128-bit store would write past the pair.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(xs + j), _mm_cvttpd_epi32(x));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ys + j), _mm_cvttpd_epi32(y));
    }
    ConvertScalar(p, j, n, begA, kA, begO, kO, xs, ys);
}

#endif

}  // namespace

VectorPath BestVectorPath() {
#ifdef GRAFON_X86_VECTORS
    static const VectorPath best =
        __builtin_cpu_supports("avx2") ? VectorPath::Avx2 : VectorPath::Sse2;
    return best;
#else
    return VectorPath::Scalar;
#endif
}

void ConvertPhysBlock(const POSITIONPHYS* p, int n, double begA, double kA, double begO, double kO,
                      int* xs, int* ys, VectorPath path) {
    // Relies on the enumerators being declared from narrowest to widest: asking for Avx2 where the
    // best is Sse2 compares greater and is lowered, while a narrower request is kept.
    if (path > BestVectorPath()) path = BestVectorPath();
    switch (path) {
#ifdef GRAFON_X86_VECTORS
        case VectorPath::Avx2:
            ConvertAvx2(p, n, begA, kA, begO, kO, xs, ys);
            return;
        case VectorPath::Sse2:
            ConvertSse2(p, n, begA, kA, begO, kO, xs, ys);
            return;
#endif
        default:
            ConvertScalar(p, 0, n, begA, kA, begO, kO, xs, ys);
    }
}

}  // namespace grafon
