// "Сохранение записи прибора" under the offscreen platform: what it shows
// from the work folder, the place it hands back, the question before a
// record is replaced, "Закрыть", hostile names, and its start-up against a
// simulated instrument.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/lasfile.h"
#include "base/progressform.h"
#include "base/recordnames.h"
#include "base/userio.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/datafloat.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "recorddialog/savedatsetup.h"
#include "records/recordglobals.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, "x");
}

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.insert(e.path().string());
    return out;
}

// Types the text key by key (keyClicks knows only ASCII keys).
// Whether another thread could take the port lock just now.
bool PortLockFree() {
    return std::async(std::launch::async,
                      [] {
                          std::unique_lock lock(PortMutex(), std::try_to_lock);
                          return lock.owns_lock();
                      })
        .get();
}

bool ProgressWindowShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TProgressForm*>(w) && w->isVisible()) return true;
    return false;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

// Where the edit draws its cursor, across.
int CursorX(QLineEdit* edit) {
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

void Type(QLineEdit* edit, const char* text) {
    edit->clear();
    for (QChar ch : QString::fromUtf8(text))
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

class RecordDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        RecordDialogStartDelayMs = 0;
        data_ = dir_ / "Данные";
        DataFolder = data_;
        Touch(data_ / "База" / "А1" / "С1" / "r1.dev");
        Touch(data_ / "База" / "А1" / "direct.dev");
        Touch(data_ / "Колибровки" / "ЛОФ" / "ЛОФ(5).klb");
        DeviceModelName = "ЛОФ";
        RecordSource = 0;
        RecordInHand.RecordSerialNumber = 5;
        RecordNumberText.clear();
        Io().askYesNo = [this](QWidget*, const std::string& caption, const std::string& text) {
            questions.push_back(caption + ": " + text);
            return answer;
        };
        Io().message = [this](QWidget*, const std::string&, const std::string& text, MessageKind) {
            messages.push_back(text);
            portFreeAtMessage.push_back(PortLockFree());
        };
    }
    void TearDown() override {
        ResetIo();
        PortClose();
    }

    void Show(TSAVEDATSETUP& d) {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.TREEBASE->expandAll();
    }
    // Shows the dialog and waits for its start-up to have talked to the
    // instrument.
    void StartUp(TSAVEDATSETUP& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.StartUpDone(); }, 30000));
    }
    void Place(TSAVEDATSETUP& d, const char* area, const char* borehole, const char* record) {
        Type(d.AREA, area);
        Type(d.BOREHOLE, borehole);
        Type(d.RECORD, record);
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    }

    testsupport::TempDir dir_;
    fs::path data_;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::vector<bool> portFreeAtMessage;
    bool answer = true;

  private:
    testsupport::Restore<fs::path> oldData_{DataFolder};
    testsupport::Restore<int> delay_{RecordDialogStartDelayMs};
};

