/*
 * Runs the calibrations that set a row of measured means against a row of typed references. A
 * static record of facts per PointKind holds captions, series, paragraph and file mode, so
 * RunPointCalibration can serve the temperature, dielectric and gamma entry points alike. It
 * confirms the overwrite, asks the count, prefills a KlbGrid with the means, lets the engineer
 * edit it, turns it into paragraph lines and writes them. The same edited grid then fills the
 * protocol. Cancelling a dialog or a refused text ends the run before the file is touched.
 */
#include "surveycalibration/pointcalibration.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/userio.h"
#include "base/workbook.h"
#include "survey/surveywindowparts.h"

namespace fs = std::filesystem;

namespace {

// What differs between the kinds. suffix and equipment may be null: without a suffix no protocol
// is made, and without equipment its caption is left empty. heads captions the protocol's result
// columns, so its length has to match the number of texts FillPointProtocol puts in a row: two, or
// three for gamma.
struct KindFacts {
    const char* countCaption;
    const char* referenceCaption;
    const char* readingCaption;
    const char* series;
    const char* paragraph;
    bool fresh;          // the file made anew
    bool truncated;      // means as integers, not general text
    const char* suffix;  // the protocol's, or none
    const char* equipment;
    std::vector<const char*> heads;
};

constexpr const char* kReadingHead = "Показания АЦП прибора осредненное в заданном интервале";

// The statics are built on the first call in the order written, and temperatureKeb copies
// temperature, so temperature has to stay above it. They live until the program ends, which lets
// callers keep the returned reference.
const KindFacts& Facts(PointKind kind) {
    static const KindFacts temperature{"Укажите число измерений температуры",
                                       "Температура, С",
                                       "Пок.приб., ед.ацп",
                                       "T,ед.ацп",
                                       "Температура",
                                       false,
                                       false,
                                       "T",
                                       "Используемое оборудование",
                                       {"Температура, С", kReadingHead}};
    static const KindFacts temperatureKeb = [] {
        KindFacts f = temperature;
        f.truncated = true;
        return f;
    }();
    static const KindFacts meter{"Укажите число измерений",
                                 "Диэл.пр.",
                                 "Пок.приб.",
                                 "Показания_прибора",
                                 "Диэлькометр",
                                 true,
                                 false,
                                 nullptr,
                                 nullptr,
                                 {}};
    static const KindFacts dielectric{"Укажите число измерений диэлькометра",
                                      "Диэл.пр.",
                                      "Пок.приб.",
                                      "Диэлькометр,ед",
                                      "Диэлькометр",
                                      false,
                                      false,
                                      "E",
                                      "Используемое оборудование",
                                      {"Диэлектрическая проницаемость", kReadingHead}};
    static const KindFacts gamma{
        "Укажите число измерений Гк",
        "Доза, мкР/ч",
        "Пок.приб., имп/сек",
        "ГК,ед",
        "ГК",
        false,
        false,
        "ГК",
        "Источник излучения",
        {"Экспозиционная доза, мкР/ч",
         "Измеренное прибором и осредненное в заданном интервале количество импульсов за секунду",
         "Измеренное прибором и осредненное в заданном интервале количество импульсов за секунду "
         "за вычетом окружающего фона"}};
    switch (kind) {
        case PointKind::TemperatureVeron:
            return temperature;
        case PointKind::TemperatureKeb:
            return temperatureKeb;
        case PointKind::DielectricMeter:
            return meter;
        case PointKind::DielectricVeron:
            return dielectric;
        case PointKind::Gamma:
            break;
    }
    return gamma;
}

// The whole part of a count (0 for an empty cell); counts beyond 32 bits
// are no counts.
std::optional<int64_t> WholeCount(CellReader& cells, int column, int row) {
    // An empty cell is 0 before Number is asked, so a blank background subtracts nothing.
    // Otherwise the fraction is cut, not rounded: 450.9 gives 450.
    if (!cells.Filled(column, row)) return 0;
    const double v = std::trunc(double(cells.Number(column, row)));
    if (cells.Failed()) return std::nullopt;
    if (std::fabs(v) > 4294967295.0) {
        cells.Refuse(column, row);
        return std::nullopt;
    }
    return int64_t(v);
}

// The gamma count of column c net of the background of column 1; nothing
// when a count is not a number.
std::optional<int64_t> NetCount(CellReader& cells, int column) {
    const std::optional<int64_t> background = WholeCount(cells, 1, 1);
    const std::optional<int64_t> reading = WholeCount(cells, column, 1);
    if (!background || !reading) return std::nullopt;
    // Neither count exceeds 4294967295 in size, so the signed 64-bit difference can't overflow,
    // and a reading below the background comes out negative: 450 - 120 = 330, but 100 - 120 = -20.
    // Column 1 against itself gives 0.
    return *reading - *background;
}

std::string Underlined(const char* text, size_t underscores) {
    return text + std::string(underscores, '_');
}

}  // namespace

