// Every window of the program dragged as small as it goes: its title reads
// whole in the title bar and its plots, tables and lists stay in sight. The
// windows are found in the program's own sources (every class that derives
// from a widget), so a window added later without a row here fails the test
// until it is built here too, or named as a part of another window.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/clearmemoryyesno.h"
#include "base/dlgklbtabl.h"
#include "base/globals.h"
#include "base/inputnumber.h"
#include "base/paramwndklb.h"
#include "base/progressform.h"
#include "base/savagldlg.h"
#include "base/setupkolibr.h"
#include "base/texteditor.h"
#include "base/textfit.h"
#include "base/timedev.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/models_bytememory.h"
#include "grafon/canvaswidget.h"
#include "grafon/obj.h"
#include "link/simulated_port.h"
#include "livetest/adjustpress.h"
#include "livetest/cntrfeu.h"
#include "livetest/kdacform.h"
#include "livetest/pel32.h"
#include "livetest/savklbdat.h"
#include "livetest/testdev.h"
#include "livetest/testtev42a.h"
#include "livetest/testvur.h"
#include "mainwindow/portdialog.h"
#include "mainwindow/zultmain.h"
#include "plot/leastplotsize.h"
#include "programming/lof3ssetup.h"
#include "programming/scenarioeditor.h"
#include "programming/settimetool.h"
#include "programming/setupdevice.h"
#include "programming/setupfela.h"
#include "recorddialog/savedatsetup.h"
#include "records/recordglobals.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "toolviewers/decaywindow.h"
#include "toolviewers/defectoscopewindow.h"
#include "toolviewers/defexp.h"
#include "toolviewers/flowviewer.h"
#include "toolviewers/noiseviewer.h"
#include "viewers/datadevvis.h"
#include "viewers/depthvis.h"
#include "viewers/infoprn.h"
#include "viewers/printintervaldlg.h"
#include "viewers/selectexport.h"
#include "viewers/setdepth.h"
#include "viewers/stepvisual.h"
#include "viewers/tuneinterval.h"
#include "viewers/visform.h"

namespace {

namespace fs = std::filesystem;

// ---- The widget classes of the program, from its sources -------------------

fs::path AppFolder() {
    return fs::path(ORVIK_FIXTURES).parent_path().parent_path() / "app";
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every class declared in the program's headers that derives from QWidget,
// directly or through another class of the program.
std::set<std::string> WidgetClasses() {
    const QRegularExpression declaration("\\bclass\\s+(\\w+)\\s*(?:final\\s*)?:\\s*([^{;]*)\\{");
    const QRegularExpression base("(?:public|protected|private|virtual|\\s)*([\\w:]+)");
    std::map<std::string, std::vector<std::string>> basesOf;
    for (const auto& entry : fs::recursive_directory_iterator(AppFolder())) {
        if (entry.path().extension() != ".h") continue;
        const QString text = QString::fromStdString(ReadText(entry.path()));
        for (auto it = declaration.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            std::vector<std::string>& bases = basesOf[m.captured(1).toStdString()];
            for (const QString& part : m.captured(2).split(',')) {
                const auto b = base.match(part);
                if (b.hasMatch()) bases.push_back(b.captured(1).toStdString());
            }
        }
    }
    std::set<std::string> widgets{"QWidget", "QDialog", "QMainWindow"};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, bases] : basesOf)
            for (const std::string& b : bases)
                if (widgets.count(b) && widgets.insert(name).second) grew = true;
    }
    for (const char* qt : {"QWidget", "QDialog", "QMainWindow"}) widgets.erase(qt);
    return widgets;
}

// ---- The windows, each as the program builds it -----------------------------

// A window built for the test, with what it needs alive beside it (the
// instrument on the line, the settings it reads); the window goes first.
struct Built {
    std::shared_ptr<void> keep;
    std::unique_ptr<QWidget> window;
};

template <class W>
Built Plain() {
    return {nullptr, std::make_unique<W>()};
}

template <class W>
Built Titled(const char* title) {
    auto w = std::make_unique<W>();
    w->setWindowTitle(title);
    return {nullptr, std::move(w)};
}

DeviceRecord RecordOf(const std::string& model) {
    DeviceRecord r;
    r.ModelName = model;
    r.RecordTitle = "Скважина 1";
    return r;
}

template <class W>
Built Viewer(const std::string& model) {
    DeviceModelName = model;
    RecordInHand = RecordOf(model);
    return {nullptr, std::make_unique<W>(nullptr, RecordOf(model))};
}

Built Survey(TREALTIME_SURVEY_TOOL* (*make)(const std::string&, long double)) {
    return {nullptr, std::unique_ptr<QWidget>(make("Наименьшее", 29000000.0L))};
}

