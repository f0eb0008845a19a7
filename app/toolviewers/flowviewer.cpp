#include "toolviewers/flowviewer.h"

#include <cmath>

#include "grafon/datafloatvis.h"
#include "toolviewers/flowdepth.h"
#include "toolviewers/flowsave.h"
#include "toolviewers/ui_flowviewer.h"

uint32_t MouseMarkCounter = 0;
TDATADEVVISVUR* DATADEVVISVUR = nullptr;

CurveViewerOptions FlowViewerOptions(const std::string& prefixStem) {
    CurveViewerOptions o;
    o.prefixStem = prefixStem;
    // A scroll only moves the picture; the erase of a relayout starts left
    // of and above the surface; "Копировать" saves slot 0 only.
    o.scrollRedraws = false;
    o.eraseOrigin = -200;
    o.copySavesSlot1 = false;
    o.edit.markCounter = &MouseMarkCounter;
    // A right click marks with Shift held as well: Shift on an empty place
    // means nothing here.
    o.edit.markWithShift = true;
    // "Сдвиг по ..." with and without marks; Shift at the release stretches.
    o.edit.stretchCaption = false;
    o.edit.readOut = ReadOutRule::Flowmeter;
    o.edit.guideLineNeedsDepth = true;
    o.edit.highlightDuringDrags = true;
    // The value drag moves the curve alone over the picture without it.
    o.edit.hideDuringValueDrag = true;
    o.edit.valueDragRedraws = false;
    o.edit.bandSavesSlot1 = false;
    // C and S only.
    o.edit.markTextAndAverages = false;
    o.text.elementRows = TextElementRows::AllElements;
    o.depth = FlowDepthOptions(false);
    o.save = FlowSaveOptions(false);
    return o;
}

TDATADEVVISVUR::TDATADEVVISVUR(QWidget* owner, const DeviceRecord& record)
    : TDATADEVVISVUR(FlowViewerOptions("DATADEVVISVUR"), FlowmeterCurveSet(), false, owner,
                     record) {}

TDATADEVVISVUR::TDATADEVVISVUR(CurveViewerOptions options, std::span<const FlowCurveSpec> curves,
                               bool noise, QWidget* owner, const DeviceRecord& record)
    : CurveViewer(std::move(options), owner, record),
      ui_(std::make_unique<Ui::TDATADEVVISVUR>()),
      noise_(noise) {
    ui_->setupUi(this);
    TakeFormWidgets(*ui_);
    POWER = ui_->POWER;
    BitBtn1 = ui_->BitBtn1;
    SREDNEEIN = ui_->SREDNEEIN;
    if (noise_) setWindowTitle("Шумомер");
    AttachForm(*this);
    ConnectCommands();
    if (ViewPlanshet()) MakeCurves(curves);
    FinishConstruction();
}

TDATADEVVISVUR::~TDATADEVVISVUR() {
    if (DATADEVVISVUR == this) DATADEVVISVUR = nullptr;
}

void TDATADEVVISVUR::ConnectCommands() {
    connect(POWER, &QCheckBox::clicked, this, [this] { POWERClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(SREDNEEIN, &QPushButton::clicked, this, [this] { SREDNEEINClick(); });
}

void TDATADEVVISVUR::ShowReadOut(const std::string& text) {
    SBDATVIS->showMessage(QString::fromStdString(text));
}

void TDATADEVVISVUR::MakeCurves(std::span<const FlowCurveSpec> curves) {
    for (const FlowCurveSpec& c : curves) {
        make_datafloat r = NewCurveRecord(c.name, ViewPrefix(), "время", Divisors());
        r.capacity = kFlowCurveReserve;
        r.penCOLOR = c.colour;
        r.COLORO = c.colour;
        r.TYPEDRAW = c.typeDraw;
        r.BEGGRENO = c.begGrenO;
        r.TITLEA = c.titleA;
        r.TITLEO = c.titleO;
        // Both titles in the abscissa title's font.
        r.fontTITLEO = r.fontTITLEA;
        Make_DataFloatVis(&r);
    }
}
