// labels: memory
// "Дефектоскоп ОРП": its curves per model, the channel curves and the
// channel boxes, the registry's maker and the pointers to the active window.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "defectoscope_support.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"
#include "grafon/planshetwindows98hnd.h"
#include "toolviewers/defectoscopechannels.h"
#include "viewers/datadevvis.h"

using namespace deftest;

namespace {

using Names = std::vector<std::string>;

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float Read(void* p) {
    return *static_cast<float*>(p);
}

TEST(DefectoscopeViewer, CurvesOfEachModel) {
    struct Case {
        const char* model;
        bool all;
        Names curves;
        int big, small;
        bool saveShown;
    };
    const Names plain = {"Время", "TP", "P", "T", "A1", "A2"};
    const Case cases[] = {
        {"ФЕЛ-А", false, plain, 100, 50, true},
        {"FEL-A",
         true,
         {"Время", "TАЦП", "PАЦП", "TPАЦП", "TP", "P", "T", "A1", "A2"},
         100,
         50,
         true},
        {"ФЕЛ-НМ-АС", false, {"Время", "TP", "P", "T", "A1", "A2", "H"}, 100, 50, true},
        {"ФЕЛ-ОРП", false, plain, 27, 27, true},
        {"ФЕЛ-ОРП1", false, plain, 27, 27, true},
        {"FEL-ORP1",
         true,
         {"Время", "TАЦП", "PАЦП", "TPАЦП", "TP", "P", "T", "A1", "A2", "I1", "H1", "I2", "H2"},
         27,
         27,
         true},
        {"ФЕЛ-НМ-АД", false, {"Время", "TP", "P", "T", "A1", "A2", "H", "IB", "IS"}, 51, 42, false},
        {"FEL-NM-AD", false, {"Время", "TP", "P", "T", "A1", "A2", "H", "IB", "IS"}, 51, 42, false},
        {"ГК", true, {"Время"}, 0, 0, true},
        {"фел-а", false, {"Время"}, 0, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.model) + (k.all ? " /all" : ""));
        QPointer<TDATVIS_DEFORP> v = MakeDefectoscope(k.model, k.all);
        EXPECT_EQ(CurveNames(*v), k.curves);
        DATAFLOATDIM* big = v->BigCoil();
        DATAFLOATDIM* small = v->SmallCoil();
        EXPECT_EQ(big ? int(big->NumbFltEl()) : 0, k.big);
        EXPECT_EQ(small ? int(small->NumbFltEl()) : 0, k.small);
        EXPECT_EQ(v->UpDownSB->Maximum(), std::max(k.big - 1, 0));
        EXPECT_EQ(v->UpDownPS->Maximum(), std::max(k.small - 1, 0));
        EXPECT_EQ(!v->SAVEDAT->isHidden(), k.saveShown);
        EXPECT_EQ(v->SAVEDAT->isEnabled(), k.saveShown);
        for (const char* fixed : {"I1", "H1", "I2", "H2"})
            if (DATAFLOAT* c = v->Curve(fixed)) {
                EXPECT_EQ(c->Block()->TYPEDRAW, 1);
                EXPECT_EQ(ChannelCurveSource(c), small);
            }
        if (DATAFLOAT* a1 = v->Curve("A1")) {
            EXPECT_EQ(ChannelCurveSource(a1), big);
        }
        if (DATAFLOAT* a2 = v->Curve("A2")) {
            EXPECT_EQ(ChannelCurveSource(a2), small);
        }
        CloseViewer(v);
    }
}

