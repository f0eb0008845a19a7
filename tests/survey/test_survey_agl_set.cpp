// The AGL set of a survey read back as a reader on Windows takes it: the
// index names the data files in Windows-1251 while they lie here under
// UTF-8 names, and each line's file is found by the name the line gives,
// holding the survey's samples; each curve is typed by what it measures,
// and an index that starts at the survey's first sample reads 0.00.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/savagldlg.h"
#include "base/surveyexport.h"
#include "common/aglrecords.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "save_support.h"
#include "survey/realtime_survey_tool.h"
#include "survey/surveypoll.h"
#include "survey/surveysession.h"

namespace fs = std::filesystem;
using namespace savetest;

namespace {

class SurveyAglSet : public ::testing::Test {
  protected:
    void SetUp() override {
        Root();
        DataFolder = dir_ / "Данные";
        fs::create_directories(DataFolder);
    }
    testsupport::TempDir dir_;

  private:
    testsupport::Restore<fs::path> folder_{DataFolder};
    testsupport::Restore<std::string> model_{DeviceModelName};
};

DATAFLOAT* Curve(TREALTIME_SURVEY_TOOL& w, const std::string& caption) {
    for (OBJ* o : Root()->SearchAll(w.PlotPlanName().c_str(), DATAFLOAT::kClassName, 2))
        if (NamePiece(*static_cast<DATAFLOAT*>(o)) == caption) return static_cast<DATAFLOAT*>(o);
    return nullptr;
}

// A ВЕРОН survey polled live, a sample a second from the moment it started
// (1700000001 s, where the first sample's float minutes from the start come
// out a hair below zero), saved as AGL of four curves, two of them named in
// Cyrillic.
TEST_F(SurveyAglSet, VeronSurveyReadsBackByItsWindowsNames) {
    constexpr long long kStart = 1700000001;
    constexpr int kSamples = 40;
    DeviceModelName = "ВЕРОН";
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("агл-верон", kStart));
    ASSERT_NE(w, nullptr);
    for (int k = 0; k < kSamples; ++k) {
        SurveySample s;
        s.time = kStart + k;
        const float v = float(k);
        s.values = {{"P,МПа", 10 + v}, {"T,C", 20 + v}, {"ГК,мкР/ч", 30 + v}, {"Диэлькометр", 40 + v}};
        s.coil.assign(27, v);
        ApplySurveySample(*w, s);
    }
    DATAFLOAT* pressure = Curve(*w, "P,МПа");
    ASSERT_NE(pressure, nullptr);
    ASSERT_LT(pressure->GetIndex(1UL, 1), 0.0f) << "the first index is not below zero";

    for (QCheckBox* b : {w->SAVE2DEV, w->SAVE2LAS, w->SAVETOEXCEL, w->SAVE2AGL, w->SAVE2DAT})
        b->setChecked(b == w->SAVE2AGL);
    struct Expected {
        const char* name;
        int type;
        float first;
    };
    const std::vector<Expected> expected = {
        {"P,МПа", 3, 10}, {"T,C", 2, 20}, {"ГК,мкР/ч", 6, 30}, {"Диэлькометр", 0, 40}};
    {
        DialogScript script({[&](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("LISTSAVAGL");
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i)
                for (const Expected& e : expected)
                    if (SplitAglLine(list->item(i)->text().toStdString()).at(0) == e.name)
                        list->item(i)->setCheckState(Qt::Checked);
            Click(d, "OKBtn");
        }});
        w->SAVEDATA->click();
        ASSERT_EQ(script.messages.size(), 1u);
    }

    const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(DataFolder);
    ASSERT_EQ(set.size(), expected.size());
    const std::string index = testsupport::ReadFileBytes(DataFolder / "agl");
    for (size_t i = 0; i < set.size(); ++i) {
        const testsupport::AglCurve& c = set[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(c.type, e.type);
        EXPECT_EQ(c.kind, 44);
        EXPECT_EQ(c.begin, "0.00");
        EXPECT_EQ(c.end, std::to_string(kSamples - 1) + ".00");
        EXPECT_EQ(c.step, "1.00");
        // The index holds the name in Windows-1251; the file lies under UTF-8.
        EXPECT_NE(index.find(grafon::ToCp1251(c.file)), std::string::npos);
        EXPECT_TRUE(fs::exists(DataFolder / c.file)) << c.file;
        ASSERT_EQ(c.samples.size(), size_t(kSamples));
        for (int k = 0; k < kSamples; ++k) EXPECT_EQ(c.samples[size_t(k)], e.first + float(k)) << k;
    }
}

