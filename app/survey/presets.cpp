#include "survey/presets.h"

#include <atomic>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/textfit.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/datafloatvis.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "survey/coilcolumn.h"
#include "survey/realtime_survey_tool.h"
#include "base/curverecord.h"

namespace {

// One channel of a preset.
struct Channel {
    const char* caption;
    bool allOnly;
    uint32_t capacity;
    int32_t colour;
    int32_t typeDraw;
    float begO;
    float scaleO;
    const char* titleA;
    const char* titleO;
};

// What differs between the families for every curve.
struct Family {
    SurveyFamily family;
    const char* typeIndex;
    float scaleA;
    int32_t typeDrawA, typeDrawO;
    std::vector<Channel> channels;
    std::vector<const char*> rows;  // value-list rows, top to bottom
    bool agl;
};

constexpr uint32_t kSmall = 3000000, kLarge = 5242880;

const Channel kTime{"Время", false, kSmall, 0x0000FF, 2, -2.0f, 0.25f, " Время", "~"};

// Letters as the poll threads and exports look them up: Latin P, T, U, C and
// the p of "Tp"; the КЕБ temperatures "Т,С" and "Тp,С" use Cyrillic Т and С.
const Family& Lof3S() {
    static const Family f{
        SurveyFamily::Lof3S,
        "дата",
        0.01f,
        2,
        1,
        {kTime,
         {"P,ед.ацп", true, kSmall, 0x0000FF, 7, -1, 120000.0f, "~ ", " Давление, ед.ацп"},
         {"Tp,ед.ацп", true, kLarge, 0x00FF00, 7, -1, 500.0f, "~ ",
          " Температура датчика давления, ед.ацп"},
         {"U,В", false, kLarge, 0x787800, 7, -1, 0.05f, "~ ", " Напряжение, В"},
         {"P,МПа", false, kLarge, 0xFF00FF, 7, -1, 0.5f, "~ ", " Давление, МПа"}},
        {"Время прибора", "Номер прибора"},
        false};
    return f;
}

const Family& Lof3T() {
    static const Family f = [] {
        Family t = Lof3S();
        t.family = SurveyFamily::Lof3T;
        t.channels.insert(t.channels.begin() + 3, {"T,ед.ацп", true, kLarge, 0xFF0000, 7, -1,
                                                   500.0f, "~ ", " Температура, ед.ацп"});
        t.channels.push_back(
            {"T,C", false, kLarge, 0xFF0000, 7, -1, 0.5f, "~ ", " Температура, С"});
        return t;
    }();
    return f;
}

const Family& Dielectric() {
    static const Family f{
        SurveyFamily::Dielectric,
        "время",
        1.0f,
        1,
        1,
        {kTime,
         {"Счётчик_опорный", true, kSmall, 0x0000FF, 7, -2, 0.25f, "~ ", " Счётчик_опорный"},
         {"Счётчик_измерительный", true, kSmall, 0x00FF00, 7, -2, 0.25f, "~ ",
          " Счётчик_измерительный"},
         {"Показания_прибора", false, kSmall, 0xFF0000, 7, -2, 0.25f, "~ ", " Показания_прибора"}},
        {"Номер прибора"},
        false};
    return f;
}

const Family& Keb6() {
    static const Family f{
        SurveyFamily::Keb6,
        "дата",
        0.01f,
        1,
        2,
        {kTime,
         {"P,ед.ацп", true, kSmall, 0x787800, 7, -1, 120000.0f, "~ ", " Давление, ед.ацп"},
         {"Tp,ед.ацп", true, kLarge, 0x00FF00, 7, -1, 500.0f, "~ ",
          " Температура датчика давления, ед.ацп"},
         {"T,ед.ацп", true, kLarge, 0xFF0000, 7, -1, 500.0f, "~ ", " Температура, ед.ацп"},
         {"\u0422p,\u0421", true, kLarge, 0xFF00FF, 7, -1, 0.5f, "~ ",
          " Температура датчика давления, С"},
         {"U,В", false, kLarge, 0xFFFF00, 7, -1, 0.05f, "~ ", " Напряжение, В"},
         {"P,МПа", false, kLarge, 0x000000, 7, -1, 0.5f, "~ ", " Давление, МПа"},
         {"\u0422,\u0421", false, kLarge, 0x0F00F0, 7, -1, 0.5f, "~ ", " Температура, С"}},
        {"Номер прибора"},
        true};
    return f;
}

const Family& Keb7() {
    static const Family f = [] {
        Family k = Keb6();
        k.family = SurveyFamily::Keb7;
        k.channels.push_back({"ЛМ", false, kLarge, 0x0F00F0, 7, -1, 0.5f, "~ ", " ЛМ"});
        return k;
    }();
    return f;
}

// ВЕРОН: the coil series is built after "Диэлькометр" and "ЛМ" is its
// column view; both need the decay plan.
const Family& Veron() {
    static const Family f{
        SurveyFamily::Veron,
        "время",
        0.02f,
        1,
        2,
        {kTime,
         {"P,ед.ацп", true, kSmall, 0x0FF0FF, 7, 520000.0f, 200000.0f / 15, "~ ", " Р,ед.ацп"},
         {"Tp,ед.ацп", true, kLarge, 0x077070, 7, 45000.0f, 800.0f, "~ ", " Tp,ед.ацп"},
         {"T,ед.ацп", true, kLarge, 0xFFFF0F, 7, 30000.0f, 10000.0f / 15, "~ ", " T,ед.ацп"},
         {"Tp,C", true, kLarge, 0x00FF0F, 7, -30.0f, 26.0f / 15, "~ ", " Тp,С"},
         {"Nизм", true, kLarge, 0x0770F0, 7, 20000.0f, 2000.0f, "~ ", " Nизм"},
         {"Nоп", true, kLarge, 0x804020, 7, 20000.0f, 2000.0f, "~ ", " Nоп"},
         {"Диэлькометр,ед", true, kLarge, 0x7F00FF, 7, -1, 0.08f, "~ ", " Диэлькометр,ед"},
         {"ГК,ед", true, kLarge, 0x776600, 7, -1, 200.0f / 15, "~ ", " ГК,ед"},
         {"I,A", true, kLarge, 0xFF00F0, 7, -1, 0.4f / 15, "~ ", " I,A"},
         {"U,В", false, kLarge, 0x000000, 7, -1, 4.0f / 15, "~ ", " U,В"},
         {"P,МПа", false, kLarge, 0x0000FF, 7, -1, 20.0f / 15, "~ ", " P,МПа"},
         {"T,C", false, kLarge, 0x00FF00, 7, -30.0f, 26.0f / 15, "~ ", " Т,С"},
         {"ГК,мкР/ч", false, kLarge, 0xFF0000, 7, -1, 20.0f / 15, "~ ", " ГК,мкР/ч"},
         {"Диэлькометр", false, kLarge, 0xFF00FF, 7, -1, 22.0f / 15, "~ ", " Диэлькометр"},
         {"ЛМ", false, kLarge, 0x0000FF, 7, -200.0f, 8000.0f, "~", " ЛМ"}},
        {},
        false};
    return f;
}

make_font CourierSmall() {
    return {"courier new cyr", 14, 7, 0, 0};
}

// The coil series of the decay panel: ВЕРОН's coil channels in one row per sample.
DATAFLOATDIM* MakeCoilSeries(const std::string& decayPlan) {
    make_datafloatdim r;
    r.series = "ЛМкатушка";
    r.planshet = decayPlan;
    r.channels = kVeronCoilChannels;
    r.packs = 1;
    r.capacity = 10485760;
    r.growth = 1048576;
    r.growthDim = 1048576;
    r.typeIndex = "время";
    r.pencilPrefix = "Pen";
    r.penWIDTH = 2;
    r.penCOLOR = 0x0000FF;
    r.penSTYLE = 1;
    r.TYPEDRAW = 7;
    r.BEGGRENA = 0.0f;
    r.BEGGRENO = -500.0f;
    r.SCALEA = 0.2f;
    r.SCALEO = 20000.0f;
    r.valueFont = CourierSmall();
    r.COLORA = 0x000000;
    r.COLORO = 0x0000FF;
    r.BGCOLORO = 0xC8C8C8;
    r.BGCOLORA = 0xFFFFFF;
    r.COLORAS = r.COLOROS = r.COLORAB = r.COLOROB = 0x7F7F7F;
    r.WIDTHA = 2, r.WIDTHO = 2, r.WIDTHAS = 1, r.WIDTHOS = 1, r.WIDTHAB = 2, r.WIDTHOB = 2;
    r.TYPEA = 1, r.TYPEO = 1, r.TYPEAS = 3, r.TYPEOS = 3, r.TYPEAB = 0, r.TYPEOB = 0;
    r.DELTAB = r.DELTAS = r.DELTOB = r.DELTOS = 10.0f;
    r.TITLEA = " Отсчёты";
    r.TITLEO = " Локатор муфт";
    r.TYPEDRAWA = 3;
    r.TYPEDRAWO = 1;
    r.fontTITLEO = r.fontTITLEA = r.fontTITLELEG = CourierSmall();
    r.COLORFRAME = 0x000000, r.TYPEFRAME = 1, r.WIDTHFRAME = 1;
    r.COLORLEG = 0x0000FF;
    r.SCALE = 0.1f;
    r.CMAX = 0xFF0000;
    r.CMIN = 0x00FF00;
    r.VMAX = 1000000.0f;
    r.VMIN = -100.0f;
    r.CONTRAST = 1.0f;
    r.LEVELCOMPARE = 0.0f;
    return Make_DataFloatDimVis(&r, false, false, false, false);
}

make_plan PlotPlanRecord(const std::string& name) {
    make_plan p;
    p.planshet = name;
    p.expression = {"0", "BOTTOM-TOP", "RIGHT-LEFT", "BOTTOM-TOP", "0",     "BOTTOM-TOP",
                    "0", "0",          "LEFT",       "TOP",        "RIGHT", "BOTTOM"};
    return p;
}

// The settings every curve of every family shares.
make_datafloat CommonCurveRecord(const Family& f, const std::string& plan) {
    make_datafloat r = NewCurveRecord("", plan, f.typeIndex);
    r.penWIDTH = 2;
    r.SCALEA = f.scaleA;
    r.SCALEO = 0.0f;  // each channel sets its own
    r.TYPEDRAWA = f.typeDrawA;
    r.TYPEDRAWO = f.typeDrawO;
    return r;
}

TREALTIME_SURVEY_TOOL* Create(const Family& f, const std::string& title, long double start) {
    const std::string number = std::to_string(NextSurveyPlanNumber());
    const std::string plan = title + "(" + number + ")";
    const bool decayPanel = SurveyInstrument(f.family).surveyWindow.decayPanel;
    std::string decayPlan = decayPanel ? title + "_planlm_(" + number + ")_planlm_" : std::string();
    const long double minutes = start * (1.0L / 60.0L);
    std::string planName = plan;
    if (GetHeadObj()) {
        const make_plan planRecord = PlotPlanRecord(plan);
        PLANSHETWINDOWS98HND* surface = Make_Plan(&planRecord);
        if (surface) planName = surface->Name();
        DATAFLOATDIM* coil = nullptr;
        if (decayPanel) {
            const make_plan decayRecord = PlotPlanRecord(decayPlan);
            if (PLANSHETWINDOWS98HND* d = Make_Plan(&decayRecord)) decayPlan = d->Name();
        }
        const bool all = HasOption("/all");
        make_datafloat r = CommonCurveRecord(f, planName);
        for (const Channel& c : f.channels) {
            if (c.allOnly && !all) continue;
            const bool column = decayPanel && std::string(c.caption) == "ЛМ";
            if (column) {
                coil = MakeCoilSeries(decayPlan);
                if (coil) coil->SetStartIndex(minutes);
            }
            r.series = c.caption;
            r.capacity = c.capacity;
            r.penCOLOR = c.colour;
            r.TYPEDRAW = c.typeDraw;
            r.BEGGRENO = c.begO;
            r.SCALEO = c.scaleO;
            r.TITLEA = c.titleA;
            r.TITLEO = c.titleO;
            if (DATAFLOAT* curve = Make_DataFloatVis(&r)) {
                curve->SetStartIndex(minutes);
                if (column) InstallCoilColumn(curve, coil);
            }
        }
    }
    auto* w = new TREALTIME_SURVEY_TOOL(nullptr);
    REALTIME_SURVEY_TOOL = w;
    w->SetFamily(f.family);
    // The instrument chosen for the survey when it is of this family;
    // otherwise the family's own model.
    const Instrument* chosen = FindInstrument(DeviceModelName);
    w->SetSurveyModel(chosen && chosen->family == f.family
                          ? DeviceModelName
                          : std::string(SurveyInstrument(f.family).name));
    w->SetSurveyStartMinutes(minutes);
    w->setWindowTitle(QString::fromStdString(title));
    w->SetPlotPlanName(planName);
    // The rows go above the designed empty row, in the order given.
    for (int i = 0; i < int(f.rows.size()); ++i) {
        w->ValueListEditor->insertRow(i);
        w->ValueListEditor->setItem(i, 0, new QTableWidgetItem(QString::fromUtf8(f.rows[i])));
        w->ValueListEditor->setItem(i, 1, new QTableWidgetItem(QString()));
    }
    FitKeyValueList(w->ValueListEditor);
    if (decayPanel) {
        w->SetDecayPlanName(decayPlan);
        w->SetKolibrPlanName(title + "_kolibr_(" + number + ")");
        w->SetSurveyChannel(0);
        for (QWidget* c : {w->SPAD_GroupBox, static_cast<QWidget*>(w->SAVE2AGL),
                           static_cast<QWidget*>(w->SAVE2DAT)}) {
            c->setVisible(true);
            c->setEnabled(true);
        }
    }
    if (f.agl) {
        w->SAVE2AGL->setVisible(true);
        w->SAVE2AGL->setEnabled(true);
    }
    return w;
}

}  // namespace

