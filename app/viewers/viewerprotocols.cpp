/*
 * Turns the interval marks a user has set on a viewer's curves into protocol files. ProtocolCurves
 * copies the live curves into plain names, values and mark indexes; the refusal checks,
 * PlainListText and GaugeTest work on that copy and reach the user, if at all, through callbacks.
 * CalibrationProtocol checks for a refusal, fixes the base name, readies the folder and then
 * branches by model to the table or the plain list. GaugeTestProtocol runs GaugeTest with dialogs
 * as its questions and saves the result when it holds a point. The texts built here stay UTF-8
 * with bare line feeds until SaveText converts them.
 */
#include "viewers/viewerprotocols.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/dlgklbtabl.h"
#include "base/excel.h"
#include "base/globals.h"
#include "base/inputnumber.h"
#include "base/instruments.h"
#include "base/numberdialog.h"
#include "base/paramwndklb.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "grafon/label.h"
#include "grafon/scenarios.h"
#include "plot/intervalmarks.h"
#include "viewers/curveview.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCalibrationFolder = "Колибровки";

// The format must take exactly one double. A result over 127 bytes is cut, and Cyrillic takes two
// bytes a letter: the closing line of GaugeTest uses 94 bytes before its number, so a longer
// wording needs a larger buffer.
std::string Printf(const char* format, double value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A model name read from a record names a file inside its folder only.
std::string FileNamePart(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    // An empty name would give the folder itself and ".." its parent; the prefix turns them into
    // "_" and "_..".
    if (name.empty() || name.starts_with('.')) name.insert(0, "_");
    return name;
}

std::string ModelOf(const CurveView& v) {
    return v.Record().ModelName;
}

// The folder goes through the same FileNamePart as the file name in CalibrationBaseName, so a
// model "A/B" gives the folder "A_B" and files that start with "A_B". The device number is not
// part of it: devices of one model share a folder.
fs::path ModelCalibrationFolder(const CurveView& v) {
    return KlbBaseFolder / kCalibrationFolder / FileNamePart(ModelOf(v));
}

// Windows-1251 with CR LF, replacing the file only once it is complete.
bool SaveText(const fs::path& file, const std::string& text) {
    // The text must come with bare "\n": a line end that already has its CR would get a second
    // one.
    std::string bytes;
    for (char ch : grafon::ToCp1251(text)) {
        if (ch == '\n') bytes += '\r';
        bytes += ch;
    }
    return grafon::SaveWholeFile(file, bytes);
}

void TellNotWritten(CurveView& v, const fs::path& file) {
    ShowError(v.Widget(), "Не удалось записать файл " + file.string());
}

void Edit(CurveView& v, const fs::path& file) {
    if (!Io().editText(v.Widget(), file, true))
        ShowError(v.Widget(), "Не удалось открыть файл " + file.string());
}

// The model's calibration folder, made (one level) when missing; false, told,
// when it is not there.
bool CalibrationFolderReady(CurveView& v) {
    const fs::path folder = ModelCalibrationFolder(v);
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directory(folder, ec);
    // The folder itself is looked at again instead of the result of create_directory, which is
    // also false when the folder has meanwhile come into being. A missing parent folder ends in
    // the message, since one level is made.
    if (fs::is_directory(folder, ec)) return true;
    ShowError(v.Widget(),
              "Не удалось создать папку " + folder.string() + ": протокол калибровки не записан");
    return false;
}

// How to put the marks a protocol is made from, for the messages that say
// why none was made.
constexpr const char* kHowToMark =
    "Поставьте правой кнопкой мыши по две отметки вокруг каждого участка, где показания "
    "установились, и снова нажмите Shift и кнопку мыши на свободном месте графика "
    "(левую — протокол калибровки, правую — поверка манометра).";

// A single mark makes no pair, so a curve can have marks above 0 and still fail here.
bool HasPair(const ProtocolCurve& c) {
    return !c.pairs.empty();
}

// Cancelling the step counts or the table ends the protocol before a file is touched. After that
// the calibration file comes first and the workbook second, so a workbook that cannot be made
// leaves the calibration file in place.
void CalibrationTable(CurveView& v, const std::string& base,
                      const CalibrationProtocolOptions& options) {
    TPARAMWNDKLB params;
    // AskStepCounts takes t before p, while the grid, chapter, sheet and chart calls take p before
    // t. Both are int, so the compiler does not notice a swap.
    int p = 0, t = 0;
    if (!AskStepCounts(v.Widget(), params, t, p)) return;

    std::vector<ProtocolCurve> curves = ProtocolCurves(v);
    // The library's search by name gives the newest curve first.
    std::reverse(curves.begin(), curves.end());
    KlbGrid grid = CalibrationGrid(p, t, curves, options.table);
    if (options.tellDropped && grid.Dropped() > 0)
        ShowWarning(v.Widget(), "Не поместились в таблицу калибровки (шагов по температуре " +
                                    std::to_string(t) + ", по давлению " + std::to_string(p) +
                                    ") и отброшены средние: " + std::to_string(grid.Dropped()));

    TDlgKlbTabl table;
    table.SetRowCount(grid.Rows());
    table.SetColCount(grid.Columns());
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Columns(); ++c)
            if (!grid.At(c, r).empty()) table.SetCell(c, r, QString::fromStdString(grid.At(c, r)));
    if (table.ShowModal() != kModalOk) return;
    // Each cell is read back, the empty ones too, so that a value the user cleared is also cleared
    // in the grid. The calibration file, the sheet and the charts are all made from this corrected
    // grid.
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Columns(); ++c) grid.Set(c, r, table.Cell(c, r).toStdString());

    const std::string model = ModelOf(v);
    // The extension is appended, not replaced, so a dot inside the model name or the stamp does
    // not cut the name short.
    const fs::path klb = base + ".klb";
    const StoreOwner<> store = OwnStore("klb");
    // The result is needed again by AddCalibrationCharts, so the chapter has to be added before
    // the workbook is filled.
    const KlbWritten written = AddCalibrationChapter(*store, model, grid, p, t);
    if (!grafon::SaveWholeFile(klb, StoreContent(*store))) {
        TellNotWritten(v, klb);
        return;
    }

    if (ExcelOpen("", v.Widget())) {
        ExcelWorkbook* book = ExcelBook();
        FillCalibrationSheet(*ExcelSheet, model, v.ViewerDeviceNumber(), grid, p, t);
        AddCalibrationCharts(*book, *ExcelSheet, grid, p, t, written);
        // Made visible before saving: when SaveAs fails, the warning leaves the saving to the
        // user.
        ExcelApp->SetVisible(true);
        if (!book->SaveAs(base))
            ShowWarning(v.Widget(), "Не забудьте сохранить сделанные изменения !");
        // The sheet is let go before the application it was opened through.
        ExcelSheet.reset();
        ExcelApp.reset();
    } else {
        ShowWarning(v.Widget(), "Протокол калибровки (книга) не создан; файл калибровки записан: " +
                                    klb.string());
    }
    Edit(v, klb);
}