TEST_F(RecordDialog, ModeZeroHandsBackTheChosenPlaceAndWritesNoFile) {
    TSAVEDATSETUP d(0);
    Show(d);
    EXPECT_EQ(d.windowTitle(), "Сохранение записи прибора");
    // As wide as a proposed name needs (below), at least as the form.
    EXPECT_GE(d.width(), 580);
    EXPECT_EQ(d.height(), 378);
    EXPECT_TRUE(d.RadioButtonBase->isChecked());
    EXPECT_FALSE(d.RadioButtonFile->isChecked());
    EXPECT_FALSE(d.POINT->isVisible());
    EXPECT_TRUE(d.RECORD->text().isEmpty());
    ASSERT_EQ(d.TREEBASE->topLevelItemCount(), 1);
    EXPECT_EQ(d.TREEBASE->topLevelItem(0)->text(0), "База");
    Type(d.AREA, "Новая");
    Type(d.BOREHOLE, "С7");
    Type(d.RECORD, "Р1");
    testsupport::PictureOnFailure picture(d.grab(), "savedatsetup_mode0.png");
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);

    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ResultPath(), (data_ / "База" / "Новая" / "С7" / "Р1").string());
    EXPECT_FALSE(d.Cancelled());
    EXPECT_TRUE(fs::is_directory(data_ / "База" / "Новая" / "С7"));
    EXPECT_TRUE(fs::is_empty(data_ / "База" / "Новая" / "С7"));
    EXPECT_EQ(RecordInHand.RecordArea, "Новая");
    EXPECT_EQ(RecordInHand.RecordBorehole, "С7");
    EXPECT_EQ(RecordInHand.RecordName, "Р1");
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(d.TREEBASE->findItems("Р1", Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
}

TEST_F(RecordDialog, ClickingTheTreeFillsThePlace) {
    struct Case {
        const char* node;
        const char* area;
        const char* borehole;
        const char* record;
    };
    const Case cases[] = {
        {"r1.dev", "А1", "С1", "r1.dev"},
        {"С1", "А1", "С1", "old"},
        {"А1", "А1", "", "old"},
        // A record straight under an area: the area's name becomes the borehole.
        {"direct.dev", "", "А1", "direct.dev"},
        {"База", "a", "b", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        TSAVEDATSETUP d(0);
        Show(d);
        d.AREA->setText("a");
        d.BOREHOLE->setText("b");
        d.RECORD->setText("old");
        auto items = d.TREEBASE->findItems(c.node, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1);
        QRect r = d.TREEBASE->visualItemRect(items[0]);
        QTest::mouseClick(d.TREEBASE->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(d.AREA->text(), c.area);
        EXPECT_EQ(d.BOREHOLE->text(), c.borehole);
        EXPECT_EQ(d.RECORD->text(), c.record);
    }
}

TEST_F(RecordDialog, AsksBeforeTheFileActuallyWrittenIsReplaced) {
    const std::string question = "Предупреждение: Запись уже существует. Продолжить ?";
    struct Case {
        uint8_t mode;
        const char* record;  // under А1/С1, which holds r1.dev
        bool answer;
        bool asked;
        bool accepted;
    };
    const Case cases[] = {
        {0, "r1", false, true, false},  // r1 + ".dev" exists: asked though the tree says r1.dev
        {0, "r1", true, true, true},
        {0, "r1.dev", false, true, false},
        {0, "r2", false, false, true},
        {4, "r1", false, true, false},
        {14, "r1", false, true, false},
        {2, "r1.dev", false, false, true},  // loading and depth load read the place
        {7, "r1", false, false, false},     // r1.dev holds no depth table: the dialog stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.record + (c.answer ? " yes" : " no"));
        questions.clear();
        answer = c.answer;
        TSAVEDATSETUP d(c.mode);
        Show(d);
        Place(d, "А1", "С1", c.record);
        EXPECT_EQ(questions,
                  c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(d.isVisible(), !c.accepted);
        EXPECT_EQ(d.ResultPath().empty(), !c.accepted);
        if (c.accepted) {
            // The file load names the file it read.
            EXPECT_EQ(d.ResultPath(), (c.mode == 2 ? "filestat&" : "") +
                                        (data_ / "База" / "А1" / "С1" / c.record).string());
        }
        EXPECT_EQ(testsupport::ReadFileBytes(data_ / "База" / "А1" / "С1" / "r1.dev"), "x");
    }
}

// Enter on the real question keeps the record there: the dialog stays open
// with no path, the file as it was.
TEST_F(RecordDialog, EnterOnTheReplaceQuestionKeepsTheRecord) {
    TSAVEDATSETUP d(0);
    Show(d);
    ResetIo();
    DialogScript user({EnterOnQuestion("Запись уже существует")}, kRealQuestions);
    Place(d, "А1", "С1", "r1");
    EXPECT_EQ(user.questions,
              std::vector<std::string>{"Предупреждение: Запись уже существует. Продолжить ?"});
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.ResultPath().empty());
    EXPECT_EQ(testsupport::ReadFileBytes(data_ / "База" / "А1" / "С1" / "r1.dev"), "x");
}

// An area without a borehole, or no area, would file the record one level
// up: the dialog asks first when it writes; No goes back to fill the place
// in, Yes files it there as before.
TEST_F(RecordDialog, AsksWhenTheAreaHasNoBorehole) {
    const std::string question = "Предупреждение: Не указана скважина. Продолжить ?";
    struct Case {
        uint8_t mode;
        const char* area;
        bool answer;
        bool asked;
        const char* path;  // under "База"; empty when the dialog stays
    };
    const Case cases[] = {
        {0, "Тест101", false, true, ""},
        {0, "Тест102", true, true, "Тест102/Р1"},
        {4, "Тест101", false, true, ""},
        {0, "", false, true, ""},                  // no area: asked about the area
        {0, "", true, true, "Р1"},                 // Yes files it in the database's root
        {2, "А1", false, false, "А1/direct.dev"},  // loading reads a place that exists
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " '" + c.area + (c.answer ? "' yes" : "' no"));
        questions.clear();
        answer = c.answer;
        TSAVEDATSETUP d(c.mode);
        Show(d);
        Place(d, c.area, "", c.mode == 2 ? "direct.dev" : "Р1");
        const std::string asked =
            *c.area ? question : "Предупреждение: Не указана площадь. Продолжить ?";
        EXPECT_EQ(questions,
                  c.asked ? std::vector<std::string>{asked} : std::vector<std::string>{});
        const bool stays = *c.path == 0;
        EXPECT_EQ(d.isVisible(), stays);
        if (stays) {
            EXPECT_TRUE(d.ResultPath().empty());
            EXPECT_EQ(d.focusWidget(), *c.area ? d.BOREHOLE : d.AREA)
                << "the place is to be filled";
            if (*c.area) {
                EXPECT_FALSE(fs::exists(data_ / "База" / c.area)) << "a folder was made";
            }
        } else {
            EXPECT_EQ(d.ResultPath(),
                      (c.mode == 2 ? "filestat&" : "") + (data_ / "База" / c.path).string());
        }
    }
}

TEST_F(RecordDialog, FreePathAsksAboutTheFileWrittenAndBrowseKeepsItOnCancel) {
    Touch(data_ / "free.dev");
    answer = false;
    TSAVEDATSETUP d(0);
    Show(d);
    // On the indicator: the button reacts only to clicks on it or its text.
    QTest::mouseClick(d.RadioButtonFile, Qt::LeftButton, {},
                      QPoint(8, d.RadioButtonFile->height() / 2));
    EXPECT_TRUE(d.RadioButtonFile->isChecked());
    EXPECT_FALSE(d.RadioButtonBase->isChecked());

    std::vector<fs::path> picks = {data_ / "free", fs::path()};
    Io().saveFile = [&](QWidget*, const std::string&, const fs::path&, const std::string&) {
        fs::path p = picks.front();
        picks.erase(picks.begin());
        return p;
    };
    QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
    QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);  // cancelled
    EXPECT_EQ(d.PATHOFFILE->text().toStdString(), (data_ / "free").string());

    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(d.ResultPath().empty());
    answer = true;
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    EXPECT_EQ(d.ResultPath(), (data_ / "free").string());
}

// "Обзор" of a mode that writes asks where to save, taking a name no file
// has yet; one that reads asks for a file to open.
TEST_F(RecordDialog, BrowseSavesWhereTheModeWritesAndOpensWhereItReads) {
    const struct {
        uint8_t mode;
        const char* asked;
    } cases[] = {{kRecordModePlace, "save"},
                 {kRecordModeLasExport, "save"},
                 {kRecordModeDatExport, "save"},
                 {kRecordModeLoadFile, "open"},
                 {kRecordModeDepthLoad, "open"}};
    const fs::path fresh = data_ / "новый файл";
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        std::string asked;
        Io().openFile = [&](QWidget*, const std::string& caption, const fs::path&,
                            const std::string&) {
            asked = "open";
            EXPECT_EQ(caption, "Открыть");
            return data_ / "База" / "А1" / "direct.dev";
        };
        Io().saveFile = [&](QWidget*, const std::string& caption, const fs::path&,
                            const std::string&) {
            asked = "save";
            EXPECT_EQ(caption, "Сохранить как");
            return fresh;
        };
        TSAVEDATSETUP d(c.mode);
        d.RadioButtonFileClick();
        d.SpeedButton2Click();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(d.PATHOFFILE->text().toStdString(),
                  (asked == "save" ? fresh : data_ / "База" / "А1" / "direct.dev").string());
    }
}

