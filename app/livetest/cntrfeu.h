#pragma once
// "Счётная характеристика ФЭУ": sweeps the photomultiplier's high voltage
// over a range, averages the gamma count at each step and plots and lists
// the count against the voltage; reads and writes the working voltage and
// the comparator threshold, opens the DAC coefficient dialog ("Кцап") and
// saves the characteristic as LAS (once a sweep has taken one: before, it
// says there is nothing to save).
//
// The sweep runs on the window's own thread (feusweep.h); what it tells is
// taken by a timer of this thread. While a sweep runs, the controls that
// write to the board are disabled, so no write waits for it. "Стоп" and
// closing end the sweep within one reading; either way the photomultiplier
// is switched off and the working record saved at the start is written
// back, and a window closed mid-sweep closes once that is done.
//
// Board exchanges of the buttons run off this thread under the progress
// window; timed texts are timers.

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>

#include "livetest/feusweep.h"
#include "livetest/ui_cntrfeu.h"

class FeuPlot;

class TCNTRFEU : public QDialog, public Ui::TCNTRFEU {
    Q_OBJECT
  public:
    explicit TCNTRFEU(QWidget* parent = nullptr);
    ~TCNTRFEU() override;

    static constexpr float kStartCoefficient = 0.48828125f;
    static constexpr int kSweepPaintMs = 1000;
    // "Сохранить" with no characteristic taken.
    static constexpr const char* kNothingToSave =
        "Характеристика не снята: сохранять нечего. Снимите её кнопкой \"Старт\"";
    // How long "Ошибка в параметрах" stays; settable in tests.
    static inline int ParamErrorMs = 3000;

    QTimer* TIMEPRT = nullptr;  // repaints during a sweep

    float DacCoefficient() const { return dacCoefficient_; }
    FeuPlot* Plot() const { return plot_.get(); }
    // From "Старт" until the sweep has switched off and restored.
    bool SweepRunning() const { return sweeping_; }
    // The table of the characteristic as the last repaint made it.
    const std::string& TableText() const { return table_; }

    void FormActivate();
    void FormPaint();
    void STSTPFEUClick();
    void LOADKUFEUClick();
    void SAVEKUFEUClick();
    void LOADUCOMPClick();
    void SAVEUCOMPClick();
    void SAVEFEUClick();
    void SpeedButton1Click();

  signals:
    // A sweep has ended (switched off and restored).
    void SweepEnded();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

  private:
    // Shows what the sweep told since the last time.
    void ApplySweepEvents();
    void SweepFinished();
    void SetWritesEnabled(bool on);
    // Runs an exchange under the progress window.
    void Exchange(const std::function<void()>& work);
    void FormDeactivate();

    std::unique_ptr<FeuPlot> plot_;
    std::unique_ptr<FeuSweeper> sweeper_;
    float dacCoefficient_ = kStartCoefficient;
    bool sweeping_ = false;
    bool swept_ = false;    // a sweep has started: the plot holds its points
    bool closing_ = false;  // closed mid-sweep: close when it has ended
    int closeResult_ = 0;
    bool tornDown_ = false;
    std::string table_;
    QTimer* paramError_ = nullptr;
    QTimer* handOver_ = nullptr;  // takes the sweep's events
};

// Makes the window and shows it modal to the application without waiting
// for it; once it has finished (the photomultiplier then off) it deletes
// itself. Its finished and destroyed signals tell the caller it has ended.
TCNTRFEU* OpenCountingCharacteristic(QWidget* parent);
