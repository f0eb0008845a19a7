// labels: thread
// The column view of a coil series read the ways the program reads it: a
// strip at once (as the drawing reads it) gives what the record reads give
// and draws what they draw, and the answers a view hands out by pointer stay
// each view's and each thread's while other views and threads read on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "grafon/planshet.h"
#include "grafon/windowcanvas.h"
#include "survey/coilcolumn.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "survey_support.h"

namespace {

constexpr int kChannels = 27;
constexpr unsigned long kRows = 40;

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Row r (record r + 1) at index r / 4 holds 100 * r + channel in every
// channel, channel 26 unset, and channel 3 unset in every fifth row.
struct Column {
    std::unique_ptr<DATAFLOATDIM> coil{
        new_DATAFLOATDIM("coil&test", kChannels, 0, nullptr, 1, false, false, false, false)};
    std::unique_ptr<DATAFLOAT> view{new_DATAFLOAT("column&test", 0, nullptr)};

    explicit Column(unsigned long rows = kRows) {
        for (unsigned long r = 0; r < rows; ++r) {
            float row[kChannels];
            for (int c = 0; c < kChannels; ++c) row[c] = float(100 * r + c);
            std::memcpy(&row[26], &kUnsetWord, 4);
            if (r % 5 == 0) std::memcpy(&row[3], &kUnsetWord, 4);
            coil->SetData(row, float(r) / 4);
        }
        InstallCoilColumn(view.get(), coil.get());
    }
    // The value bits of record i through the view's hooks.
    uint32_t Value(unsigned long i) { return *static_cast<const uint32_t*>(view->GetData(i, 1)); }
};

void* NoRow(DATA* s, unsigned long i) {
    return s->GetData(i, 0);
}

TEST(CoilColumn, AStripReadAtOnceGivesWhatTheRecordReadsGive) {
    struct Case {
        const char* name;
        int channel;
        unsigned long first, n;
        unsigned long rows = kRows;
        bool sourceHooked = false;
    };
    const unsigned long all = kRows + 1;  // with record 0
    const Case cases[] = {
        {"every row, channel 0", 0, 1, kRows},
        {"every row, channel 7", 7, 1, kRows},
        {"a channel unset in some rows", 3, 1, kRows},
        {"the last channel, unset", 26, 1, kRows},
        {"past the row", 27, 1, kRows},
        {"a negative channel", -1, 1, kRows},
        {"from the null record", 5, 0, all},
        {"a stretch inside", 12, 17, 9},
        {"reaching past the last row", 4, kRows - 3, 6},
        {"the source's own hook between", 7, 1, kRows, kRows, true},
        {"a source with only the null row", 2, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Column col(c.rows);
        if (c.sourceHooked) col.coil->Hooks.GetData = NoRow;
        SetCoilColumnChannel(col.view.get(), c.channel);
        ASSERT_NE(col.view->Hooks.ReadPoints, nullptr);
        std::vector<POSITIONPHYS> strip(c.n);
        col.view->Hooks.ReadPoints(col.view.get(), c.first, c.n, strip.data());
        for (unsigned long k = 0; k < c.n; ++k) {
            const unsigned long i = c.first + k;
            SCOPED_TRACE(i);
            EXPECT_EQ(Bits(strip[k].x), Bits(col.view->GetIndex(i, 1)));
            EXPECT_EQ(Bits(strip[k].y), col.Value(i));
        }
    }
}

// Row r's value in a view of channel c.
uint32_t Want(unsigned long i, int c) {
    return Bits(float(100 * (i - 1) + c));
}

TEST(CoilColumn, AnAnswerStaysWhileOtherViewsAndThreadsRead) {
    Column col;
    std::unique_ptr<DATAFLOAT> second{new_DATAFLOAT("column&second", 0, nullptr)};
    InstallCoilColumn(second.get(), col.coil.get());
    SetCoilColumnChannel(col.view.get(), 4);
    SetCoilColumnChannel(second.get(), 9);

    // One thread, two views read by turns.
    for (unsigned long i = 1; i <= kRows; ++i) {
        const auto* a = static_cast<const uint32_t*>(col.view->GetData(i, 1));
        const auto* b = static_cast<const uint32_t*>(second->GetData(kRows + 1 - i, 1));
        const auto* max = static_cast<const float*>(second->MaxValue());
        EXPECT_EQ(*a, Want(i, 4)) << i;
        EXPECT_EQ(*b, Want(kRows + 1 - i, 9)) << i;
        EXPECT_EQ(*max, float(100 * (kRows - 1) + 9));
    }

    // An answer one thread holds while another thread reads the same view.
    std::promise<void> held, readMeanwhile;
    std::future<uint32_t> first = std::async(std::launch::async, [&] {
        const auto* p = static_cast<const uint32_t*>(col.view->GetData(1UL, 1));
        held.set_value();
        readMeanwhile.get_future().wait();
        return *p;
    });
    held.get_future().wait();
    EXPECT_EQ(col.Value(kRows), Want(kRows, 4));
    readMeanwhile.set_value();
    EXPECT_EQ(first.get(), Want(1, 4));

    // Both views read through on two threads at once.
    auto readAll = [&](DATA* v, int c) {
        int wrong = 0;
        for (int pass = 0; pass < 20; ++pass)
            for (unsigned long i = 1; i <= kRows; ++i) {
                const auto* p = static_cast<const uint32_t*>(v->GetData(i, 1));
                const auto* at =
                    static_cast<const uint32_t*>(v->DATA::GetData(float(i - 1) / 4, 1));
                wrong += *p != Want(i, c) || *at != Want(i, c);
            }
        return wrong;
    };
    std::future<int> other = std::async(
        std::launch::async, [&] { return readAll(second.get(), 9) + readAll(col.view.get(), 4); });
    EXPECT_EQ(readAll(col.view.get(), 4) + readAll(second.get(), 9), 0);
    EXPECT_EQ(other.get(), 0);
}

// The ВЕРОН window's column view drawn from a strip read at once and drawn
// record by record shows the same pixels; a column of an unset channel
// shows none of them, so the column is in the picture.
TEST(CoilColumn, TheColumnDrawnFromAStripLooksAsDrawnRecordByRecord) {
    surveytest::Root();
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("strip", 0));
    w->setWindowState(Qt::WindowNoState);
    w->resize(1000, 700);
    w->show();
    QApplication::processEvents();
    auto* coil = FindNamedAs<DATAFLOATDIM>("ЛМкатушка&" + w->DecayPlanName());
    auto* view = FindNamedAs<DATAFLOAT>("ЛМ&" + w->PlotPlanName());
    ASSERT_TRUE(coil && view);
    // Far more rows than the plot has pixels across, with a gap of unset
    // values, so that drawing thins them.
    for (int r = 0; r < 5000; ++r) {
        float row[kChannels];
        for (int c = 0; c < kChannels; ++c) row[c] = float(1000 * std::sin(0.013 * r + c) + c);
        if (r >= 2000 && r < 2300) std::memcpy(&row[5], &kUnsetWord, 4);
        std::memcpy(&row[26], &kUnsetWord, 4);
        coil->SetData(row, float(r) / 60);
    }
    auto picture = [&](int channel) {
        w->SetSurveyChannel(channel);
        w->ManualClick();
        w->Paint();
        return w->GRAPH_BOX->Canvas()->Image().copy();
    };
    ASSERT_NE(view->Hooks.ReadPoints, nullptr);
    const QImage strip = picture(5);
    const QImage unset = picture(26);
    const auto reader = view->Hooks.ReadPoints;
    view->Hooks.ReadPoints = nullptr;
    const QImage byRecord = picture(5);
    view->Hooks.ReadPoints = reader;
    EXPECT_TRUE(strip == byRecord);
    EXPECT_FALSE(strip == unset);
}

}  // namespace
