// labels: memory
// Mouse and keys of "Дефектоскоп ОРП" with real events: the read-out, the
// rubber band, the zoom clicks, marks, the Shift presses on an empty place
// that ask for the protocols, the middle button, and the cut key.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStatusBar>
#include <cmath>
#include <filesystem>

#include "base/plotkeys.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "defectoscope_editing.h"
#include "toolviewers/defectoscopeprotocols.h"
#include "viewers/viewermouse.h"

using namespace deftest;
namespace fs = std::filesystem;

namespace {

class DefectoscopeEditing : public ::testing::Test {
  protected:
    void SetUp() override {
        v = ShownFelA();
        s = v->ViewPlanshet();
        ASSERT_TRUE(s && v->BigCoil() && v->SmallCoil());
    }
    void TearDown() override {
        ResetIo();
        CloseViewer(v);
    }
    std::string Status() const { return v->SBDATVIS->currentMessage().toStdString(); }
    float ScaleA(DATA* series) const {
        PENCIL* pen = series->PencilCurrent();
        return static_cast<float*>(pen->Block())[1];
    }

    QPointer<TDATVIS_DEFORP> v;
    PLANSHETWINDOWS98HND* s = nullptr;
};

}  // namespace

// The status bar lists the float curves that have a next element at the
// pointer: channel curves as whole numbers, the time in whole seconds; the
// coils and the time curve never; past the last element nothing.
TEST_F(DefectoscopeEditing, ReadOut) {
    Mouse(v, QEvent::MouseMove, OnCurve(v, "T", 90.5f), Qt::NoButton);
    const std::string line = Status();
    for (const char* item : {"A1=17 ", "A2=90 ", "T=21.456 ", "TP=30.000 "})
        EXPECT_NE(line.find(item), std::string::npos) << item << " in " << line;
    for (const char* item : {"БД=", "МД=", "Время=", " P="})
        EXPECT_EQ(line.find(item), std::string::npos) << item << " in " << line;
    EXPECT_NE(line.find("вр=00:01:30:"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" ш=60.0c")) << line;
    const double step = 60;
    EXPECT_EQ(TimeReadOut(90.5, &step, true), "вр=00:01:30:30 ш=60.0c");
    EXPECT_EQ(TimeReadOut(1440 + 61.25, nullptr, true), "вр=01:01:01:15");

    Mouse(v, QEvent::MouseMove, EmptyAt(v, 100.4f), Qt::NoButton);
    EXPECT_EQ(Status(), "");
}

// A band of no width zooms with an abscissa scale of 0.1, the colour maps
// too; one drawn leftward restores the whole view and fits "A1" and "A2"
// to their channels.
TEST_F(DefectoscopeEditing, RubberBands) {
    const QPoint top = EmptyAt(v, 40);
    Drag(v, top, OnCurve(v, "Время", 40), Qt::LeftButton, Qt::NoModifier, Qt::NoModifier);
    EXPECT_EQ(v->WindowZoomed(), 1);
    for (DATA* series : std::initializer_list<DATA*>{v->Curve("T"), v->BigCoil(), v->SmallCoil()})
        EXPECT_EQ(ScaleA(series), 0.1f) << series->Name();

    Drag(v, EmptyAt(v, 60), EmptyAt(v, 20), Qt::LeftButton, Qt::NoModifier, Qt::NoModifier);
    EXPECT_EQ(v->WindowZoomed(), 0);
    const double perAxis = double(s->ResolutionO()) * (s->LengthOrdinat() - 5);
    const DrawBlockFlt* a1 = v->Curve("A1")->Block();
    const DrawBlockFlt* a2 = v->Curve("A2")->Block();
    EXPECT_EQ(a1->BEGGRENO, 17.0f);
    EXPECT_EQ(a1->SCALEO, 0.1f);
    EXPECT_EQ(a2->BEGGRENO, 0.0f);
    EXPECT_FLOAT_EQ(a2->SCALEO, float(100 / perAxis));
    EXPECT_EQ(v->IndexMin(), -5.0f);
    for (DATA* series : std::initializer_list<DATA*>{v->Curve("T"), v->BigCoil()})
        EXPECT_EQ(ScaleA(series), v->AbscissaScale()) << series->Name();
}

// "ZOOMA": a press anywhere scales every series that has data, the colour
// maps included, and puts the scroll bar over the common range −5..100;
// "ZOOMO": a press on a curve scales only its values.
TEST_F(DefectoscopeEditing, ZoomClicks) {
    v->ZOOMAClick();
    const float before = ScaleA(v->BigCoil());
    Click(v, EmptyAt(v, 50), Qt::LeftButton);
    for (DATA* series :
         std::initializer_list<DATA*>{v->Curve("T"), v->Curve("P"), v->Curve("A1"), v->BigCoil()})
        EXPECT_FLOAT_EQ(ScaleA(series), before * 1.25f) << series->Name();
    const float begin = v->ScrollPosition();
    EXPECT_EQ(v->ScrollBar()->value(), int(std::trunc(double(begin) * 32767 / 105)));
    Click(v, EmptyAt(v, 50), Qt::RightButton);
    EXPECT_FLOAT_EQ(ScaleA(v->Curve("T")), before);

    v->ZOOMOClick();
    const float scaleT = v->Curve("T")->Block()->SCALEO;
    const float scaleP = v->Curve("P")->Block()->SCALEO;
    Click(v, OnCurve(v, "T", 30), Qt::LeftButton);
    EXPECT_FLOAT_EQ(v->Curve("T")->Block()->SCALEO, scaleT * 1.25f);
    EXPECT_EQ(v->Curve("P")->Block()->SCALEO, scaleP);
    Click(v, OnCurve(v, "T", 30), Qt::RightButton);
    EXPECT_FLOAT_EQ(v->Curve("T")->Block()->SCALEO, scaleT);
}

