// The simulator's sample records of the instruments the memory read never
// produces, written into the work folder's record base with the program's
// own record writer: each loads through "Чтение из файла" into the window of
// its kind, filled with the records of its signal; and no model that only
// record files carry is left without one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "../recorddialog/recorddialog_fixture.h"
#include "../viewers/editing_support.h"
#include "base/instruments.h"
#include "common/dialog_script.h"
#include "common/first_show.h"
#include "defectoscope_support.h"
#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"
#include "devsim/sample_records_file.h"
#include "flow_support.h"
#include "flowdepth_support.h"
#include "grafon/datafloatdim.h"
#include "grafon/legendflt.h"
#include "toolviewers/defectoscopewindow.h"
#include "viewers/datadevvis.h"
#include "viewers/depthvis.h"
#include "viewers/visform.h"

namespace {

class SampleRecords : public RecordDialogTest {
  protected:
    void SetUp() override {
        RecordDialogTest::SetUp();
        RegisterViewers();
    }
    static void RegisterViewers() {
        RegisterDeviceDataViewer();
        RegisterDepthRecorderViewer();
        RegisterFlowmeterViewers();
        RegisterConvertedCurvesViewer();
        deftest::RegisterDefectoscope();
    }
    void CloseWindows() override {
        // Some viewers only hide when closed, as the user's windows do.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<RecordViewerWindow*>(w)) {
                w->close();
                w->deleteLater();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (ViewerFamily f :
             {ViewerFamily::DeviceData, ViewerFamily::DepthRecorder, ViewerFamily::Flowmeter,
              ViewerFamily::NoiseMeter, ViewerFamily::Defectoscope, ViewerFamily::ConvertedCurves})
            RegisterViewerMaker(f, {});
    }
    void Drive() override {}

    // "Чтение из файла" of the record file; whether the dialog closed.
    bool Load(const std::filesystem::path& file) {
        return LoadFile(file);
    }

    // The viewers shown now.
    static std::vector<QWidget*> Shown() {
        std::vector<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<RecordViewerWindow*>(w) && w->isVisible()) out.push_back(w);
        return out;
    }
};

// The most elements any curve or coil of the window holds.
unsigned long MostElements(CurveView& v) {
    unsigned long most = 0;
    for (OBJ* o : v.OwnObjects())
        if (auto* d = dynamic_cast<DATA*>(o)) most = std::max(most, d->NumbElements());
    return most;
}

}  // namespace

TEST_F(SampleRecords, EachOpensInTheWindowOfItsKind) {
    for (const RecordWriteResult& r : devsim::WriteSampleRecords(DataFolder))
        ASSERT_TRUE(r.ok) << r.error;
    // What each window is, and how many records its signal holds at least.
    const std::map<std::string, std::function<bool(QWidget*)>> kinds = {
        {"ШУМОМЕР",
         [](QWidget* w) {
             auto* v = qobject_cast<TDATADEVVISVUR*>(w);
             return v && v->IsNoiseViewer();
         }},
        {"КЕБ", [](QWidget* w) { return qobject_cast<TDATADEVVIS*>(w) != nullptr; }},
        {"ЛОФ", [](QWidget* w) { return qobject_cast<TDATADEVVIS*>(w) != nullptr; }},
        {"ДОНК", [](QWidget* w) { return qobject_cast<TDATADEVVIS*>(w) != nullptr; }},
        {"ФЕЛ-ОРП", [](QWidget* w) { return qobject_cast<TDATVIS_DEFORP*>(w) != nullptr; }},
        {"ЗЫВ", [](QWidget* w) { return qobject_cast<TDEPTH*>(w) != nullptr; }},
    };
    for (const devsim::SampleRecord& sample : devsim::SampleRecords()) {
        SCOPED_TRACE(sample.model);
        messages.clear();
        questions.clear();
        const std::filesystem::path file = devsim::SampleRecordPath(DataFolder, sample);
        EXPECT_EQ(file.parent_path(),
                  DataFolder / "База" / devsim::kSampleArea / devsim::kSampleBorehole);
        ASSERT_TRUE(Load(file));
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_TRUE(questions.empty()) << questions.front();
        const std::vector<QWidget*> shown = Shown();
        ASSERT_EQ(shown.size(), 1u);
        ASSERT_TRUE(kinds.count(sample.model));
        EXPECT_TRUE(kinds.at(sample.model)(shown[0]));
        auto* view = dynamic_cast<CurveView*>(shown[0]);
        ASSERT_NE(view, nullptr);
        EXPECT_GE(MostElements(*view), 100u);
        // Titled by the instrument's number, as the windows of a memory read.
        if (sample.name.ends_with("№7")) {
            EXPECT_TRUE(shown[0]->windowTitle().startsWith(
                QString::fromStdString("Прибор " + sample.model + " №7 (")))
                << shown[0]->windowTitle().toStdString();
        }
        CloseWindows();
        RegisterViewers();
    }
}