void PlainList(CurveView& v, const std::string& base, bool ctrl,
               const CalibrationProtocolOptions& protocol) {
    PlainListOptions options;
    options.threeDecimals = ctrl;
    options.heading = protocol.listHeading;
    bool wrote = false;
    const std::string text =
        PlainListText(ModelOf(v), v.ViewerDeviceNumber(), ProtocolCurves(v), options, &wrote);
    // In the data folder variant base is not used, and the stamp is taken anew here.
    const fs::path file = protocol.listInDataFolder
                              ? DataFolder / (FileNamePart(ModelOf(v)) + "(" +
                                              std::to_string(v.ViewerDeviceNumber()) + ")(" +
                                              CurrentDateStamp() + ").klb")
                              : fs::path(base + ".klb");
    if (!SaveText(file, text)) {
        TellNotWritten(v, file);
        return;
    }
    // The file has been written in both cases; without a mean it holds headings alone, so the user
    // gets a warning instead of the editor.
    if (wrote)
        Edit(v, file);
    else
        ShowWarning(v.Widget(), "Ни одно среднее не посчитано: отметки каждой пары стоят на одной "
                                "точке кривой. Записаны только заголовки: " +
                                    file.string());
}

// The curve a question of the gauge test is about: the test asks the same
// questions for every marked curve.
std::string CurveNote(const std::string& curve) {
    return "Кривая " + curve;
}