// Colours, draw types and titles of one model's curves; the multi-channel
// series' colour map.
TEST(DefectoscopeViewer, LooksOfTheCurves) {
    struct Expect {
        const char* curve;
        int32_t colour;
        int32_t typeDraw;
        const char* titleA;
        const char* titleO;
    };
    const Expect expected[] = {
        {"Время", 0x0000FF, 2, "Время", "~ "},
        {"TАЦП", 0x630063, 7, "~ ", " Температура, ед.ацп"},
        {"PАЦП", 0x787800, 7, "~ ", " Давление, ед.ацп"},
        {"TPАЦП", 0x007F00, 7, "~ ", " Температура датчика давления, ед.ацп"},
        {"TP", 0xFF00FF, 7, "~", " Температура датчика давления, °С"},
        {"P", 0xFF0000, 7, "~", " Давление, МПа"},
        {"T", 0x0000FF, 7, "~", " Температура,°С"},
        {"A1", 0x0000FF, 7, "~", " A1"},
        {"A2", 0xFF0000, 7, "~", " A2"},
        {"I1", 0x1F0000, 1, "~", " I1"},
        {"H1", 0x8F0000, 1, "~", " H1"},
        {"I2", 0x00001F, 1, "~", " I2"},
        {"H2", 0x00008F, 1, "~", " H2"},
    };
    QPointer<TDATVIS_DEFORP> v = MakeDefectoscope("ФЕЛ-ОРП1", true);
    const FontDivisors d =
        FontDivisorsOf(v->ViewPlanshet()->WidthPoint(), v->ViewPlanshet()->HightPoint());
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.curve);
        DATAFLOAT* c = v->Curve(e.curve);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->PencilCurrent()->COLOR, e.colour);
        EXPECT_EQ(c->Block()->TYPEDRAW, e.typeDraw);
        const DataFloatLegParams& p = c->LegParam();
        EXPECT_EQ(p.TITLEA.value_or(""), e.titleA);
        EXPECT_EQ(p.TITLEO.value_or(""), e.titleO);
        // With "/all" every curve after the time curve has the smaller
        // abscissa title.
        const bool time = std::string(e.curve) == "Время";
        EXPECT_EQ(p.FONTA->HEIGHT, int(std::trunc((time ? 21 : 14) / d.kx)));
    }
    for (const auto& [s, colour, titleO] : {std::tuple{v->BigCoil(), 0x0000FF, "~ БД"},
                                            std::tuple{v->SmallCoil(), 0xFF0000, "~ МД"}}) {
        SCOPED_TRACE(titleO);
        ASSERT_NE(s, nullptr);
        const DrawBlockFltDim* b = DrawBlockDimOf(s->PencilCurrent());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(s->PencilCurrent()->COLOR, colour);
        EXPECT_EQ(b->TYPEDRAW, 263);
        EXPECT_EQ(b->BEGGRENO, -200.0f);
        EXPECT_EQ(b->SCALEO, 7000.0f);
        EXPECT_EQ(b->CMAX, 0xFF0000u);
        EXPECT_EQ(b->CMIN, 0x00FF00u);
        EXPECT_EQ(b->VMAX, 1000000.0f);
        EXPECT_EQ(b->VMIN, -100.0f);
        EXPECT_EQ(b->SCALE, 0.1f);
        EXPECT_EQ(b->CONTRAST, 1.0f);
        // Grows as rows come: no room for millions of rows up front.
        EXPECT_LT(s->Capacity(), 1u << 24);
    }
    CloseViewer(v);
}

