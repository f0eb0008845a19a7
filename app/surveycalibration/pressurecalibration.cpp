/*
 * Builds the table of pressure codes over reference pressures and temperatures and writes it as
 * calibration paragraphs. SurveyPressureCalibration drives the rest: it confirms the overwrite,
 * asks the step counts, prefills the table from the survey means, has it edited, converts it,
 * writes the file and, for families that keep their file, makes the protocol. The Tp row ties the
 * pieces together: its codes name the pressure paragraphs and also go into the temperature lines.
 */
#include "surveycalibration/pressurecalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/excel.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/paramwndklb.h"
#include "base/userio.h"
#include "base/workbook.h"
#include "survey/surveywindowparts.h"
#include "surveycalibration/pressureprotocol.h"

namespace fs = std::filesystem;

namespace {

// For np = 5 the codes take rows 1 to 5, row 6 stays empty and Tp is row 7, the last of the np + 3
// rows.
int TpRow(int pressureSteps) {
    return pressureSteps + 2;
}

std::string Format(const char* format, double a, double b) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Pairs (code, value) in ascending code, equal codes in table order.
using CodePoints = std::vector<std::pair<float, float>>;
void SortByCode(CodePoints& points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

KlbGrid PressureTable(int nt, int np, const std::vector<PairMeans>& temperatureCodes,
                      const std::vector<PairMeans>& pressureCodes) {
    KlbGrid table(nt + 1, np + 3);
    table.Set(0, 0, kPressureTableCorner);
    table.Set(0, TpRow(np), "Tp");
    for (const PairMeans& series : temperatureCodes)
        for (size_t k = 0; k < series.size() && k < size_t(nt); ++k)
            if (series[k]) table.Set(int(k) + 1, TpRow(np), TruncatedText(*series[k]));
    // Missing means are dropped before the grouping, so FillPressureCodes gets a closed-up list:
    // 10, none, 12 goes in as 10, 12. The Tp loop above keeps mean k in column k + 1 instead.
    for (const PairMeans& series : pressureCodes) {
        std::vector<float> means;
        for (const std::optional<float>& m : series)
            if (m) means.push_back(*m);
        FillPressureCodes(table, np, means);
    }
    return table;
}

CellHints PressureTableHints(int nt, int np) {
    CellHints hints;
    for (int r = 1; r <= np; ++r) hints[{0, r}] = kReferencePressureHint;
    for (int c = 1; c <= nt; ++c) hints[{c, 0}] = kReferenceTemperatureHint;
    return hints;
}

std::optional<std::vector<KlbParagraphText>> PressureParagraphs(PressureGroup group,
                                                                const KlbGrid& g, int nt, int np,
                                                                std::string* fault) {
    const int tp = TpRow(np);
    CellReader cells(g, fault);
    std::vector<KlbParagraphText> out;
    KlbParagraphText temperatures{"ТемператураДавления", {}};
    if (group != PressureGroup::Keb) {
        for (int c = 1; c <= nt; ++c) {
            // The Tp text names the paragraph, so a column without it is passed over. With it the
            // paragraph is added even if no row is complete; its lines are then empty.
            if (!cells.Filled(c, tp)) continue;
            KlbParagraphText p{"Давление" + cells.Text(c, tp) + "ед", {}};
            for (int r = 1; r <= np; ++r)
                if (cells.Filled(0, r) && cells.Filled(c, r))
                    p.lines += cells.Text(0, r) + " " + cells.Text(c, r) + "\r\n";
            out.push_back(std::move(p));
        }
        for (int c = 1; c <= nt; ++c)
            if (cells.Filled(c, 0) && cells.Filled(c, tp))
                temperatures.lines += cells.Text(c, 0) + " " + cells.Text(c, tp) + "\r\n";
    } else {
        // Every text is read before anything is written, so a text that is
        // not a number leaves the file as it was.
        std::vector<std::pair<float, CodePoints>> keyed;
        CodePoints byCode;
        for (int c = 1; c <= nt; ++c) {
            if (!cells.Filled(c, tp)) continue;
            // Points are kept as (code, pressure) to sort by code, but printed the other way
            // round: code 1200 at 10 МПа gives "10.000 1200".
            CodePoints points;
            for (int r = 1; r <= np; ++r)
                if (cells.Filled(0, r) && cells.Filled(c, r))
                    points.emplace_back(cells.Number(c, r), cells.Number(0, r));
            SortByCode(points);
            keyed.emplace_back(cells.Number(c, tp), std::move(points));
            // A column without its temperature is no calibration point.
            if (cells.Filled(c, 0)) byCode.emplace_back(cells.Number(c, tp), cells.Number(c, 0));
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, points] : keyed) {
            char name[96];
            // The sort used the code with its fraction, while the name shows it without decimals:
            // 1523.2 gives "Давление1523ед".
            std::snprintf(name, sizeof name, "Давление%.0fед", double(key));
            KlbParagraphText p{name, {}};
            for (const auto& [code, pressure] : points)
                p.lines += Format("%.3f %.0f\r\n", pressure, code);
            out.push_back(std::move(p));
        }
        SortByCode(byCode);
        for (const auto& [code, temperature] : byCode)
            temperatures.lines += Format("%.3f %.0f\r\n", temperature, code);
    }
    // One refused text drops the paragraphs built from the good columns too. On success the
    // temperature paragraph is the last in the list for every group.
    if (cells.Failed()) return std::nullopt;
    out.push_back(std::move(temperatures));
    return out;
}

void SurveyPressureCalibration(KeyCalibrationContext& context) {
    SurveyWindowParts& w = context.window;
    QWidget* parent = w.Widget();
    const std::string& model = context.model;
    const PressureGroup group = SurveyInstrument(w.Family()).calibration.pressure;

    // Asked before anything is typed: "Нет" then loses no typing.
    const fs::path file = CalibrationFileOf(context.basePath);
    if (!ConfirmCalibrationOverwrite(context, file)) return;

    TPARAMWNDKLB params(parent);
    // AskStepCounts fills both counts. The table, its hints, the paragraphs and the protocol must
    // get the same pair, since the place of the Tp row follows from np.
    int nt = 0, np = 0;
    if (!AskStepCounts(parent, params, nt, np)) return;
    KlbGrid table = PressureTable(nt, np, MeansOfSeries(w.PlotPlanName(), "Tp,ед.ацп"),
                                  MeansOfSeries(w.PlotPlanName(), "P,ед.ацп"));
    if (!EditCalibrationTable(parent, table, PressureTableHints(nt, np))) return;

    std::string fault;
    const std::optional<std::vector<KlbParagraphText>> paragraphs =
        PressureParagraphs(group, table, nt, np, &fault);
    if (!paragraphs) {
        ShowError(parent, fault);
        return;
    }
    const bool fresh = group == PressureGroup::Lof3S;
    // The paragraph names carry Tp codes, which can differ from one calibration to the next, so
    // matching by equal name could leave old pressure paragraphs behind. "Давление" is passed so
    // that these are replaced as well.
    if (!WriteCalibrationFileOrTell(parent, file, fresh ? KlbWriteKind::New : KlbWriteKind::InPlace,
                                    model, *paragraphs, {"Давление"}))
        return;
    // The group that starts a new file gets no protocol; the others reach this point only after a
    // successful write.
    if (!fresh) {
        const unsigned number = w.WindowDeviceNumber();
        CalibrationProtocol(parent, context.basePath, "P", [&](ExcelWorksheet& sheet) {
            FillPressureProtocol(sheet, table, nt, np, model, number);
        });
    }
    EditCalibrationFile(parent, file);
}
