#pragma once
// The key K run on a survey window built from its preset with "/all": raw
// series filled with a known signal and labels, the dialogs answered by a
// script, the written files and workbooks read back.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/link.h"
#include "plot/intervalmarks.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "survey/survey_support.h"
#include "survey/surveyentries.h"
#include "surveycalibration/keycalibration.h"
#include "surveycalibration/register.h"

namespace keytest {

namespace fs = std::filesystem;

inline std::unique_ptr<TREALTIME_SURVEY_TOOL> OpenWindow(const std::string& model,
                                                         unsigned number) {
    surveytest::Root();
    testsupport::Restore options(CommandLineOptions, std::string("/all"));
    TREALTIME_SURVEY_TOOL* w =
        model.find("ВЕРОН") != std::string::npos         ? CreateVeronSurveyWindow("K", 0)
        : model.find("ДИЭЛЬКОМЕТР") != std::string::npos ? CreateDielectricSurveyWindow("K")
        : model.find("ЛОФ3-С") != std::string::npos      ? CreateLof3SSurveyWindow("K", 0)
        : model.find("ЛОФ3-Т") != std::string::npos      ? CreateLof3TSurveyWindow("K", 0)
                                                         : CreateKeb6SurveyWindow("K", 0);
    w->SetWindowDeviceNumber(uint16_t(number));
    w->setWindowState(Qt::WindowNoState);
    w->resize(800, 500);
    w->show();
    return std::unique_ptr<TREALTIME_SURVEY_TOOL>(w);
}

inline DATAFLOAT* PlanSeriesNamed(TREALTIME_SURVEY_TOOL& w, const std::string& channel) {
    return FindNamedAs<DATAFLOAT>(channel + "&" + w.PlotPlanName());
}

// The series gets mean i on its elements at indices 10 i + 2 and 10 i + 3
// (zeros between), and a label pair around each: pair i averages to mean i
// exactly.
inline void Signal(TREALTIME_SURVEY_TOOL& w, const std::string& channel,
                   const std::vector<float>& means) {
    DATAFLOAT* s = PlanSeriesNamed(w, channel);
    ASSERT_NE(s, nullptr) << channel;
    for (size_t t = 0; t <= 10 * means.size(); ++t) {
        const size_t i = t / 10;
        float v = i < means.size() && (t % 10 == 2 || t % 10 == 3) ? means[i] : 0.0f;
        s->SetData(&v, float(t));
    }
    if (!s->LinkCurrent()) s->LinkCurrent(new_LINK(channel + "&labels", nullptr));
    uint32_t counter = 0;
    for (size_t i = 0; i < means.size(); ++i) {
        AddMark(*s, float(10 * i + 3), counter, {});
        AddMark(*s, float(10 * i + 2), counter, {});
    }
}

struct KeyRun {
    std::vector<std::string> shown, questions, messages;
    std::vector<fs::path> edited, opened;
};

// Presses K on the window with the steps and answers.
inline KeyRun PressK(TREALTIME_SURVEY_TOOL& w, std::vector<DialogScript::Step> steps,
                     std::deque<bool> answers = {}) {
    KeyRun run;
    {
        DialogScript script(std::move(steps), std::move(answers));
        Io().editText = [&](QWidget*, const fs::path& file, bool wait) {
            EXPECT_TRUE(wait);
            run.edited.push_back(file);
            return true;
        };
        Io().openWithDesktop = [&](const fs::path& file) {
            run.opened.push_back(file);
            return true;
        };
        w.FormKeyUp('K');
        run.shown = script.shown;
        run.questions = script.questions;
        run.messages = script.messages;
    }
    return run;
}

inline std::string Text(const fs::path& file) {
    return grafon::FromCp1251(testsupport::ReadFileBytes(file));
}
inline void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, grafon::ToCp1251(text));
}
inline std::string Chapter(const std::string& name) {
    return "################" + name + "################\r\n";
}

// Every written cell of a workbook's first sheet ("B14" -> its value as
// text, font, alignments and borders) and the column widths, as an
// independent reader takes them.
constexpr const char* kSheetReader = R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style:
            continue
        b = c.border
        v = c.value
        if isinstance(v, float) and v.is_integer():
            v = int(v)
        cells[c.coordinate] = {"value": "" if v is None else str(v),
            "font": [c.font.name, c.font.sz, bool(c.font.b), bool(c.font.i)],
            "h": c.alignment.horizontal, "v": c.alignment.vertical,
            "border": [b.left.style, b.right.style, b.top.style, b.bottom.style]}
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
print(json.dumps({"cells": cells, "widths": widths}, ensure_ascii=False))
)";

inline QJsonObject ReadSheet(const fs::path& file) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c", kSheetReader, QString::fromStdString(file.string())});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
inline std::string Value(const QJsonObject& sheet, const char* cell) {
    return sheet["cells"].toObject()[cell].toObject()["value"].toString().toStdString();
}
inline bool Has(const QJsonObject& sheet, const char* cell) {
    return sheet["cells"].toObject().contains(cell);
}
// Left, right, top, bottom: "thick", "thin" or "" for none.
inline std::vector<std::string> Borders(const QJsonObject& sheet, const char* cell) {
    std::vector<std::string> out;
    for (const auto& b : sheet["cells"].toObject()[cell].toObject()["border"].toArray())
        out.push_back(b.toString().toStdString());
    return out;
}

// The fixture every test of the key K uses: the calibration base in a
// scratch folder, the procedures registered.
class KeyCalibrationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        surveytest::Root();
        KlbBaseFolder = dir.path();
        RegisterSurveyCalibration();
    }
    void TearDown() override {
        SurveyKeyCalibration = nullptr;
        SurveyVerificationReport = nullptr;
        SurveyCalibrationProgram = nullptr;
        for (KeyProcedure p : {KeyProcedure::Pressure, KeyProcedure::Temperature,
                               KeyProcedure::Dielectric, KeyProcedure::Gamma})
            KeyProcedureOf(p) = nullptr;
    }
    fs::path Base(const std::string& model, unsigned number) const {
        return dir.path() / "Колибровки" / model / (model + "(" + std::to_string(number) + ")");
    }
    fs::path File(const std::string& model, unsigned number) const {
        return Base(model, number).string() + ".klb";
    }
    testsupport::TempDir dir;
    testsupport::Restore<fs::path> base_{KlbBaseFolder};
    testsupport::Restore<std::string> model_{DeviceModelName};
};

}  // namespace keytest
