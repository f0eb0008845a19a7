// The curve text exchange of "Дефектоскоп ОРП", started by Alt and a left
// press: element rows limited by the marks, every plain float curve in the
// all-curves file (the channel curves too, the coils not), and nothing read
// back into a channel curve.

#include <gtest/gtest.h>

#include <QCheckBox>

#include "common/dialog_script.h"
#include "common/support.h"
#include "defectoscope_editing.h"
#include "grafon/cp1251.h"

using namespace deftest;
namespace fs = std::filesystem;

namespace {

DialogScript::Step Answer(bool index) {
    return [index](QDialog& d) {
        Edit(d, "STEPVISUALFIELD")->setText("0");
        d.findChild<QCheckBox*>("INTFLAG")->setChecked(false);
        d.findChild<QCheckBox*>("INDEXFLAG")->setChecked(index);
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

class DefectoscopeText : public ::testing::Test {
  protected:
    void SetUp() override { DataFolder = dir.path(); }
    void TearDown() override {
        CloseViewer(v);
        ResetIo();
    }
    // Alt and a left press at p; the editor records the file and applies
    // edit.
    void Exchange(QPoint p) {
        Io().editText = [this](QWidget*, const fs::path& file, bool) {
            edited = file;
            text = grafon::FromCp1251(testsupport::ReadFileBytes(file));
            testsupport::WriteFileBytes(file, grafon::ToCp1251(edit(text)));
            return true;
        };
        Mouse(v, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::AltModifier);
        Mouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::AltModifier);
    }

    testsupport::TempDir dir;
    testsupport::Restore<fs::path> data{DataFolder};
    QPointer<TDATVIS_DEFORP> v;
    fs::path edited;
    std::string text;
    std::function<std::string(std::string)> edit = [](std::string s) { return s; };
};

}  // namespace

// "TP" of three points: its own file, named after it; 6 edited to 60 and
// "Да" read back.
TEST_F(DefectoscopeText, OneCurveReadBack) {
    v = MakeDefectoscope("ФЕЛ-А", false, "T");
    ShowAt(v);
    DATAFLOAT* tp = v->Curve("TP");
    for (auto [x, value] : {std::pair{1.0f, 5.0f}, {2.0f, 6.0f}, {3.0f, 7.0f}})
        tp->SetData(&value, x);
    DrawBlockFlt* b = tp->Block();
    b->SCALEA = 0.05f;
    b->BEGGRENO = 4;
    b->SCALEO = 0.1f;
    v->FullRedraw();
    edit = [](std::string s) { return s.replace(s.find("6.00000"), 7, "60"); };
    DialogScript script({Answer(true)}, {true});
    Exchange(At(tp, 1.5f, 5.5f));
    EXPECT_EQ(edited, dir / "TP.txt");
    EXPECT_EQ(text, "TP\r\n" + Pad("ИНДЕКС", 20) + Pad("ЗНАЧЕНИЕ", 20) + "\r\n" +
                        Row("1.00000", "5.00000") + Row("2.00000", "6.00000") +
                        Row("3.00000", "7.00000"));
    EXPECT_EQ(PointsOf(tp).value, (std::vector<float>{5, 60, 7}));
    EXPECT_FALSE(fs::exists(edited));
}

// A line damaged in the editor adds nothing; the lines that still read as
// two numbers are the curve.
TEST_F(DefectoscopeText, DamagedLineReadsNothing) {
    v = MakeDefectoscope("ФЕЛ-А", false, "T");
    ShowAt(v);
    DATAFLOAT* tp = v->Curve("TP");
    for (auto [x, value] : {std::pair{1.0f, 5.0f}, {2.0f, 6.0f}, {3.0f, 7.0f}})
        tp->SetData(&value, x);
    DrawBlockFlt* b = tp->Block();
    b->SCALEA = 0.05f;
    b->BEGGRENO = 4;
    b->SCALEO = 0.1f;
    v->FullRedraw();
    edit = [](std::string s) {
        s.replace(s.find("6.00000"), 7, "шесть");
        return s.replace(s.find("7.00000"), 7, "7,5");
    };
    DialogScript script({Answer(true)}, {true});
    Exchange(At(tp, 1.5f, 5.5f));
    EXPECT_EQ(PointsOf(tp).value, (std::vector<float>{5, 7.5f}));
    EXPECT_EQ(PointsOf(tp).index, (std::vector<float>{1, 3}));
}

// Marks at 10 and 20 of the time curve: the rows run from the element at
// or before 10 to the last one not above 20.
TEST_F(DefectoscopeText, MarksLimitTheRows) {
    v = ShownFelA("T");
    MarkAt(v->Curve("Время"), 9.5f);
    MarkAt(v->Curve("Время"), 20);
    DialogScript script({Answer(true)}, {false});
    Exchange(OnCurve(v, "T", 50));
    EXPECT_EQ(edited, dir / "T.txt");
    std::string rows;
    for (int i = 9; i <= 20; ++i) rows += Row((std::to_string(i) + ".00000").c_str(), "21.45600");
    EXPECT_EQ(text, "T\r\n" + Pad("ИНДЕКС", 20) + Pad("ЗНАЧЕНИЕ", 20) + "\r\n" + rows);
}

// The all-curves file holds every plain float curve, the hidden time curve
// and the channel curves with their channels' values, and no coil; a
// read-back leaves the channel curves reading their coils.
TEST_F(DefectoscopeText, AllCurvesWithTheChannelCurves) {
    v = ShownFelA("T");
    edit = [](std::string s) {
        // Every "17.000" (A1's channel) becomes 99.
        for (size_t at; (at = s.find("17.00000")) != std::string::npos;) s.replace(at, 8, "99.00000");
        return s;
    };
    DialogScript script({Answer(true)}, {true});
    Exchange(EmptyAt(v, 50));
    EXPECT_EQ(edited, dir / "AllCurves.txt");
    const std::string header = Pad("Время", 30) + Pad("TP", 30) + Pad("P", 30) + Pad("T", 30) +
                               Pad("A1", 30) + Pad("A2", 30) + "\r\n";
    EXPECT_TRUE(text.starts_with(header)) << text.substr(0, 200);
    EXPECT_EQ(text.find("БД"), std::string::npos);
    EXPECT_EQ(DATAFLOAT::ReadValue(v->Curve("A1")->GetData(5UL, 1)), 17.0f);
    EXPECT_EQ(v->Curve("A1")->NumbElements(), v->BigCoil()->NumbElements());
    EXPECT_EQ(static_cast<const float*>(v->BigCoil()->GetData(5UL, 1))[0], 17.0f);
}