// Every model whose records load back but whose memory no instrument read
// produces has a sample, so each of its windows can be tried.
TEST_F(SampleRecords, CoverEveryModelOnlyRecordFilesCarry) {
    std::set<std::string> samples, fileOnly;
    for (const devsim::SampleRecord& s : devsim::SampleRecords()) samples.insert(s.model);
    for (const Instrument& i : Instruments())
        if (i.version2 != Version2Layout::None && i.memoryRead == MemoryRead::None)
            fileOnly.insert(std::string(i.name));
    EXPECT_EQ(samples, fileOnly);
}

// The flowmeter's memory and the sample depth record are one run past five
// stations: with the depth loaded, "Интервалы" finds every station as a
// stop and "Осреднение" gives the spinner of each.
TEST_F(SampleRecords, FlowmeterStationsShowOnTheSampleDepth) {
    for (const RecordWriteResult& r : devsim::WriteSampleRecords(DataFolder))
        ASSERT_TRUE(r.ok) << r.error;
    const std::vector<devsim::SampleRecord> samples = devsim::SampleRecords();
    const auto depth = std::find_if(samples.begin(), samples.end(),
                                    [](const devsim::SampleRecord& s) { return s.model == "ЗЫВ"; });
    ASSERT_NE(depth, samples.end());
    auto sim = devsim::MakeByteMemoryModel("flowmeter-memory");
    Version2Head head;
    head.model = "РАСХОДОМЕР";
    head.periods = sim->periods;
    head.counts = sim->counts;
    const std::filesystem::path file = DataFolder / "flow.dev";
    const std::vector<uint8_t> bytes = *BuildVersion2Record(head, sim->memory);
    testsupport::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(Load(file));
    const std::vector<QWidget*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    auto* v = qobject_cast<TDATADEVVISVUR*>(shown[0]);
    ASSERT_NE(v, nullptr);
    {
        DialogScript script({flowtest::LoadFile(devsim::SampleRecordPath(DataFolder, *depth))});
        v->LOADDEPTH->click();
    }
    ASSERT_NE(v->Curve("Глубина"), nullptr);
    {
        DialogScript script({Fill({{"NUMBER", "5"}}, "OKBtn")});
        v->BitBtn1->click();
    }
    const std::vector<devsim::FlowStation>& stations = devsim::FlowmeterSurvey().stations;
    const std::vector<float> marks = editingtest::Marks(v->Curve("Время"));
    ASSERT_EQ(marks.size(), 2 * stations.size());
    for (size_t s = 0; s < stations.size(); ++s) {
        EXPECT_GE(marks[2 * s], stations[s].fromMinute) << s;
        EXPECT_LE(marks[2 * s + 1], stations[s].toMinute) << s;
    }
    {
        DialogScript script;
        v->SREDNEEIN->click();
        EXPECT_EQ(script.messages.size(), 1u);
    }
    const flowtest::Points spinner = flowtest::PointsOf(v->Curve("Вертушка"));
    ASSERT_EQ(spinner.value.size(), stations.size());
    for (size_t s = 0; s < stations.size(); ++s)
        EXPECT_NEAR(spinner.value[s], stations[s].rpm, 6) << s;
}