// "Обзор" serves "Файл": under "База" it is off, its tooltip saying what to
// tick, so that no click on it goes without a word.
TEST_F(RecordDialog, BrowseIsOffUnderTheBaseAndSaysWhy) {
    const fs::path picked = data_ / "picked";
    for (uint8_t mode : {kRecordModePlace, kRecordModeDepthLoad, kRecordModeLasExport}) {
        SCOPED_TRACE(int(mode));
        int browsed = 0;
        Io().openFile =
            Io().saveFile = [&](QWidget*, const std::string&, const fs::path&, const std::string&) {
                ++browsed;
                return picked;
            };
        TSAVEDATSETUP d(mode);
        Show(d);
        EXPECT_FALSE(d.SpeedButton2->isEnabled());
        EXPECT_EQ(d.SpeedButton2->toolTip().toStdString(), kBrowseNeedsFileTip);
        QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
        EXPECT_EQ(browsed, 0);

        QTest::mouseClick(d.RadioButtonFile, Qt::LeftButton, {},
                          QPoint(8, d.RadioButtonFile->height() / 2));
        EXPECT_TRUE(d.SpeedButton2->isEnabled());
        EXPECT_TRUE(d.SpeedButton2->toolTip().isEmpty());
        QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
        EXPECT_EQ(browsed, 1);
        EXPECT_EQ(d.PATHOFFILE->text().toStdString(), picked.string());

        QTest::mouseClick(d.RadioButtonBase, Qt::LeftButton, {},
                          QPoint(8, d.RadioButtonBase->height() / 2));
        EXPECT_FALSE(d.SpeedButton2->isEnabled());
    }
}

