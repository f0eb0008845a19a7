// labels: memory
// "Спады": opened by a double click of the defectoscope window, stepping
// inside every series, the lists, the read-out over channels, the rubber
// band, and the series back on the window's own surface when it closes.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "defectoscope_editing.h"
#include "grafon/legendflt.h"
#include "grafon/legendfltdim.h"
#include "toolviewers/decaywindow.h"

using namespace deftest;

namespace {

std::vector<std::string> Lines(QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
}

// Double-clicks the window at p and runs look on the decay window it opens
// (then closes it); false when none opened.
bool OpenAt(TDATVIS_DEFORP* v, QPoint p, const std::function<void(TOSCILLFORM&)>& look) {
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TOSCILLFORM*>(QApplication::activeModalWidget());
        if (!w) return;
        opened = true;
        look(*w);
        w->reject();
    });
    Mouse(v, QEvent::MouseButtonPress, p, Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton);
    DoubleClick(v->DVBOX, p);
    // The shot that did not find a window runs here.
    QApplication::processEvents();
    return opened;
}

// Each coil's legend spans the smallest and the largest channel value of
// the row shown, and no more than a little beyond; its channels run from
// the plot's left end to its right end.
void ExpectRowsWhole(TOSCILLFORM& w, const std::vector<DATAFLOATDIM*>& coils) {
    PLANSHET* surface = w.ViewSurface();
    for (DATAFLOATDIM* s : coils) {
        SCOPED_TRACE(s->NameStr());
        const float channels = float(s->NumbFltEl());
        EXPECT_FLOAT_EQ(s->Point2PhysA(0, surface, 0), 0.0f);
        EXPECT_NEAR(s->Point2PhysA(surface->LengthAbsciss(), surface, 0), channels,
                    0.01f * channels);
        const float* row = static_cast<const float*>(s->GetData(w.CurrentElement(), 1));
        const auto [lo, hi] = std::minmax_element(row, row + s->NumbFltEl());
        auto* legend = dynamic_cast<LEGENDFLTDIM*>(s->Legend());
        ASSERT_NE(legend, nullptr);
        EXPECT_FLOAT_EQ(legend->LowerValue, *lo);
        EXPECT_GE(legend->UpperValue, *hi);
        EXPECT_LT(legend->UpperValue - *hi, 0.02f * (*hi - *lo));
    }
}

// The label of the sample's index field.
QLabel* IndexLabel(TOSCILLFORM& w) {
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->buddy() == w.INDEXOSCILL) return l;
    return nullptr;
}

class DecayWindow : public ::testing::Test {
  protected:
    void SetUp() override { v = ShownFelA(); }
    void TearDown() override { CloseViewer(v); }
    QPointer<TDATVIS_DEFORP> v;
};

}  // namespace

// The window opens on the element after the one clicked, with the coils on
// its surface drawn as lines; "БД" lists under "Большая", "МД" under
// "Малая", each list ending in a blank line.
TEST_F(DecayWindow, OpensOnTheNextElement) {
    DATAFLOATDIM* big = v->BigCoil();
    DATAFLOATDIM* small = v->SmallCoil();
    std::string prefix;
    ASSERT_TRUE(OpenAt(v, EmptyAt(v, 30.2f), [&](TOSCILLFORM& w) {
        prefix = w.ViewPrefix();
        ASSERT_TRUE(prefix.starts_with("OSCILL"));
        EXPECT_EQ(prefix.find_first_not_of("0123456789", 6), std::string::npos) << prefix;
        EXPECT_EQ(w.windowTitle(), "Спады");
        EXPECT_TRUE(w.isModal());
        // Sample 30 is element 31; the window shows element 32.
        EXPECT_EQ(w.CurrentElement(), 32u);
        EXPECT_EQ(w.INDEXOSCILL->text(), "31.000");
        EXPECT_EQ(big->PlanshetCurrent(), w.ViewSurface());
        EXPECT_EQ(small->PlanshetCurrent(), w.ViewSurface());
        EXPECT_EQ(DrawBlockDimOf(big->PencilCurrent())->TYPEDRAW, 7);
        EXPECT_EQ(big->LegParam().TITLEO.value_or(""), "  БД");
        const std::vector<std::string> bigLines = Lines(w.BIGOSCILL);
        const std::vector<std::string> smallLines = Lines(w.SMALLOSCILL);
        ASSERT_EQ(bigLines.size(), 101u);
        ASSERT_EQ(smallLines.size(), 51u);
        EXPECT_EQ(bigLines[0], "17");
        EXPECT_EQ(bigLines[2], "62");
        EXPECT_EQ(bigLines[100], " ");
        EXPECT_EQ(smallLines[4], "35");
        EXPECT_EQ(smallLines[50], " ");
        EXPECT_EQ(w.Timer1().interval(), 100);
    }));
    // Back on the view as they were, and the view paints them.
    EXPECT_EQ(big->PlanshetCurrent(), v->ViewPlanshet());
    EXPECT_EQ(small->PlanshetCurrent(), v->ViewPlanshet());
    EXPECT_EQ(DrawBlockDimOf(big->PencilCurrent())->TYPEDRAW, 263);
    EXPECT_EQ(DrawBlockDimOf(big->PencilCurrent())->SCALEA, 1.0f);
    EXPECT_EQ(big->LegParam().TITLEO.value_or(""), "~ БД");
    EXPECT_EQ(FindNamed(prefix), nullptr);
    v->FullRedraw();
    // The next window's surface is numbered one on.
    std::string next;
    ASSERT_TRUE(OpenAt(v, EmptyAt(v, 30.2f), [&](TOSCILLFORM& w) { next = w.ViewPrefix(); }));
    EXPECT_EQ(next, "OSCILL" + std::to_string(std::stoul(prefix.substr(6)) + 1));
}

