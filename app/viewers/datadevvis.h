#pragma once
// "Данные": the viewer of a record read from an instrument of the
// single-byte generation, its curves calibrated against time. The conversion
// makes it through the viewer registry (RegisterDeviceDataViewer), fills the
// curves it made, sets the record copy and shows it.

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <memory>

#include "viewers/curveviewer.h"
#include "viewers/recordform.h"

namespace Ui {
class TDATADEVVIS;
}

class TDATADEVVIS : public CurveViewer, public RecordFormWidgets {
    Q_OBJECT
  public:
    // Built for record (its title and model); by default the record in hand
    // with the instrument's model.
    explicit TDATADEVVIS(QWidget* owner = nullptr,
                         const DeviceRecord& record = RecordForNewViewer());
    ~TDATADEVVIS() override;

    QCheckBox* TERM = nullptr;

    // A full redraw.
    void DVBOXPaint() { FullRedraw(); }
    void ScrollDatVisScroll(int position) { ScrollViewScroll(position); }
    void DVBOXMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        BoxMouseDown(button, shift, x, y);
    }
    void DVBOXMouseMove(Qt::KeyboardModifiers shift, int x, int y) { BoxMouseMove(shift, x, y); }
    void DVBOXMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        BoxMouseUp(button, shift, x, y);
    }
    // The "Т" switch of the temperature curve.
    void TERMClick();
    void ShowReadOut(const std::string& text) override;

  private:
    // The time curve and the curves of the model in hand.
    void MakeCurves();
    std::unique_ptr<Ui::TDATADEVVIS> ui_;
};

// The newest device-data viewer the conversion made; null once it is gone.
// Nothing in the program reads it (each window gets its record as a value);
// it names that window for whoever looks from outside, as the tests do.
extern TDATADEVVIS* DATADEVVIS;

// Registers the maker of the "device data" family: a new TDATADEVVIS for its
// record, which becomes DATADEVVIS.
void RegisterDeviceDataViewer();