// The save dialog of "Обзор" asks before it takes an existing file: that
// file is not asked about again, and is handed back as agreed to. A file
// the mode writes that the browse did not name, or a path typed, is asked
// about as ever.
TEST_F(RecordDialog, AFileAgreedToInTheSaveDialogIsNotAskedAboutAgain) {
    struct Case {
        const char* name;
        uint8_t mode;
        const char* browsed;  // returned by the save dialog, or none
        const char* typed;    // typed over it afterwards, or none
        bool asked;
        const char* agreed;  // the file handed back as agreed to
    };
    const Case cases[] = {
        {"browsed record", kRecordModePlace, "free.dev", nullptr, false, "free.dev"},
        {"browsed new name of a record", kRecordModePlace, "free", nullptr, true, "free.dev"},
        {"typed record", kRecordModePlace, nullptr, "free.dev", true, "free.dev"},
        {"browsed, then typed", kRecordModePlace, "free.dev", "other.dev", true, "other.dev"},
        {"browsed LAS file", kRecordModeLasExport, "a.las", nullptr, false, "a.las"},
        {"browsed name of a LAS file", kRecordModeLasExport, "a", nullptr, true, "a.las"},
    };
    for (const char* f : {"free.dev", "other.dev", "a.las"}) Touch(data_ / f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        answer = true;
        Io().saveFile = [&](QWidget*, const std::string&, const fs::path&, const std::string&) {
            return data_ / c.browsed;
        };
        TSAVEDATSETUP d(c.mode);
        Show(d);
        QTest::mouseClick(d.RadioButtonFile, Qt::LeftButton, {},
                          QPoint(8, d.RadioButtonFile->height() / 2));
        if (c.browsed) QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
        if (c.typed) d.PATHOFFILE->setText(QString::fromStdString((data_ / c.typed).string()));
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u);
        ASSERT_FALSE(d.AgreedFiles().empty());
        EXPECT_EQ(d.AgreedFiles().back(), (data_ / c.agreed).string());
        // The choice of a place ends; the LAS export, with no curve here,
        // refuses and stays.
        EXPECT_EQ(d.isVisible(), c.mode != kRecordModePlace);
    }
}

