#include "viewers/visform.h"

#include "base/recordnames.h"
#include "records/recordglobals.h"
#include "viewers/intervalmeans.h"
#include "viewers/ui_visform.h"
#include "viewers/viewerexport.h"
#include "viewers/viewerprint.h"

TVISFORM* VISFORM = nullptr;

namespace {

// The caption and ViewPrefix fit the 128-byte name fields.
constexpr size_t kPrefixChars = 127;

}  // namespace

CurveViewerOptions ConvertedCurvesViewerOptions() {
    CurveViewerOptions o;
    o.prefixStem = "";
    o.indexRange = IndexRangeRule::Fresh;
    o.eraseOrigin = -200;
    o.scrollRedraws = false;
    o.copySavesSlot1 = false;
    o.prefixChars = kPrefixChars;
    o.cutTitleLeft = true;
    o.edit.busyGuard = false;
    o.edit.markCounter = &ConvertedMarkCounter;
    o.edit.markWithShift = true;
    o.edit.stretchCaption = false;
    o.edit.readOut = ReadOutRule::Converted;
    o.edit.highlightDuringDrags = true;
    o.edit.valueDragIgnoresCtrl = true;
    o.edit.hideDuringValueDrag = true;
    o.edit.valueDragRedraws = false;
    o.edit.restoreScaleO = 0.01f;
    o.edit.bandSavesSlot1 = false;
    o.edit.bandScrollLikeZoom = true;
    o.edit.altBeforeShift = true;
    o.edit.markTextAndAverages = false;
    o.edit.shiftLeftEmpty = [](CurveView& v, bool ctrl) { WriteIntervalMeans(v, ctrl, DateStamp); };
    o.edit.shiftLeftAfterLegend = true;
    o.text.elementRows = TextElementRows::AllElements;
    o.print.document = "KOPVRT";
    return o;
}

TVISFORM::TVISFORM(QWidget* owner, const DeviceRecord& record)
    : CurveViewer(ConvertedCurvesViewerOptions(), owner, record),
      ui_(std::make_unique<Ui::TVISFORM>()) {
    ui_->setupUi(this);
    ToolBar1 = ui_->ToolBar1;
    ZOOMO = ui_->ZOOMO;
    ZOOMA = ui_->ZOOMA;
    EXPORTDAT = ui_->EXPORTDAT;
    COPY = ui_->COPY;
    PRINT = ui_->PRINT;
    VISBOX = ui_->VISBOX;
    SBVIS = ui_->SBVIS;
    ScrollVis = ui_->ScrollVis;
    setWindowState(Qt::WindowMaximized);
    AttachView(VISBOX, ScrollVis, ZOOMO, ZOOMA);
    connect(COPY, &QPushButton::clicked, this, [this] { COPYClick(); });
    connect(PRINT, &QPushButton::clicked, this, &TVISFORM::PRINTClick);
    connect(EXPORTDAT, &QPushButton::clicked, this, &TVISFORM::EXPORTDATClick);
    FinishConstruction();
    VISFORM = this;
}

TVISFORM::~TVISFORM() {
    if (VISFORM == this) VISFORM = nullptr;
}

void TVISFORM::PRINTClick() {
    PrintViewer(*this);
}

void TVISFORM::EXPORTDATClick() {
    ExportViewerCurves(*this, true);
}

void TVISFORM::ShowReadOut(const std::string& text) {
    SBVIS->showMessage(QString::fromStdString(text));
}

void RegisterConvertedCurvesViewer() {
    RegisterViewerMaker(ViewerFamily::ConvertedCurves,
                        [](const DeviceRecord& record) -> RecordViewerWindow* {
                            return new TVISFORM(nullptr, record);
                        });
}
