// labels: memory
// The device-data viewer: the curves of each model, naming, ownership of
// objects by suffix, closing, and the maker the conversion calls.

#include <gtest/gtest.h>

#include <QPointer>
#include <memory>

#include "common/support.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "records/recordhandover.h"
#include "viewer_support.h"
#include "viewers/datadevvischannels.h"

using namespace viewertest;

namespace {

using Names = std::vector<std::string>;

// Curves that "/all" puts between the time curve and P, T for КЕБ and ТЕВО-42. ГК, ПЕЛ-32 and ГОЗ
// add their own raw curves instead, so their rows spell them out. The order counts, because the
// lists are compared element by element.
const Names kGaugeAll = {"TАЦП", "PАЦП", "TPАЦП", "U", "TP"};

// The result is seeded with "Время", so each expected list starts with the time curve and Join({})
// means a viewer holding that curve alone, as for ФЕЛ-А.
Names Join(std::initializer_list<Names> parts) {
    Names out{"Время"};
    for (const Names& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(DeviceDataViewer, CurvesOfEachModelInOrder) {
    struct Case {
        const char* model;
        bool all;
        Names curves;
        bool termHidden;
    };
    const Case cases[] = {
        {"КЕБ", false, Join({{"P", "T"}}), false},
        {"КЕБ", true, Join({kGaugeAll, {"P", "T"}}), false},
        {"ДОНК-5.2", false, Join({{"P", "T", "ЛМ"}}), false},
        {"ТЕВО-42", false, Join({{"P", "T", "ЛМ", "ГК", "РЕЗ", "Д"}}), false},
        {"ТЕВО-42", true,
         Join({kGaugeAll, {"P", "T", "ЛМ", "ГК", "РЕЗ", "Д", "Д1", "ГКАЦП", "РЕЗАЦП", "Д2"}}),
         false},
        {"ГК", false, Join({{"ГК", "U"}}), true},
        {"ПЕЛ-32", true, Join({{"ГК", "ГКАЦП", "U"}}), true},
        {"ГОЗ", false, Join({{"T"}}), true},
        {"ГОЗ", true, Join({{"T", "TАЦП", "U"}}), true},
        {"ФЕЛ-А", true, Join({}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.all ? " /all" : ""));
        QPointer<TDATADEVVIS> v = MakeViewer(c.model, c.all);
        EXPECT_EQ(CurveNames(*v), c.curves);
        // isHidden() tells whether the widget itself was hidden, not whether it can be seen, so
        // the answer does not depend on the viewer's window being shown.
        EXPECT_EQ(v->TERM->isHidden(), c.termHidden);
        // Only ТЕВО-42 labels its time axis with dates.
        const char typeDrawA = v->Curve("Время")->LegParam().TYPEDRAWA;
        EXPECT_EQ(typeDrawA, std::string(c.model) == "ТЕВО-42" ? 2 : 1);
        CloseViewer(v);
        // A QPointer turns null when its object is destroyed, so this proves that closing deletes
        // the viewer and does not merely hide it.
        EXPECT_TRUE(v.isNull());
    }
}

// Colours, draw types and titles are the ones the engineer knows the curves
// by; the first "/all" curve starts the record afresh and the larger
// capacity begins after it.
TEST(DeviceDataViewer, CurveRecordsOfAGaugeWithAll) {
    QPointer<TDATADEVVIS> v = MakeViewer("КЕБ", true);
    struct Expect {
        const char* curve;
        int32_t colour;
        int32_t typeDraw;
        const char* titleO;
        const char* titleA;
    };
    // The titles are compared character by character, so the leading blanks and the "~" marks, as
    // in "~ " against "~", are part of what is expected.
    const Expect expected[] = {
        {"Время", 0x0000FF, 2, "~", "Время"},
        {"TАЦП", 0x630063, 7, " Температура, ед.ацп", "~ "},
        {"TPАЦП", 0x007F00, 7, " Температура датчика давление, ед.ацп", "~"},
        {"P", 0xFF0000, 7, " Давление, МПа", "~"},
        {"T", 0x0000FF, 1, "~Температура, град.С", "~"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.curve);
        DATAFLOAT* c = v->Curve(e.curve);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->PencilCurrent()->COLOR, e.colour);
        EXPECT_EQ(c->Block()->TYPEDRAW, e.typeDraw);
        // A title that was never set reads as "?", which matches no expected title, so a missing
        // one fails here instead of passing for an empty one.
        EXPECT_EQ(c->LegParam().TITLEO.value_or("?"), e.titleO);
        EXPECT_EQ(c->LegParam().TITLEA.value_or("?"), e.titleA);
        // Pens follow the same naming by suffix as the curves: for curve P of a viewer with prefix
        // "DATADEVVISX (1)" the pen is "PenP&DATADEVVISX (1)".
        EXPECT_EQ(std::string(c->PencilCurrent()->Name()),
                  "Pen" + std::string(e.curve) + "&" + v->ViewPrefix());
        EXPECT_EQ(c->PlanshetCurrent(), v->ViewPlanshet());
    }
    const auto channels = DeviceDataChannels("КЕБ", true);
    std::vector<uint32_t> capacities;
    for (const auto& c : channels) capacities.push_back(c.capacity);
    // Eight channels in curve order: Время and TАЦП, the first "/all" curve, keep 3000000, and the
    // six from PАЦП to T get 5242880.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{3000000, 3000000, 5242880, 5242880, 5242880,
                                                 5242880, 5242880, 5242880}));
    // "/all" alone does not bring the larger capacity: every ГК channel stays at 3000000.
    for (const auto& c : DeviceDataChannels("ГК", true)) EXPECT_EQ(c.capacity, 3000000u);
    CloseViewer(v);
}

