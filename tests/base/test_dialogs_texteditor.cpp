#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "base/texteditor.h"
#include "base/userio.h"
#include "common/support.h"
#include "grafon/cp1251.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

TTextEditor* OpenEditor() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TTextEditor*>(w); e && e->isVisible()) return e;
    return nullptr;
}

// Once the modal editor is up, lets "user" work in it.
void WhenEditorOpen(std::function<void(TTextEditor&)> user) {
    QTimer::singleShot(0, [user] {
        TTextEditor* e = OpenEditor();
        ASSERT_NE(e, nullptr);
        user(*e);
    });
}

// Types any text, Cyrillic included (QTest's own key clicks take Latin only).
void Type(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

struct IoGuard {
    ~IoGuard() { ResetIo(); }
};

}  // namespace

// Loading and saving untouched gives back the very bytes, whatever the line
// ends, including characters (the no-break space) a plain-text view rewrites.
TEST(TextEditor, UntouchedFileSavesByteForByte) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"CR LF with Cyrillic and no-break space",
         grafon::ToCp1251("[Давление]\r\nP=1\u00a0000,5\r\n\tконец\r\n")},
        {"bare LF", "a\nb\n"},
        {"no final line end", grafon::ToCp1251("Температура")},
        {"empty", ""},
        {"blank lines", "\r\n\r\nx\r\n\r\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "f.klb";
        WriteFileBytes(file, c.bytes);
        TTextEditor e;
        ASSERT_TRUE(e.LoadFile(file));
        EXPECT_FALSE(e.Modified());
        ASSERT_TRUE(e.SaveFile());
        EXPECT_EQ(ReadFileBytes(file), c.bytes);
    }
}

TEST(TextEditor, ModalEditShowsUtf8AndSavesWindows1251WithCrLf) {
    TempDir dir;
    const auto file = dir / "протокол.txt";
    WriteFileBytes(file, grafon::ToCp1251("Номер прибора 12\r\nДавление\r\n"));
    QString shown, caption;
    WhenEditorOpen([&](TTextEditor& e) {
        shown = e.Editor->toPlainText();
        caption = e.windowTitle();
        e.Editor->moveCursor(QTextCursor::End);
        Type(e.Editor, "Тп=3");
        QTest::keyClick(e.Editor, Qt::Key_Return);
        QTest::keyClicks(e.Editor, "ok");
        QTest::mouseClick(e.SaveBtn, Qt::LeftButton);
        EXPECT_FALSE(e.Modified());
        QTest::mouseClick(e.CloseBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(Io().editText(nullptr, file, true));
    EXPECT_EQ(shown, QString("Номер прибора 12\nДавление\n"));
    EXPECT_EQ(caption, QString("протокол.txt"));
    EXPECT_EQ(ReadFileBytes(file), grafon::ToCp1251("Номер прибора 12\r\nДавление\r\nТп=3\r\nok"));
    EXPECT_EQ(OpenEditor(), nullptr);
}

TEST(TextEditor, ClosingWithChangesAsksWhetherToSave) {
    IoGuard guard;
    const struct {
        const char* what;
        bool answer;
        std::string after;
    } cases[] = {
        {"yes saves", true, "xyz\r\n"},
        {"no drops the change", false, "yz\r\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "a.txt";
        WriteFileBytes(file, "yz\r\n");
        int asked = 0;
        Io().askYesNo = [&](QWidget*, const std::string&, const std::string&) {
            ++asked;
            return c.answer;
        };
        WhenEditorOpen([](TTextEditor& e) {
            QTest::keyClicks(e.Editor, "x");
            QTest::keyClick(&e, Qt::Key_Escape);
        });
        EXPECT_TRUE(EditTextFile(nullptr, file, true));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(ReadFileBytes(file), c.after);
    }
}

TEST(TextEditor, FailedSaveKeepsTheWindowOpen) {
    IoGuard guard;
    TempDir dir;
    std::vector<std::string> errors;
    Io().message = [&](QWidget*, const std::string&, const std::string& text, MessageKind k) {
        if (k == MessageKind::Error) errors.push_back(text);
    };
    Io().askYesNo = [](QWidget*, const std::string&, const std::string&) { return true; };
    TTextEditor e;
    // A missing file opens empty; its folder is missing too, so saving fails.
    ASSERT_TRUE(e.LoadFile(dir / "нет" / "new.txt"));
    e.show();
    QTest::keyClicks(e.Editor, "abc");
    e.close();
    EXPECT_TRUE(e.isVisible());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("new.txt"), std::string::npos);

    // A missing file in an existing folder is made by the first save.
    ASSERT_TRUE(e.LoadFile(dir / "new.txt"));
    QTest::keyClicks(e.Editor, "abc");
    EXPECT_TRUE(e.SaveFile());
    EXPECT_EQ(ReadFileBytes(dir / "new.txt"), "abc");
}

TEST(TextEditor, ShowingWithoutWaitLeavesAWindowThatDeletesItself) {
    TempDir dir;
    const auto file = dir / "report.txt";
    WriteFileBytes(file, "line\r\n");
    EXPECT_TRUE(Io().editText(nullptr, file, false));
    QPointer<TTextEditor> e = OpenEditor();
    ASSERT_FALSE(e.isNull());
    EXPECT_FALSE(e->isModal());
    EXPECT_EQ(e->Editor->toPlainText(), QString("line\n"));
    e->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(e.isNull());
}

TEST(TextEditor, UnreadableFileIsReported) {
    IoGuard guard;
    TempDir dir;
    std::string error;
    Io().message = [&](QWidget*, const std::string&, const std::string& text, MessageKind) {
        error = text;
    };
    EXPECT_FALSE(Io().editText(nullptr, dir.path(), true));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(OpenEditor(), nullptr);
}