// The upper limit of the curve, asked again while it is not a number above 0.
std::optional<double> AskUpperLimit(CurveView& v, const std::string& curve) {
    // Each round builds a new dialog, so a refused entry is not offered again. Cancelling is the
    // one way out without a value.
    for (;;) {
        TInputNumber dialog;
        dialog.setWindowTitle("Верхний предел измерения");
        ShowValueHint(dialog, kPressureHint);
        ShowDialogNote(dialog, CurveNote(curve));
        if (dialog.ShowModal() != kModalOk) return std::nullopt;
        const std::optional<float> value = ParseUserNumber(dialog.NUMBER->text());
        if (!value)
            ShowWarning(v.Widget(),
                        "Введено не число: \"" + dialog.NUMBER->text().toStdString() + "\"");
        else if (*value <= 0)
            ShowWarning(v.Widget(), "Верхний предел измерения должен быть больше нуля");
        else
            return *value;
    }
}

}  // namespace

// ------------------------------------------------------------ plain inputs

bool CalibratedByTable(const std::string& model) {
    // Only the Russian name: a record that names its tool in Latin letters
    // gets the plain list, as it always has.
    const Instrument* row = FindInstrument(model);
    // A row found under another of its names fails the comparison with row->name, and an unknown
    // model gives a null row; both count as not calibrated by table.
    return row && row->name == model && row->calibrationTable;
}

std::string PlainListText(const std::string& model, int number,
                          const std::vector<ProtocolCurve>& curves, const PlainListOptions& options,
                          bool* wrote) {
    std::string text =
        "################" + model + "(" + std::to_string(number) + ")################\n";
    bool any = false;
    for (const ProtocolCurve& c : curves) {
        // A curve with one mark still gets its section line, with no means below it.
        if (c.marks == 0) continue;
        text += (options.heading ? options.heading(c.name) : AverageHeading(c.name)) + "\n";
        // Starts anew for each curve, so a negative first mean also gets a blank line before it.
        double previous = 0;
        for (const MarkPair& pair : c.pairs) {
            const std::optional<double> m = ListMean(c, pair);
            if (!m) continue;
            // The unrounded means are compared: 10.4 followed by 10.3 prints "10", a blank line
            // and "10" when no decimals are asked for. A pair without a mean is passed over and
            // leaves previous as it was.
            text += Printf(previous > *m ? (options.threeDecimals ? "\n%.3f\n" : "\n%.0f\n")
                                         : (options.threeDecimals ? "%.3f\n" : "%.0f\n"),
                           *m);
            previous = *m;
            any = true;
        }
    }
    if (wrote) *wrote = any;
    return text;
}

// The questions are asked in curve order, the limit first and then one reference per usable pair.
// upper and worst live across curves: a limit holds until another is given, and worst is never
// reset. An unset callback counts as a cancelled question.
GaugeTestText GaugeTest(const std::vector<ProtocolCurve>& curves, const GaugeTestQuestions& q) {
    GaugeTestText out;
    float upper = 0;
    std::optional<float> worst;
    for (const ProtocolCurve& c : curves) {
        // A hidden curve, or the axis that takes the marks of clicks beside
        // every curve, is no reading of the gauge.
        if (c.marks == 0 || !c.shown) continue;
        const std::optional<double> limit = q.upperLimit ? q.upperLimit(c.name) : std::nullopt;
        if (limit && *limit > 0) {
            // Later curves may cancel their limit and keep this one; upper is still 0 only while
            // no curve has been given a limit, and that case cancels the whole test.
            upper = float(*limit);
        } else if (upper <= 0) {
            // No limit to relate the errors to.
            out = {};
            out.cancelled = true;
            return out;
        }
        std::string block = kGaugeTestHeading;
        bool measured = false;
        for (size_t k = 0; k < c.pairs.size() && !out.ended; ++k) {
            const MarkPair& pair = c.pairs[k];
            // The element at first is left out and the one at second is included: first 4 and
            // second 7 give elements 5, 6 and 7. This check keeps the range non-empty and inside
            // values, which dereferencing lo and hi relies on.
            if (pair.second <= pair.first || pair.second >= c.values.size()) continue;
            const auto [lo, hi] = std::minmax_element(c.values.begin() + long(pair.first) + 1,
                                                      c.values.begin() + long(pair.second) + 1);
            // The number asked about is the pair's place on the curve, so pairs left out above
            // leave gaps: with pair 1 empty, the first question is about 2.
            const std::optional<double> ref =
                q.reference ? q.reference(c.name, unsigned(k + 1)) : std::nullopt;
            if (!ref) {
                out.ended = true;
                break;
            }
            const float reference = float(*ref);
            // With reference 10, values from 9.8 to 10.1 and upper limit 20, the low end is
            // farther (0.2 against 0.1) and the error is 0.2 / 20 * 100 = 1%. The strict
            // comparison gives a tie to the high end.
            const float e = std::fabs(*lo - reference) > std::fabs(*hi - reference) ? *lo : *hi;
            const float rel = std::fabs(e - reference) / upper * 100;
            worst = worst ? std::max(*worst, rel) : rel;
            block += GaugeTestLine(reference, rel);
            measured = out.pointWritten = true;
        }
        // A block the user ended before its first point says nothing.
        if (out.ended && !measured) break;
        // A curve whose own pairs were all left out still closes with the largest error of the
        // curves before it; the other wording appears only while no point has been measured on any
        // curve.
        block += worst ? Printf("Максимальная относительная погрешность измерения %.3f%%\n",
                                double(*worst))
                       : std::string(
                             "Максимальная относительная погрешность измерения: "
                             "ни одна точка не измерена\n");
        out.text += block;
        if (out.ended) break;
    }
    return out;
}

