/*
 * Chooses the calibration procedures for a key press, runs them, and supplies the steps they have
 * in common. The instrument table, and for some families the labels on the plotted series, decide
 * the list; the registered functions then run in order on one shared context, which carries the
 * user's overwrite consent from one to the next. A calibration file is assembled whole in a text
 * store and only then saved, so an early refusal leaves the disk untouched. If nothing can run,
 * the same label rules are walked again to tell the user why.
 */
#include "surveycalibration/keycalibration.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/excel.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/recordnames.h"
#include "base/storedamage.h"
#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "grafon/scenarios.h"
#include "survey/presets.h"
#include "survey/surveywindowparts.h"
#include "surveycalibration/labelpairs.h"

namespace fs = std::filesystem;

namespace {

// A model name as one part of a path.
std::string PathPart(std::string name) {
    // A slash would split the name into two folders, and a leading dot could make it "." or "..".
    // So "A/B" becomes "A_B", ".." becomes "_..", and an empty name becomes "_".
    for (char& ch : name)
        if (ch == '/') ch = '_';
    if (name.empty() || name.front() == '.') name.insert(0, "_");
    return name;
}

// False for anything but a readable regular file (a folder opens as a
// stream but throws on reading).
bool ReadFile(const fs::path& file, std::string& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;
    }
    return !in.bad();
}

// Makes the folder a calibration file or protocol goes into; false when it
// is not there after.
bool MakeCalibrationFolder(const fs::path& file) {
    std::error_code ec;
    // The error is ignored because the test below decides; a folder that already existed counts as
    // success.
    fs::create_directories(file.parent_path(), ec);
    return fs::is_directory(file.parent_path(), ec);
}

// The order is significant: LabelTest pairs these by index with its flags, the shorter sets use
// just the first three, and a series name counts for the first text it holds.
constexpr std::array<const char*, 5> kLabelTexts = {"Tp,ед.ацп", "T,ед.ацп", "P,ед.ацп",
                                                    "Диэлькометр,ед", "ГК,ед"};

}  // namespace

KeyProcedureEntry& KeyProcedureOf(KeyProcedure procedure) {
    // Created on first call, so an entry can be set even during static initialisation of another
    // source file. The enum value is the index, so a new KeyProcedure needs a larger array.
    static std::array<KeyProcedureEntry, 4> entries;
    return entries[size_t(procedure)];
}

LabelledTexts LabelTest(const std::string& plan, bool kebGroup) {
    LabelledTexts l;
    // Must stay in the order of kLabelTexts.
    bool* marks[] = {&l.tp, &l.t, &l.p, &l.dielectric, &l.gamma};
    const size_t texts = kebGroup ? 3 : kLabelTexts.size();
    for (DATAFLOAT* series : PlanSeries(plan))
        for (size_t i = 0; i < texts; ++i) {
            if (!Contains(series->NameStr(), kLabelTexts[i])) continue;
            // The flag is only ever raised, so one labelled series is enough even when others with
            // the same text have no label.
            if (SeriesLabelCount(*series) > 0) *marks[i] = true;
            // Leaves the text loop even when the series had no label; it must not count for a
            // later text.
            break;
        }
    return l;
}

std::vector<KeyProcedure> KeyProcedures(
    SurveyFamily family, const std::function<LabelledTexts(bool kebGroup)>& labelled) {
    using enum KeyProcedure;
    std::vector<KeyProcedure> out;
    switch (SurveyInstrument(family).calibration.keys) {
        case KeyCalibrationSet::None: break;
        case KeyCalibrationSet::Dielectric: return {Dielectric};
        case KeyCalibrationSet::Pressure: return {Pressure};
        case KeyCalibrationSet::LabelledAll: {
            const LabelledTexts l = labelled(false);
            // Pressure needs labels on both curves: with tp, gamma and t set but not p, the result
            // is Gamma, Temperature.
            if (l.tp && l.p) out.push_back(Pressure);
            if (l.dielectric) out.push_back(Dielectric);
            if (l.gamma) out.push_back(Gamma);
            if (l.t) out.push_back(Temperature);
            break;
        }
        case KeyCalibrationSet::LabelledPressureTemperature: {
            const LabelledTexts l = labelled(true);
            if (l.tp && l.p) out.push_back(Pressure);
            if (l.t) out.push_back(Temperature);
            break;
        }
    }
    return out;
}