// A channel curve reads its own source and channel: out of the rows, past
// the end or without a source it answers the no-value marker, and the
// source's count and range as they are.
TEST(DefectoscopeChannels, ReadTheSourceOrTheNoValueMarker) {
    Root();
    DATAFLOATDIM* source =
        new_DATAFLOATDIM("SRC&chan", 4, 0, Root(), 1, false, false, false, false);
    const float rows[3][4] = {{1, 2, 3, 4}, {5, 60, 7, 8}, {9, 10, 11, 12}};
    for (int i = 0; i < 3; ++i) source->SetData(rows[i], 10.0f + i);
    DATAFLOAT* curve = new_DATAFLOAT("C&chan", 0, Root());
    int channel = 1;
    InstallChannelCurve(curve, source, &channel);
    const uint32_t marker = DATA::kNoValueBits;

    EXPECT_EQ(curve->NumbElements(), 4u);
    EXPECT_EQ(*curve->MinIndex(), 10.0f);
    EXPECT_EQ(*curve->MaxIndex(), 12.0f);
    EXPECT_EQ(Read(curve->GetData(2UL, 1)), 60.0f);
    // Between two rows the curve interpolates, as every float curve does.
    EXPECT_EQ(Read(curve->GetData(11.5f, 1)), 35.0f);
    EXPECT_EQ(curve->GetIndex(11.5f, 1), 2u);
    EXPECT_EQ(curve->GetIndex(3UL, 1), 12.0f);
    EXPECT_EQ(Read(curve->MaxValue()), 60.0f);
    EXPECT_EQ(Read(curve->MinValue()), 2.0f);
    // Answers live in the curve: a later call does not change an earlier one.
    float* first = static_cast<float*>(curve->GetData(1UL, 1));
    const float held = *first;
    curve->MaxValue();
    EXPECT_EQ(*first, held);
    // Past the end.
    EXPECT_EQ(Bits(Read(curve->GetData(4UL, 1))), marker);
    EXPECT_EQ(Bits(curve->GetIndex(4UL, 1)), marker);

    for (int bad : {4, -1}) {
        SCOPED_TRACE(bad);
        channel = bad;
        EXPECT_EQ(Bits(Read(curve->GetData(1UL, 1))), marker);
        EXPECT_EQ(Bits(Read(curve->GetData(11.0f, 1))), marker);
        EXPECT_EQ(Bits(Read(curve->MaxValue())), marker);
        EXPECT_EQ(Bits(Read(curve->MinValue())), marker);
        EXPECT_EQ(curve->NumbElements(), 4u);
        EXPECT_EQ(*curve->MaxIndex(), 12.0f);
    }
    channel = 3;
    EXPECT_EQ(Read(curve->MaxValue()), 12.0f);

    // A source with only its null row: the extremes' start values.
    DATAFLOATDIM* empty = new_DATAFLOATDIM("E&chan", 27, 0, Root(), 1, false, false, false, false);
    const float zero[27] = {};
    empty->NullValue(zero);
    DATAFLOAT* fixed = new_DATAFLOAT("F&chan", 0, Root());
    InstallFixedChannelCurve(fixed, empty, 23);
    EXPECT_EQ(fixed->NumbElements(), 1u);
    EXPECT_EQ(Read(fixed->MaxValue()), -FLT_MAX);
    EXPECT_EQ(Read(fixed->MinValue()), FLT_MAX);
    EXPECT_EQ(ChannelCurveChannel(fixed), 23);

    // No source at all.
    DATAFLOAT* none = new_DATAFLOAT("N&chan", 0, Root());
    InstallFixedChannelCurve(none, nullptr, 0);
    EXPECT_EQ(none->NumbElements(), 0u);
    EXPECT_EQ(none->GetIndex(1.0f, 1), 0u);
    EXPECT_EQ(Bits(Read(none->MaxValue())), marker);
    EXPECT_EQ(Bits(*none->MinIndex()), marker);

    for (OBJ* o : {static_cast<OBJ*>(curve), static_cast<OBJ*>(fixed), static_cast<OBJ*>(none),
                   static_cast<OBJ*>(source), static_cast<OBJ*>(empty)})
        delete_OBJ(o);
}