// The sample is the one the view shows under the pointer: the curves' time
// axis, fitted to the record, not the coils' own frame (which the view does
// not draw) decides it.
TEST_F(DecayWindow, OpensOnTheSampleTheViewShowsThere) {
    for (OBJ* o : v->OwnObjects())
        if (std::string(o->TypeObj()) == DATAFLOAT::kClassName)
            if (DrawBlockFlt* b = static_cast<DATAFLOAT*>(o)->Block()) b->SCALEA = 0.5f;
    v->FullRedraw();
    ASSERT_TRUE(OpenAt(v, EmptyAt(v, 30.2f), [&](TOSCILLFORM& w) {
        EXPECT_EQ(w.CurrentElement(), 32u);
        EXPECT_EQ(w.INDEXOSCILL->text(), "31.000");
    }));
    EXPECT_FALSE(OpenAt(v, EmptyAt(v, 120), [](TOSCILLFORM&) {}));
}

// At the last element the window stays there; left of the data nothing
// opens and the coils stay on the view.
TEST_F(DecayWindow, EdgesOfTheRecord) {
    ASSERT_TRUE(OpenAt(v, EmptyAt(v, 99.8f), [&](TOSCILLFORM& w) {
        EXPECT_EQ(w.CurrentElement(), 101u);
        w.UpDownOSCILLClick(+1);
        EXPECT_EQ(w.CurrentElement(), 101u);
        w.SetCurrentElement(1);
        w.UpDownOSCILLClick(-1);
        EXPECT_EQ(w.CurrentElement(), 1u);
        // "Авто" runs the timer; each tick is one step.
        w.Auto->click();
        EXPECT_TRUE(w.Timer1().isActive());
        w.Timer1Timer();
        EXPECT_EQ(w.CurrentElement(), 2u);
        w.Auto->click();
        EXPECT_FALSE(w.Timer1().isActive());
    }));
    EXPECT_FALSE(OpenAt(v, EmptyAt(v, -3), [](TOSCILLFORM&) {}));
    EXPECT_EQ(v->BigCoil()->PlanshetCurrent(), v->ViewPlanshet());
}

// Series of different lengths: each is read only inside its own elements.
TEST_F(DecayWindow, StepsInsideTheShorterSeries) {
    // Under the root, where the window looks for its series.
    DATAFLOATDIM* shorter =
        new_DATAFLOATDIM("LS&decay", 3, 0, nullptr, 1, false, false, false, false);
    DATAFLOATDIM* longer =
        new_DATAFLOATDIM("MS&decay", 2, 0, nullptr, 1, false, false, false, false);
    for (DATAFLOATDIM* s : {shorter, longer}) {
        s->PencilCurrent(new_PENCIL(std::string("Pen") + s->Name(), nullptr));
        s->GrowthStep(4096);
        const float row[3] = {1, 2, 3};
        for (int i = 0; i < (s == shorter ? 3 : 6); ++i) s->SetData(row, float(i));
        int32_t type = 263;
        DataDrawFltDimPencil(s->PencilCurrent(), "TYPEDRAW", &type);
    }
    {
        TOSCILLFORM w;
        ASSERT_TRUE(w.Borrow(shorter, 1));
        ASSERT_TRUE(w.Borrow(longer, 1));
        w.SetCurrentElement(3);
        w.UpDownOSCILLClick(+1);
        EXPECT_EQ(w.CurrentElement(), 3u);
        EXPECT_EQ(Lines(w.BIGOSCILL), (std::vector<std::string>{"1", "2", "3", " "}));
        EXPECT_EQ(Lines(w.SMALLOSCILL), (std::vector<std::string>{"1", "2", " "}));
    }
    // Deleted unclosed: the series are back where they were (nowhere).
    EXPECT_EQ(shorter->PlanshetCurrent(), nullptr);
    EXPECT_EQ(DrawBlockDimOf(shorter->PencilCurrent())->TYPEDRAW, 263);
    delete_OBJ(shorter);
    delete_OBJ(longer);
}

