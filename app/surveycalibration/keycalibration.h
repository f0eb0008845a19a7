#pragma once
// The key K of the survey window: the calibration base path of the
// instrument, its folder, and the calibration procedures of the window's
// family (the instrument table's KeyCalibrationSet):
//
//   Dielectric                   dielectric
//   Pressure                     pressure
//   LabelledAll                  pressure ("Tp,ед.ацп" and "P,ед.ацп" labelled),
//                                dielectric ("Диэлькометр,ед"), gamma ("ГК,ед"),
//                                temperature ("T,ед.ацп"), each when labelled
//   LabelledPressureTemperature  pressure, temperature, each when labelled
//
// The label test runs once, before the first procedure: a text is labelled
// when a series of the plot plan whose name holds it first (of the texts in
// the order above) carries a label. And what every procedure shares: the
// existence question (once a press), the calibration file written new or in
// place, the protocol workbook and the editor on the file.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/surveyfamily.h"

class QWidget;
class SurveyWindowParts;
class ExcelWorksheet;

enum class KeyProcedure { Pressure, Temperature, Dielectric, Gamma };

// What a procedure gets: the window, its model (the name of its family's
// row, as the calibration files and folders are named), and the calibration
// base path
// (KlbBaseFolder/"Колибровки"/<model>/"<model>(<number>)", no extension),
// whose folder is made only when a file is written into it.
struct KeyCalibrationContext {
    SurveyWindowParts& window;
    std::string model;
    std::filesystem::path basePath;
    // The calibration files this key press writes without a question: made
    // by it, or whose replacement the user agreed to in it.
    std::vector<std::filesystem::path> agreed;
};
using KeyProcedureEntry = std::function<void(KeyCalibrationContext&)>;
// The procedures; each does nothing until set.
KeyProcedureEntry& KeyProcedureOf(KeyProcedure procedure);

struct LabelledTexts {
    bool tp = false, t = false, p = false, dielectric = false, gamma = false;
};
// The label test over the plan's series; kebGroup looks only at the first
// three texts.
LabelledTexts LabelTest(const std::string& plan, bool kebGroup);

// The procedures a key press runs for the family, in order; labelled is
// asked only for the labelled sets, at most once.
std::vector<KeyProcedure> KeyProcedures(
    SurveyFamily family, const std::function<LabelledTexts(bool kebGroup)>& labelled);

// What the key K tells when it runs no procedure: a model without a
// calibration by labels, the group's series missing from the plan (they are
// made with "/all"), or the series without a label (for the pressure, the
// one of "Tp,ед.ацп" and "P,ед.ацп" that lacks it). Each curve is named in
// quotes by its legend in the family's window ("Температура датчика давления,
// ед.ацп"), not by its inner name.
std::string NoKeyProcedureMessage(SurveyFamily family, const std::string& plan);

// "<KlbBaseFolder>/Колибровки/<model>/<model>(<number>)".
std::filesystem::path CalibrationBasePath(const std::string& model, unsigned number);

// The key K.
void KeyCalibration(SurveyWindowParts& window);

// ---- steps the procedures share

// True when the file does not exist, or the user answers Yes to
// "Калибровка уже существует. Продолжить ?", or an earlier procedure of the
// same key press made the file or had the Yes: a press asks once about the
// file it writes, not again about what it wrote seconds before.
bool ConfirmCalibrationOverwrite(KeyCalibrationContext& context, const std::filesystem::path& file);

struct KlbParagraphText {
    std::string name;
    std::string lines;  // CR LF line ends
};
enum class KlbWriteKind {
    New,      // the file made anew: the chapter and the paragraphs
    InPlace,  // the chapter found or added; its paragraphs of these names
              // replaced at the end of the file; the rest kept
};
// Why the calibration file cannot be written in place: a zero byte, after
// which its readers see nothing, so that a calibration added at its end
// would be lost. Nothing for a missing or sound file.
std::optional<std::string> CalibrationFileDamage(const std::filesystem::path& file);
// Writes the calibration file (its folder made first) through a temporary
// file renamed over the old one; false (the old file as it was) when it
// could not be written, and in place when the file is damaged
// (CalibrationFileDamage). In place, the chapter's paragraphs whose names
// hold one of dropHolding go as well.
bool WriteCalibrationFile(const std::filesystem::path& file, KlbWriteKind kind,
                          const std::string& chapter,
                          const std::vector<KlbParagraphText>& paragraphs,
                          const std::vector<std::string>& dropHolding = {});

// The protocol workbook: a new workbook, fill writes its cells, then it is
// saved as "<base>_<suffix>.xlsx" (the folder made first) and opened on
// the desktop; a failed save tells "Не забудьте сохранить сделанные
// изменения !". False when no workbook could be made.
bool CalibrationProtocol(QWidget* parent, const std::filesystem::path& basePath,
                         const std::string& suffix,
                         const std::function<void(ExcelWorksheet&)>& fill);

// The editor on the written file, waiting; a missing file is told instead.
void EditCalibrationFile(QWidget* parent, const std::filesystem::path& file);