TEST(DeviceDataViewer, TitleFontsFollowTheScreen) {
    struct Case {
        int width, height;
        float kx, ky;
    };
    // Width decides kx and height decides ky, each on its own. 1024 and 768 still give 1.0 while
    // one pixel less gives 1.06, and 1280x700 mixes the two.
    for (const Case& c : {Case{1024, 768, 1.0f, 1.0f}, Case{800, 600, 1.06f, 1.06f},
                          Case{1023, 767, 1.06f, 1.06f}, Case{1280, 700, 1.0f, 1.06f}}) {
        const FontDivisors d = FontDivisorsOf(c.width, c.height);
        EXPECT_EQ(d.kx, c.kx) << c.width;
        EXPECT_EQ(d.ky, c.ky) << c.height;
    }
    // The viewer's title fonts on its own screen: 14/7 and 21/7 divided.
    QPointer<TDATADEVVIS> v = MakeViewer("КЕБ", false);
    const FontDivisors d =
        FontDivisorsOf(v->ViewPlanshet()->WidthPoint(), v->ViewPlanshet()->HightPoint());
    const DataFloatLegParams& p = v->Curve("P")->LegParam();
    // The quotients are cut to whole numbers, not rounded: 14/1.06 = 13.2 gives 13, 7/1.06 = 6.6
    // gives 6 and 21/1.06 = 19.8 gives 19. kx goes with HEIGHT and ky with WIDTH.
    EXPECT_EQ(p.FONTO->HEIGHT, d.kx == 1.0f ? 14 : 13);
    EXPECT_EQ(p.FONTO->WIDTH, d.ky == 1.0f ? 7 : 6);
    EXPECT_EQ(p.FONTA->HEIGHT, d.kx == 1.0f ? 21 : 19);
    CloseViewer(v);
}

