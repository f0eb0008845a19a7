// labels: memory
// The key commands of the device-data viewer (C, S, N, K) under either
// keyboard layout, and the "Т" switch.

#include <gtest/gtest.h>

#include "common/dialog_script.h"
#include "common/support.h"
#include "editing_support.h"
#include "grafon/cp1251.h"
#include "grafon/legendflt.h"
#include "viewers/viewerkeys.h"

using namespace editingtest;

namespace {

// Qt's codes of the Cyrillic letters on the keys C, S, N and K.
constexpr int kEs = 0x0421, kYeru = 0x042B, kTe = 0x0422, kKa = 0x041B;

class ViewerKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        v = Shown();
        time = v->Curve("Время");
        p = v->Curve("P");
        t = v->Curve("T");
        ASSERT_TRUE(time && p && t);
    }
    void TearDown() override {
        ResetIo();
        if (v) CloseViewer(v);
    }
    void HighlightP(float minute) {
        Mouse(v, QEvent::MouseMove, At(p, minute, 10 + 0.02f * minute), Qt::NoButton);
        ASSERT_EQ(v->Edit().HighlightedCurve, p);
    }
    float Value(DATAFLOAT* c, unsigned long e) { return DATAFLOAT::ReadValue(c->GetData(e, 1)); }

    QPointer<TDATADEVVIS> v;
    DATAFLOAT *time = nullptr, *p = nullptr, *t = nullptr;
};

}  // namespace

// Two pairs cut from every curve under either layout: each curve is shorter
// by both stretches, the later pair taken where the first cut moved it; an
// odd number of marks changes nothing.
TEST_F(ViewerKeys, CutTwoPairsUnderEitherLayout) {
    for (auto [key, text] : {std::pair{int(Qt::Key_C), "c"}, {kEs, "с"}}) {
        SCOPED_TRACE(text);
        CloseViewer(v);
        SetUp();
        for (float m : {10.0f, 20.0f, 50.0f, 60.0f}) MarkAt(time, m);
        Key(v, key, text);
        for (DATAFLOAT* c : {time, p, t}) {
            EXPECT_EQ(c->NumbElements(), 102u - 22u) << c->Name();
            EXPECT_EQ(c->GetIndex(11UL, 1), 11.0f);  // minute 21
            EXPECT_EQ(c->GetIndex(40UL, 1), 41.0f);  // minute 61
            EXPECT_EQ(*c->MaxIndex(), 80.0f);
        }
        EXPECT_EQ(Value(p, 11), 10 + 0.02f * 21);
        EXPECT_EQ(Value(p, 40), 10 + 0.02f * 61);
        EXPECT_TRUE(Marks(time).empty());
        EXPECT_EQ(v->Edit().LastKey, 0);
    }
    for (float m : {10.0f, 20.0f, 30.0f}) MarkAt(time, m);
    const Points before = PointsOf(p);
    Key(v, Qt::Key_C, "c");
    EXPECT_TRUE(PointsOf(p) == before);
    EXPECT_EQ(Marks(time).size(), 3u);
}

// A curve that ends inside the pair loses only its tail and keeps its
// earlier points where they were; the curves after it are cut over the
// whole pair.
TEST_F(ViewerKeys, CutOfACurveEndingInsideThePair) {
    p->DelData(17UL, p->NumbElements() - 1);  // minutes 0..15
    MarkAt(time, 10);
    MarkAt(time, 20);
    Key(v, Qt::Key_C, "c");
    EXPECT_EQ(p->NumbElements(), 11u);
    EXPECT_EQ(*p->MaxIndex(), 9.0f);
    EXPECT_EQ(p->GetIndex(5UL, 1), 4.0f);
    EXPECT_EQ(t->NumbElements(), 102u - 11u);
    EXPECT_EQ(t->GetIndex(11UL, 1), 11.0f);  // minute 21
}