// A record fitted before its window shows is shown whole: at the size the
// window gets, every curve's legend spans the curve's smallest and largest
// value, so a plateau at the maximum is drawn inside the plot.
TEST_F(SampleRecords, CurvesAreShownWholeAtTheSizeTheWindowGets) {
    std::vector<std::filesystem::path> files;
    for (const RecordWriteResult& r : devsim::WriteSampleRecords(DataFolder))
        ASSERT_TRUE(r.ok) << r.error;
    const std::set<std::string> gauges = {"КЕБ", "ЛОФ", "ДОНК", "ФЕЛ-ОРП", "ШУМОМЕР"};
    for (const devsim::SampleRecord& sample : devsim::SampleRecords())
        if (gauges.count(sample.model))
            files.push_back(devsim::SampleRecordPath(DataFolder, sample));
    // A counting characteristic read back: counts rising to a plateau.
    std::string las =
        "~VERSION INFORMATION\r\n  VERS.   2.0  :   CWLS LOG ASCII STANDARD -VERSION 2.0\r\n"
        "  WRAP.   NO   :   ONE LINE PER STEP\r\n~WELL INFORMATION\r\n"
        "  STRT.V   500.00  :   START\r\n  STOP.V   1400.00  :   STOP\r\n"
        "  STEP.V   100.00  :   STEP\r\n  NULL.   -9999.99  :   NULL VALUE\r\n"
        "~CURVE INFORMATION\r\n  UFEU.V\r\n  NFEU.\r\n~A\r\n";
    for (int u = 500; u <= 1400; u += 100)
        las += std::to_string(u) + "  " + std::to_string(std::min(u - 300, 900)) + ".000\r\n";
    files.push_back(DataFolder / "ФЭУ.las");
    testsupport::WriteFileBytes(files.back(), las);
    // The desktop's room comes as the window shows, or once it has been
    // drawn at the size it asked for.
    for (const std::filesystem::path& file : files)
        for (const bool late : {false, true}) {
            SCOPED_TRACE(file.filename().string() + (late ? " late" : ""));
            testsupport::ShownSmaller smaller([late](QWidget* w) {
                return !late && dynamic_cast<RecordViewerWindow*>(w) != nullptr;
            });
            ASSERT_TRUE(Load(file));
            const std::vector<QWidget*> shown = Shown();
            ASSERT_EQ(shown.size(), 1u);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown[0]));
            QCoreApplication::processEvents();
            if (late) {
                const QSize asked = shown[0]->size();
                testsupport::GiveLessRoom(shown[0]);
                ASSERT_TRUE(QTest::qWaitFor([&] { return shown[0]->size() != asked; }));
                QCoreApplication::processEvents();
            }
            std::vector<DATAFLOAT*> curves;
            for (OBJ* o : dynamic_cast<CurveView*>(shown[0])->OwnObjects())
                if (auto* c = dynamic_cast<DATAFLOAT*>(o)) curves.push_back(c);
            EXPECT_GE(testsupport::ExpectCurvesShownWhole(curves), 1);
            CloseWindows();
            RegisterViewers();
        }
}

// No resize changes the value ranges a viewer shows, before the user's
// first key or after it: given less room, a key pressed, and sized back,
// every curve's legend spans what it spanned when the window showed.
TEST_F(SampleRecords, ResizeAndBackKeepsTheValueRanges) {
    for (const RecordWriteResult& r : devsim::WriteSampleRecords(DataFolder))
        ASSERT_TRUE(r.ok) << r.error;
    const std::vector<devsim::SampleRecord> samples = devsim::SampleRecords();
    const auto keb = std::find_if(samples.begin(), samples.end(),
                                  [](const devsim::SampleRecord& s) { return s.model == "КЕБ"; });
    ASSERT_NE(keb, samples.end());
    ASSERT_TRUE(Load(devsim::SampleRecordPath(DataFolder, *keb)));
    const std::vector<QWidget*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    QWidget* w = shown[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();
    std::map<LEGENDFLT*, std::pair<float, float>> atShow;
    for (OBJ* o : dynamic_cast<CurveView*>(w)->OwnObjects())
        if (auto* c = dynamic_cast<DATAFLOAT*>(o))
            if (LEGENDFLT* l = c->LegendFlt(); l && l->UpperValue != l->LowerValue)
                atShow[l] = {l->LowerValue, l->UpperValue};
    ASSERT_FALSE(atShow.empty());
    const QRect asked = w->geometry();
    testsupport::GiveLessRoom(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->geometry() != asked; }));
    QCoreApplication::processEvents();
    QTest::keyClick(w, Qt::Key_Shift);
    w->setGeometry(asked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->geometry() == asked; }));
    QCoreApplication::processEvents();
    for (const auto& [legend, range] : atShow) {
        SCOPED_TRACE(legend->Curve->NameStr());
        EXPECT_FLOAT_EQ(legend->LowerValue, range.first);
        EXPECT_FLOAT_EQ(legend->UpperValue, range.second);
    }
}
