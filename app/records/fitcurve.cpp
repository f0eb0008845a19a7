/*
 * Prepares a loaded curve for display: sorts it, refreshes its extremes, then derives where its
 * axes begin and how many units a millimetre covers. Without a time curve the curve is itself the
 * abscissa and its scale goes to the viewer; otherwise the abscissa comes from the time curve and
 * the ordinate from the curve's own values.
 */
#include "records/fitcurve.h"

#include <cmath>

#include "grafon/datafloat.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"
#include "records/viewerregistry.h"

namespace {

constexpr float kScaleFallback = 0.1f;

// Physical units per millimetre over an axis of length points less 5.
float ScaleOver(double span, float resolution, int length) {
    // For example, a span of 95 over 195 points at 0.5 mm gives 190 * 0.5 = 95 mm, so scale 1.
    const double mm = double(resolution) * (length - 5);
    if (mm == 0) return 0;
    const double scale = span / mm;
    return std::isfinite(scale) ? float(scale) : 0.f;
}

// Zero stands for a scale that could not be derived, as with a single element or no surface.
float OrFallback(float scale) {
    return scale == 0 ? kScaleFallback : scale;
}

struct AbscissaFit {
    float begin = 0;
    float scale = 0;
};

AbscissaFit AbscissaOf(DATAFLOAT& time) {
    if (time.NumbElements() <= 1) return {};
    PLANSHET* surface = time.PlanshetCurrent();
    const float maxIndex = *time.MaxIndex();
    return {*time.MinIndex(),
            surface ? ScaleOver(maxIndex, surface->ResolutionA(), surface->LengthAbsciss()) : 0};
}

}  // namespace

void FitCurveToViewer(RecordViewerWindow& viewer, DATAFLOAT& curve, DATAFLOAT* timeCurve,
                      long double startMinutes, char typeDrawA) {
    curve.SortingIfChanged();
    curve.MaxMinTune();
    curve.ReallocDataBuffer(curve.NumbElements() * curve.SizeOfElement());

    PENCIL* pen = curve.PencilCurrent();
    DrawBlockFlt* block = pen ? MakeDrawBlock(*pen) : nullptr;
    if (block) {
        if (!timeCurve) {
            const AbscissaFit a = AbscissaOf(curve);
            block->BEGGRENA = a.begin;
            block->SCALEA = OrFallback(a.scale);
            viewer.SetAbscissaScale(block->SCALEA);
            if (block->SCALEO == 0) block->SCALEO = kScaleFallback;
        } else {
            float scaleO = 0;
            // With fewer than two elements BEGGRENO keeps its value and the scale falls back to
            // 0.1.
            if (curve.NumbElements() > 1) {
                const float lo = DATAFLOAT::ReadValue(curve.MinValue());
                const float hi = DATAFLOAT::ReadValue(curve.MaxValue());
                block->BEGGRENO = lo;
                if (PLANSHET* surface = curve.PlanshetCurrent())
                    scaleO = ScaleOver(double(hi) - lo, surface->ResolutionO(),
                                       surface->LengthOrdinat());
            }
            block->SCALEO = OrFallback(scaleO);
            const AbscissaFit a = AbscissaOf(*timeCurve);
            block->BEGGRENA = a.begin;
            block->SCALEA = OrFallback(a.scale);
        }
    }
    // Set even when the curve has no pencil or draw block.
    curve.SetStartIndex(startMinutes);
    curve.LegParam().TYPEDRAWA = typeDrawA;
}
