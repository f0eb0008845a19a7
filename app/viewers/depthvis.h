#pragma once
// "Глубина": the depth-and-speed viewer of a depth recorder's record. The
// shared viewer machinery with its differences as options: no marks and no
// Ctrl drags, Shift and a left press take a curve for a value drag, the
// read-out of depth and speed under the pointer, a scroll that only moves
// the picture, and a close that only hides the window, leaving its surface
// and curves in the tree (the window lives on hidden, so the surface never
// outlives its canvas). "Экспорт" writes the depth files of the recorder's
// own program (depthfiles.h).

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <memory>

#include "viewers/curveviewer.h"

namespace Ui {
class TDEPTH;
}

class TDEPTH : public CurveViewer {
    Q_OBJECT
  public:
    // Built for record (its title and model); by default the record in hand
    // with the instrument's model.
    explicit TDEPTH(QWidget* owner = nullptr, const DeviceRecord& record = RecordForNewViewer());
    ~TDEPTH() override;

    QStatusBar* SBDEPTHVIS = nullptr;
    grafon::CanvasWidget* DEPVISBOX = nullptr;
    QScrollBar* ScrollDepthVis = nullptr;
    QPushButton* COPY = nullptr;
    QPushButton* PRINT = nullptr;
    QPushButton* Export = nullptr;
    QCheckBox* VELT34 = nullptr;
    QCheckBox* VELT42 = nullptr;

    void DEPVISBOXPaint() { FullRedraw(); }
    void ScrollDepthVisScroll(int position) { ScrollViewScroll(position); }
    void PRINTClick();
    void ExportClick();
    void ShowReadOut(const std::string& text) override;

  private:
    void MakeCurves();
    std::unique_ptr<Ui::TDEPTH> ui_;
};

// The depth-and-speed viewer made last (each sets it when it is built); null
// once it is deleted. Nothing in the program reads it; it names that window
// for whoever looks from outside, as the tests do.
extern TDEPTH* DEPTH;

// The status text for a point of the paint box: "%s=%.3f " of the speed
// curve and "%s=%.3f время:%02dд:%02dч:%02dм:%02dc шаг=%.0fc" of the depth
// curve, joined by a space; a curve with no value there gives no text.
std::string DepthViewerReadOut(CurveView& viewer, POSITIONPOINT p);

// Registers the maker of the DepthRecorder family: a new TDEPTH for its
// record.
void RegisterDepthRecorderViewer();