// A proposed record name shows whole in "Запись": with the cursor at its
// end, as the proposal leaves it, its first character is in view too.
TEST_F(RecordDialog, RecordFieldShowsAProposedNameWhole) {
    TSAVEDATSETUP d(0);
    Show(d);
    for (const char* name : {"ЛОФ3-Т№1234(16Дек2026 15_8_2)", "РАСХОДОМЕР№255(28Сен2026 23_59_59)",
                             "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ№7(30Дек2026 21_48_59)"}) {
        SCOPED_TRACE(name);
        const QString text = QString::fromUtf8(name);
        d.RECORD->setText(text);
        // The field scrolls its text as it paints it.
        d.RECORD->end(false);
        d.RECORD->repaint();
        const int endX = CursorX(d.RECORD);
        d.RECORD->home(false);
        d.RECORD->repaint();
        const int startX = CursorX(d.RECORD);
        // The field scrolled nothing between its two ends.
        EXPECT_EQ(endX - startX, d.RECORD->fontMetrics().horizontalAdvance(text));
    }
    // The wider fields stay inside their frames and the dialog.
    EXPECT_LE(d.RECORD->geometry().right(), d.GroupBox2->width());
    EXPECT_LE(d.SpeedButton2->geometry().right(), d.GroupBox1->width());
    EXPECT_LE(d.GroupBox2->geometry().right(), d.width());
    EXPECT_LE(d.CancelBtn->geometry().right(), d.width());
}

TEST_F(RecordDialog, CloseHandsBackNothingAndWritesNothing) {
    const auto before = Listing(data_);
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "Закрыть");
        TSAVEDATSETUP d(0);
        Show(d);
        Type(d.AREA, "Новая");
        Type(d.BOREHOLE, "С");
        Type(d.RECORD, "Р");
        if (escape)
            QTest::keyClick(d.RECORD, Qt::Key_Escape);
        else
            QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_TRUE(d.Cancelled());
        EXPECT_TRUE(d.ResultPath().empty());
        EXPECT_EQ(Listing(data_), before);
    }
}

// "Продолжить" with no record named or no file chosen says what is missing
// and keeps the dialog open.
TEST_F(RecordDialog, NothingChosenIsToldAndKeepsTheDialog) {
    TSAVEDATSETUP d(kRecordModeDepthLoad);
    Show(d);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    d.RadioButtonFile->click();
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("Не указана запись", 0), 0u);
    EXPECT_EQ(messages[1].rfind("Не указан файл", 0), 0u);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.ResultPath().empty());
}

TEST_F(RecordDialog, NamesThatWouldLeaveTheDatabaseAreRefused) {
    struct Case {
        const char* area;
        const char* borehole;
        const char* record;
        bool warned;
    };
    const std::string tooLong(kRecordNameMaxChars + 1, 'z');
    const Case cases[] = {
        {"..", "С", "Р", true},
        {"А", "../..", "Р", true},
        {"А", "С", "../../../escaped", true},
        {"/tmp", "С", "Р", true},
        {"А", "С", "a/b", true},
        {"А", "С", "a\\b", true},
        {"А", tooLong.c_str(), "Р", true},
        {"А", "С", "", true},  // no record name: told so
    };
    const auto before = Listing(dir_.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.area) + "|" + c.borehole + "|" + c.record);
        messages.clear();
        TSAVEDATSETUP d(0);
        Show(d);
        Place(d, c.area, c.borehole, c.record);
        EXPECT_EQ(messages.size(), c.warned ? 1u : 0u);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.ResultPath().empty());
        EXPECT_EQ(Listing(dir_.path()), before);
    }
}

TEST_F(RecordDialog, StartUpUsesTheModeItIsCreatedWith) {
    DialogMode = 4;  // left by an earlier use
    {
        TSAVEDATSETUP d(0);
        EXPECT_EQ(DialogMode, 0);
        EXPECT_TRUE(d.RECORD->text().isEmpty());
    }
    DeviceModelName = "ЛОФ:2";
    TSAVEDATSETUP d(4);  // proposes a name from the number already known
    EXPECT_EQ(DialogMode, 4);
    EXPECT_EQ(RecordNumberText, "№5");
    EXPECT_EQ(d.RECORD->text().toStdString(), "ЛОФ_2№5(" + DateStamp + ")");
    EXPECT_EQ(DateStamp.find(':'), std::string::npos);
}