std::string NoKeyProcedureMessage(SurveyFamily family, const std::string& plan) {
    const KeyCalibrationSet keys = SurveyInstrument(family).calibration.keys;
    // The Dielectric and Pressure sets always yield a procedure, so from KeyCalibration only the
    // set None gets this text.
    if (keys != KeyCalibrationSet::LabelledAll && keys != KeyCalibrationSet::LabelledPressureTemperature)
        return "Для прибора \"" + std::string(SurveyInstrument(family).name) +
               "\" калибровка по меткам не предусмотрена";
    const size_t texts = keys == KeyCalibrationSet::LabelledAll ? kLabelTexts.size() : 3;
    const std::vector<DATAFLOAT*> series = PlanSeries(plan);
    std::string absent, unlabelled;
    size_t absentCount = 0, unlabelledCount = 0;
    // A curve is named by its legend in the window, in quotes, since those
    // hold commas of their own.
    auto add = [family](std::string& list, size_t& count, const char* text) {
        std::string title = SurveyCurveTitle(family, text);
        // When the title is all blanks the search gives npos, and erase then empties it.
        title.erase(0, title.find_first_not_of(' '));
        // The count before the increment selects the separator, so two titles come out as "A",
        // "B".
        list += (count++ ? ", \"" : "\"") + title + "\"";
    };
    for (size_t i = 0; i < texts; ++i) {
        bool present = false, labelled = false;
        for (DATAFLOAT* s : series) {
            // The text a series counts for is the first of the list its name holds.
            size_t first = 0;
            while (first < texts && !Contains(s->NameStr(), kLabelTexts[first])) ++first;
            // Same first-match rule as in LabelTest; if the two differed, the message could blame
            // a curve the test had accepted. A name that holds none of the texts ends with first
            // equal to texts and is passed over.
            if (first != i) continue;
            present = true;
            labelled = labelled || SeriesLabelCount(*s) > 0;
        }
        if (!present)
            add(absent, absentCount, kLabelTexts[i]);
        else if (!labelled)
            add(unlabelled, unlabelledCount, kLabelTexts[i]);
    }
    // Tested before the general case below, since only here does the text add the hint about the
    // key.
    if (absentCount == texts)
        return "Нет кривых " + absent + ": калибровать нечего (эти кривые строятся с ключом /all)";
    if (unlabelledCount == 0)
        return std::string(absentCount > 1 ? "Нет кривых " : "Нет кривой ") + absent +
               ": калибровать нечего";
    // Curves without labels take precedence: if P is absent and Tp has no label, only Tp is named.
    return std::string(unlabelledCount > 1 ? "Нет меток на кривых " : "Нет меток на кривой ") +
           unlabelled + ": отметьте каждое измерение парой меток";
}

fs::path CalibrationBasePath(const std::string& model, unsigned number) {
    // Folder and file use the same cleaned name: model "A/B" with number 12 ends in "A_B/A_B(12)".
    const std::string part = PathPart(model);
    return KlbBaseFolder / "Колибровки" / part / (part + "(" + std::to_string(number) + ")");
}

void KeyCalibration(SurveyWindowParts& w) {
    const std::string model(SurveyInstrument(w.Family()).name);
    // The folder is made by the first file a procedure writes into it: a
    // press that writes nothing leaves no empty folder behind.
    KeyCalibrationContext context{w, model, CalibrationBasePath(model, w.WindowDeviceNumber()), {}};
    // The list is fixed before the first procedure runs, so nothing a procedure does to the labels
    // changes what follows.
    const std::vector<KeyProcedure> procedures =
        KeyProcedures(w.Family(), [&](bool keb) { return LabelTest(w.PlotPlanName(), keb); });
    if (procedures.empty()) {
        ShowWarning(w.Widget(), NoKeyProcedureMessage(w.Family(), w.PlotPlanName()));
        return;
    }
    for (KeyProcedure p : procedures)
        if (const KeyProcedureEntry& entry = KeyProcedureOf(p)) entry(context);
}

bool ConfirmCalibrationOverwrite(KeyCalibrationContext& context, const fs::path& file) {
    std::vector<fs::path>& agreed = context.agreed;
    // Looked up before the disk: a file an earlier procedure has just written exists and would
    // otherwise raise the question again.
    if (std::find(agreed.begin(), agreed.end(), file) != agreed.end()) return true;
    std::error_code ec;
    if (fs::exists(file, ec) &&
        !Io().askYesNo(context.window.Widget(), "Предупреждение",
                       "Калибровка уже существует. Продолжить ?", YesNoDefault::No))
        return false;
    // Also reached without a question when the file does not exist yet. A No is not remembered, so
    // the next procedure asks again.
    agreed.push_back(file);
    return true;
}

