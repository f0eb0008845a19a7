// labels: memory
// ФЕЛ-А, ФЕЛ-НМ-АС, ФЕЛ-ОРП1 and ФЕЛ-НМ-АД memories read from the simulated
// instruments through "Чтение из прибора" convert into the registered
// defectoscope viewer with the frames' channels in place.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstring>

#include "../recorddialog/recorddialog_fixture.h"
#include "../records/defectoscope_fixture.h"
#include "defectoscope_editing.h"
#include "defectoscope_support.h"
#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"
#include "link/simulated_port.h"
#include "toolviewers/decaywindow.h"

namespace {

using defectoscopetest::TestViewer;

class DefectoscopeReadout : public RecordDialogTest {
  protected:
    void SetUp() override {
        RecordDialogTest::SetUp();
        defectoscopetest::RegisterTestViewer();
    }
    void CloseWindows() override {
        TestViewer::Clear();
        RegisterViewerMaker(ViewerFamily::Defectoscope, {});
    }
    void Drive() override {}
};

TEST_F(DefectoscopeReadout, FrameMemoriesFillTheViewer) {
    struct Case {
        const char* profile;
        const char* model;
        devsim::FelLayout layout;
        unsigned long vectors;  // per frame
        size_t channels;
    };
    const Case cases[] = {
        {"fel-a-memory", "ФЕЛ-А", devsim::FelLayout::FelA, 2, 100},
        {"fel-nm-as-memory", "ФЕЛ-НМ-АС", devsim::FelLayout::FelNmAs, 2, 100},
        {"fel-orp1-memory", "ФЕЛ-ОРП1", devsim::FelLayout::Orp, 1, 27},
    };
    answer = true;  // each read writes over the record the one before wrote
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        devsim::FelImage image;
        image.layout = c.layout;
        image.number = 42;
        image.setup = {0, 3600, 7, 0, 0, 0};
        for (size_t k = 0; k < 12; ++k) {
            devsim::FelFrame f = devsim::FelSignalFrame(k);
            for (auto& h : f.halves) {
                h.big.assign(27, int32_t(3000 + k));
                h.small.assign(27, int32_t(2000 + k));
            }
            image.frames.push_back(f);
        }
        SimulatedPort port(devsim::MakeByteMemoryModel(c.profile, devsim::FelDump(image)),
                           kLineFormat8N1);
        const size_t before = TestViewer::all().size();
        Read(c.model);
        EXPECT_TRUE(messages.empty()) << messages.front();
        ASSERT_EQ(TestViewer::all().size(), before + 1);
        TestViewer* v = TestViewer::all().back();
        EXPECT_EQ(v->shown, 1);
        EXPECT_EQ(ActiveDefectoscopeViewer(), v);
        ASSERT_EQ(v->Vectors("БД")->NumbElements(), 1 + 12 * c.vectors);
        EXPECT_NEAR(v->Channel("БД", 12 * c.vectors, c.channels - 1), 3011, 0.01);
        EXPECT_NEAR(v->Channel("МД", 1, 0), 2000, 0.01);
        EXPECT_EQ(v->Curve("Время")->NumbElements(), 1 + 12 * c.vectors);
        EXPECT_EQ(v->Curve("TАЦП")->NumbElements(), 1 + 12 * c.vectors);
        messages.clear();
    }
}

// The memory each defectoscope model holds unless told otherwise is a run
// past defects: along the run a coil's channel rises and falls again, where
// a plain signal only climbs, so the channel curves and colour maps show
// something to look at.
TEST_F(DefectoscopeReadout, DefaultMemoriesRunPastDefects) {
    const std::pair<const char*, const char*> cases[] = {{"fel-a-memory", "ФЕЛ-А"},
                                                         {"fel-nm-as-memory", "ФЕЛ-НМ-АС"},
                                                         {"fel-orp1-memory", "ФЕЛ-ОРП1"},
                                                         {"fel-nm-ad-memory", "ФЕЛ-НМ-АД"}};
    answer = true;  // each read writes over the record the one before wrote
    for (const auto& [profile, model] : cases) {
        SCOPED_TRACE(model);
        TestViewer::Clear();
        SimulatedPort port(devsim::MakeByteMemoryModel(profile), kLineFormat8N1);
        Read(model);
        EXPECT_TRUE(messages.empty()) << messages.front();
        ASSERT_EQ(TestViewer::all().size(), 1u);
        TestViewer* v = TestViewer::all().front();
        for (const char* coil : {"БД", "МД"}) {
            SCOPED_TRACE(coil);
            DATAFLOATDIM* rows = v->Vectors(coil);
            ASSERT_NE(rows, nullptr);
            const unsigned long n = rows->NumbElements();
            ASSERT_GT(n, 200u);
            // The turns of channel 1 along the run: peaks and dips of the
            // defects, each well above the wobble of the background.
            int turns = 0, direction = 0;
            float low = v->Channel(coil, 1, 1), high = low;
            for (unsigned long i = 2; i < n; ++i) {
                const float a = v->Channel(coil, i - 1, 1), b = v->Channel(coil, i, 1);
                const int now = b > a ? 1 : b < a ? -1 : 0;
                if (now != 0 && direction != 0 && now != direction) ++turns;
                if (now != 0) direction = now;
                low = std::min(low, b);
                high = std::max(high, b);
            }
            EXPECT_GE(turns, 4);
            EXPECT_GT(high, 1.3f * low);
        }
        messages.clear();
    }
}