// S smooths the highlighted curve inside the pair with N points; N = 1
// changes nothing; at the curve's end only the elements it holds count; 0
// or a word is refused with a message.
TEST_F(ViewerKeys, SmoothingCases) {
    struct Case {
        const char* typed;
        float from, to;
        int key;
        bool refused;
    };
    const Case cases[] = {
        {"1", 10, 20, Qt::Key_S, false},  {"2", 10, 20, kYeru, false},
        {"3", 95, 150, Qt::Key_S, false}, {"0", 10, 20, Qt::Key_S, true},
        {"два", 10, 20, Qt::Key_S, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CloseViewer(v);
        SetUp();
        MarkAt(time, c.from);
        MarkAt(time, c.to);
        HighlightP(50);
        const Points before = PointsOf(p);
        DialogScript script({Fill({{"NUMBER", c.typed}}, "OKBtn")});
        Key(v, c.key, c.key == kYeru ? "ы" : "s");
        EXPECT_EQ(script.shown, std::vector<std::string>{"Количество точек сглаживания"});
        EXPECT_EQ(script.messages.size(), c.refused ? 1u : 0u);
        const Points after = PointsOf(p);
        EXPECT_EQ(after.index, before.index);
        const unsigned n = c.refused ? 1 : unsigned(std::atoi(c.typed));
        for (size_t i = 0; i < before.value.size(); ++i) {
            const float minute = before.index[i];
            float expected = before.value[i];
            if (minute >= c.from && minute < c.to) {
                float sum = 0;
                unsigned k = 0;
                for (; k < n && i + k < before.value.size(); ++k) sum += before.value[i + k];
                expected = sum / float(k);
            }
            EXPECT_FLOAT_EQ(after.value[i], expected) << minute;
        }
        EXPECT_EQ(Marks(time).size(), 2u);
    }
}

// N edits the text of the nearer of two marks within reach of the pointer
// (the one with the smaller position), keeping the first word.
TEST_F(ViewerKeys, MarkTextOfTheNearerMark) {
    LABELINTERV* first = MarkAt(p, 40.0f, "старый");
    LABELINTERV* second = MarkAt(p, 40.5f, "второй");
    HighlightP(40.25f);
    DialogScript script({[](QDialog& d) {
        EXPECT_EQ(Edit(d, "NUMBER")->text(), QString("старый"));
        Edit(d, "NUMBER")->setText("  печь два");
        Click(d, "OKBtn");
    }});
    Key(v, kTe, "т");
    EXPECT_EQ(script.shown, std::vector<std::string>{"Метка"});
    EXPECT_STREQ(first->GetText(), "печь");
    EXPECT_STREQ(second->GetText(), "второй");
}

// K writes one value a group of equally labelled pairs, opens the file in
// the editor when a value was written, and removes the paired marks.
TEST_F(ViewerKeys, AveragesFile) {
    struct Mark {
        float at;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Mark> marks;
        bool ctrl;
        const char* body;  // after the first line
        size_t marksLeft;
        bool editor;
    };
    // P: 100 up to minute 30, 200 up to 60, 150 after.
    const std::vector<Mark> steps = {{5, "a"},  {25, "a"}, {35, "b"},
                                     {55, "b"}, {65, "c"}, {95, "c"}};
    const Case cases[] = {
        {"three groups", steps, false, "[P]\n100\n200\n\n150\n", 0, true},
        {"with ctrl", steps, true, "[P]\n100.000\n200.000\n\n150.000\n", 0, true},
        {"A A B B A A",
         {{5, "A"}, {25, "A"}, {35, "B"}, {55, "B"}, {65, "A"}, {95, "A"}},
         false,
         "[P]\n125\n200\n",
         0,
         true},
        {"an unpaired mark", {{5, "A"}, {25, "A"}, {35, "A"}}, false, "[P]\n100\n", 1, true},
        {"a pair on one element", {{5, "A"}, {5.5f, "A"}}, false, "[P]\n", 0, false},
        {"no marks", {}, false, "", 0, false},
    };
    testsupport::TempDir dir;
    testsupport::Restore data(DataFolder, dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseViewer(v);
        SetUp();
        ChangeRecord(*v, [](DeviceRecord& r) { r.ModelName = "КЕБ"; });
        v->SetViewerDeviceNumber(7);
        for (unsigned long e = 1; e < p->NumbElements(); ++e) {
            const float minute = p->GetIndex(e, 1);
            const float value = minute <= 30 ? 100 : minute <= 60 ? 200 : 150;
            p->SetData(&value, e);
        }
        for (const Mark& m : c.marks) MarkAt(p, m.at, m.text);
        std::vector<std::filesystem::path> edited;
        Io().editText = [&](QWidget*, const std::filesystem::path& file, bool wait) {
            EXPECT_TRUE(wait);
            edited.push_back(file);
            return true;
        };
        Key(v, kKa, "к", c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        const std::filesystem::path file = MarkAveragesFile(*v, "1Дек2026 10_0_0");
        std::string expected = std::string("################КЕБ(7)################\n") + c.body;
        std::string crlf;
        for (char ch : grafon::ToCp1251(expected)) {
            if (ch == '\n') crlf += '\r';
            crlf += ch;
        }
        // The file of the moment of the key.
        std::vector<std::string> files = testsupport::FolderEntries(dir.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(testsupport::ReadFileBytes(dir.path() / files[0]), crlf);
        EXPECT_EQ(edited.size(), c.editor ? 1u : 0u);
        EXPECT_EQ(Marks(p).size(), c.marksLeft);
        EXPECT_EQ(file.parent_path(), dir.path());
        std::filesystem::remove(dir.path() / files[0]);
    }
    ChangeRecord(*v, [](DeviceRecord& r) { r.ModelName = "../x/y"; });
    EXPECT_EQ(MarkAveragesFile(*v, "1").parent_path(), dir.path());
    EXPECT_EQ(AverageHeading("ГКАЦП"), "[ГК]");
    EXPECT_EQ(AverageHeading("TPАЦП"), "[ТемператураДавления]");
}

// "Т" shows the hidden temperature curve and fits the gauge curves; a
// second click hides it again. With a zoom button down only the curve and
// the axis change.
TEST_F(ViewerKeys, TemperatureSwitch) {
    ChangeRecord(*v, [](DeviceRecord& r) {
        r.ModelName = "ТЕВО-42";
        r.RecordStartMinutes = 1000;
    });
    PLANSHET* s = v->ViewPlanshet();
    auto title = [&] { return t->LegParam().TITLEO.value_or(""); };
    EXPECT_EQ(title(), "~Температура, град.С");
    v->TERM->click();
    EXPECT_EQ(title(), " Температура, град.С");
    EXPECT_EQ(t->Block()->TYPEDRAW, 7);
    EXPECT_EQ(p->Block()->BEGGRENO, 10.0f);
    // The frame is the one of the moment of the fit: the shown curve's legend
    // takes room afterwards.
    const float fitted = 2.0f / (s->ResolutionO() * (s->LengthOrdinat() - 5));
    EXPECT_NEAR(p->Block()->SCALEO, fitted, fitted * 0.1);
    EXPECT_FLOAT_EQ(v->AbscissaScale(), 100.0f / (s->ResolutionA() * (s->LengthAbsciss() - 5)));
    EXPECT_EQ(time->GetStartIndex(), 1000);
    EXPECT_EQ(time->LegParam().TYPEDRAWA, 2);
    v->TERM->click();
    EXPECT_EQ(title(), "~Температура, град.С");
    EXPECT_EQ(t->Block()->TYPEDRAW, 1);
    EXPECT_EQ(p->Block()->BEGGRENA, 0.0f);

    v->ZOOMA->click();
    p->Block()->SCALEO = 0.5f;
    v->TERM->click();
    EXPECT_EQ(t->Block()->TYPEDRAW, 7);
    EXPECT_EQ(p->Block()->SCALEO, 0.5f);
}
