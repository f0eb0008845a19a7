#pragma once
// "Дефектоскоп ОРП": the viewer of a converted magnetic defectoscope record.
// One surface shows the time curve, the temperature and pressure curves, the
// big-coil and small-coil series "БД" and "МД" as colour maps, and the
// channel curves "A1" (a channel of "БД", chosen in "А1") and "A2" (of "МД",
// chosen in "А2"); a double click opens the decay of the sample under the
// last press ("Спады", decaywindow.h).
//
// The tool bar: the zoom toggles, the scroll bar, "Копировать", "Печать" and
// "Добавить глубину" come from the shared base; "Сохранить", "Привязать к
// глубине" and "Экспорт" are in defectoscopecommands.cpp. The mouse and the
// keys are the shared machinery with this viewer's options
// (DefectoscopeViewerOptions).

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <cstdint>
#include <memory>

#include "records/defectoscopeviewer.h"
#include "toolviewers/defectoscopecurves.h"
#include "toolviewers/defectoscopeupdown.h"
#include "viewers/curveviewer.h"
#include "viewers/recordform.h"

namespace Ui {
class TDATVIS_DEFORP;
}

class DATAFLOAT;
class DATAFLOATDIM;

// The numbers of the interval marks the defectoscope windows make:
// process-wide, 0 when the program starts, taken and then incremented for
// every mark, never reset. Shared by all the open defectoscope windows, so
// that no two marks get the same object name.
extern uint32_t DefectoscopeMarkCounter;

// The options the defectoscope viewer gives the shared viewer machinery.
CurveViewerOptions DefectoscopeViewerOptions();

class TDATVIS_DEFORP : public CurveViewer, public RecordFormWidgets, public DefectoscopeViewer {
    Q_OBJECT
  public:
    // Built for record (its title captions the window, its model chooses
    // the curves, with "/all" of CommandLineOptions); by default the record
    // in hand.
    explicit TDATVIS_DEFORP(QWidget* owner = nullptr,
                            const DeviceRecord& record = RecordForNewViewer());
    ~TDATVIS_DEFORP() override;

    QLabel* A1Text = nullptr;
    QLineEdit* PB = nullptr;
    ChannelUpDown* UpDownSB = nullptr;
    QLabel* A2Text = nullptr;
    QLineEdit* PS = nullptr;
    ChannelUpDown* UpDownPS = nullptr;

    // DefectoscopeViewer.
    RecordViewerWindow& Window() override { return *this; }
    void HideCoilControls(Coil coil) override;
    void ApplyChannels() override;
    std::vector<ChannelShown> ChannelsShown() override;

    // What the model shows.
    const DefectoscopeModelCurves& Model() const { return model_; }
    // The channels curves "A1" and "A2" show: always inside their series'
    // rows (0 when a series has none).
    int ChannelA1() const { return channelA1_; }
    int ChannelA2() const { return channelA2_; }
    // The last press on the paint box, in its points; the double click
    // opens the decay there.
    int MousePressX() const { return pressX_; }
    int MousePressY() const { return pressY_; }

    // Paints as the base, this viewer made the active one first.
    void FormPaint() override;
    void DVBOXPaint() { FullRedraw(); }
    void ScrollDatVisScroll(int position) { ScrollViewScroll(position); }
    void ShowReadOut(const std::string& text) override;

    // The channel from "А1" ("А2"), clamped to the series' rows and shown
    // so; then "A1" ("A2") fitted to that channel over the elements in
    // view, and a full repaint.
    void UpDownSBClick();
    void UpDownPSClick();
    // Fits "A1" and "A2" to their channels over what is in view, without a
    // repaint.
    void FitChannelCurves();
    // The decay of the sample at the last press ("Спады"), modal.
    void DVBOXDblClick();
    // Show and activation: this viewer becomes the active one.
    void FormShow();

    // defectoscopecommands.cpp: this viewer's "Сохранить", "Привязать к
    // глубине" and "Экспорт".
    void SAVEDATClick() override;
    void SETDEPTHClick() override;
    void EXPORTDATClick() override;

    // The view's big-coil and small-coil series; null when the model has
    // none or the window is closed.
    DATAFLOATDIM* BigCoil() const;
    DATAFLOATDIM* SmallCoil() const;
    // The rows the channel box counts: the coil, or once the view is bound
    // to depth the first copy of it.
    DATAFLOATDIM* CoilRows(bool big) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A closed window is no longer the active one, though it is deleted
    // only when the close is over.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void MakeCurves(bool all);
    void ConnectCommands();
    // Reads the box's channel, clamps it to the series' rows, shows the
    // clamped number and fits the curve to it.
    void ApplyChannel(QLineEdit* box, int& channel, const char* series, const char* curve);

    std::unique_ptr<Ui::TDATVIS_DEFORP> ui_;
    DefectoscopeModelCurves model_;
    int channelA1_ = 0;
    int channelA2_ = 0;
    int pressX_ = 0;
    int pressY_ = 0;
};

// The newest defectoscope viewer made or painted; null once it is gone.
// Nothing in the program reads it; it names that window for whoever looks
// from outside, as the tests do.
extern TDATVIS_DEFORP* DATVIS_DEFORP;

// Fits curve to channel of source over the elements in view: the ordinate
// from the smallest value at the scale that spans the range, 0.1 when the
// channel is flat there; a channel with no element in view (or outside the
// rows) leaves the curve's fit as it was. False when nothing was fitted.
bool FitChannelCurve(DATAFLOAT& curve, DATAFLOATDIM& source, int channel);

// Registers the maker of the defectoscope family.
void RegisterDefectoscopeViewer();