TEST_F(DefectoscopeReadout, FelNmAdOpensAViewerPerScenario) {
    devsim::FelNmAdImage image = devsim::FelNmAdSignalImage(42, 5);
    image.program[0].scenarios[2] = {2, {}, {0, 10, 1, 42, 0}};
    SimulatedPort port(devsim::MakeByteMemoryModel("fel-nm-ad-memory", devsim::FelNmAdDump(image)),
                       kLineFormat8N1);
    Read("ФЕЛ-НМ-АД");
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_EQ(TestViewer::all().size(), 2u);
    TestViewer* first = TestViewer::all()[0];
    TestViewer* third = TestViewer::all()[1];
    EXPECT_EQ(first->title, "Прибор ФЕЛ-НМ-АД №42 сценарий 1(1) БК(Iмакс Умакс) МК(Iмакс Умин)");
    EXPECT_EQ(third->title, "Прибор ФЕЛ-НМ-АД №42 сценарий 3(1)  МК(Iмин Умин)");
    EXPECT_EQ(ActiveDefectoscopeViewer(), third);
    EXPECT_EQ(third->hidden, std::vector<Coil>{Coil::Big});
    EXPECT_TRUE(first->hidden.empty());
    EXPECT_EQ(first->Coils().bigCurrent, 1);
    EXPECT_EQ(first->Coils().smallGain, 0);
    EXPECT_EQ(third->Coils().bigCurrent, 2);
    ASSERT_EQ(first->Vectors("БД")->NumbElements(), 6u);
    EXPECT_EQ(first->Channel("БД", 5, 0), 100004.0f);
    EXPECT_EQ(first->Channel("МД", 5, 41), float((50000 + 4) / 42));
    EXPECT_EQ(third->Vectors("БД"), nullptr);  // no big coil: deleted empty
    EXPECT_EQ(third->Curve("IB"), nullptr);
    ASSERT_NE(third->Curve("IS"), nullptr);
    EXPECT_EQ(third->Curve("IS")->NumbElements(), 6u);
    EXPECT_EQ(first->shown + third->shown, 2);
}

// The conversion's records in the program's own window: a ФЕЛ-А memory from
// the simulator opens "Дефектоскоп ОРП" with its coils filled, the channel
// curves reading their channel of this window's coils, and a channel typed
// into the box followed by "A1".
class DefectoscopeReadoutWindow : public RecordDialogTest {
  protected:
    void SetUp() override {
        RecordDialogTest::SetUp();
        deftest::RegisterDefectoscope();
    }
    void CloseWindows() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<TDATVIS_DEFORP*>(w)) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RegisterViewerMaker(ViewerFamily::Defectoscope, {});
    }
    void Drive() override {}

    // The simulated ФЕЛ-ОРП1's memory read into the program's own window,
    // shown at the tests' size.
    TDATVIS_DEFORP* ReadOrp1() {
        SimulatedPort port(devsim::MakeByteMemoryModel("fel-orp1-memory"), kLineFormat8N1);
        Read("ФЕЛ-ОРП1");
        EXPECT_TRUE(messages.empty()) << messages.front();
        if (!ActiveDefectoscopeViewer()) return nullptr;
        auto* v = dynamic_cast<TDATVIS_DEFORP*>(&ActiveDefectoscopeViewer()->Window());
        if (v) deftest::ShowAt(v);
        return v;
    }
};

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float RowChannel(DATAFLOATDIM& coil, unsigned long e, int c) {
    float v;
    std::memcpy(&v, static_cast<const char*>(coil.GetData(e, 0)) + 4 * c, 4);
    return v;
}