// A right press marks the curve under it (or, on an empty place, the time
// curve) with the defectoscope windows' own numbers; a second press on a
// mark removes it.
TEST_F(DefectoscopeEditing, Marks) {
    const uint32_t first = DefectoscopeMarkCounter;
    DATAFLOAT* a1 = v->Curve("A1");
    Click(v, OnCurve(v, "A1", 30), Qt::RightButton);
    Click(v, EmptyAt(v, 70), Qt::RightButton);
    ASSERT_EQ(Marks(a1).size(), 1u);
    ASSERT_EQ(Marks(v->Curve("Время")).size(), 1u);
    EXPECT_EQ(DefectoscopeMarkCounter, first + 2);
    struct Expect {
        std::string name;
        int width, style;
    };
    for (const Expect& e :
         {Expect{a1->NameStr() + "&интервал" + std::to_string(first), 2, 1},
          Expect{"Время&" + v->ViewPrefix() + "&интервал" + std::to_string(first + 1), 0, 4}}) {
        auto* m = FindNamedAs<LABELINTERV>(e.name);
        ASSERT_NE(m, nullptr) << e.name;
        EXPECT_EQ(m->PencilCurrent()->WIDTH, e.width);
        EXPECT_EQ(m->PencilCurrent()->STYLE, e.style);
    }
    Click(v, OnCurve(v, "A1", Marks(a1)[0]), Qt::RightButton);
    EXPECT_TRUE(Marks(a1).empty());
}

// Shift on an empty place asks for the protocols (Ctrl passed on); on a
// curve Shift drags its values instead; the middle button only moves the
// press point the double click reads.
TEST_F(DefectoscopeEditing, ShiftPressesAndTheMiddleButton) {
    // The protocols would write into a folder of the test; with no marks
    // and no ADC code curves each press is refused with its reason.
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "Колибровки");
    testsupport::Restore<fs::path> klbBase{KlbBaseFolder, dir.path()};
    testsupport::Restore<fs::path> data{DataFolder, dir.path()};
    DialogScript script;
    const ProtocolRequests before = DefectoscopeProtocolRequests();
    Click(v, EmptyAt(v, 50), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(DefectoscopeProtocolRequests().calibration, before.calibration + 1);
    EXPECT_FALSE(DefectoscopeProtocolRequests().ctrlHeld);
    Click(v, EmptyAt(v, 50), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(DefectoscopeProtocolRequests().calibration, before.calibration + 2);
    EXPECT_TRUE(DefectoscopeProtocolRequests().ctrlHeld);
    Click(v, EmptyAt(v, 50), Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(DefectoscopeProtocolRequests().gaugeTest, before.gaugeTest + 1);
    ASSERT_EQ(script.messages.size(), 3u);
    EXPECT_NE(script.messages[0].find("нет кривых кодов АЦП"), std::string::npos);
    EXPECT_NE(script.messages[2].find("нет пары отметок"), std::string::npos);
    Mouse(v, QEvent::MouseButtonPress, OnCurve(v, "T", 30), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(DefectoscopeProtocolRequests().calibration, before.calibration + 2);
    EXPECT_EQ(v->Edit().ValueDragArmed, 1);
    EXPECT_EQ(v->Curve("T")->Block()->TYPEDRAW, 7);
    Mouse(v, QEvent::MouseButtonRelease, OnCurve(v, "T", 30), Qt::LeftButton, Qt::ShiftModifier);

    const QPoint p = EmptyAt(v, 33);
    const size_t marks = Marks(v->Curve("Время")).size();
    Click(v, p, Qt::MiddleButton);
    EXPECT_EQ(v->MousePressX(), p.x());
    EXPECT_EQ(v->MousePressY(), p.y());
    EXPECT_EQ(Marks(v->Curve("Время")).size(), marks);
    EXPECT_EQ(DefectoscopeProtocolRequests().gaugeTest, before.gaugeTest + 1);
}

// C cuts the marked pair out of the coils and the float curves alike; the
// channel curves follow their coils.
TEST_F(DefectoscopeEditing, CutKeyCutsTheCoils) {
    MarkAt(v->Curve("Время"), 20);
    MarkAt(v->Curve("Время"), 40);
    Key(v, Qt::Key_C, "c");
    DATAFLOATDIM* big = v->BigCoil();
    // Samples 20..40 go; sample 41 moves back to minute 21.
    EXPECT_EQ(big->NumbElements(), 81u);
    EXPECT_EQ(big->GetIndex(21UL, 1), 21.0f);
    EXPECT_EQ(static_cast<const float*>(big->GetData(21UL, 1))[3], 3.0f * 41);
    EXPECT_EQ(v->SmallCoil()->NumbElements(), 81u);
    EXPECT_EQ(v->Curve("A2")->NumbElements(), 81u);
    EXPECT_EQ(DATAFLOAT::ReadValue(v->Curve("A2")->GetData(21UL, 1)), 41.0f);
    EXPECT_EQ(v->Curve("T")->NumbElements(), 81u);
    EXPECT_TRUE(Marks(v->Curve("Время")).empty());
}
