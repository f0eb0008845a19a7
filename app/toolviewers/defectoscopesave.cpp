/*
 * Routes the viewer's save and export commands. DAT and text export pick an index curve, turn
 * interval marks or curve extents into element ranges, and open one record dialog per range; LAS
 * and AGL go to the shared exporters. The program-wide DeviceModelName is set from the view's own
 * record before each dialog and before LAS naming, so these steps do not depend on which record
 * set it last.
 */
#include "toolviewers/defectoscopesave.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/obj.h"
#include "plot/intervalmarks.h"
#include "recorddialog/recorddialogs.h"
#include "recorddialog/savedatsetup.h"
#include "records/recordglobals.h"
#include "toolviewers/defexp.h"
#include "viewers/curveviewer.h"
#include "viewers/viewerexport.h"

// Its address goes into the save options, so it must outlive every viewer that holds them.
uint16_t DefectoscopeAglNameClockOffset = 0;

namespace {

std::string WithoutColons(std::string text) {
    std::replace(text.begin(), text.end(), ':', '_');
    return text;
}

// How the view's record drove its coils; as a default record's when the
// view is no defectoscope viewer.
CoilModes CoilsOf(CurveViewer& v) {
    const DefectoscopeViewer* d = AsDefectoscopeViewer(&v);
    return d ? d->Coils() : CoilModes{};
}

// The depth curve, else the time curve.
DATAFLOAT* IndexCurve(CurveViewer& v) {
    // The result is null when the view has neither curve, so callers test it before use.
    if (DATAFLOAT* depth = v.Curve("Глубина")) return depth;
    return v.Curve("Время");
}

uint32_t ElementOf(DATAFLOAT& x, float index) {
    return uint32_t(x.GetIndex(index, 1));
}

std::vector<ElementRange> MarkedRanges(DATAFLOAT& x) {
    std::vector<ElementRange> out;
    const std::vector<LABELINTERV*> marks = SortedMarks(x);
    // Each range runs from the start of one mark to the end of the next, so marks at 10-12, 50-52
    // and 90-92 give 10-52 and 50-92, overlapping across the middle mark. Writing k + 1 < size()
    // keeps an empty list from wrapping the unsigned size. The end is capped at the curve's last
    // index value, so x must hold data.
    for (size_t k = 0; k + 1 < marks.size(); ++k)
        out.push_back({ElementOf(x, marks[k]->First),
                       ElementOf(x, std::min(marks[k + 1]->Second, *x.MaxIndex()))});
    return out;
}

// The passes of the record dialog in mode, one per range; a range with no
// element is told and skipped.
template <class Run>
void Passes(CurveViewer& v, const std::vector<ElementRange>& ranges, const Run& run) {
    for (size_t k = 0; k < ranges.size(); ++k) {
        // This catches reversed ranges as well as empty ones. The message counts from 1 over all
        // ranges: if the second of three is empty, it names interval 2, and 1 and 3 are still
        // written.
        if (ranges[k].stop <= ranges[k].first) {
            ShowWarning(v.Widget(), "Интервал " + std::to_string(k + 1) +
                                        ": между метками нет данных, он не записан");
            continue;
        }
        run(ranges[k]);
    }
}

void ExportDat(CurveViewer& v) {
    DATAFLOAT* x = IndexCurve(v);
    if (!x || x->NumbElements() < 2) {
        ShowWarning(v.Widget(),
                    "Нет кривой глубины или времени с данными: экспортировать в DAT нечего");
        return;
    }
    const std::vector<ElementRange> ranges = DefectoscopeDatRanges(v, *x);
    // Two or more marks give at least one range, so an empty list means the unmarked case found no
    // stretch common to the curves.
    if (ranges.empty()) {
        ShowWarning(v.Widget(), "Кривые вида не имеют общего участка: экспортировать в DAT нечего");
        return;
    }
    const std::string model = v.Record().ModelName;
    Passes(v, ranges, [&](const ElementRange& range) {
        // Set again on every pass, so that a pass does not rely on what the previous dialog left
        // in the global.
        DeviceModelName = model;
        ExportDatThroughDialog(
            nullptr, {.model = model,
                      .recordName = DefectoscopeDatRecordName(model, v.ViewerDeviceNumber(),
                                                              CoilsOf(v), CurrentDateStamp()),
                      .plotPlan = v.ViewPrefix(),
                      .firstElement = range.first,
                      .stopElement = range.stop});
    });
}

void ExportText(CurveViewer& v) {
    DATAFLOAT* x = IndexCurve(v);
    // A curve of one element would give the range 1 to 1, which Passes would report as an empty
    // interval between marks; stopping here gives the fitting message.
    if (!x || x->NumbElements() < 2) {
        ShowWarning(v.Widget(),
                    "Нет кривой глубины или времени с данными: экспортировать в текст нечего");
        return;
    }
    const std::string model = v.Record().ModelName;
    Passes(v, DefectoscopeTextRanges(*x), [&](const ElementRange& range) {
        DeviceModelName = model;
        TSAVEDATSETUP d(kRecordModeTextExport, nullptr, &v.Record(),
                        {.ownerPrefix = v.ViewPrefix(),
                         .firstElement = range.first,
                         .stopElement = range.stop});
        d.setWindowTitle("Сохранение данных в файл");
        // The proposed name must be in place before ShowModal, which holds the loop until the
        // dialog closes.
        d.RECORD->setText(QString::fromStdString(
            DefectoscopeRecordName(model, v.ViewerDeviceNumber(), CurrentDateStamp())));
        d.ShowModal();
    });
}

}  // namespace