TEST_F(DefectoscopeReadoutWindow, FelAMemoryOpensInTheDefectoscopeWindow) {
    devsim::FelImage image;
    image.layout = devsim::FelLayout::FelA;
    image.number = 42;
    image.setup = {0, 3600, 7, 0, 0, 0};
    for (size_t k = 0; k < 12; ++k) {
        devsim::FelFrame f = devsim::FelSignalFrame(k);
        for (auto& h : f.halves) {
            h.big.assign(27, int32_t(3000 + k));
            h.small.assign(27, int32_t(2000 + k));
        }
        image.frames.push_back(f);
    }
    SimulatedPort port(devsim::MakeByteMemoryModel("fel-a-memory", devsim::FelDump(image)),
                       kLineFormat8N1);
    Read("ФЕЛ-А");
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_NE(ActiveDefectoscopeViewer(), nullptr);
    auto* v = dynamic_cast<TDATVIS_DEFORP*>(&ActiveDefectoscopeViewer()->Window());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    DATAFLOATDIM* big = v->BigCoil();
    ASSERT_NE(big, nullptr);
    const unsigned long n = big->NumbElements();
    ASSERT_EQ(n, 1u + 24u);
    EXPECT_NEAR(RowChannel(*big, n - 1, 99), 3011, 0.01);
    EXPECT_EQ(v->Curve("Время")->NumbElements(), n);

    // "A1" reads its channel of this window's "БД", element for element.
    DATAFLOAT* a1 = v->Curve("A1");
    ASSERT_NE(a1, nullptr);
    auto followsItsChannel = [&] {
        ASSERT_EQ(a1->NumbElements(), n);
        for (unsigned long e = 1; e < n; ++e)
            EXPECT_FLOAT_EQ(DATAFLOAT::ReadValue(a1->GetData(e, 1)),
                            RowChannel(*big, e, v->ChannelA1()))
                << e;
    };
    followsItsChannel();
    v->PB->setText("99");
    v->UpDownSBClick();
    EXPECT_EQ(v->ChannelA1(), 99);
    followsItsChannel();
    EXPECT_FALSE(v->grab().isNull());
}

// The channel curves of a read-out are given their points made off the
// window's thread with the coils' rows; drawn from them, the window shows
// exactly what drawing from the rows shows. A channel typed into a box
// drops its curve's points, and only that curve's.
TEST_F(DefectoscopeReadoutWindow, ChannelCurvesDrawTheirPointsMadeAheadAsTheirRows) {
    TDATVIS_DEFORP* v = ReadOrp1();
    ASSERT_NE(v, nullptr);
    DATAFLOAT* a1 = v->Curve("A1");
    DATAFLOAT* a2 = v->Curve("A2");
    ASSERT_TRUE(a1 && a2);
    const unsigned long n = a1->NumbElements();
    ASSERT_GT(n, 300u);
    for (DATAFLOAT* c : {a1, a2}) {
        SCOPED_TRACE(c->NameStr());
        const POSITIONPHYS* kept = c->KeptPoints();
        ASSERT_NE(kept, nullptr);
        for (unsigned long e = 1; e < n; ++e) {
            ASSERT_EQ(Bits(kept[e].x), Bits(c->GetIndex(e, 1))) << e;
            ASSERT_EQ(Bits(kept[e].y), Bits(DATAFLOAT::ReadValue(c->GetData(e, 1)))) << e;
        }
    }
    v->FullRedraw();
    const QImage fromKept = v->grab().toImage();
    ASSERT_NE(a1->KeptPoints(), nullptr);
    a1->KeepPoints({});
    a2->KeepPoints({});
    v->FullRedraw();
    EXPECT_EQ(v->grab().toImage(), fromKept);

    // Kept again, then another channel in the box of "A1".
    for (DATAFLOAT* c : {a1, a2}) {
        std::vector<POSITIONPHYS> points(n);
        for (unsigned long e = 1; e < n; ++e)
            points[e] = {c->GetIndex(e, 1), DATAFLOAT::ReadValue(c->GetData(e, 1))};
        ASSERT_TRUE(c->KeepPoints(std::move(points)));
    }
    v->PB->setText(QString::number(v->ChannelA1() + 1));
    v->UpDownSBClick();
    EXPECT_EQ(a1->KeptPoints(), nullptr);
    EXPECT_NE(a2->KeptPoints(), nullptr);
    // An edit of the coil drops them too.
    v->SmallCoil()->Edited();
    EXPECT_EQ(a2->KeptPoints(), nullptr);
}

// What a user does: a memory read from the simulated ФЕЛ-ОРП1, then a double
// click in the middle of the plot opens "Спады" on the sample shown there.
TEST_F(DefectoscopeReadoutWindow, ADoubleClickOpensTheDecayOfTheSampleUnderIt) {
    TDATVIS_DEFORP* v = ReadOrp1();
    ASSERT_NE(v, nullptr);
    DATAFLOAT* time = v->Curve("Время");
    const float middle = (*time->MinIndex() + *time->MaxIndex()) / 2;
    const unsigned long n = v->BigCoil()->NumbElements();
    const QPoint p = editingtest::EmptyAt(v, middle);
    long opened = -1;
    QTimer::singleShot(0, [&] {
        if (auto* w = qobject_cast<TOSCILLFORM*>(QApplication::activeModalWidget())) {
            opened = long(w->CurrentElement());
            w->reject();
        }
    });
    editingtest::Mouse(v, QEvent::MouseButtonPress, p, Qt::LeftButton);
    editingtest::Mouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton);
    deftest::DoubleClick(v->DVBOX, p);
    QApplication::processEvents();
    ASSERT_GT(opened, 0) << "no decay window";
    EXPECT_NEAR(double(opened), double(n) / 2, double(n) / 20);
}

}  // namespace
