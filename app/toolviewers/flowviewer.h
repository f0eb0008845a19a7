#pragma once
// "Данные расходомера": the viewer of a converted flowmeter record, its
// curves (spinner, time, locator, battery) against time. The conversion makes
// it through the viewer registry, fills the curves by name, hands it the
// record copy and shows it. The noise-meter viewer (noiseviewer.h) is the
// same window with another curve set.
//
// The commands of the tool bar: the zoom toggles, the scroll bar,
// "Копировать", "Сохранить", "Печать", "Добавить глубину", "Привязать к
// глубине" and "Экспорт" are the shared base's, told this viewer's rules by
// its options (flowsave.h, flowdepth.h); "U", "Интервалы" and "Осреднение"
// are in flowstops.h.

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <cstdint>
#include <memory>
#include <span>

#include "toolviewers/flowcurves.h"
#include "viewers/curveviewer.h"
#include "viewers/recordform.h"

namespace Ui {
class TDATADEVVISVUR;
}

// The numbers of the interval marks the flowmeter and noise-meter windows
// make, with the mouse or by "Интервалы": process-wide, 0 when the program
// starts, taken and then incremented for every mark, never reset. Shared by
// both classes' open windows, so that no two marks get the same object name.
extern uint32_t MouseMarkCounter;

// The options the flowmeter viewer gives the shared viewer machinery, with
// its prefix stem.
CurveViewerOptions FlowViewerOptions(const std::string& prefixStem);

class TDATADEVVISVUR : public CurveViewer, public RecordFormWidgets {
    Q_OBJECT
  public:
    // Built for record (its title captions the window); by default the
    // record in hand.
    explicit TDATADEVVISVUR(QWidget* owner = nullptr,
                            const DeviceRecord& record = RecordForNewViewer());
    ~TDATADEVVISVUR() override;

    QCheckBox* POWER = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* SREDNEEIN = nullptr;

    void DVBOXPaint() { FullRedraw(); }
    void ScrollDatVisScroll(int position) { ScrollViewScroll(position); }
    void ShowReadOut(const std::string& text) override;

    // "U": shows or hides the battery curve (flowstops.h).
    void POWERClick();
    // "Интервалы": marks the stops of the depth curve (flowstops.h).
    void BitBtn1Click();
    // "Осреднение": one point per series for each pair of marks (flowstops.h).
    void SREDNEEINClick();

    // Whether this is the noise-meter variant.
    bool IsNoiseViewer() const { return noise_; }

  protected:
    // The window with the options and curve set of a variant.
    TDATADEVVISVUR(CurveViewerOptions options, std::span<const FlowCurveSpec> curves, bool noise,
                   QWidget* owner, const DeviceRecord& record);

  private:
    void MakeCurves(std::span<const FlowCurveSpec> curves);
    // The hook-up of the command buttons, for both variants.
    void ConnectCommands();

    std::unique_ptr<Ui::TDATADEVVISVUR> ui_;
    bool noise_ = false;
};

// The newest flowmeter viewer the conversion made; null once it is gone.
// Nothing in the program reads it; it names that window for whoever looks
// from outside, as the tests do.
extern TDATADEVVISVUR* DATADEVVISVUR;