// Captions count on over every viewer class; closing never resets them.
TEST(DeviceDataViewer, CaptionsAndPrefixesCountOn) {
    // The counter is global and earlier tests have moved it, so it is set here to make the numbers
    // below exact: the first viewer takes 0, the second 1, and 2 is left for the next.
    ViewerCaptionCounter = 0;
    QPointer<TDATADEVVIS> a = MakeViewer("КЕБ", false);
    CloseViewer(a);
    QPointer<TDATADEVVIS> b = MakeViewer("КЕБ", false);
    EXPECT_EQ(b->windowTitle().toStdString(), "X (1)");
    EXPECT_EQ(b->Caption(), "X (1)");
    // The prefix is "DATADEVVIS" followed by the caption, and the surface carries it as its whole
    // name, so a unique caption number keeps the object names of two viewers apart.
    EXPECT_EQ(b->ViewPrefix(), "DATADEVVISX (1)");
    EXPECT_EQ(std::string(b->ViewPlanshet()->Name()), "DATADEVVISX (1)");
    EXPECT_EQ(b->AbscissaScale(), 0.04f);
    EXPECT_EQ(ViewerCaptionCounter, 2);
    CloseViewer(b);
    ViewerCaptionCounter = 0;
    QPointer<TDATADEVVIS> c = MakeViewer("КЕБ", false);
    EXPECT_EQ(c->Caption(), "X (0)");
    CloseViewer(c);
}

// A viewer owns the objects whose names end in '&' and its prefix, and the
// surface of exactly its prefix: closing one never takes another's, even
// when one's prefix stands inside the other's name.
TEST(DeviceDataViewer, ClosingOneLeavesTheOthersObjects) {
    struct Case {
        const char* titleA;
        uint16_t counterA;
        const char* titleB;
        uint16_t counterB;
    };
    // The second pair is the hard one: the prefixes are "DATADEVVISX (1)" and "DATADEVVISX (1)
    // (12)", so a search for the first anywhere in a name would also hit the objects of the second
    // viewer.
    for (const Case& c : {Case{"X", 1, "X", 12}, Case{"X", 1, "X (1)", 12}}) {
        ViewerCaptionCounter = c.counterA;
        QPointer<TDATADEVVIS> a = MakeViewer("КЕБ", false, c.titleA);
        ViewerCaptionCounter = c.counterB;
        QPointer<TDATADEVVIS> b = MakeViewer("КЕБ", false, c.titleB);
        SCOPED_TRACE(b->ViewPrefix());
        // Copied while the viewer exists, since the lookups after closing still need the name.
        const std::string prefixA = a->ViewPrefix();
        CloseViewer(a);
        EXPECT_TRUE(a.isNull());
        EXPECT_EQ(FindNamedAs<DATAFLOAT>("P&" + prefixA), nullptr);
        EXPECT_EQ(FindNamed(prefixA, PLANSHETWINDOWS98HND::kClassName), nullptr);
        EXPECT_EQ(CurveNames(*b), Names({"Время", "P", "T"}));
        EXPECT_NE(FindNamed(b->ViewPrefix(), PLANSHETWINDOWS98HND::kClassName), nullptr);
        CloseViewer(b);
    }
}