// Mean k goes to column k + 1, and means past the n asked for are dropped. With several series a
// later one overwrites an earlier one cell by cell; a missing mean writes nothing, so an earlier
// series' value can remain in that column.
KlbGrid PointTable(PointKind kind, int n, const std::vector<PairMeans>& series) {
    const KindFacts& f = Facts(kind);
    KlbGrid table(n + 1, 2);
    table.Set(0, 0, f.referenceCaption);
    table.Set(0, 1, f.readingCaption);
    for (const PairMeans& means : series)
        for (size_t k = 0; k < means.size() && k < size_t(n); ++k)
            if (means[k])
                table.Set(int(k) + 1, 1,
                          f.truncated ? TruncatedText(*means[k]) : GeneralText(*means[k]));
    return table;
}

std::optional<PointLines> PointParagraphLines(PointKind kind, const KlbGrid& g,
                                              std::string* fault) {
    CellReader cells(g, fault);
    PointLines out;
    const int n = g.Columns() - 1;
    if (kind == PointKind::TemperatureKeb) {
        // Complete columns only: an empty one would be a spurious point.
        std::vector<std::pair<float, float>> byCode;
        for (int c = 1; c <= n; ++c)
            if (cells.Filled(c, 0) && cells.Filled(c, 1))
                byCode.emplace_back(cells.Number(c, 1), cells.Number(c, 0));
        // The pairs are (code, temperature), from rows 1 and 0, and the stable sort keeps equal
        // codes in column order. Columns 20.5 / 1500 and 5 / 900 give "5.000 900" and then "20.500
        // 1500": the sort key is printed second.
        std::stable_sort(byCode.begin(), byCode.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [code, temperature] : byCode) {
            // The largest float has 39 digits before the point, so two numbers in these formats
            // with the line end stay under 90 characters.
            char line[160];
            std::snprintf(line, sizeof line, "%.3f %.0f\r\n", double(temperature), double(code));
            out.lines += line;
        }
    } else {
        for (int c = 1; c <= n; ++c) {
            // The test is made on the raw text, so an empty reference or one that starts with a
            // sign passes its column over without a fault being told.
            if (!BeginsWithDigit(g.At(c, 0))) continue;
            const std::string reference = cells.Text(c, 0);
            if (kind == PointKind::Gamma) {
                const std::optional<int64_t> net = NetCount(cells, c);
                if (!net) break;
                // A net of exactly 0 is not below the background and is written, which is how
                // column 1 gets its own line.
                if (*net < 0) {
                    out.belowBackground.push_back(c);
                    continue;
                }
                out.lines += reference + " " + std::to_string(*net) + "\r\n";
            } else {
                const std::string reading = cells.Filled(c, 1) ? cells.Text(c, 1) : "";
                out.lines += reference + " " + reading + "\r\n";
            }
        }
    }
    // Checked once for both branches: one unusable text also discards the lines gathered from good
    // columns, so the caller gets the whole paragraph or nothing.
    if (cells.Failed()) return std::nullopt;
    return out;
}

