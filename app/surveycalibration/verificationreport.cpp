/*
 * Makes a pressure verification report from the labelled "P,МПа" series of the window's plan.
 * VerificationReport checks that a report is possible and its folder exists, asks the upper limit,
 * offers the pair means in a table where the references are typed, and hands the complete columns
 * to VerificationReportText. The text is saved in CP1251 and opened. One clock reading, taken
 * before the dialogs, serves both the file name and the heading, so the two agree however long the
 * typing takes.
 */
#include "surveycalibration/verificationreport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/dlgklbtabl.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/inputnumber.h"
#include "base/numberdialog.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "survey/surveywindowparts.h"
#include "surveycalibration/labelpairs.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoPressureCurve = "Нет кривой P,МПа: поверять нечего";

constexpr std::array<const char*, 12> kMonths = {"Янв", "Фев", "Мар", "Апр", "Май", "Июн",
                                                 "Июл", "Авг", "Сен", "Окт", "Ноя", "Дек"};

std::string Format(const char* format, double v) {
    char text[96];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Makes a name fit to be one path component: "a/b" becomes "a_b" and opens no subfolder, and an
// empty name or one with a leading dot gets "_" in front, so ".." becomes "_..".
std::string PathPart(std::string name) {
    for (char& ch : name)
        if (ch == '/') ch = '_';
    if (name.empty() || name.front() == '.') name.insert(0, "_");
    return name;
}

// The first match in the order of PlanSeries is taken; later series with the same text in their
// names are passed over.
DATAFLOAT* PressureSeries(const std::string& plan) {
    for (DATAFLOAT* s : PlanSeries(plan))
        if (s->NameStr().find("P,МПа") != std::string::npos) return s;
    return nullptr;
}

// The upper limit, asked again while it is not a number above 0.
std::optional<float> AskUpperLimit(QWidget* parent) {
    for (;;) {
        TInputNumber dialog(parent);
        dialog.setWindowTitle("Верхний предел давления");
        ShowValueHint(dialog, kPressureHint);
        if (dialog.ShowModal() != kModalOk) return std::nullopt;
        const std::optional<float> limit = ParseUserNumber(dialog.NUMBER->text());
        // The errors in the report are divided by this limit, so 0 has to be turned away here.
        if (limit && *limit > 0) return limit;
        ShowWarning(parent, "Верхний предел давления должен быть числом больше нуля");
    }
}

// A file name not yet taken: "<stem>.txt", else "<stem>_2.txt", ...
fs::path FreeName(const fs::path& folder, const std::string& stem) {
    std::error_code ec;
    fs::path file = folder / (stem + ".txt");
    // The name without a number counts as the first, hence the start at 2: with x.txt and x_2.txt
    // present the result is x_3.txt.
    for (int n = 2; fs::exists(file, ec); ++n)
        file = folder / (stem + "_" + std::to_string(n) + ".txt");
    return file;
}

// What keeps the report from being made: a family without the report, no
// "P,МПа" series, or fewer than two labels on it.
std::optional<std::string> MissingForReport(SurveyFamily family, const std::string& plan) {
    const Instrument& row = SurveyInstrument(family);
    if (!row.calibration.verificationReport)
        return "Для прибора \"" + std::string(row.name) + "\" поверка давления не предусмотрена";
    DATAFLOAT* series = PressureSeries(plan);
    if (!series) return std::string(kNoPressureCurve);
    // Two labels make one pair, the least that can give a mean. Counting them also sorts the
    // series' label list.
    if (SeriesLabelCount(*series) < 2)
        return "Нет пары меток на кривой P,МПа: отметьте каждое измерение парой меток";
    return std::nullopt;
}

}  // namespace