// The read-out lists the channel under the pointer, truncated toward zero;
// a band drawn leftward restores the channels 0..100 and fits the values.
TEST_F(DecayWindow, ReadOutAndBands) {
    ASSERT_TRUE(OpenAt(v, EmptyAt(v, 10.2f), [&](TOSCILLFORM& w) {
        w.resize(742, 494);
        w.FullRedraw();
        PLANSHET* s = w.ViewSurface();
        DATAFLOATDIM* big = v->BigCoil();
        const int y = s->LengthOrdinat() / 2;
        auto at = [&](float channel) {
            const POSITIONPOINT p = s->ConvertAO2Rel(big->Phys2PointA(channel, s, 0), y);
            return QPoint(p.x, p.y);
        };
        auto move = [&](QPoint p) {
            QMouseEvent e(QEvent::MouseMove, QPointF(p), w.OSCILLVIS->mapToGlobal(QPointF(p)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w.OSCILLVIS, &e);
            return w.SBOSCILL->currentMessage().toStdString();
        };
        // Element 12 is sample 11. "МД" has half the channels over the
        // same width: where "БД" is at channel 5.6 it is at 2.8.
        EXPECT_EQ(move(at(5.6f)), "БД=55( 5 ) МД=13( 2 ) ");
        EXPECT_EQ(move(at(-0.4f)), "БД=17( 0 ) МД=11( 0 ) ");
        EXPECT_EQ(move(at(-2.5f)), "");
        // Before any band the scroll bar moves nothing.
        w.SCROLLOSCILLScroll(20000);
        EXPECT_EQ(w.RangeEnd(), 0.0f);

        auto drag = [&](QPoint from, QPoint to) {
            for (auto [type, p] : {std::pair{QEvent::MouseButtonPress, from},
                                   std::pair{QEvent::MouseButtonRelease, to}}) {
                QMouseEvent e(type, QPointF(p), w.OSCILLVIS->mapToGlobal(QPointF(p)),
                              Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
                QApplication::sendEvent(w.OSCILLVIS, &e);
            }
        };
        drag(at(40), at(20));
        EXPECT_EQ(w.RangeBegin(), 0.0f);
        EXPECT_EQ(w.RangeEnd(), 100.0f);
        EXPECT_EQ(w.ZoomedView(), 0);
        const DrawBlockFltDim* b = DrawBlockDimOf(big->PencilCurrent());
        EXPECT_FLOAT_EQ(b->SCALEA, 100.0f / (s->ResolutionA() * s->LengthAbsciss()));
        EXPECT_EQ(b->BEGGRENA, 0.0f);
        // Row of sample 11: 17, then 11 * c up to 1089.
        EXPECT_EQ(b->BEGGRENO, 11.0f);
        drag(at(20), at(40));
        EXPECT_EQ(w.ZoomedView(), 1);
    }));
    EXPECT_EQ(DrawBlockDimOf(v->BigCoil()->PencilCurrent())->SCALEA, 1.0f);
}

// The first view shows the whole row it opens on: each coil's legend spans
// the smallest and the largest channel value of the element shown, and no
// more than a little beyond; its channels run from the plot's left end to
// its right end.
TEST_F(DecayWindow, FirstViewShowsTheWholeRowShown) {
    ASSERT_TRUE(OpenAt(v, EmptyAt(v, 30.2f), [&](TOSCILLFORM& w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ExpectRowsWhole(w, {v->BigCoil(), v->SmallCoil()});
        // The defectoscope window behind repaints (uncovered by a move, say):
        // the coils lent to "Спады" stay as "Спады" lays them out.
        SCOPED_TRACE("after the window behind repainted");
        v->FullRedraw();
        ExpectRowsWhole(w, {v->BigCoil(), v->SmallCoil()});
    }));
}

// A step by the arrows to a row that runs past the scale fits the scale to
// it; a step to a row the scale still holds keeps the scale. The field
// beside the arrows is labelled with what it shows, the sample's time in
// minutes.
TEST_F(DecayWindow, StepsFitOnlyARowTheScaleDoesNotHold) {
    ASSERT_TRUE(OpenAt(v, EmptyAt(v, 30.2f), [&](TOSCILLFORM& w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        auto* up = w.UpDownOSCILL->findChild<QToolButton*>("up");
        auto* down = w.UpDownOSCILL->findChild<QToolButton*>("down");
        ASSERT_TRUE(up && down);
        // Each sample's row rises over the one before.
        QTest::mouseClick(up, Qt::LeftButton);
        EXPECT_EQ(w.CurrentElement(), 33u);
        ExpectRowsWhole(w, {v->BigCoil(), v->SmallCoil()});
        const DrawBlockFltDim fitted = *DrawBlockDimOf(v->BigCoil()->PencilCurrent());
        QTest::mouseClick(down, Qt::LeftButton);
        EXPECT_EQ(w.CurrentElement(), 32u);
        const DrawBlockFltDim* kept = DrawBlockDimOf(v->BigCoil()->PencilCurrent());
        EXPECT_EQ(kept->BEGGRENO, fitted.BEGGRENO);
        EXPECT_EQ(kept->SCALEO, fitted.SCALEO);
        // "Авто" steps the same way.
        w.Auto->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.CurrentElement() >= 35; }, 20000));
        w.Auto->click();
        ExpectRowsWhole(w, {v->BigCoil(), v->SmallCoil()});
        QLabel* index = IndexLabel(w);
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(index->text(), "Время отсчёта, мин");
        EXPECT_EQ(w.INDEXOSCILL->text(),
                  QString::asprintf("%.3f", v->BigCoil()->GetIndex(w.CurrentElement(), 1)));
    }));
}