Built RecordDialog(uint8_t mode, const char* title) {
    auto w = std::make_unique<TSAVEDATSETUP>(mode);
    w->setWindowTitle(title);
    return {nullptr, std::move(w)};
}

// A live-test window at its instrument, the simulator serving the line.
template <class W>
Built Live(const char* profile, const char* model) {
    auto port =
        std::make_shared<SimulatedPort>(devsim::MakeByteMemoryModel(profile), kLineFormat8N1);
    PortClose();
    DeviceModelName = model;
    return {port, std::make_unique<W>()};
}

Built KdacForm() {
    auto coefficient = std::make_shared<float>(1.0f);
    return {coefficient, std::make_unique<TKDACFORM>(*coefficient)};
}

// The least a window's plot keeps: the viewers' and the live tests' plots
// take kLeastPlotSize; the survey window, which stacks its decay panel and
// calibration table over and under its plot within a laptop's screen, keeps
// the size at which its own test reads every title and the time labels.
constexpr QSize kSurveyPlot(320, 260);
// Any other plot of a window (a decay panel beside the main plot) is no
// strip: smaller than this it shows neither a title nor a scale.
constexpr QSize kSmallestPlot(200, 120);

struct WindowRow {
    const char* className;
    const char* what;  // the window as the user meets it
    std::function<Built()> make;
    QSize plot = kLeastPlotSize;
};

Built Editor(const fs::path& file) {
    testsupport::WriteFileBytes(file, "[Port]\r\n");
    auto w = std::make_unique<TTextEditor>();
    EXPECT_TRUE(w->LoadFile(file));
    return {nullptr, std::move(w)};
}

