// The curve text round trip of the device-data viewer: the step dialog
// played by a script, the text editor replaced by a function that records
// (and edits) the file, and the curves, the file and the view afterwards.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <functional>

#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "grafon/label.h"
#include "viewer_support.h"
#include "viewers/curvetext.h"
#include "viewers/stepvisual.h"

using namespace viewertest;
namespace fs = std::filesystem;

namespace {

using Points = std::vector<std::pair<float, float>>;

void Fill(DATAFLOAT* c, const Points& points) {
    for (const auto& [x, v] : points) c->SetData(&v, x);
    c->Sorting(nullptr);
}

Points PointsOf(DATAFLOAT* c) {
    Points out;
    for (unsigned long e = 1; e < c->NumbElements(); ++e)
        out.emplace_back(c->GetIndex(e, 1), DATAFLOAT::ReadValue(c->GetData(e, 1)));
    return out;
}

// The step dialog's answer; an empty text keeps the proposal.
// Cases name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct Table {
    QString begin, end, step = "0";
    bool integers = false;
    bool index = true;
};

DialogScript::Step Answer(const Table& t, QString* proposed = nullptr) {
    return [t, proposed](QDialog& d) {
        if (proposed)
            *proposed = Edit(d, "BEGINVISUALFIELD")->text() + " " +
                        Edit(d, "ENDVISUALFIELD")->text() + " " +
                        Edit(d, "STEPVISUALFIELD")->text();
        if (!t.begin.isEmpty()) Edit(d, "BEGINVISUALFIELD")->setText(t.begin);
        if (!t.end.isEmpty()) Edit(d, "ENDVISUALFIELD")->setText(t.end);
        Edit(d, "STEPVISUALFIELD")->setText(t.step);
        d.findChild<QCheckBox*>("INTFLAG")->setChecked(t.integers);
        d.findChild<QCheckBox*>("INDEXFLAG")->setChecked(t.index);
        Click(d, "OKBtn");
    };
}

// A КЕБ viewer in a work folder of its own whose editor records the file it
// is given (name and bytes, read as UTF-8) and applies an edit to it.
struct RoundTrip : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::Restore<fs::path> data{DataFolder};
    QPointer<TDATADEVVIS> v;
    fs::path edited;
    std::string text;
    std::function<std::string(std::string)> edit = [](std::string s) { return s; };
    bool editorOpens = true;

    void SetUp() override {
        DataFolder = dir.path();
        v = MakeViewer("КЕБ", false);
    }
    void TearDown() override {
        CloseViewer(v);
        ResetIo();
    }
    // Runs the round trip with the dialog script given; the editor is set
    // after the script, which puts the real dialogs back when it ends.
    void Run(DATAFLOAT* curve) {
        Io().editText = [this](QWidget*, const fs::path& file, bool wait) {
            EXPECT_TRUE(wait);
            edited = file;
            text = grafon::FromCp1251(testsupport::ReadFileBytes(file));
            if (!editorOpens) return false;
            testsupport::WriteFileBytes(file, grafon::ToCp1251(edit(text)));
            return true;
        };
        CurveTextRoundTrip(*v, curve);
    }
};

std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

std::string Pad(std::string s, size_t width) {
    const size_t n = grafon::Utf8Length(s);
    if (n < width) s.append(width - n, ' ');
    return s;
}

}  // namespace