// Closing frees the viewer's own copy of the dump only: the record in hand
// may be another one by then.
TEST(DeviceDataViewer, ClosingKeepsTheRecordInHand) {
    // The dump holds four bytes but its length says three, so the viewer's copy, cut to the
    // length, can be told from the record in hand.
    RecordInHand.RecordDump = {1, 2, 3, 4};
    RecordInHand.RecordDumpLength = 3;
    RecordInHand.RecordArea = "Площадь";
    RecordInHand.RecordStartMinutes = 12.5L;
    QPointer<TDATADEVVIS> v = MakeViewer("КЕБ4", false);
    // The model name is kept apart from the record in hand, so it is filled into a local copy
    // before the viewer gets its own.
    DeviceRecord inHand = RecordInHand;
    inHand.ModelName = DeviceModelName;
    v->SetRecord(ViewerCopyOf(inHand));
    EXPECT_EQ(v->Record().RecordDump, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(v->Record().RecordDumpLength, 3u);
    EXPECT_EQ(v->Record().ModelName, "КЕБ4");
    EXPECT_EQ(v->Record().RecordArea, "Площадь");
    EXPECT_EQ(v->Record().RecordStartMinutes, 12.5L);
    CloseViewer(v);
    // All four bytes are still there, so neither making the shortened copy nor closing the viewer
    // touched the source.
    EXPECT_EQ(RecordInHand.RecordDump, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(RecordInHand.RecordDumpLength, 3u);
}

// A viewer that goes with its owner, never closed, still takes its objects.
TEST(DeviceDataViewer, DeletedWithItsOwnerTakesItsObjects) {
    auto owner = std::make_unique<QWidget>();
    QPointer<TDATADEVVIS> v = MakeViewer("ГОЗ", true, "X", owner.get());
    const std::string prefix = v->ViewPrefix();
    // Deleting a Qt parent deletes its children, so the viewer goes without CloseViewer and its
    // objects must be released on destruction as well.
    owner.reset();
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(FindNamedAs<DATAFLOAT>("T&" + prefix), nullptr);
    EXPECT_EQ(FindNamed(prefix, PLANSHETWINDOWS98HND::kClassName), nullptr);
}

// The conversion makes its viewer through the registry; DATADEVVIS names the
// newest one and forgets it when it goes.
TEST(DeviceDataViewer, MadeThroughTheRegistry) {
    // An empty maker stands for a family that has no viewer; asking for one must give null, not
    // call the empty function.
    RegisterViewerMaker(ViewerFamily::Flowmeter, {});
    EXPECT_EQ(MakeRecordViewer(ViewerFamily::Flowmeter), nullptr);
    RegisterDeviceDataViewer();
    Root();
    DeviceModelName = "КЕБ";
    testsupport::Restore options(CommandLineOptions, "");
    RecordInHand.RecordTitle = "Прибор КЕБ №7";
    RecordViewerWindow* made = MakeRecordViewer(ViewerFamily::DeviceData);
    ASSERT_NE(made, nullptr);
    // The registry returns the base window type. The cast gives null for a viewer of another
    // class, which the next line catches.
    QPointer<TDATADEVVIS> v = dynamic_cast<TDATADEVVIS*>(made);
    ASSERT_FALSE(v.isNull());
    EXPECT_EQ(DATADEVVIS, v.data());
    EXPECT_NE(FindNamedAs<DATAFLOAT>("P&" + made->ViewPrefix()), nullptr);
    // rfind with position 0 tests only the start of the caption; the number after the bracket
    // depends on how many viewers were made before.
    EXPECT_EQ(made->Caption().rfind("Прибор КЕБ №7 (", 0), 0u);
    CloseViewer(v);
    EXPECT_EQ(DATADEVVIS, nullptr);
}

// The two zoom buttons act as one switch with three states: ordinate, abscissa or none. Pressing
// one releases the other and clears its mode, and pressing the one that is down releases it too,
// which a plain exclusive Qt button group would not allow.
TEST(DeviceDataViewer, ZoomButtonsExclusiveAllUpAllowed) {
    QPointer<TDATADEVVIS> v = MakeViewer("КЕБ", false);
    v->ZOOMO->click();
    EXPECT_EQ(v->OrdinateZoomMode(), 1);
    EXPECT_TRUE(v->ZOOMO->isChecked());
    v->ZOOMA->click();
    EXPECT_EQ(v->OrdinateZoomMode(), 0);
    EXPECT_EQ(v->AbscissaZoomMode(), 1);
    EXPECT_FALSE(v->ZOOMO->isChecked());
    EXPECT_TRUE(v->ZOOMA->isChecked());
    v->ZOOMA->click();
    EXPECT_EQ(v->AbscissaZoomMode(), 0);
    EXPECT_FALSE(v->ZOOMA->isChecked());
    EXPECT_FALSE(v->ZOOMO->isChecked());
    CloseViewer(v);
}