TEST_F(RecordDialog, StartUpAsksTheInstrumentForItsNumber) {
    std::vector<uint8_t> table(256, 0x42);
    struct Case {
        const char* model;
        uint8_t source;
        bool answersTable;
        std::vector<uint8_t> sent;
        const char* record;  // before the date stamp; empty: none proposed
        bool linkError;
    };
    const Case cases[] = {
        {"ЛОФ", kRecordFromDevice, true, {17, 19}, "ЛОФ№42(", false},
        {"ФЕЛ-НМ-АД", kRecordFromDevice, false, {17, 110}, "ФЕЛ-НМ-АД№43(", false},
        // A record from a file keeps its own number: whatever instrument is
        // plugged in is not asked.
        {"ЛОФ", kRecordFromFile, false, {}, "ЛОФ№5(", false},
        {"ФЕЛ-НМ-АД", kRecordFromFile, false, {}, "ФЕЛ-НМ-АД№5(", false},
        // A short calibration answer is a lost link, except for the tools
        // that never send a full table.
        {"ФЕЛ-А", kRecordFromDevice, false, {17, 19}, "ФЕЛ-А№42(", false},
        {"ЛОФ", kRecordFromDevice, false, {17}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.source));
        auto model = std::make_unique<devsim::Model>("number");
        if (c.answersTable) model->AddFixedReply(17, table);
        model->AddFixedReply(19, {42});
        model->AddFixedReply(110, {43});
        SimulatedPort port(std::move(model), kLineFormat8N1);
        DeviceModelName = c.model;
        RecordSource = c.source;
        RecordInHand.RecordSerialNumber = 5;
        RecordNumberText = "№9";
        RecordInHand.DeviceCalibrationBlock[0] = 7;
        messages.clear();
        portFreeAtMessage.clear();
        TSAVEDATSETUP d(1);
        StartUp(d);
        EXPECT_EQ(port.sim().Received(), c.sent);
        EXPECT_EQ(messages, c.linkError ? std::vector<std::string>{"Ошибка связи"}
                                        : std::vector<std::string>{});
        // The message comes once the port is free for others again.
        EXPECT_EQ(portFreeAtMessage, c.linkError ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_TRUE(d.OKBtn->isEnabled());
        if (!c.sent.empty()) {
            EXPECT_FALSE(PortHandle.IsOpen());
        }
        if (c.linkError) {
            EXPECT_TRUE(d.RECORD->text().isEmpty());
        } else {
            EXPECT_EQ(d.RECORD->text().toStdString(), c.record + DateStamp + ")");
        }
        if (c.source == kRecordFromDevice) {
            EXPECT_EQ(RecordInHand.DeviceCalibrationBlock[0], 0);
        }
    }
}

