// The program's Yes/No question in the real message box, answered as a user
// does: Enter presses "Нет" where the caller says "Да" loses data, and the
// box's own default ("Да") elsewhere; Escape and the buttons answer as they
// say. The scripts' question hook still sees each question.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <string>
#include <type_traits>
#include <vector>

#include "base/userio.h"
#include "common/dialog_script.h"

namespace {

void ClickButton(QDialog& d, QMessageBox::StandardButton which) {
    auto* box = qobject_cast<QMessageBox*>(&d);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

TEST(Question, EnterKeepsDataWhereYesLosesIt) {
    struct Case {
        const char* what;
        YesNoDefault byDefault;
        DialogScript::Step act;
        bool yes;
    };
    const std::string text = "Файл уже существует. Продолжить ?";
    const Case cases[] = {
        {"Enter where Да loses data", YesNoDefault::No, EnterOnQuestion(text), false},
        {"Enter elsewhere", YesNoDefault::Yes, EnterOnQuestion(text), true},
        {"Да where it loses data", YesNoDefault::No,
         [](QDialog& d) { ClickButton(d, QMessageBox::Yes); }, true},
        {"Нет elsewhere", YesNoDefault::Yes, [](QDialog& d) { ClickButton(d, QMessageBox::No); },
         false},
        {"Escape where Да loses data", YesNoDefault::No,
         [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"Escape elsewhere", YesNoDefault::Yes,
         [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScript user({c.act}, kRealQuestions);
        EXPECT_EQ(Io().askYesNo(nullptr, "Предупреждение", text, c.byDefault), c.yes);
        EXPECT_EQ(user.questions, std::vector<std::string>{"Предупреждение: " + text});
        EXPECT_EQ(user.shown, std::vector<std::string>{"Предупреждение"});
    }
}

}  // namespace

// Every question names the button Enter presses: none can be asked without.
static_assert(
    !std::is_invocable_v<const YesNoQuestion&, QWidget*, const std::string&, const std::string&>);
static_assert(std::is_invocable_r_v<bool, const YesNoQuestion&, QWidget*, const std::string&,
                                    const std::string&, YesNoDefault>);