// The width is counted in QString characters because the padding is ASCII spaces; UTF-8 bytes
// would nearly double it. The present heading gives 46, so 2.5 prints as 41 spaces and "2.500"
// before the bar.
std::string GaugeTestLine(float reference, float error) {
    // The bar stands under the heading's bar.
    const int width = int(QString::fromUtf8(kGaugeTestHeading).indexOf(" |"));
    char line[160];
    std::snprintf(line, sizeof line, "%*.3f |      %.3f%%\n", width, double(reference),
                  double(error));
    return line;
}

// ------------------------------------------------------------ viewer glue

std::vector<ProtocolCurve> ProtocolCurves(CurveView& v) {
    std::vector<ProtocolCurve> out;
    for (DATAFLOAT* curve : ViewCurves(v, false)) {
        ProtocolCurve c;
        const std::string& name = curve->NameStr();
        // The name ends before the first '&'; without one, find gives npos and substr keeps the
        // whole name.
        c.name = name.substr(0, name.find('&'));
        const DrawBlockFlt* block = curve->Block();
        // A curve without a draw block counts as not shown, which keeps it out of the gauge test
        // but not out of the calibration protocols.
        c.shown = block && block->TYPEDRAW >= DATAFLOAT::kPagingCurve;
        const unsigned long n = curve->NumbElements();
        c.values.resize(n);
        for (unsigned long e = 0; e < n; ++e)
            c.values[e] = DATAFLOAT::ReadValue(curve->GetData(e, 1));
        const std::vector<LABELINTERV*> marks = SortedMarks(*curve);
        c.marks = marks.size();
        // Sorted marks are paired by neighbours, 0 with 1 and 2 with 3; an odd last mark joins no
        // pair, so five marks give two pairs while marks stays 5. A pair holds the start of its
        // first mark and both ends of its second, as element indexes.
        for (size_t k = 1; k < marks.size(); k += 2)
            c.pairs.push_back({curve->GetIndex(marks[k - 1]->First, 1),
                               curve->GetIndex(marks[k]->First, 1),
                               curve->GetIndex(marks[k]->Second, 1)});
        out.push_back(std::move(c));
    }
    return out;
}

// Returned without an extension, as the callers append their own. The folder need not exist yet;
// CalibrationFolderReady sees to that.
std::string CalibrationBaseName(const CurveView& v, const std::string& dateStamp) {
    const std::string model = FileNamePart(ModelOf(v));
    return (ModelCalibrationFolder(v) /
            (model + "(" + std::to_string(v.ViewerDeviceNumber()) + ")(" + dateStamp + ")"))
        .string();
}

// A second test of the same model and number with the same stamp has the same path and replaces
// the first file.
std::string GaugeTestFile(const CurveView& v, const std::string& dateStamp) {
    return (DataFolder / (FileNamePart(ModelOf(v)) + "(" + std::to_string(v.ViewerDeviceNumber()) +
                          ")(" + dateStamp + ").tst"))
        .string();
}