// The windows the test builds, each class at least once, a class the program
// opens under several captions or for several instruments once for each.
std::vector<WindowRow> Windows() {
    return {
        {"TZULTMAIN", "the main window", Plain<TZULTMAIN>},
        {"TTUNECOMWND", "\"Настройка связи\"", Plain<TTUNECOMWND>},
        {"TSAVEDATSETUP", "reading a record",
         [] { return RecordDialog(kRecordModeLoadFile, "Чтение данных из файла"); }},
        {"TSAVEDATSETUP", "reading the instrument",
         [] { return RecordDialog(kRecordModeReadDevice, "Сохранение записи прибора"); }},
        {"TSAVEDATSETUP", "a text export",
         [] { return RecordDialog(kRecordModeTextExport, "Сохранение данных в файл"); }},
        {"TSAVEDATSETUP", "a LAS export",
         [] { return RecordDialog(kRecordModeLasExport, "Экспорт данных в файл"); }},
        {"TSAVEDATSETUP", "a depth load",
         [] { return RecordDialog(kRecordModeDepthLoad, "Загрузка глубины"); }},
        {"TDATADEVVIS", "the curve viewer", [] { return Viewer<TDATADEVVIS>("КЕБ"); }},
        {"TVISFORM", "\"Кривые\"", [] { return Viewer<TVISFORM>("ЛОФ3-С"); }},
        {"TDEPTH", "\"Глубина\"", [] { return Viewer<TDEPTH>("ПРИВЯЗЧИК"); }},
        {"TDATADEVVISVUR", "\"Данные расходомера\"",
         [] { return Viewer<TDATADEVVISVUR>("РАСХОДОМЕР"); }},
        {"TDATADEVVISNOISE", "\"Шумомер\"", [] { return Viewer<TDATADEVVISNOISE>("ШУМОМЕР"); }},
        {"TDATVIS_DEFORP", "\"Дефектоскоп ОРП\"",
         [] { return Viewer<TDATVIS_DEFORP>("ФЕЛ-ОРП1"); }},
        {"TOSCILLFORM", "\"Спады\"", Plain<TOSCILLFORM>},
        {"TDEFEXP", "the defectoscope's export choice", Plain<TDEFEXP>},
        {"TSELECTEXPORT", "the curve viewers' export choice", Plain<TSELECTEXPORT>},
        {"TSETDEPTH", "the depth linking", Plain<TSETDEPTH>},
        {"TTUNEINTERVAL", "an interval of the depth linking",
         [] { return Titled<TTUNEINTERVAL>("Интервал 1"); }},
        {"TSTEPVISUAL", "the step of the view", Plain<TSTEPVISUAL>},
        {"TINFOPRN", "the print's heading", Plain<TINFOPRN>},
        {"TPRINTINTERVALDLG", "the print interval", Plain<TPRINTINTERVALDLG>},
        {"TREALTIME_SURVEY_TOOL", "the ЛОФ3-С survey",
         [] { return Survey(CreateLof3SSurveyWindow); }, kSurveyPlot},
        {"TREALTIME_SURVEY_TOOL", "the ЛОФ3-Т survey",
         [] { return Survey(CreateLof3TSurveyWindow); }, kSurveyPlot},
        {"TREALTIME_SURVEY_TOOL", "the ВЕРОН survey",
         [] { return Survey(CreateVeronSurveyWindow); }, kSurveyPlot},
        {"TREALTIME_SURVEY_TOOL", "the КЕБ6 survey", [] { return Survey(CreateKeb6SurveyWindow); },
         kSurveyPlot},
        {"TREALTIME_SURVEY_TOOL", "the КЕБ7 survey", [] { return Survey(CreateKeb7SurveyWindow); },
         kSurveyPlot},
        {"TREALTIME_SURVEY_TOOL", "the dielectric meter's survey",
         [] {
             return Built{nullptr,
                          std::unique_ptr<QWidget>(CreateDielectricSurveyWindow("Наименьшее"))};
         },
         kSurveyPlot},
        {"TPEL32", "the gamma live test", [] { return Live<TPEL32>("pel32m-memory", "ПЕЛ-32М"); }},
        {"TTESTDEV", "the gauge live test", [] { return Live<TTESTDEV>("keb3-memory", "КЕБ3"); }},
        {"TRTPTEV42A", "the ТЕВО-42 live test",
         [] { return Live<TRTPTEV42A>("tevo42-live", "ТЕВО-42"); }},
        {"TRTPVUR", "the flowmeter live test",
         [] { return Live<TRTPVUR>("flowmeter-memory", "РАСХОДОМЕР"); }},
        {"TCNTRFEU", "the counting characteristic",
         [] { return Live<TCNTRFEU>("pel32m-memory", "ПЕЛ-32М"); }},
        {"TKDACFORM", "\"Расчёт Кцап\"", KdacForm},
        {"TADJPRESS", "the pressure adjustment", Plain<TADJPRESS>},
        {"TSAVEKLBDAT", "the calibration data's choice", Plain<TSAVEKLBDAT>},
        {"TSETUPFELA", "\"Настройка прибора\"", Plain<TSETUPFELA>},
        {"TdlgwndScenar", "\"Сценарий работы прибора\"", Plain<TdlgwndScenar>},
        {"TSetTimeTool", "the instrument's clock", Plain<TSetTimeTool>},
        {"TSETUPDEVICE", "the schedule", Plain<TSETUPDEVICE>},
        {"TLOF3SSetup", "the ЛОФ3-С set-up", Plain<TLOF3SSetup>},
        {"TSETUPKOLIBR", "\"Калибровки прибора\"", Plain<TSETUPKOLIBR>},
        {"TSAVAGLDLG", "the AGL export", Plain<TSAVAGLDLG>},
        {"TRENCURVAGL", "the AGL curve's renaming", Plain<TRENCURVAGL>},
        {"TDlgKlbTabl", "\"Параметры поверки\"",
         [] { return Titled<TDlgKlbTabl>("Параметры поверки"); }},
        {"TPARAMWNDKLB", "the calibration's parameters", Plain<TPARAMWNDKLB>},
        {"TCLEARMEMORYYESNO", "the memory clear's question", Plain<TCLEARMEMORYYESNO>},
        {"TInputNumber", "a number asked",
         [] { return Titled<TInputNumber>("Верхний предел измерения"); }},
        {"TTIMEDEV", "the instrument's time", Plain<TTIMEDEV>},
        {"TProgressForm", "a progress window",
         [] { return Titled<TProgressForm>("Запись файла"); }},
        {"TTextEditor", "the text editor", [] { return Editor(fs::current_path() / "orvik.ini"); }},
    };
}

// Classes that are not windows of their own: the bases the windows share
// and the parts shown inside a window.
const std::map<std::string, std::string>& Parts() {
    static const std::map<std::string, std::string> parts{
        {"TModalDialog", "the base of the modal dialogs"},
        {"CurveViewer", "the base of the curve viewers"},
        {"LiveTestWindow", "the base of the live-test windows"},
        {"ChannelUpDown", "the channel spinner inside the defectoscope's windows"},
        {"ScenarioPage", "a page of \"Сценарий работы прибора\""},
        {"TaskPage", "a page of \"Сценарий работы прибора\""},
    };
    return parts;
}

// ---- What the user sees at the least size ----------------------------------