// Sheet cells are addressed (row, column) but KlbGrid cells (column, row), and the table is turned
// on its side: grid column c becomes sheet row c + 17. For n = 5 the results take rows 18 to 22
// and the signature lines rows 25 and 27. A column passed over leaves its sheet row blank, as the
// rows are not closed up.
void FillPointProtocol(ExcelWorksheet& s, PointKind kind, const KlbGrid& g,
                       const std::string& model, unsigned number) {
    const KindFacts& f = Facts(kind);
    constexpr const char* kFont = "Times New Roman";
    auto heading = [&](int row, int column, const std::string& text, double size,
                       bool italic = false) {
        ExcelRange cell = s.Cells(row, column);
        cell.SetValue(text);
        ExcelFont font = cell.Font();
        font.SetSize(size);
        font.SetBold(true);
        if (italic) font.SetItalic(true);
        font.SetName(kFont);
    };
    auto boxed = [&](int row, int column, const std::string& text, int horizontal) {
        ExcelRange cell = s.Cells(row, column);
        cell.SetValue(text);
        cell.SetHorizontalAlignment(horizontal);
        cell.SetVerticalAlignment(xl::kCenter);
        for (int i = 1; i <= 4; ++i) {
            ExcelBorder border = cell.Borders(i);
            border.SetLineStyle(xl::kContinuous);
            border.SetWeight(xl::kThin);
        }
        return cell;
    };

    heading(1, 2, "Протокол калибровки скважинного прибора", 14, true);
    heading(3, 1, "Тип прибора " + model, 12);
    heading(5, 1, "Номер прибора " + std::to_string(number), 12);
    heading(7, 1, Underlined("Владелец", 46), 12);
    heading(9, 1, Underlined("Место калибровки", 46), 12);
    heading(11, 1, Underlined("Дата калибровки", 46), 12);
    // Adding a string to a null pointer is undefined, so a kind without an equipment caption
    // passes an empty text.
    heading(13, 1, Underlined(f.equipment ? f.equipment : "", 46), 12);
    heading(15, 2, "Результаты калибровки", 12);
    for (size_t i = 0; i < f.heads.size(); ++i) {
        ExcelRange cell = boxed(17, int(i) + 1, f.heads[i], xl::kJustify);
        cell.SetColumnWidth(25);
        cell.Font().SetBold(true);
        cell.Font().SetName(kFont);
    }
    const int n = g.Columns() - 1;
    for (int c = 1; c <= n; ++c) {
        if (!BeginsWithDigit(g.At(c, 0))) continue;
        std::vector<std::string> texts{g.At(c, 0), g.At(c, 1)};
        if (kind == PointKind::Gamma) {
            // RunPointCalibration has already put these counts through PointParagraphLines, so no
            // fault text is asked for. Columns below the background are left out here by the same
            // test as in the file.
            CellReader cells(g, nullptr);
            const std::optional<int64_t> net = NetCount(cells, c);
            if (!net || *net < 0) continue;
            texts.push_back(std::to_string(*net));
        }
        for (size_t i = 0; i < texts.size(); ++i)
            boxed(c + 17, int(i) + 1, texts[i], xl::kCenter).Font().SetName(kFont);
    }
    heading(n + 20, 1, Underlined("Исполнитель", 37), 12);
    heading(n + 22, 1, Underlined("Метролог", 40), 12);
}

namespace {

void RunPointCalibration(KeyCalibrationContext& context, PointKind kind) {
    const KindFacts& f = Facts(kind);
    SurveyWindowParts& w = context.window;
    QWidget* parent = w.Widget();
    const std::string& model = context.model;

    // Asked before anything is typed: "Нет" then loses no typing.
    const fs::path file = CalibrationFileOf(context.basePath);
    if (!ConfirmCalibrationOverwrite(context, file)) return;

    const std::optional<int> n = AskMeasurementCount(parent, f.countCaption);
    if (!n) return;
    KlbGrid table = PointTable(kind, *n, MeansOfSeries(w.PlotPlanName(), f.series));
    if (!EditCalibrationTable(parent, table)) return;

    std::string fault;
    const std::optional<PointLines> lines = PointParagraphLines(kind, table, &fault);
    if (!lines) {
        ShowError(parent, fault);
        return;
    }
    if (!lines->belowBackground.empty()) {
        std::string columns;
        for (int c : lines->belowBackground)
            columns += (columns.empty() ? "" : ", ") + std::to_string(c);
        ShowWarning(parent, "Показания ниже фона (столбец 1), не записаны столбцы: " + columns);
    }
    // With no lines the write is passed over but the run goes on, so the protocol is still made. A
    // failed write returns instead, and then no protocol appears for values the file did not take.
    if (lines->lines.empty()) {
        ShowWarning(parent, std::string("Нет ни одного столбца для записи: параграф \"") +
                                f.paragraph + "\" файла калибровки не изменён");
    } else if (!WriteCalibrationFileOrTell(parent, file,
                                           f.fresh ? KlbWriteKind::New : KlbWriteKind::InPlace,
                                           model, {{f.paragraph, lines->lines}})) {
        return;
    }
    if (f.suffix) {
        const unsigned number = w.WindowDeviceNumber();
        CalibrationProtocol(parent, context.basePath, f.suffix, [&](ExcelWorksheet& sheet) {
            FillPointProtocol(sheet, kind, table, model, number);
        });
    }
    std::error_code ec;
    // The editor opens when lines were written, or when an earlier file is there although no lines
    // came out. The error_code overload keeps exists from throwing.
    if (!lines->lines.empty() || fs::exists(file, ec)) EditCalibrationFile(parent, file);
}

// The window's family picks the temperature and dielectric kinds from the instrument table; gamma
// has a single kind and needs no lookup.
const SurveyCalibration& CalibrationOf(const KeyCalibrationContext& context) {
    return SurveyInstrument(context.window.Family()).calibration;
}

}  // namespace

void SurveyTemperatureCalibration(KeyCalibrationContext& context) {
    RunPointCalibration(context, CalibrationOf(context).temperature);
}

void SurveyDielectricCalibration(KeyCalibrationContext& context) {
    RunPointCalibration(context, CalibrationOf(context).dielectric);
}

void SurveyGammaCalibration(KeyCalibrationContext& context) {
    RunPointCalibration(context, PointKind::Gamma);
}