// No resize changes what the legends span, before the user's first input
// or after it: made taller, stepped back by an arrow, and sized back, the
// window shows every coil's row whole.
TEST_F(DecayWindow, ResizeAndBackKeepsTheValueRanges) {
    ASSERT_TRUE(OpenAt(v, EmptyAt(v, 30.2f), [&](TOSCILLFORM& w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        PLANSHET* surface = w.ViewSurface();
        const std::vector<DATAFLOATDIM*> coils = {v->BigCoil(), v->SmallCoil()};
        auto expectRanges = [&](const std::vector<std::pair<float, float>>& before) {
            for (size_t i = 0; i < coils.size(); ++i) {
                SCOPED_TRACE(coils[i]->NameStr());
                auto* legend = dynamic_cast<LEGENDFLTDIM*>(coils[i]->Legend());
                ASSERT_NE(legend, nullptr);
                EXPECT_FLOAT_EQ(legend->LowerValue, before[i].first);
                EXPECT_FLOAT_EQ(legend->UpperValue, before[i].second);
            }
        };
        auto ranges = [&] {
            std::vector<std::pair<float, float>> out;
            for (DATAFLOATDIM* s : coils)
                if (auto* legend = dynamic_cast<LEGENDFLTDIM*>(s->Legend()))
                    out.emplace_back(legend->LowerValue, legend->UpperValue);
            return out;
        };
        auto resize = [&](QSize size) {
            const int before = surface->LengthOrdinat();
            w.resize(size);
            return QTest::qWaitFor([&] { return surface->LengthOrdinat() != before; }, 20000);
        };
        const QSize opened = w.size();
        const auto atOpen = ranges();
        ASSERT_EQ(atOpen.size(), coils.size());
        ASSERT_TRUE(resize(opened + QSize(0, 300)));
        expectRanges(atOpen);
        QTest::mouseClick(w.UpDownOSCILL->findChild<QToolButton*>("down"), Qt::LeftButton);
        EXPECT_EQ(w.CurrentElement(), 31u);
        const auto stepped = ranges();
        ASSERT_TRUE(resize(opened));
        expectRanges(stepped);
        for (DATAFLOATDIM* s : coils) {
            SCOPED_TRACE(s->NameStr());
            const float* row = static_cast<const float*>(s->GetData(w.CurrentElement(), 1));
            const auto [lo, hi] = std::minmax_element(row, row + s->NumbFltEl());
            auto* legend = dynamic_cast<LEGENDFLTDIM*>(s->Legend());
            EXPECT_LE(legend->LowerValue, *lo);
            EXPECT_GE(legend->UpperValue, *hi);
        }
    }));
}