// A list, table or text box shows at least three lines (all it holds, when it
// holds fewer) and ten characters of each.
void ExpectInSight(const QAbstractScrollArea* box) {
    SCOPED_TRACE(std::string(box->metaObject()->className()) + ' ' +
                 box->objectName().toStdString());
    const QFontMetrics fm(box->font());
    int lines = 3;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(box)) {
        const int rows = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
        if (rows > 0) {
            const int row = std::max(view->sizeHintForRow(0), fm.height());
            EXPECT_GE(box->viewport()->height(), std::min(rows, lines) * row)
                << box->objectName().toStdString();
            EXPECT_GE(box->viewport()->width(), 10 * fm.averageCharWidth())
                << box->objectName().toStdString();
            return;
        }
        lines = 1;
    }
    EXPECT_GE(box->viewport()->height(), lines * fm.height()) << box->objectName().toStdString();
    EXPECT_GE(box->viewport()->width(), 10 * fm.averageCharWidth())
        << box->objectName().toStdString();
}

void ExpectLegibleAtLeastSize(QWidget& w, QSize least) {
    w.setWindowState(Qt::WindowNoState);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // As small as it can be dragged.
    w.resize(1, 1);
    QApplication::processEvents();
    testsupport::PictureOnFailure shot(w.grab(),
                                       w.metaObject()->className() + std::string("_least.png"));
    const QString title = w.windowTitle();
    EXPECT_GE(w.width(), CaptionWidth(title))
        << '"' << title.toStdString() << "\" in " << w.width() << 'x' << w.height();
    // The plots: the largest is the window's plot and reads whole; none is
    // squeezed to a strip.
    int largest = 0;
    const grafon::CanvasWidget* plot = nullptr;
    for (const QWidget* child : w.findChildren<QWidget*>()) {
        const auto* canvas = dynamic_cast<const grafon::CanvasWidget*>(child);
        if (!canvas || !canvas->isVisibleTo(&w)) continue;
        const int area = canvas->width() * canvas->height();
        if (!plot || area > largest) {
            largest = area;
            plot = canvas;
        }
        EXPECT_GE(canvas->width(), kSmallestPlot.width()) << canvas->objectName().toStdString();
        EXPECT_GE(canvas->height(), kSmallestPlot.height()) << canvas->objectName().toStdString();
    }
    if (plot) {
        EXPECT_GE(plot->width(), least.width()) << plot->objectName().toStdString();
        EXPECT_GE(plot->height(), least.height()) << plot->objectName().toStdString();
    }
    // The lists, tables and text boxes (a table's header is part of its table).
    for (const auto* box : w.findChildren<QAbstractScrollArea*>())
        if (box->isVisibleTo(&w) && !qobject_cast<const QHeaderView*>(box) &&
            (qobject_cast<const QAbstractItemView*>(box) ||
             qobject_cast<const QPlainTextEdit*>(box) || qobject_cast<const QTextEdit*>(box)))
            ExpectInSight(box);
}

class WindowLeastSizes : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GetHeadObj()) new OBJ("PARENT", nullptr);
        DataFolder = dir.path() / "Данные";
        SetupIniFolder = dir.path();
        KlbBaseFolder = dir.path();
        SettingsFolder = dir.path();
        fs::create_directories(DataFolder);
    }
    testsupport::RestoreWorkFolders folders;
    testsupport::TempDir dir;
    testsupport::ChangeDir cd{dir.path()};
    testsupport::Restore<std::string> model{DeviceModelName};
    testsupport::Restore<std::string> options{CommandLineOptions, ""};
    testsupport::Restore<DeviceRecord> record{RecordInHand};
};

// Each class of the program that derives from a widget is a window built
// below, or a part or base of one.
TEST_F(WindowLeastSizes, EveryWindowOfTheProgramIsLookedAt) {
    const std::set<std::string> found = WidgetClasses();
    EXPECT_GE(found.size(), 40u);
    std::set<std::string> built;
    for (const WindowRow& row : Windows()) built.insert(row.className);
    for (const std::string& name : found)
        EXPECT_TRUE(built.count(name) || Parts().count(name))
            << name
            << " is a widget class of the program that this test neither builds nor "
               "names as a part of a window";
    for (const std::string& name : built) EXPECT_TRUE(found.count(name)) << name;
    for (const auto& [name, why] : Parts()) EXPECT_TRUE(found.count(name)) << name;
}

TEST_F(WindowLeastSizes, AtItsLeastSizeEachWindowShowsItsTitleAndItsPlotsAndTables) {
    for (const WindowRow& row : Windows()) {
        SCOPED_TRACE(std::string(row.className) + ": " + row.what);
        Built built = row.make();
        ASSERT_TRUE(built.window);
        ExpectLegibleAtLeastSize(*built.window, row.plot);
        built.window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