uint32_t NextSurveyPlanNumber() {
    static std::atomic<uint32_t> counter{0};
    return ++counter;
}

TREALTIME_SURVEY_TOOL* CreateLof3SSurveyWindow(const std::string& title, long double start) {
    return Create(Lof3S(), title, start);
}
TREALTIME_SURVEY_TOOL* CreateLof3TSurveyWindow(const std::string& title, long double start) {
    return Create(Lof3T(), title, start);
}
TREALTIME_SURVEY_TOOL* CreateDielectricSurveyWindow(const std::string& title) {
    return Create(Dielectric(), title, 0);
}
TREALTIME_SURVEY_TOOL* CreateVeronSurveyWindow(const std::string& title, long double start) {
    return Create(Veron(), title, start);
}
TREALTIME_SURVEY_TOOL* CreateKeb6SurveyWindow(const std::string& title, long double start) {
    return Create(Keb6(), title, start);
}
TREALTIME_SURVEY_TOOL* CreateKeb7SurveyWindow(const std::string& title, long double start) {
    return Create(Keb7(), title, start);
}

std::string SurveyCurveTitle(SurveyFamily family, const std::string& caption) {
    for (const Family* f : {&Lof3S(), &Lof3T(), &Dielectric(), &Veron(), &Keb6(), &Keb7()}) {
        if (f->family != family) continue;
        for (const Channel& c : f->channels)
            if (caption == c.caption) return c.titleO;
    }
    return " " + caption;
}

make_plan SurveyPlanRecord(const std::string& name) {
    return PlotPlanRecord(name);
}

make_datafloat SurveyCurveRecord(const std::string& plan, const std::string& typeIndex,
                                 float scaleA, int32_t typeDrawA, int32_t typeDrawO) {
    Family f{};
    f.family = SurveyFamily::Lof3S;
    f.typeIndex = typeIndex.c_str();
    f.scaleA = scaleA;
    f.typeDrawA = typeDrawA;
    f.typeDrawO = typeDrawO;
    return CommonCurveRecord(f, plan);
}

DATAFLOATDIM* MakeSurveyCoilSeries(const std::string& decayPlan) {
    return MakeCoilSeries(decayPlan);
}