// A strip read at once (as the drawing reads it) holds exactly what the
// record-by-record hooks answer: for every channel, out of the rows too,
// over strips that reach the last row, and through a hook the source has.
TEST(DefectoscopeChannels, StripReadAtOnceMatchesTheRecords) {
    Root();
    constexpr int kChannels = 5;
    DATAFLOATDIM* source =
        new_DATAFLOATDIM("SRC&strip", kChannels, 0, Root(), 1, false, false, false, false);
    for (int i = 0; i < 300; ++i) {
        float row[kChannels];
        for (int c = 0; c < kChannels; ++c) row[c] = float(i * 10 + c) - 700.0f;
        if (i % 37 == 0) row[1] = NAN;
        if (i % 53 == 0) row[2] = INFINITY;
        source->SetData(row, 0.25f * float(i));
    }
    DATAFLOAT* curve = new_DATAFLOAT("C&strip", 0, Root());
    int channel = 0;
    InstallChannelCurve(curve, source, &channel);
    ASSERT_NE(curve->Hooks.ReadPoints, nullptr);
    auto check = [&](const char* what) {
        const unsigned long n = curve->NumbElements();
        for (const auto& [first, count] :
             {std::pair{1UL, n - 1}, {0UL, n}, {150UL, n - 150}, {7UL, 1UL}, {42UL, 100UL}}) {
            SCOPED_TRACE(testing::Message() << what << " channel " << channel << " from " << first
                                            << " count " << count);
            std::vector<POSITIONPHYS> strip(count);
            curve->Hooks.ReadPoints(curve, first, count, strip.data());
            for (unsigned long k = 0; k < count; ++k) {
                ASSERT_EQ(Bits(strip[k].x), Bits(curve->GetIndex(first + k, 1))) << k;
                ASSERT_EQ(Bits(strip[k].y), Bits(Read(curve->GetData(first + k, 1)))) << k;
            }
        }
    };
    for (channel = -1; channel <= kChannels; ++channel) check("rows");
    // A hook on the source stands between the curve and the rows.
    static float doubled;
    source->Hooks.GetData = [](DATA* d, unsigned long i) -> void* {
        const float* row = static_cast<const float*>(d->GetData(i, 0));
        doubled = 2 * row[1];
        static float out[kChannels];
        for (int c = 0; c < kChannels; ++c) out[c] = doubled + float(c);
        return out;
    };
    channel = 3;
    check("source hook");
    source->Hooks.GetData = nullptr;
    delete_OBJ(curve);
    delete_OBJ(source);
}

// Two windows with different channels: each "A1" shows its own window's
// channel whichever painted last.
TEST(DefectoscopeViewer, EachWindowShowsItsOwnChannel) {
    QPointer<TDATVIS_DEFORP> a = MakeDefectoscope();
    QPointer<TDATVIS_DEFORP> b = MakeDefectoscope();
    for (TDATVIS_DEFORP* v : {a.data(), b.data()}) {
        ShowAt(v);
        FillRecord(*v, 20, [](int i, int c) { return float(100 * c + i); });
    }
    a->PB->setText("3");
    a->UpDownSBClick();
    b->PB->setText("7");
    b->UpDownSBClick();
    b->FullRedraw();
    EXPECT_EQ(ActiveDefectoscopeViewer(), b.data());
    EXPECT_EQ(Read(a->Curve("A1")->GetData(5UL, 1)), 304.0f);
    EXPECT_EQ(Read(b->Curve("A1")->GetData(5UL, 1)), 704.0f);
    a->FullRedraw();
    EXPECT_EQ(Read(b->Curve("A1")->MaxValue()), 719.0f);
    EXPECT_EQ(DATVIS_DEFORP, a.data());
    TDATVIS_DEFORP* first = a.data();
    CloseViewer(a);
    // A closed window is no longer named.
    EXPECT_TRUE(a.isNull());
    EXPECT_NE(DATVIS_DEFORP, first);
    EXPECT_NE(ActiveDefectoscopeViewer(), static_cast<DefectoscopeViewer*>(first));
    CloseViewer(b);
    EXPECT_EQ(DATVIS_DEFORP, nullptr);
    EXPECT_EQ(ActiveDefectoscopeViewer(), nullptr);
}

