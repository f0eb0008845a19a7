// The curve text exchange of the flowmeter window, started by Alt and a
// left press: the step dialog played by a script, the editor replaced by a
// function that records (and edits) the file.

#include <gtest/gtest.h>

#include <QCheckBox>

#include "../viewers/editing_support.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "flow_support.h"
#include "grafon/cp1251.h"

using flowtest::Frame;
using namespace editingtest;
namespace fs = std::filesystem;

namespace {

// The step dialog's answer; an empty text keeps the proposal.
struct Table {
    QString begin{}, end{}, step = "0";
    bool index = true;
};

DialogScript::Step Answer(const Table& t) {
    return [t](QDialog& d) {
        if (!t.begin.isEmpty()) Edit(d, "BEGINVISUALFIELD")->setText(t.begin);
        if (!t.end.isEmpty()) Edit(d, "ENDVISUALFIELD")->setText(t.end);
        Edit(d, "STEPVISUALFIELD")->setText(t.step);
        d.findChild<QCheckBox*>("INTFLAG")->setChecked(false);
        d.findChild<QCheckBox*>("INDEXFLAG")->setChecked(t.index);
        Click(d, "OKBtn");
    };
}

std::string Pad(std::string s, size_t width) {
    const size_t n = grafon::Utf8Length(s);
    if (n < width) s.append(width - n, ' ');
    return s;
}

std::string Row(const char* index, const char* value) {
    return Pad(index, 20) + Pad(value, 20) + "\r\n";
}

class FlowText : public ::testing::Test {
  protected:
    void SetUp() override {
        DataFolder = dir.path();
        v = flowtest::MakeFlowViewer("T");
        flowtest::ShowAt(v);
        auto fill = [&](const char* name, std::vector<std::pair<float, float>> points) {
            for (const auto& [x, value] : points) v->Curve(name)->SetData(&value, x);
        };
        fill("Время", {{1, 1}, {2, 2}, {3, 3}, {10, 10}, {11, 11}, {12, 12}});
        fill("U", {{1, 5}, {2, 6}, {3, 7}, {10, 7}, {11, 8}, {12, 9}});
        fill("Вертушка", {{1, 1}, {2, 2}, {3, 3}, {10, 10}, {11, 11}, {12, 12}});
        Frame(*v, 0.1f, 0, 0.1f);
        v->Curve("U")->Block()->TYPEDRAW = 7;  // drawn, so a press can find it
        v->FullRedraw();
    }
    void TearDown() override {
        CloseViewer(v);
        ResetIo();
    }
    // Alt and a left press at p, the editor recording the file and applying
    // edit; the script is made by the caller before.
    void Exchange(QPoint p) {
        Io().editText = [this](QWidget*, const fs::path& file, bool wait) {
            EXPECT_TRUE(wait);
            edited = file;
            text = grafon::FromCp1251(testsupport::ReadFileBytes(file));
            testsupport::WriteFileBytes(file, grafon::ToCp1251(edit(text)));
            return true;
        };
        Mouse(v, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::AltModifier);
        Mouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::AltModifier);
    }
    QPoint OnU(float minute) {
        DATAFLOAT* u = v->Curve("U");
        return At(u, minute, DATAFLOAT::ReadValue(u->GetData(minute, 1)));
    }

    testsupport::TempDir dir;
    testsupport::Restore<fs::path> data{DataFolder};
    QPointer<TDATADEVVISVUR> v;
    fs::path edited;
    std::string text;
    std::function<std::string(std::string)> edit = [](std::string s) { return s; };
};

}  // namespace

// One curve: element rows take every element whatever the range says; a
// step of 0.5 over 10..11 gives three rows; the file goes afterwards.
TEST_F(FlowText, OneCurveTables) {
    const std::string head = "U\r\n" + Pad("ИНДЕКС", 20) + Pad("ЗНАЧЕНИЕ", 20) + "\r\n";
    struct Case {
        Table table;
        std::string rows;
    };
    const Case cases[] = {
        {{.begin = "2", .end = "3"},
         Row("1.00000", "5.00000") + Row("2.00000", "6.00000") + Row("3.00000", "7.00000") +
             Row("10.00000", "7.00000") + Row("11.00000", "8.00000") + Row("12.00000", "9.00000")},
        {{.begin = "10", .end = "11", .step = "0.5"},
         Row("10.00000", "7.00000") + Row("10.50000", "7.50000") + Row("11.00000", "8.00000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.step.toStdString());
        DialogScript script({Answer(c.table)}, {false});
        Exchange(OnU(11.5f));
        EXPECT_EQ(edited, dir / "U.txt");
        EXPECT_EQ(text, head + c.rows);
        EXPECT_FALSE(fs::exists(edited));
    }
}

// "Да" reads the edited table back into the curve; the view is refitted.
TEST_F(FlowText, EditedValueReadBack) {
    edit = [](std::string s) { return s.replace(s.find("6.00000"), 7, "60"); };
    DialogScript script({Answer({})}, {true});
    Exchange(OnU(11.5f));
    const Points u = PointsOf(v->Curve("U"));
    EXPECT_EQ(u.value, (std::vector<float>{5, 60, 7, 7, 8, 9}));
    EXPECT_EQ(v->Curve("U")->Block()->BEGGRENO, 5.0f);
    EXPECT_EQ(v->Curve("Вертушка")->Block()->BEGGRENA, 1.0f);
}

// Every curve side by side, the one without data keeping its column of
// placeholders, so the columns stay under their titles.
TEST_F(FlowText, AllCurvesKeepTheirColumns) {
    DialogScript script({Answer({.index = false})});
    Exchange(Empty(v, 3));
    EXPECT_EQ(edited, dir / "AllCurves.txt");
    const std::string header =
        Pad("Вертушка", 30) + Pad("Время", 30) + Pad("Локатор", 30) + Pad("U", 30) + "\r\n";
    ASSERT_TRUE(text.starts_with(header)) << text;
    const std::string first =
        text.substr(header.size(), text.find("\r\n", header.size()) - header.size());
    EXPECT_EQ(first, Pad("1.00000", 15) + Pad("1.00000", 15) + Pad("н", 15) + Pad("5.00000", 15));
    EXPECT_FALSE(fs::exists(edited));
}