TEST_F(RecordDialog, NumberAnswerOfOtherThanOneByteKeepsTheNumberTextItHad) {
    struct Case {
        const char* what;
        std::vector<uint8_t> answer;
        uint32_t number;  // the bytes that came, little-endian
    };
    const Case cases[] = {{"silent", {}, 0}, {"two bytes", {0x34, 0x12}, 0x1234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = std::make_unique<devsim::Model>("number");
        model->AddFixedReply(17, std::vector<uint8_t>(256, 0x42));
        if (!c.answer.empty()) model->AddFixedReply(19, c.answer);
        SimulatedPort port(std::move(model), kLineFormat8N1);
        RecordSource = kRecordFromDevice;
        RecordNumberText = "№9";
        RecordInHand.RecordSerialNumber = 77;
        TSAVEDATSETUP d(5);
        StartUp(d);
        EXPECT_EQ(RecordInHand.RecordSerialNumber, c.number);
        EXPECT_EQ(d.RECORD->text().toStdString(), "ЛОФ№9(" + DateStamp + ")");
    }
}

TEST_F(RecordDialog, LinkErrorIsToldWithThePortFreeAndKeepsTheCallersRecord) {
    struct Case {
        const char* what;
        bool portOpens;
    };
    for (const Case& c : {Case{"no port", false}, Case{"no answer", true}}) {
        SCOPED_TRACE(c.what);
        SimulatedPort port(std::make_unique<devsim::Model>("silent"), kLineFormat8N1);
        if (!c.portOpens) {
            PortClose();
            PortName = (dir_ / "no-such-port").string();
        }
        RecordSource = kRecordFromDevice;
        messages.clear();
        portFreeAtMessage.clear();
        RecordInHand.DeviceCalibrationBlock[0] = 7;
        TSAVEDATSETUP d(1);
        // A caller puts its record back after making the dialog.
        RecordInHand.DeviceCalibrationBlock[0] = 5;
        StartUp(d);
        EXPECT_EQ(messages, std::vector<std::string>{"Ошибка связи"});
        EXPECT_EQ(portFreeAtMessage, std::vector<bool>{true});
        EXPECT_TRUE(d.RECORD->text().isEmpty());
        EXPECT_EQ(RecordInHand.DeviceCalibrationBlock[0], 5);
    }
}

TEST_F(RecordDialog, StartUpWaitsWithTheDialogShownAndClosingItTalksToNoOne) {
    RecordDialogStartDelayMs = 60000;
    auto model = std::make_unique<devsim::Model>("number");
    model->AddFixedReply(17, std::vector<uint8_t>(256, 0x42));
    model->AddFixedReply(19, {42});
    SimulatedPort port(std::move(model), kLineFormat8N1);
    RecordSource = kRecordFromDevice;
    TSAVEDATSETUP d(1);
    PaintCounter painted(&d);
    d.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted.paints > 0; }, 30000));
    // Nothing to continue with before the start-up is done.
    EXPECT_FALSE(d.OKBtn->isEnabled());
    QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Cancelled());
    QApplication::processEvents();
    EXPECT_TRUE(port.sim().Received().empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecordDialog, StartUpTalksBehindTheProgressWindowWhileTheWindowsAnswer) {
    // The instrument answers the link test only once a timer of the
    // window's thread has seen the progress window up meanwhile.
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, served = false;
    auto model = std::make_unique<devsim::Model>("number");
    model->commands[17] = {0, [&](devsim::Model&, std::span<const uint8_t>) {
                               std::unique_lock lock(mutex);
                               asked = true;
                               changed.wait_for(lock, std::chrono::seconds(20),
                                                [&] { return served; });
                               return devsim::Reply{std::vector<uint8_t>(256, 0x42)};
                           }};
    model->AddFixedReply(19, {42});
    SimulatedPort port(std::move(model), kLineFormat8N1);
    RecordSource = kRecordFromDevice;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        std::lock_guard lock(mutex);
        if (asked && ProgressWindowShown()) {
            served = true;
            changed.notify_all();
        }
    });
    watch.start(5);
    TSAVEDATSETUP d(1);
    d.show();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return d.RECORD->text().startsWith(QString::fromUtf8("ЛОФ№42(")); }, 30000));
    EXPECT_TRUE(served);
    EXPECT_EQ(port.sim().Received(), (std::vector<uint8_t>{17, 19}));
    EXPECT_TRUE(messages.empty());
}

// "Точек" tells the rows the export writes at the step: the LAS export's
// rows from the start to the end, both included; the text export's from the
// start while before the end. A step longer than the range is not taken.
TEST_F(RecordDialog, StepButtonsCountThePointsWritten) {
    struct Case {
        uint8_t mode;
        const char* step;
        bool up;
        const char* newStep;
        const char* points;
    };
    const uint8_t las = kRecordModeLasExport, text = kRecordModeTextExport;
    const Case cases[] = {
        {las, "3", true, "4", "3"},   {las, "10", true, "10", "-"},  // 10 / 11: no step
        {las, "1", false, "1", "11"}, {las, "4", false, "3", "4"},  {las, "abc", true, "abc", "-"},
        {las, "0", false, "0", "-"},  {text, "3", true, "4", "3"},  {text, "1", false, "1", "10"},
        {text, "4", false, "3", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.step + (c.up ? " up" : " down"));
        RecordDialogOptions range;
        range.rangeEnd = 10;
        TSAVEDATSETUP d(c.mode, nullptr, nullptr, range);
        d.STEP->setText(c.step);
        d.POINT->setText("-");
        d.UPDOWNSTEP->show();
        d.show();
        QTest::mouseClick(c.up ? d.UPDOWNSTEPUp : d.UPDOWNSTEPDown, Qt::LeftButton);
        EXPECT_EQ(d.STEP->text(), c.newStep);
        EXPECT_EQ(d.POINT->text(), c.points);
    }
}

