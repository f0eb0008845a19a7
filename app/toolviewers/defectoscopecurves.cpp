/*
 * Looks a model name up in the instrument table and turns the kind found there into channel counts
 * and extra curves; separately parses channel text into an int. The switch sets only what differs
 * from the struct's defaults, so an unknown model keeps zero channels.
 */
#include "toolviewers/defectoscopecurves.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "base/instruments.h"

namespace {

// By the model's row, so that the Latin spelling finds the same set.
DefectoscopeKind KindOf(std::string_view model) {
    const Instrument* row = FindInstrument(model);
    return row ? row->defectoscopeCurves : DefectoscopeKind::None;
}

}  // namespace

DefectoscopeModelCurves DefectoscopeCurvesOf(std::string_view model, bool all) {
    DefectoscopeModelCurves c;
    c.kind = KindOf(model);
    switch (c.kind) {
        case DefectoscopeKind::FelA:
            c.bigChannels = 100, c.smallChannels = 50;
            break;
        case DefectoscopeKind::FelNmAs:
            c.bigChannels = 100, c.smallChannels = 50;
            c.fieldCurves = {{"H", " H"}};
            break;
        case DefectoscopeKind::FelOrp:
            c.bigChannels = 27, c.smallChannels = 27;
            break;
        case DefectoscopeKind::FelOrp1:
            c.bigChannels = 27, c.smallChannels = 27;
            // The "/all" flag matters for this kind alone; the other cases ignore it.
            c.fixedChannelCurves = all;
            break;
        case DefectoscopeKind::FelNmAd:
            c.bigChannels = 51, c.smallChannels = 42;
            c.fieldCurves = {{"H", " Поле большой катушки"},
                             {"IB", " Ток большой катушки"},
                             {"IS", " Ток малой катушки"}};
            c.hidesSave = true;
            break;
        case DefectoscopeKind::None:
            break;
    }
    return c;
}

int ParseChannelText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // Takes one sign at most: "-12a" gives -12, while "+-5" stops at the second sign and gives 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long v = 0;
    bool digits = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        digits = true;
        // Once v reaches INT_MAX further digits are skipped, so v stays below about ten times
        // INT_MAX and cannot overflow long long.
        if (v < INT_MAX) v = v * 10 + (text[i] - '0');
    }
    if (!digits) return 0;
    if (v > INT_MAX) v = INT_MAX;
    // The clamp precedes the sign, so the lowest result is -INT_MAX, not INT_MIN.
    return int(negative ? -v : v);
}
