#pragma once
// Plays the user at the modal dialogs an action opens: each dialog that is
// shown (progress windows aside) gets the next step of the script once it is
// on screen. Message boxes and questions go through Io(), answered here too;
// a script made with RealQuestions leaves the questions to the real boxes,
// which then take steps like any dialog (EnterOnQuestion). Below it, the
// steps for the dialogs that many actions open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/dlgklbtabl.h"
#include "base/progressform.h"
#include "base/userio.h"

class DialogScript : public QObject {
  public:
    using Step = std::function<void(QDialog&)>;

    explicit DialogScript(std::vector<Step> steps = {}, std::deque<bool> answers = {})
        : steps_(steps.begin(), steps.end()), answers_(std::move(answers)) {
        Begin();
        Io().askYesNo = [this](QWidget*, const std::string& caption, const std::string& text) {
            questions.push_back(caption + ": " + text);
            if (answers_.empty()) {
                ADD_FAILURE() << "unexpected question " << text;
                return false;
            }
            bool a = answers_.front();
            answers_.pop_front();
            return a;
        };
    }
    // The questions asked in the real message boxes, each a step of the
    // script, and still listed in questions.
    // Its tag, kRealQuestions; no braces alone make one, so that a script
    // with answers is never taken for it.
    struct RealQuestions {
        explicit constexpr RealQuestions(std::nullptr_t) {}
    };
    DialogScript(std::vector<Step> steps, RealQuestions) : steps_(steps.begin(), steps.end()) {
        Begin();
        Io().askYesNo = [this, real = Io().askYesNo](QWidget* parent, const std::string& caption,
                                                     const std::string& text,
                                                     YesNoDefault byDefault) {
            questions.push_back(caption + ": " + text);
            return real(parent, caption, text, byDefault);
        };
    }
    ~DialogScript() override {
        qApp->removeEventFilter(this);
        ResetIo();
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialog steps not used";
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " answers not used";
    }

    // Captions of the dialogs shown, in order.
    std::vector<std::string> shown;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    // The caption of each message.
    std::vector<std::string> messageCaptions;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        auto* d = qobject_cast<QDialog*>(o);
        if (!d || qobject_cast<TProgressForm*>(d)) return false;
        shown.push_back(d->windowTitle().toStdString());
        Step step;
        if (steps_.empty()) {
            ADD_FAILURE() << "unexpected dialog " << shown.back();
            step = [](QDialog& dialog) { dialog.reject(); };
        } else {
            step = std::move(steps_.front());
            steps_.pop_front();
        }
        QTimer::singleShot(0, d, [d, step] { step(*d); });
        return false;
    }

  private:
    void Begin() {
        qApp->installEventFilter(this);
        Io().message = [this](QWidget*, const std::string& caption, const std::string& text,
                              MessageKind) {
            messages.push_back(text);
            messageCaptions.push_back(caption);
        };
    }

    std::deque<Step> steps_;
    std::deque<bool> answers_;
};

inline constexpr DialogScript::RealQuestions kRealQuestions{nullptr};

inline QLineEdit* Edit(QDialog& d, const char* name) {
    auto* e = d.findChild<QLineEdit*>(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
}

inline void Click(QDialog& d, const char* button) {
    auto* b = d.findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

// Types the texts into the named edits, then clicks the button.
inline DialogScript::Step Fill(std::vector<std::pair<const char*, QString>> texts,
                               const char* button) {
    return [texts, button](QDialog& d) {
        for (const auto& [name, text] : texts)
            if (QLineEdit* e = Edit(d, name)) e->setText(text);
        Click(d, button);
    };
}

inline DialogScript::Step Press(const char* button) {
    return Fill({}, button);
}

// The number dialog asking for a value: its caption checked and its edit
// empty with the hint (that one, when given), text typed, "Продолжить".
inline DialogScript::Step Number(const char* caption, const char* text,
                                 const char* hint = nullptr) {
    return [caption, text, hint](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), caption);
        QLineEdit* e = Edit(d, "NUMBER");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->text().toStdString(), "");
        if (hint)
            EXPECT_EQ(e->placeholderText().toStdString(), hint);
        else
            EXPECT_TRUE(e->placeholderText().startsWith("введите значение"))
                << e->placeholderText().toStdString();
        e->setText(QString::fromUtf8(text));
        Click(d, "OKBtn");
    };
}