// The box's text chooses the channel inside the row, the box shows what was
// taken, and the curve is fitted to that channel over what is in view.
TEST(DefectoscopeViewer, ChannelBoxFitsTheCurve) {
    QPointer<TDATVIS_DEFORP> v = MakeDefectoscope();
    ShowAt(v);
    // Channel c of sample i: c * 10 + i in channels 0..9, constant 42 in 50.
    FillRecord(*v, 40, [](int i, int c) { return c == 50 ? 42.0f : float(c * 10 + i); });
    PLANSHET* s = v->ViewPlanshet();
    DrawBlockFlt* b = v->Curve("A1")->Block();
    b->BEGGRENA = 0;
    b->SCALEA = 20.0f / (s->ResolutionA() * s->LengthAbsciss());  // samples 0..20 in view
    const double span = double(s->ResolutionO()) * (s->LengthOrdinat() - 5);
    struct Case {
        const char* text;
        const char* shown;
        float origin;
        float scale;
    };
    // In view: samples 0..19 (the one at the right edge left out).
    const Case cases[] = {
        {"5", "5", 50, float((69 - 50) / span)}, {"50", "50", 42, 0.1f},
        {"200", "99", 990, float(19 / span)},    {"abc", "0", 0, float(19 / span)},
        {"-1", "0", 0, float(19 / span)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        v->PB->setText(k.text);
        v->UpDownSBClick();
        EXPECT_EQ(v->PB->text().toStdString(), k.shown);
        EXPECT_EQ(v->ChannelA1(), std::stoi(k.shown));
        EXPECT_EQ(b->BEGGRENO, k.origin);
        EXPECT_FLOAT_EQ(b->SCALEO, k.scale);
    }
    // Nothing in view: the fit stays.
    b->BEGGRENA = 1000;
    v->PB->setText("7");
    v->UpDownSBClick();
    EXPECT_EQ(v->ChannelA1(), 7);
    EXPECT_EQ(b->BEGGRENO, 0.0f);
    // The arrows step from what the box holds, inside the rows.
    v->PS->setText("49");
    v->UpDownPS->Step(+1);
    EXPECT_EQ(v->PS->text(), "49");
    v->UpDownPS->Step(-1);
    EXPECT_EQ(v->ChannelA2(), 48);
    CloseViewer(v);
}

// An empty record paints an empty view; the unused coil's controls go.
TEST(DefectoscopeViewer, EmptyRecordAndHiddenCoil) {
    QPointer<TDATVIS_DEFORP> v = MakeDefectoscope("ФЕЛ-НМ-АД");
    ShowAt(v);
    v->ApplyChannels();
    EXPECT_EQ(v->ChannelA1(), 0);
    EXPECT_EQ(v->ChannelA2(), 0);
    v->HideCoilControls(Coil::Small);
    EXPECT_TRUE(v->PS->isHidden());
    EXPECT_TRUE(v->UpDownPS->isHidden());
    EXPECT_TRUE(v->A2Text->isHidden());
    EXPECT_FALSE(v->PB->isHidden());
    CloseViewer(v);
}

// The registry makes this window for the defectoscope family; a "Данные"
// window of the same record title owns objects of its own.
TEST(DefectoscopeViewer, RegisteredAndDisjointFromDataWindow) {
    RegisterDefectoscope();
    DeviceRecord r;
    r.RecordTitle = "Запись";
    r.ModelName = "ФЕЛ-А";
    CommandLineOptions = "";
    RecordViewerWindow* made = MakeRecordViewer(ViewerFamily::Defectoscope, r);
    auto* v = dynamic_cast<TDATVIS_DEFORP*>(made);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(AsDefectoscopeViewer(made), static_cast<DefectoscopeViewer*>(v));
    EXPECT_EQ(&AsDefectoscopeViewer(made)->Window(), made);
    EXPECT_EQ(ActiveDefectoscopeViewer(), static_cast<DefectoscopeViewer*>(v));
    EXPECT_EQ(v->windowTitle().toStdString().rfind("Запись (", 0), 0u);
    EXPECT_EQ(v->ViewPrefix().rfind("DATADEVVISЗапись (", 0), 0u);

    TDATADEVVIS* data = viewertest::MakeViewer("ФЕЛ-А", false, "Запись");
    EXPECT_NE(data->ViewPrefix(), v->ViewPrefix());
    for (OBJ* o : v->OwnObjects()) EXPECT_FALSE(data->Owns(o)) << o->Name();
    for (OBJ* o : data->OwnObjects()) EXPECT_FALSE(v->Owns(o)) << o->Name();
    QPointer<TDATVIS_DEFORP> gone = v;
    CloseViewer(v);
    EXPECT_TRUE(gone.isNull());
    EXPECT_NE(data->Curve("Время"), nullptr);
    CloseViewer(data);
    RegisterViewerMaker(ViewerFamily::Defectoscope, {});
}

}  // namespace