ViewerSaveOptions DefectoscopeSaveOptions() {
    ViewerSaveOptions o;
    o.zoomedSavesText = false;
    o.refuseEditedTime = true;
    o.aglNameClock = &DefectoscopeAglNameClockOffset;
    o.exportCommand = [](CurveView& v) {
        // The callback receives the base type; a view that is not a CurveViewer is ignored without
        // a message.
        if (auto* w = dynamic_cast<CurveViewer*>(&v)) ExportDefectoscope(*w);
    };
    o.leaveOutDepthNamed = true;
    o.excerptWithoutStart = true;
    o.lasRecordName = [](CurveView& v) {
        DeviceModelName = v.Record().ModelName;
        return DefectoscopeRecordName(v.Record().ModelName, v.ViewerDeviceNumber(),
                                      CurrentDateStamp());
    };
    return o;
}

std::string DefectoscopeRecordName(const std::string& model, int number, const std::string& stamp) {
    return WithoutColons(model + "№" + std::to_string(number) + "(" + stamp + ")");
}

std::string DefectoscopeDatRecordName(const std::string& model, int number, const CoilModes& c,
                                      const std::string& stamp) {
    const Instrument* row = FindInstrument(model);
    // A model without a table row is treated like one whose row does not ask for coil modes.
    if (!row || !row->datCoilModes)
        return DefectoscopeRecordName(model, number, stamp);
    char modes[32];
    // The numbers are joined without separators, big coil first: current 1 and gain 3 with
    // small-coil current 0 and gain 2 give "(1302)". If neither coil is used, this first branch
    // wins and the small coil's pair is written.
    if (!c.BigUsed())
        std::snprintf(modes, sizeof modes, "(%d%d)", c.smallCurrent, c.smallGain);
    else if (!c.SmallUsed())
        std::snprintf(modes, sizeof modes, "(%d%d)", c.bigCurrent, c.bigGain);
    else
        std::snprintf(modes, sizeof modes, "(%d%d%d%d)", c.bigCurrent, c.bigGain, c.smallCurrent,
                      c.smallGain);
    return WithoutColons(model + "№" + std::to_string(number) + modes + "(" + stamp + ")");
}

std::vector<ElementRange> DefectoscopeDatRanges(CurveViewer& v, DATAFLOAT& x) {
    if (SortedMarks(x).size() >= 2) return MarkedRanges(x);
    // The bounds start as wide as possible and each series narrows them, leaving the intersection:
    // series over 100-900 and 150-1200 give 150-900.
    float lo = -FLT_MAX, hi = FLT_MAX;
    bool any = false;
    for (OBJ* o : v.OwnObjects()) {
        // The substring test accepts any type whose name contains DATAFLOAT, while the exact
        // comparison below limits the ownership test to plain float curves.
        if (!std::strstr(o->TypeObj(), "DATAFLOAT") || Contains(o->NameStr(), "NULL")) continue;
        auto* d = static_cast<DATA*>(o);
        // A channel curve reads its coil: its range is the coil's.
        if (std::strcmp(o->TypeObj(), DATAFLOAT::kClassName) == 0 &&
            !IsOwnCurve(*static_cast<DATAFLOAT*>(o)))
            continue;
        // Skipped before its limits are read, so that a series with no real extent cannot collapse
        // the shared range.
        if (d->NumbElements() <= 1) continue;
        lo = std::max(lo, *d->MinIndex());
        hi = std::min(hi, *d->MaxIndex());
        any = true;
    }
    // Without the flag, a view with no usable series would keep the starting bounds and pass for a
    // full range. Series over 0-100 and 200-300 leave lo at 200 and hi at 100, which means no
    // overlap.
    if (!any || lo > hi) return {};
    // If both bounds fall on the same element, first exceeds stop and Passes skips the range with
    // its warning.
    return {{ElementOf(x, lo) + 1, ElementOf(x, hi)}};
}

std::vector<ElementRange> DefectoscopeTextRanges(DATAFLOAT& x) {
    if (SortedMarks(x).size() >= 2) return MarkedRanges(x);
    return {{1, uint32_t(x.NumbElements())}};
}

void SaveDefectoscope(CurveViewer& v) {
    if (!v.Curve("Глубина") && !v.Curve("Время")) {
        ShowWarning(v.Widget(),
                    "В виде нет ни кривой глубины, ни кривой времени: вырезку сохранить "
                    "нельзя. Воспользуйтесь кнопкой «Экспорт»");
        return;
    }
    SaveViewerCurves(v);
}

void ExportDefectoscope(CurveViewer& v) {
    // The dialog lives only inside the lambda, so it is destroyed before the chosen export opens
    // windows of its own.
    const uint8_t choice = [] {
        TDEFEXP dialog;
        dialog.ShowModal();
        return dialog.Choice();
    }();
    switch (choice) {
        case kExportLas:
            DeviceModelName = v.Record().ModelName;
            ExportViewerLas(v);
            break;
        case kExportAgl:
            ExportViewerAgl(v);
            break;
        case kExportDat:
            ExportDat(v);
            break;
        case kExportTxt:
            ExportText(v);
            break;
        // Any other choice value ends the command with nothing exported.
        default:
            break;
    }
}