// The user's Enter on the dialog on screen: the key goes to its focused
// widget, as a key pressed on the screen does. A dialog that Enter leaves
// open is a failure, and is closed with its "Нет" (rejected).
inline void PressEnter(QDialog& d) {
    QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Return);
    if (d.isVisible()) {
        ADD_FAILURE() << "Enter left \"" << d.windowTitle().toStdString() << "\" open";
        d.reject();
    }
}

// The user's Tab, then Enter: the focus moves on to the next control (from
// the default "Нет" to "Да"), which Enter then presses.
inline void PressTabThenEnter(QDialog& d) {
    QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Tab);
    PressEnter(d);
}

// Enter on the real question box whose text begins with text; another dialog
// is a failure and is rejected.
inline DialogScript::Step EnterOnQuestion(std::string text) {
    return [text](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        if (!box || !box->text().startsWith(QString::fromStdString(text))) {
            ADD_FAILURE() << "not the question " << text << ": " << d.windowTitle().toStdString();
            d.reject();
            return;
        }
        PressEnter(d);
    };
}

// How the user answers a question: "Нет" or "Да" (answered by the script),
// or Enter on the real box.
enum class UserAnswer { No, Yes, Enter };
inline const char* AnswerName(UserAnswer a) {
    return a == UserAnswer::No ? "Нет" : a == UserAnswer::Yes ? "Да" : "Enter";
}
// A script whose one question (the text it begins with) is answered so,
// between the steps before it and those after it.
inline std::unique_ptr<DialogScript> ScriptWithAnswer(UserAnswer answer,
                                                      const std::string& question,
                                                      std::vector<DialogScript::Step> before = {},
                                                      std::vector<DialogScript::Step> after = {}) {
    if (answer != UserAnswer::Enter) {
        before.insert(before.end(), after.begin(), after.end());
        return std::make_unique<DialogScript>(std::move(before),
                                              std::deque<bool>{answer == UserAnswer::Yes});
    }
    before.push_back(EnterOnQuestion(question));
    before.insert(before.end(), after.begin(), after.end());
    return std::make_unique<DialogScript>(std::move(before), kRealQuestions);
}

// The pressure calibration's step counts: t temperature and p pressure
// steps typed, "Продолжить".
inline DialogScript::Step StepCounts(const char* t, const char* p) {
    return Fill({{"LabelStepT", t}, {"LabelStepP", p}}, "OKBtn");
}

// A place dialog answered with a free path: the file choice, the path typed
// into edit, "Продолжить".
inline DialogScript::Step ChooseFile(const std::filesystem::path& file,
                                     const char* edit = "PATHOFFILE") {
    return [file, edit](QDialog& d) {
        auto* choice = d.findChild<QRadioButton*>("RadioButtonFile");
        ASSERT_NE(choice, nullptr);
        choice->click();
        if (QLineEdit* e = Edit(d, edit)) e->setText(QString::fromStdString(file.string()));
        Click(d, "OKBtn");
    };
}

// The texts of a calibration table dialog, row by row.
using TableTexts = std::vector<std::vector<std::string>>;
inline TableTexts TableCells(const TDlgKlbTabl& t) {
    TableTexts out(size_t(t.RowCount()));
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c) out[size_t(r)].push_back(t.Cell(c, r).toStdString());
    return out;
}

// The calibration table step: keeps what the table showed, types the texts
// at (column, row) and presses the button.
using TableEntries = std::map<std::pair<int, int>, std::string>;
inline DialogScript::Step TableStep(TableTexts* shown, TableEntries typed,
                                    const char* button = "OKBtn") {
    return [shown, typed, button](QDialog& d) {
        auto* t = dynamic_cast<TDlgKlbTabl*>(&d);
        ASSERT_NE(t, nullptr) << d.windowTitle().toStdString();
        if (shown) *shown = TableCells(*t);
        for (const auto& [at, text] : typed)
            t->SetCell(at.first, at.second, QString::fromStdString(text));
        Click(d, button);
    };
}