std::optional<std::string> CalibrationRefusal(const std::string& model,
                                              const std::vector<ProtocolCurve>& curves) {
    const std::string none = "Протокол калибровки не составлен: ";
    if (!CalibratedByTable(model)) {
        if (std::ranges::any_of(curves, HasPair)) return std::nullopt;
        return none + "ни на одной кривой нет пары отметок. " + kHowToMark;
    }
    // A plain search for the exact spelling: "TPАЦП" passes because it contains "PАЦП", while
    // "АЦП" without either letter before it does not.
    const auto codes = [](const ProtocolCurve& c) {
        return c.name.find("АЦП") != std::string::npos &&
               (c.name.find("TАЦП") != std::string::npos || c.name.find("PАЦП") != std::string::npos);
    };
    // Checked before the marks, because no marks could help a record without code curves.
    if (std::ranges::none_of(curves, codes))
        return none + "в записи " + model +
               " нет кривых кодов АЦП (TАЦП, TPАЦП, PАЦП), из которых составляется таблица "
               "калибровки давления. Откройте запись с кодами АЦП.";
    // Both conditions must hold on the same curve; a pair on some other curve does not make the
    // table possible.
    if (std::ranges::any_of(curves, [&](const ProtocolCurve& c) { return codes(c) && HasPair(c); }))
        return std::nullopt;
    return none + "на кривых кодов АЦП (TАЦП, TPАЦП, PАЦП) нет пары отметок. " + kHowToMark;
}

std::optional<std::string> GaugeTestRefusal(const std::vector<ProtocolCurve>& curves) {
    const auto shownPair = [](const ProtocolCurve& c) { return c.shown && HasPair(c); };
    if (std::ranges::any_of(curves, shownPair)) return std::nullopt;
    std::string hidden;
    // Reached when no shown curve has a pair, so the names collected here are the only places
    // where pairs stand.
    for (const ProtocolCurve& c : curves)
        if (!c.shown && HasPair(c)) hidden += (hidden.empty() ? "" : ", ") + c.name;
    if (!hidden.empty())
        return "Протокол поверки манометра не составлен: пары отметок стоят только на кривых, "
               "которых нет на графике (" +
               hidden + "). Поставьте отметки правой кнопкой мыши на видимой кривой давления.";
    std::string why =
        "Протокол поверки манометра не составлен: ни на одной кривой нет пары отметок. ";
    // Room for the whole text at once.
    why.reserve(why.size() + std::strlen(kHowToMark));
    why += kHowToMark;
    return why;
}

// The refusal comes before the folder is made, so a refused protocol leaves no empty model folder
// behind.
void CalibrationProtocol(CurveView& v, bool ctrl, const CalibrationProtocolOptions& options) {
    if (const auto refusal = CalibrationRefusal(ModelOf(v), ProtocolCurves(v))) {
        ShowWarning(v.Widget(), *refusal);
        return;
    }
    // The stamp is taken once, before the dialogs, so the calibration file and the workbook share
    // one base name.
    const std::string base = CalibrationBaseName(v, CurrentDateStamp());
    if (!CalibrationFolderReady(v)) return;
    if (CalibratedByTable(ModelOf(v)))
        CalibrationTable(v, base, options);
    else
        PlainList(v, base, ctrl, options);
}

void GaugeTestProtocol(CurveView& v) {
    // The same copy serves the refusal check and the test, so both judge the same marks.
    const std::vector<ProtocolCurve> curves = ProtocolCurves(v);
    if (const auto refusal = GaugeTestRefusal(curves)) {
        ShowWarning(v.Widget(), *refusal);
        return;
    }
    const fs::path file = GaugeTestFile(v, CurrentDateStamp());
    const GaugeTestText test = GaugeTest(
        curves, {.upperLimit = [&v](const std::string& curve) { return AskUpperLimit(v, curve); },
                 .reference = [](const std::string& curve, unsigned k) -> std::optional<double> {
                     // The caption takes 36 bytes before the number and an unsigned has at most
                     // ten digits, so 64 bytes hold it.
                     char caption[64];
                     std::snprintf(caption, sizeof caption, "Эталонное давление %u", k);
                     if (std::optional<float> r =
                             AskValue(nullptr, caption, kPressureHint, CurveNote(curve)))
                         return *r;
                     return std::nullopt;
                 }});
    // The user gave no limit for the first tested curve, so the test ends without a message or a
    // file.
    if (test.cancelled) return;
    if (!test.pointWritten) {
        // Ended before its first point: the user knows, and there is nothing to keep.
        if (!test.ended)
            ShowWarning(v.Widget(),
                        "Протокол поверки манометра не записан: ни одна точка не "
                        "измерена, отметки каждой пары стоят на одной точке кривой.");
        return;
    }
    if (!SaveText(file, test.text)) {
        TellNotWritten(v, file);
        return;
    }
    Edit(v, file);
}