std::string VerificationReportText(const std::string& model, unsigned number, std::time_t when,
                                   float upperLimit,
                                   const std::vector<std::pair<float, float>>& rows) {
    std::tm t{};
    localtime_r(&when, &t);
    char header[256];
    std::snprintf(header, sizeof header,
                  "Протокол поверки прибора %s №%u от %d %s %d %02d:%02d:%02d\r\n\r\n",
                  model.c_str(), number, t.tm_mday, kMonths[size_t(t.tm_mon) % 12],
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    std::string text = header;
    text += "Эталонное давление,МПа | Относительная погрешность измерения\r\n";
    // Stays empty when there are no rows, and the closing line with the largest error is then left
    // out.
    std::optional<float> largest;
    for (const auto& [reference, measured] : rows) {
        // The error is taken relative to the upper limit, not the reference, so a reference of 0
        // causes no division by zero. With limit 20, reference 10 and reading 10.05 it is 0.05 /
        // 20 * 100 = 0.25 %.
        const float error = std::fabs(measured - reference) / upperLimit * 100.0f;
        if (!largest || std::fabs(error) > std::fabs(*largest)) largest = error;
        char row[96];
        std::snprintf(row, sizeof row, "%22.4f | %.3f%%\r\n", double(reference), double(error));
        text += row;
    }
    if (largest) text += Format("\r\nМаксимальная относительная погрешность %.3f%%\r\n", *largest);
    return text;
}

void VerificationReport(SurveyWindowParts& w) {
    if (const std::optional<std::string> missing = MissingForReport(w.Family(), w.PlotPlanName())) {
        ShowWarning(w.Widget(), *missing);
        return;
    }
    const std::string model(SurveyInstrument(w.Family()).name);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const fs::path folder = KlbBaseFolder / "Поверки" / PathPart(model);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories returns false for a folder that is already there, so the folder itself is
    // tested instead. Done ahead of the dialogs, a failure costs no typing.
    if (!fs::is_directory(folder, ec)) {
        ShowError(w.Widget(), "Не удалось создать папку " + folder.string());
        return;
    }

    const std::optional<float> limit = AskUpperLimit(w.Widget());
    if (!limit) return;
    // The series again: a live survey may have changed it meanwhile.
    DATAFLOAT* series = PressureSeries(w.PlotPlanName());
    if (!series) {
        ShowWarning(w.Widget(), kNoPressureCurve);
        return;
    }
    const std::vector<std::optional<float>> means = LabelPairMeans(*series);

    TDlgKlbTabl table(w.Widget());
    // One column per label pair after the caption column. A pair without a mean keeps its column,
    // with the reading left blank for the user to type.
    table.SetColCount(int(means.size()) + 1);
    table.SetRowCount(2);
    table.SetCell(0, 0, "Эталон,МПа");
    table.SetCell(0, 1, "Пок.приб.");
    for (size_t k = 0; k < means.size(); ++k)
        if (means[k])
            table.SetCell(int(k) + 1, 1, QString::fromStdString(Format("%.4f", *means[k])));
    table.setWindowTitle("Параметры поверки");
    if (table.ShowModal() != kModalOk) return;

    std::vector<std::pair<float, float>> rows;
    for (int c = 1; c < table.ColCount(); ++c) {
        const std::optional<float> reference = ParseUserNumber(table.Cell(c, 0));
        const std::optional<float> measured = ParseUserNumber(table.Cell(c, 1));
        // A column lacking either number is passed over without a message, so rows can be shorter
        // than the table.
        if (reference && measured) rows.emplace_back(*reference, *measured);
    }
    const fs::path file =
        FreeName(folder, PathPart(model) + "(" + std::to_string(w.WindowDeviceNumber()) + ")_" +
                             FormatDateStamp(local));
    const std::string text =
        VerificationReportText(model, w.WindowDeviceNumber(), now, *limit, rows);
    if (!grafon::SaveWholeFile(file, grafon::ToCp1251(text))) {
        ShowError(w.Widget(), "Не удалось записать протокол поверки " + file.string());
        return;
    }
    // The protocol is saved even without rows, holding just its headings, so the user is told
    // after the save and the file still opens.
    if (rows.empty())
        ShowWarning(w.Widget(),
                    "Ни в одном столбце нет эталона и показания: погрешности не вычислены");
    Io().editText(w.Widget(), file, true);
}
