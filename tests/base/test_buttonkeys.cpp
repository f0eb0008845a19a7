// Enter on a button, in the program's dialogs and in a window that is no
// dialog: the button that has the focus is pressed and is the one framed as
// the default; with the focus off the buttons, a dialog's default button is
// framed again and Enter presses it. Outside a dialog nothing but the
// focused button is framed, since nothing else takes Enter there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "base/buttonkeys.h"
#include "base/inputnumber.h"
#include "base/setupkolibr.h"
#include "base/timedev.h"
#include "base/userio.h"

namespace {

// The push buttons framed as the default one.
QStringList Framed(const QWidget& window) {
    QStringList names;
    for (const QPushButton* b : window.findChildren<QPushButton*>())
        if (b->isDefault()) names << b->objectName();
    return names;
}

void Show(QWidget& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

void Focus(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->hasFocus(); }));
}

class ButtonKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallButtonKeys();
        ResetIo();
        // A browse or a warning a button starts answers at once.
        Io().openFile =
            Io().saveFile = [](QWidget*, const std::string&, const std::filesystem::path&,
                               const std::string&) { return std::filesystem::path(); };
        Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
    }
    void TearDown() override { ResetIo(); }
};

struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* defaultButton;
    const char* field;  // a field whose Enter goes to the default button
};

const DialogCase kDialogs[] = {
    {"Калибровки прибора", [] { return std::make_unique<TSETUPKOLIBR>(KlbFileUse::Open); }, "OKBtn",
     "KLBNAME"},
    {"Время", [] { return std::make_unique<TTIMEDEV>(); }, "OKBtn", nullptr},
    {"Введите число", [] { return std::make_unique<TInputNumber>(); }, "OKBtn", "NUMBER"},
};

// Each enabled push button of a dialog, focused, is the one framed and the
// one Enter presses, the default one included.
TEST_F(ButtonKeys, EnterPressesTheFocusedButtonOfADialog) {
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> probe = c.make();
        QStringList buttons;
        for (const QPushButton* b : probe->findChildren<QPushButton*>())
            if (b->isEnabled() && b->focusPolicy() & Qt::TabFocus) buttons << b->objectName();
        ASSERT_GE(buttons.size(), 2);
        for (const QString& name : buttons) {
            SCOPED_TRACE(name.toStdString());
            const std::unique_ptr<QDialog> d = c.make();
            Show(*d);
            auto* button = d->findChild<QPushButton*>(name);
            Focus(button);
            EXPECT_EQ(Framed(*d), QStringList{name});
            QSignalSpy pressed(button, &QPushButton::clicked);
            QTest::keyClick(button, Qt::Key_Return);
            EXPECT_EQ(pressed.size(), 1);
            d->close();
        }
    }
}

// The focus leaving the buttons gives the frame back to the default button,
// and Enter in a field presses that one.
TEST_F(ButtonKeys, OffTheButtonsEnterPressesTheDefaultButton) {
    for (const DialogCase& c : kDialogs) {
        if (!c.field) continue;
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> d = c.make();
        Show(*d);
        auto* other = d->findChild<QPushButton*>("CancelBtn");
        ASSERT_TRUE(other);
        Focus(other);
        auto* field = d->findChild<QWidget*>(c.field);
        Focus(field);
        EXPECT_EQ(Framed(*d), QStringList{c.defaultButton});
        QSignalSpy pressed(d->findChild<QPushButton*>(c.defaultButton), &QPushButton::clicked);
        QSignalSpy otherPressed(other, &QPushButton::clicked);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(pressed.size(), 1);
        EXPECT_EQ(otherPressed.size(), 0);
    }
}

// Outside a dialog a button marked default keeps no frame (nothing there
// presses it on Enter); the focused one is pressed by Enter, the keypad's
// too, and not with a modifier held.
TEST_F(ButtonKeys, OutsideADialogEnterPressesOnlyTheFocusedButton) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* marked = new QPushButton("Продолжить", &window);
    marked->setObjectName("marked");
    marked->setDefault(true);
    auto* other = new QPushButton("Закрыть", &window);
    other->setObjectName("other");
    auto* field = new QLineEdit(&window);
    for (QWidget* w : {static_cast<QWidget*>(marked), static_cast<QWidget*>(other),
                       static_cast<QWidget*>(field)})
        layout->addWidget(w);
    Show(window);
    Focus(field);
    EXPECT_EQ(Framed(window), QStringList());
    QSignalSpy markedPressed(marked, &QPushButton::clicked);
    QSignalSpy otherPressed(other, &QPushButton::clicked);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(markedPressed.size() + otherPressed.size(), 0);

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier, 1},
                {Qt::Key_Enter, Qt::KeypadModifier, 1},
                {Qt::Key_Return, Qt::ControlModifier, 0}};
    for (const auto& k : keys) {
        SCOPED_TRACE(int(k.key));
        Focus(other);
        const qsizetype before = otherPressed.size();
        QTest::keyClick(other, k.key, k.modifiers);
        EXPECT_EQ(otherPressed.size() - before, k.presses);
    }
    EXPECT_EQ(markedPressed.size(), 0);
}

}  // namespace