namespace {

std::optional<std::string> KlbDamage(const fs::path& file, std::string_view bytes) {
    return ZeroByteDamage(file, bytes, "калибровки", "Калибровка не записана");
}

}  // namespace

std::optional<std::string> CalibrationFileDamage(const fs::path& file) {
    std::string bytes;
    // A file that exists but cannot be read also gives nothing here; WriteCalibrationFile refuses
    // it on its own.
    if (!ReadFile(file, bytes)) return std::nullopt;
    return KlbDamage(file, bytes);
}

bool WriteCalibrationFile(const fs::path& file, KlbWriteKind kind, const std::string& chapter,
                          const std::vector<KlbParagraphText>& paragraphs,
                          const std::vector<std::string>& dropHolding) {
    const StoreOwner<> store = OwnStore("klb");
    if (kind == KlbWriteKind::InPlace) {
        std::error_code ec;
        // In place on a file that does not exist starts from an empty store. One that exists but
        // cannot be read must fail, or saving would replace its contents with the new paragraphs
        // alone.
        if (fs::exists(file, ec)) {
            std::string bytes;
            if (!ReadFile(file, bytes) || KlbDamage(file, bytes)) return false;
            store->WriteNSymbol(bytes.data(), bytes.size());
        }
        // Names are gathered first and deleted afterwards, because a deletion rearranges the store
        // the search is walking through.
        std::vector<std::string> dropped;
        if (!dropHolding.empty() && store->SearchChapter(chapter.c_str(), nullptr))
            for (std::string name; store->SearchParagraph(nullptr, &name);)
                for (const std::string& piece : dropHolding)
                    if (Contains(name, piece)) {
                        dropped.push_back(name);
                        // A name that holds several of the pieces is listed once.
                        break;
                    }
        // The chapter is searched again before each paragraph search, since a deletion moves it.
        // The loop repeats until the name is gone, which also removes duplicates.
        for (const std::string& name : dropped)
            while (store->SearchChapter(chapter.c_str(), nullptr) &&
                   store->SearchParagraph(name.c_str(), nullptr))
                store->DeleteParagraph(chapter.c_str(), name.c_str());
        // Old paragraphs with the names about to be written go too, so each is replaced and not
        // doubled.
        for (const KlbParagraphText& p : paragraphs)
            while (store->SearchChapter(chapter.c_str(), nullptr) &&
                   store->SearchParagraph(p.name.c_str(), nullptr))
                store->DeleteParagraph(chapter.c_str(), p.name.c_str());
        // A deletion moves the chapter to the end of the file (adding it when
        // missing), so the new paragraphs land in it.
        store->DeleteParagraph(chapter.c_str(),
                               paragraphs.empty() ? "" : paragraphs.front().name.c_str());
        // Writing must resume at the very end, behind the chapter just moved there, so the
        // position is set to the content's length in bytes.
        store->ResetWrite();
        store->PosWrite(long(StoreContent(*store).size()));
    } else {
        // An existing file is not read in this mode; all its chapters are replaced.
        store->AddChapter(chapter.c_str());
    }
    for (const KlbParagraphText& p : paragraphs) {
        store->AddParagraph(p.name.c_str());
        store->AddSymbols(p.lines.c_str());
    }
    // The folder is made last, so a refusal above creates none.
    return MakeCalibrationFolder(file) && grafon::SaveWholeFile(file, StoreContent(*store));
}

bool CalibrationProtocol(QWidget* parent, const fs::path& basePath, const std::string& suffix,
                         const std::function<void(ExcelWorksheet&)>& fill) {
    // False means only that no workbook could be opened; after a failed save the result is still
    // true and the warning is the sole sign.
    if (!ExcelOpen("", parent)) return false;
    ExcelWorkbook* book = ExcelBook();
    fill(*ExcelSheet);
    ExcelApp->SetVisible(true);
    if (!MakeCalibrationFolder(basePath) || !book->SaveAs(basePath.string() + "_" + suffix))
        ShowWarning(parent, "Не забудьте сохранить сделанные изменения !");
    // The sheet is released before the application it belongs to.
    ExcelSheet.reset();
    ExcelApp.reset();
    return true;
}

void EditCalibrationFile(QWidget* parent, const fs::path& file) {
    std::error_code ec;
    // A folder of that name is turned away like a file that does not exist.
    if (!fs::is_regular_file(file, ec)) {
        ShowError(parent, "Файл калибровки не записан: " + file.string());
        return;
    }
    Io().editText(parent, file, true);
}