// At its default size the window's parts lie side by side: the plot, the
// labelled sample index with its arrows, the two labelled lists, "Авто",
// the scroll bar and the status bar, none over another.
TEST_F(DecayWindow, DefaultSizeLaysItsPartsSideBySide) {
    ASSERT_TRUE(OpenAt(v, EmptyAt(v, 30.2f), [&](TOSCILLFORM& w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.size(), QSize(742, 494));
        QLabel* index = IndexLabel(w);
        ASSERT_NE(index, nullptr);
        const std::vector<QWidget*> parts = {w.OSCILLVIS,    index,          w.INDEXOSCILL,
                                             w.UpDownOSCILL, w.BIGOSCILL,    w.SMALLOSCILL,
                                             w.Auto,         w.SCROLLOSCILL, w.SBOSCILL};
        std::vector<QRect> at;
        for (QWidget* p : parts) {
            ASSERT_TRUE(p->isVisible()) << p->objectName().toStdString();
            at.emplace_back(p->mapTo(&w, QPoint()), p->size());
            EXPECT_TRUE(w.rect().contains(at.back())) << p->objectName().toStdString();
        }
        for (size_t i = 0; i < at.size(); ++i)
            for (size_t j = i + 1; j < at.size(); ++j)
                EXPECT_FALSE(at[i].intersects(at[j]))
                    << parts[i]->objectName().toStdString() << " and "
                    << parts[j]->objectName().toStdString();
    }));
}

// At every size the window is given (maximised, wider than the screen,
// back at its own) the plot shows the channels it showed across its whole
// width: the whole row before a zoom, the band's channels after one.
TEST_F(DecayWindow, ChannelsSpanThePlotAtEverySize) {
    ASSERT_TRUE(OpenAt(v, EmptyAt(v, 30.2f), [&](TOSCILLFORM& w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        PLANSHET* surface = w.ViewSurface();
        DATAFLOATDIM* big = v->BigCoil();
        const std::vector<DATAFLOATDIM*> coils = {big, v->SmallCoil()};
        const QSize opened = w.size();
        // The plot laid out again at another width.
        auto widthChanges = [&](const std::function<void()>& change) {
            const int before = surface->LengthAbsciss();
            change();
            return QTest::qWaitFor([&] { return surface->LengthAbsciss() != before; }, 20000);
        };
        const std::pair<const char*, std::function<void()>> sizes[] = {
            {"maximised", [&] { w.showMaximized(); }},
            {"wider",
             [&] {
                 w.showNormal();
                 w.resize(opened + QSize(900, 0));
             }},
            {"back", [&] { w.resize(opened); }},
        };
        for (const auto& [what, change] : sizes) {
            SCOPED_TRACE(what);
            ASSERT_TRUE(widthChanges(change));
            ExpectRowsWhole(w, coils);
        }
        // Zoomed to the channels 20 to 40 by a band, then widened.
        auto at = [&](float channel, int y) {
            const POSITIONPOINT p = surface->ConvertAO2Rel(big->Phys2PointA(channel, surface, 0), y);
            return QPointF(p.x, p.y);
        };
        const int height = surface->LengthOrdinat();
        for (auto [type, p] : {std::pair{QEvent::MouseButtonPress, at(20, height / 4)},
                               std::pair{QEvent::MouseButtonRelease, at(40, height / 2)}}) {
            QMouseEvent e(type, p, w.OSCILLVIS->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(w.OSCILLVIS, &e);
        }
        ASSERT_EQ(w.ZoomedView(), 1);
        auto ends = [&] {
            return std::pair{big->Point2PhysA(0, surface, 0),
                             big->Point2PhysA(surface->LengthAbsciss(), surface, 0)};
        };
        const auto zoomed = ends();
        EXPECT_NEAR(zoomed.first, 20.0f, 0.5f);
        EXPECT_NEAR(zoomed.second, 40.0f, 0.5f);
        ASSERT_TRUE(widthChanges([&] { w.resize(opened + QSize(900, 0)); }));
        EXPECT_NEAR(ends().first, zoomed.first, 0.2f);
        EXPECT_NEAR(ends().second, zoomed.second, 0.2f);
    }));
}