// The one-curve table in each mode: the element at the end is left out of
// an element table, a step table takes the end when a step falls on it.
TEST_F(RoundTrip, OneCurveTables) {
    Fill(v->Curve("P"), {{1, 5}, {2, 6}, {3, 7}});
    const std::string head = Pad("ИНДЕКС", 20) + Pad("ЗНАЧЕНИЕ", 20);
    struct Case {
        Table table;
        std::string file;
    };
    const Case cases[] = {
        {{},
         Lines({"P", head, Pad("1.00000", 20) + Pad("5.00000", 20),
                Pad("2.00000", 20) + Pad("6.00000", 20)})},
        {{.begin = "1", .end = "2", .step = "0.5"},
         Lines({"P", head, Pad("1.00000", 20) + Pad("5.00000", 20),
                Pad("1.50000", 20) + Pad("5.50000", 20), Pad("2.00000", 20) + Pad("6.00000", 20)})},
        {{.end = "3,5", .integers = true},
         Lines({"P", head, Pad("1.00000", 20) + Pad("5", 20), Pad("2.00000", 20) + Pad("6", 20),
                Pad("3.00000", 20) + Pad("7", 20)})},
        {{.begin = "2", .end = "9", .index = false},
         Lines({"P", Pad("ЗНАЧЕНИЕ", 20), Pad("6.00000", 20), Pad("7.00000", 20)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.step.toStdString() + " " + c.table.end.toStdString());
        // "Нет" to the question, asked only with the index column.
        DialogScript script({Answer(c.table)},
                            c.table.index ? std::deque<bool>{false} : std::deque<bool>{});
        Run(v->Curve("P"));
        EXPECT_EQ(edited, dir / "P.txt");
        EXPECT_EQ(text, c.file);
        EXPECT_FALSE(fs::exists(edited));
        EXPECT_EQ(PointsOf(v->Curve("P")), (Points{{1, 5}, {2, 6}, {3, 7}}));
    }
}

// "Да" reads the edited table back; the view is refitted to the curves.
TEST_F(RoundTrip, EditedValueReadBack) {
    Fill(v->Curve("P"), {{1, 5}, {2, 6}, {3, 7}});
    Fill(v->Curve("T"), {{0.5f, 20}, {4, 30}});
    edit = [](std::string s) {
        const size_t at = s.find("6.00000");
        return s.replace(at, 7, "60");
    };
    DialogScript script({Answer({.end = "4"})}, {true});
    Run(v->Curve("P"));
    EXPECT_EQ(script.questions,
              (std::vector<std::string>{"Предупреждение: Применить исправления ?"}));
    EXPECT_EQ(PointsOf(v->Curve("P")), (Points{{1, 5}, {2, 60}, {3, 7}}));
    EXPECT_FALSE(fs::exists(dir / "P.txt"));
    for (const char* name : {"P", "T"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(v->Curve(name)->Block()->BEGGRENA, 0.5f);
        EXPECT_EQ(v->Curve(name)->Block()->BEGGRENO, name == std::string("P") ? 5.0f : 20.0f);
    }
    EXPECT_EQ(v->IndexMin(), 0.5f);
}

// Every curve side by side: a curve without a value in a row has "н"
// padded to its cell, and the table reads back exactly, the values edited
// in a later column landing in their own curve.
TEST_F(RoundTrip, AllCurvesOfUnequalLengths) {
    Fill(v->Curve("P"), {{1, 5}, {2, 6}});
    Fill(v->Curve("T"), {{1, 20}, {2, 21}, {3, 22}});
    edit = [](std::string s) {
        const size_t at = s.find("22.00000");
        return s.replace(at, 8, "-22.5");
    };
    QString proposed;
    DialogScript script({Answer({.end = "3.5"}, &proposed)}, {true});
    Run(nullptr);
    // The proposal is the range of the longest curve.
    EXPECT_EQ(proposed, "1.000 3.000 0");
    EXPECT_EQ(edited, dir / "AllCurves.txt");
    const std::string none = Pad("н", 30);
    auto cell = [](const char* x, const char* v) { return Pad(x, 15) + Pad(v, 15); };
    EXPECT_EQ(text, Lines({Pad("Время", 30) + Pad("P", 30) + Pad("T", 30),
                           none + cell("1.000", "5.00000") + cell("1.000", "20.00000"),
                           none + cell("2.000", "6.00000") + cell("2.000", "21.00000"),
                           none + none + cell("3.000", "22.00000"), none + none + none}));
    EXPECT_EQ(PointsOf(v->Curve("P")), (Points{{1, 5}, {2, 6}}));
    EXPECT_EQ(PointsOf(v->Curve("T")), (Points{{1, 20}, {2, 21}, {3, -22.5f}}));
    EXPECT_EQ(v->Curve("Время")->NumbElements(), 1UL);
    EXPECT_FALSE(fs::exists(edited));
}

// A step table of every curve: a cell wherever the step falls inside a
// curve's range, and the rows end after the first one without any value.
TEST_F(RoundTrip, AllCurvesStepTable) {
    Fill(v->Curve("P"), {{1, 5}, {2, 6}});
    Fill(v->Curve("T"), {{2, 20}, {4, 40}});
    DialogScript script({Answer({.begin = "1", .end = "9", .step = "1.5", .index = false})});
    Run(nullptr);
    const std::string none = Pad("н", 15);
    EXPECT_EQ(text, Lines({Pad("Время", 30) + Pad("P", 30) + Pad("T", 30),
                           none + Pad("5.00000", 15) + none, none + none + Pad("25.00000", 15),
                           none + none + Pad("40.00000", 15), none + none + none}));
}

// Two marks on the time curve propose their range, the second lowered to
// the time curve's last index.
TEST_F(RoundTrip, MarksProposeTheRange) {
    DATAFLOAT* time = v->Curve("Время");
    Points minutes;
    for (int i = 0; i <= 30; ++i) minutes.emplace_back(float(i), float(i));
    Fill(time, minutes);
    Fill(v->Curve("P"), minutes);
    Make_LabX("m1", time, 0, 1, 1, 10, 4, "", nullptr, 0, 0);
    Make_LabX("m2", time, 0, 1, 1, 45, 4, "", nullptr, 0, 0);
    QString proposed;
    DialogScript script({Answer({}, &proposed)}, {false});
    Run(v->Curve("P"));
    EXPECT_EQ(proposed, "10.000 30.000 0");
    EXPECT_EQ(text.substr(text.find("\r\n", 3) + 2, 7), "10.0000");
}

// What cannot make a table is refused before any file is written; an
// editor that cannot open the file asks nothing and changes nothing.
TEST_F(RoundTrip, RefusedInputAndEditorFailure) {
    Fill(v->Curve("P"), {{1, 5}, {2, 6}, {3, 7}});
    struct Case {
        Table table;
        const char* message;
    };
    const Case cases[] = {
        {{.step = "-1"}, "Шаг должен быть больше нуля"},
        {{.step = "0.0"}, "Шаг должен быть больше нуля"},
        {{.step = "шаг"}, "Введено не число: \"шаг\""},
        {{.begin = "1..2"}, "Введено не число: \"1..2\""},
        {{.begin = "0", .end = "1e9", .step = "1e-3"}, "Слишком мелкий шаг: строк больше 20000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        edited.clear();
        DialogScript script({Answer(c.table)});
        Run(v->Curve("P"));
        EXPECT_EQ(script.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(edited.empty());
        EXPECT_TRUE(testsupport::FolderEntries(dir.path()).empty());
    }
    editorOpens = false;
    DialogScript script({Answer({.end = "4"})});
    Run(v->Curve("P"));
    EXPECT_EQ(edited, dir / "P.txt");
    EXPECT_FALSE(fs::exists(edited));
    EXPECT_EQ(PointsOf(v->Curve("P")), (Points{{1, 5}, {2, 6}, {3, 7}}));
}

// A curve name that would lead out of the work folder is made a plain
// file name inside it.
TEST_F(RoundTrip, CurveFileStaysInTheWorkFolder) {
    make_datafloat r;
    r.series = "../up";
    r.planshet = v->ViewPrefix();
    r.capacity = 64;
    r.pencilPrefix = "Pen";
    r.TYPEDRAW = 3;
    DATAFLOAT* c = Make_DataFloatVis(&r);
    ASSERT_NE(c, nullptr);
    Fill(c, {{1, 1}, {2, 2}});
    DialogScript script({Answer({.index = false})});
    Run(c);
    EXPECT_EQ(edited, dir / ".._up.txt");
}

// A head word that names no curve of the view leaves its column unread; the
// columns after it still land in their own curves, and the unnamed curve
// keeps its points.
TEST_F(RoundTrip, HeadWordNamingNoCurve) {
    Fill(v->Curve("P"), {{1, 5}, {2, 6}});
    Fill(v->Curve("T"), {{1, 20}, {2, 21}});
    edit = [](std::string s) {
        s.replace(s.find("P "), 2, "Q ");
        return s.replace(s.find("21.00000"), 8, "42");
    };
    DialogScript script({Answer({.end = "3"})}, {true});
    Run(nullptr);
    EXPECT_EQ(PointsOf(v->Curve("P")), (Points{{1, 5}, {2, 6}}));
    EXPECT_EQ(PointsOf(v->Curve("T")), (Points{{1, 20}, {2, 42}}));
}
