/*
 * Plays the user at the small modal dialogs and the progress window, and checks captions, layout,
 * modal results and typed text. The modal tests go through RunModal, which queues the user's
 * action, enters the dialog's own event loop and returns the result once that action has closed
 * it. The progress window is not modal: its tests show it and call it directly on the same thread.
 * The last tests also use the global form pointers, which must not outlive their forms.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "base/clearmemoryyesno.h"
#include "base/inputnumber.h"
#include "base/progressform.h"
#include "base/timedev.h"
#include "common/support.h"
#include "common/window_layout.h"

namespace {

// Runs the dialog modally and, once it is on screen, does what a user would.
int RunModal(TModalDialog& d, const std::function<void(TModalDialog&)>& user) {
    // Queued before ShowModal blocks, so it fires inside the dialog's event loop. The captured
    // references stay valid because this function does not return until the dialog closes. The
    // user function must therefore end the dialog, or the test hangs.
    QTimer::singleShot(0, &d, [&] {
        EXPECT_TRUE(d.isVisible());
        user(d);
    });
    return d.ShowModal();
}

// Finds the button by its object name, not its caption, and gives nullptr when there is none;
// callers that click it need that checked first.
QPushButton* Button(QWidget& d, const char* name) {
    return d.findChild<QPushButton*>(name);
}

// Holds a factory instead of a dialog, so that every way of closing starts from a fresh one with
// no earlier result or focus.
struct DialogKind {
    const char* name;
    std::function<std::unique_ptr<TModalDialog>()> make;
    const char* caption;
    const char* okText;
    const char* cancelText;
    int enterResult;  // of its default button
};

const DialogKind kDialogs[] = {
    {"input number", [] { return std::make_unique<TInputNumber>(); }, "Введите число", "Применить",
     "Отменить", kModalOk},
    // "Да" loses the memory: Enter answers "Нет".
    {"clear memory", [] { return std::make_unique<TCLEARMEMORYYESNO>(); }, "Очистка памяти", "Да",
     "Нет", kModalCancel},
    {"device clock", [] { return std::make_unique<TTIMEDEV>(); }, "Время", "Установить",
     "Пропустить", kModalOk},
};

}  // namespace

TEST(SmallDialogs, CaptionsButtonsAndModalResults) {
    struct Way {
        const char* what;
        std::function<void(TModalDialog&)> act;
        int result;  // kEnterResult: the kind's default button
    };
    // A placeholder that must differ from every real modal result used here; it is swapped for the
    // kind's own enterResult before comparing. For the clear-memory dialog Enter thus expects
    // kModalCancel, for the other two kModalOk.
    constexpr int kEnterResult = -1;
    const Way ways[] = {
        {"ok button",
         [](TModalDialog& d) { QTest::mouseClick(Button(d, "OKBtn"), Qt::LeftButton); }, kModalOk},
        {"enter takes the default button",
         [](TModalDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, kEnterResult},
        // As a key pressed on the screen: to the widget that has the focus.
        {"enter on the focused widget",
         [](TModalDialog& d) {
             // With no focus widget the key goes to the dialog itself, as in the case above.
             QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Return);
         },
         kEnterResult},
        {"cancel button",
         [](TModalDialog& d) { QTest::mouseClick(Button(d, "CancelBtn"), Qt::LeftButton); },
         kModalCancel},
        {"escape", [](TModalDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, kModalCancel},
        {"close box", [](TModalDialog& d) { d.close(); }, kModalCancel},
    };
    for (const DialogKind& kind : kDialogs) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(kind.name) + ": " + way.what);
            auto d = kind.make();
            EXPECT_EQ(d->windowTitle(), QString(kind.caption));
            // These stop the test before the pointers are used below and in the click actions.
            ASSERT_NE(Button(*d, "OKBtn"), nullptr);
            ASSERT_NE(Button(*d, "CancelBtn"), nullptr);
            EXPECT_EQ(Button(*d, "OKBtn")->text(), QString(kind.okText));
            EXPECT_EQ(Button(*d, "CancelBtn")->text(), QString(kind.cancelText));
            const int result = way.result == kEnterResult ? kind.enterResult : way.result;
            // The result is checked twice, as returned by the modal call and as kept in the
            // dialog, since callers may read either.
            EXPECT_EQ(RunModal(*d, way.act), result);
            EXPECT_EQ(d->ModalResult(), result);
            EXPECT_FALSE(d->isVisible());
        }
    }
}

TEST(SmallDialogs, OwnerlessDialogOpensInTheMiddleOfTheScreen) {
    TInputNumber d;
    // The available geometry leaves out task bars and the like, so the middle meant is that of the
    // usable area.
    QPoint centre, screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    RunModal(d, [&](TModalDialog& dlg) {
        // Measured while the dialog is on screen, with its window frame included; reject then ends
        // the modal loop.
        centre = dlg.frameGeometry().center();
        dlg.reject();
    });
    // The sum of the horizontal and vertical offsets: 2 pixels off each way passes, 3 and 2 does
    // not. The slack covers rounding of the centres.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 4);
}

TEST(InputNumber, CallerQuestionAndStartingValueAndTypedText) {
    TInputNumber d;
    d.setWindowTitle("Левая граница");
    d.NUMBER->setText("12");
    EXPECT_TRUE(d.Bevel1->isAncestorOf(d.NUMBER));
    const int r = RunModal(d, [](TModalDialog& dlg) {
        auto* f = static_cast<TInputNumber&>(dlg).NUMBER;
        EXPECT_EQ(f->text(), QString("12"));
        // Without this the typed keys would be added to the starting "12" instead of replacing it.
        f->selectAll();
        QTest::keyClicks(f, "3,5");
        QTest::keyClick(f, Qt::Key_Return);
    });
    EXPECT_EQ(r, kModalOk);
    // The text is kept as typed, decimal comma included, and can still be read after the dialog
    // has closed.
    EXPECT_EQ(d.NUMBER->text(), QString("3,5"));
    EXPECT_EQ(d.windowTitle(), QString("Левая граница"));
}

TEST(ClearMemoryDialog, RedWarningAcrossTheTop) {
    TCLEARMEMORYYESNO d;
    EXPECT_EQ(d.StaticText1->text(),
              QString("Внимание ! Память прибора будет очищена. Данные удалены"));
    EXPECT_EQ(d.StaticText1->font().pixelSize(), 15);
    EXPECT_EQ(d.StaticText1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(d.StaticText1->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(d.StaticText1->alignment() & Qt::AlignHCenter);
    // Enter must not clear the memory by default.
    EXPECT_TRUE(d.CancelBtn->isDefault());
}

// The focus starts on "Нет"; Tab moves it to "Да", and Enter then presses
// "Да", as in the message boxes; Tab once more brings it back to "Нет".
TEST(ClearMemoryDialog, EnterPressesTheFocusedButton) {
    const struct {
        int tabs;
        const char* focused;
        int result;
    } cases[] = {
        {0, "CancelBtn", kModalCancel}, {1, "OKBtn", kModalOk}, {2, "CancelBtn", kModalCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        TCLEARMEMORYYESNO d;
        QString focused;
        const int result = RunModal(d, [&](TModalDialog& dlg) {
            // The focus is looked up again for each key, because every Tab moves it.
            for (int i = 0; i < c.tabs; ++i)
                QTest::keyClick(dlg.focusWidget() ? dlg.focusWidget() : &dlg, Qt::Key_Tab);
            // Noted before Enter, which closes the dialog.
            focused = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
            QTest::keyClick(dlg.focusWidget() ? dlg.focusWidget() : &dlg, Qt::Key_Return);
        });
        EXPECT_EQ(focused.toStdString(), c.focused);
        EXPECT_EQ(result, c.result);
    }
}

TEST(DeviceClockDialog, ComputerRowIsReadOnlyInstrumentRowEditable) {
    TTIMEDEV d;
    d.show();
    QLineEdit* device[] = {d.DH, d.DM, d.DS, d.DD, d.DMO, d.DY};
    QLineEdit* computer[] = {d.CH, d.CM, d.CS, d.CD, d.CMO, d.CY};
    for (int i = 0; i < 6; ++i) {
        // Setting text from code works on a read-only field too, so both rows start from "1"; only
        // the typed "7" tells them apart, giving "17" in the instrument's row and "1" in the
        // computer's.
        device[i]->setText("1");
        computer[i]->setText("1");
        QTest::keyClicks(device[i], "7");
        QTest::keyClicks(computer[i], "7");
        EXPECT_EQ(device[i]->text(), QString("17")) << i;
        EXPECT_EQ(computer[i]->text(), QString("1")) << i;
        // Both rows sit under the same column heading.
        EXPECT_NEAR(device[i]->geometry().center().x(), computer[i]->geometry().center().x(), 1);
    }
    const char* heads[] = {"Час", "Мин", "Сек", "Число", "Месяц", "Год"};
    for (int i = 0; i < 6; ++i) {
        auto* l = d.findChild<QLabel*>(QString("LabelColumn%1").arg(i + 1));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), QString(heads[i]));
        // Together with the centre check above, this puts heading i over field i, so the order of
        // both arrays must follow the columns.
        EXPECT_LT(l->geometry().bottom(), device[i]->geometry().top());
    }
    EXPECT_EQ(d.LabelDevice->text(), QString("Прибор"));
    EXPECT_EQ(d.LabelComputer->text(), QString("Компьютер"));
    // The instrument's row stands above the computer's.
    EXPECT_LT(d.DH->geometry().top(), d.CH->geometry().top());
}

// The clock window gains nothing from growing: told to grow or maximized
// it keeps its own size, each head just over its field and each row's
// caption by its first field.
TEST(DeviceClockDialog, KeepsItsSizeWithHeadsByTheirFields) {
    TTIMEDEV d;
    layout::ExpectKeepsItsSize(d);
    // The picture is taken here, before the placement checks, so it shows the layout they judge.
    testsupport::PictureOnFailure picture(d.grab(), "device_clock.png");
    constexpr int kGap = 24;
    QLineEdit* device[] = {d.DH, d.DM, d.DS, d.DD, d.DMO, d.DY};
    for (int i = 0; i < 6; ++i)
        layout::ExpectBeside(d.findChild<QLabel*>(QString("LabelColumn%1").arg(i + 1)), device[i],
                             kGap);
    layout::ExpectBeside(d.LabelDevice, d.DH, kGap);
    layout::ExpectBeside(d.LabelComputer, d.CH, kGap);
}

TEST(ProgressWindow, BreakIsStickyAndNeverClosesTheWindow) {
    TProgressForm f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QString("Чтение данных"));
    EXPECT_EQ(f.ButtonBreak->text(), QString("Прервать"));
    // With no close button in the title bar, the user's way out is the break button, which only
    // raises a request.
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(f.ProgressBar->minimum(), 0);
    EXPECT_EQ(f.ProgressBar->maximum(), 100);
    EXPECT_FALSE(f.BreakRequested());

    // Escape would close an ordinary dialog; here it must neither hide the window nor count as a
    // break.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.BreakRequested());

    QTest::mouseClick(f.ButtonBreak, Qt::LeftButton);
    EXPECT_TRUE(f.BreakRequested());
    // A second press must not toggle the request off, since the caller may look at it only later.
    QTest::mouseClick(f.ButtonBreak, Qt::LeftButton);
    EXPECT_TRUE(f.BreakRequested());
    EXPECT_TRUE(f.isVisible());

    f.close();  // the caller may close it
    EXPECT_FALSE(f.isVisible());

    // A new window starts afresh.
    TProgressForm g;
    EXPECT_FALSE(g.BreakRequested());
}

TEST(ProgressWindow, ShowsWhatTheCallerSetsOnItsOwnThread) {
    TProgressForm f;
    // Points at a local object, which is sound only because the form clears the pointer when it is
    // destroyed.
    ProgressForm = &f;
    f.show();
    const struct {
        int given, shown;
    } cases[] = {{0, 0}, {37, 37}, {100, 100}, {140, 100}, {-5, 0}};
    // Positions outside the bar's 0 to 100 are clamped to the nearer end: 140 shows 100 and -5
    // shows 0. A plain QProgressBar would ignore such values and keep the old one.
    for (auto c : cases) {
        f.SetPosition(c.given);
        EXPECT_EQ(f.ProgressBar->value(), c.shown) << c.given;
    }
    f.SetText("Принято 4096 байт");
    EXPECT_EQ(f.TextProgBar->text(), QString("Принято 4096 байт"));
    // A caller that cannot be stopped hides the button.
    f.ButtonBreak->hide();
    f.ButtonBreak->setEnabled(false);
    EXPECT_FALSE(f.ButtonBreak->isVisible());
}

TEST(ProgressWindow, FormPointerIsClearedWithItsForm) {
    {
        auto* f = new TProgressForm;
        ProgressForm = f;
        // Deleting the form must reset the global pointer, so that code testing it for null never
        // reaches a destroyed window. The number dialog below keeps the same rule.
        delete f;
    }
    EXPECT_EQ(ProgressForm, nullptr);
    {
        auto* d = new TInputNumber;
        InputNumber = d;
        delete d;
    }
    EXPECT_EQ(InputNumber, nullptr);
}