// A ВЕРОН survey a sample a second, linked to depth by "ПГ" against a depth
// table of 3 m/min (0.05 m a sample, a depth survey logged slower than
// 6 m/min), then saved as AGL by the keys of the save: every sample of every
// curve is in its file at its own depth, 601 values 0.05 m apart, read back
// by the independent reader, and nothing is told left out.
TEST_F(SurveyAglSet, SurveyLinkedToDepthKeepsEverySample) {
    constexpr long long kStart = 1700000040;
    constexpr int kSamples = 601;
    DeviceModelName = "ВЕРОН";
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("агл-пг", kStart));
    ASSERT_NE(w, nullptr);
    for (int k = 0; k < kSamples; ++k) {
        SurveySample s;
        s.time = kStart + k;
        // A collar mark every 0.5 m, a spike between flat samples.
        const float v = k % 10 == 3 ? 900.0f : 200.0f + float(k % 2);
        s.values = {
            {"P,МПа", 10 + v}, {"T,C", 20 + v}, {"ГК,мкР/ч", 30 + v}, {"Диэлькометр", 40 + v}};
        s.coil.assign(27, v);
        ApplySurveySample(*w, s);
    }
    // The time series spans the survey, as the window's clock keeps it.
    DATAFLOAT* time = Curve(*w, "Время");
    ASSERT_NE(time, nullptr);
    for (const long long t : {kStart, kStart + kSamples - 1}) {
        const float at = LiveMinutes(kStart, t);
        time->SetData(&at, at);
    }
    DATAFLOAT* table = new_DATAFLOAT("Глубина&" + w->PlotPlanName(), 16, nullptr);
    for (const auto& [minutes, metres] : {std::pair{-1.0f, 997.0f}, std::pair{11.0f, 1033.0f}})
        table->SetData(&metres, minutes);
    QTest::mouseClick(w->LinkDepthAction, Qt::LeftButton);
    DATAFLOAT* pressure = Curve(*w, "P,МПа");
    ASSERT_NE(pressure, nullptr);
    ASSERT_STREQ(pressure->TypeIndex(), "глубина");
    ASSERT_EQ(pressure->NumbElements(), unsigned(kSamples + 1));

    for (QCheckBox* b : {w->SAVE2DEV, w->SAVE2LAS, w->SAVETOEXCEL, w->SAVE2AGL, w->SAVE2DAT})
        b->setChecked(b == w->SAVE2AGL);
    const std::vector<std::string> names = {"P,МПа", "T,C", "ГК,мкР/ч", "Диэлькометр"};
    std::vector<std::string> told;
    {
        DialogScript script({[&](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("LISTSAVAGL");
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i)
                for (const std::string& n : names)
                    if (SplitAglLine(list->item(i)->text().toStdString()).at(0) == n)
                        list->item(i)->setCheckState(Qt::Checked);
            QTest::keyClick(d.findChild<QWidget*>("OKBtn"), Qt::Key_Space);
        }});
        QTest::keyClick(w->SAVEDATA, Qt::Key_Space);
        for (const auto& m : script.messages) told.push_back(m);
    }
    for (const std::string& m : told) EXPECT_EQ(m.find("не вошли"), std::string::npos) << m;
    for (const std::string& m : told) EXPECT_EQ(m.find("одной глубине"), std::string::npos) << m;

    const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(DataFolder);
    ASSERT_EQ(set.size(), names.size());
    for (const testsupport::AglCurve& c : set) {
        SCOPED_TRACE(c.name);
        DATAFLOAT* curve = Curve(*w, c.name);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(c.step, "0.05");
        EXPECT_EQ(c.samples.size(), size_t(kSamples));
        const testsupport::AglDepthCount n = testsupport::ExpectAglDepthRecords(c, *curve);
        EXPECT_EQ(n.held, size_t(kSamples));
    }
}

}  // namespace