// The LAS export of curves 10 minutes long, a point every 10 s: "Точек"
// says the rows the file then holds, at the first step and at another.
TEST_F(RecordDialog, LasExportWritesThePointsItSays) {
    const std::string prefix = "LASPOINTS";
    DATAFLOAT time("Время&" + prefix, 1 << 12, nullptr), p("P&" + prefix, 1 << 12, nullptr);
    for (int i = 0; i <= 60; ++i) {
        const float minute = float(i) / 6;
        const float value = float(i);
        time.SetData(&minute, minute);
        p.SetData(&value, minute);
    }
    RecordDialogOptions options;
    options.rangeEnd = 600;
    options.lasCurves = {{&p, true}};
    options.ownerPrefix = prefix;
    TSAVEDATSETUP d(kRecordModeLasExport, nullptr, nullptr, options);
    d.ShowStepControls(kStepSeconds);
    Show(d);
    EXPECT_TRUE(d.POINT->isVisible());
    EXPECT_EQ(d.STEP->text(), "1");
    EXPECT_EQ(d.POINT->text(), "601");
    for (int i = 0; i < 6; ++i) QTest::mouseClick(d.UPDOWNSTEPUp, Qt::LeftButton);
    EXPECT_EQ(d.STEP->text(), "7");
    EXPECT_EQ(d.POINT->text(), "86");
    d.RadioButtonFileClick();
    d.PATHOFFILE->setText(QString::fromStdString((data_ / "points").string()));
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    const LasLog log = ReadLasFile(data_ / "points.las");
    ASSERT_EQ(log.error, "");
    EXPECT_EQ(QString::number(log.rows.size()), d.POINT->text());
}

}  // namespace

namespace {

// An export that writes nothing leaves the database as it found it: no
// folder made for its record stays on disk or in the tree; one that writes
// its file keeps the folders it made.
TEST_F(RecordDialog, AnExportThatWritesNothingLeavesNoFolder) {
    const std::string prefix = "LASPLACE";
    DATAFLOAT time("Время&" + prefix, 1 << 12, nullptr), p("P&" + prefix, 1 << 12, nullptr);
    for (int i = 0; i <= 10; ++i) {
        const float minute = float(i);
        time.SetData(&minute, minute);
        p.SetData(&minute, minute);
    }
    const struct {
        const char* what;
        const char* area;
        const char* borehole;
        bool ticked;  // with nothing ticked the export refuses to write
    } cases[] = {
        {"new area and borehole", "Новая", "С7", false},
        {"new borehole of an area", "А1", "С9", false},
        {"new record of a borehole", "А1", "С1", false},
        {"new area and borehole, written", "Новая", "С7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const std::set<std::string> before = Listing(data_);
        RecordDialogOptions options;
        options.rangeEnd = 600;
        options.lasCurves = {{&p, c.ticked}};
        options.ownerPrefix = prefix;
        TSAVEDATSETUP d(kRecordModeLasExport, nullptr, nullptr, options);
        d.ShowStepControls(kStepSeconds);
        Show(d);
        Place(d, c.area, c.borehole, "Р5");
        const fs::path folder = data_ / "База" / c.area / c.borehole;
        d.TREEBASE->expandAll();
        const int nodes =
            int(d.TREEBASE->findItems("Р5", Qt::MatchStartsWith | Qt::MatchRecursive).size());
        if (c.ticked) {
            EXPECT_FALSE(d.isVisible());
            EXPECT_TRUE(fs::is_regular_file(folder / "Р5.las"));
            fs::remove_all(data_ / "База" / c.area);
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Не выбрано ни одной кривой для экспорта");
        EXPECT_TRUE(d.isVisible()) << "the dialog stays for another try";
        EXPECT_EQ(Listing(data_), before);
        EXPECT_EQ(nodes, 0) << "the tree shows no record that was not written";
        EXPECT_EQ(d.TREEBASE->findItems(c.area, Qt::MatchExactly | Qt::MatchRecursive).size(),
                  std::string(c.area) == "А1" ? 1 : 0);
        EXPECT_EQ(d.TREEBASE->findItems(c.borehole, Qt::MatchExactly | Qt::MatchRecursive).size(),
                  std::string(c.borehole) == "С1" ? 1 : 0);
        d.reject();
    }
}

}  // namespace
