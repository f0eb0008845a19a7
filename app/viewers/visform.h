#pragma once
// The converted-curves viewer: the curves of a loaded LAS file in the shared
// viewer machinery, with its differences as options. Its caption is the
// file's path and the viewers' counter, and its ViewPrefix the caption
// itself (a long path cut from the left, keeping the file name). Marks are
// numbered by ConvertedMarkCounter and made with or without Shift; Shift and
// a left press on an empty place (or after a legend action) write the
// interval-means file; the keys C and S; "Сохранить" exports LAS over the
// whole index range, or AGL. Closing deletes its own curves and surface
// only.

#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <memory>

#include "viewers/curveviewer.h"

namespace Ui {
class TVISFORM;
}

class TVISFORM : public CurveViewer {
    Q_OBJECT
  public:
    // Built for record (its title and model); by default the record in hand
    // with the instrument's model.
    explicit TVISFORM(QWidget* owner = nullptr, const DeviceRecord& record = RecordForNewViewer());
    ~TVISFORM() override;

    QWidget* ToolBar1 = nullptr;
    QToolButton* ZOOMO = nullptr;
    QToolButton* ZOOMA = nullptr;
    QPushButton* EXPORTDAT = nullptr;
    QPushButton* COPY = nullptr;
    QPushButton* PRINT = nullptr;
    grafon::CanvasWidget* VISBOX = nullptr;
    QStatusBar* SBVIS = nullptr;
    QScrollBar* ScrollVis = nullptr;

    void VISBOXPaint() { FullRedraw(); }
    void ScrollVisScroll(int position) { ScrollViewScroll(position); }
    void PRINTClick();
    void EXPORTDATClick() override;
    void ShowReadOut(const std::string& text) override;

  private:
    std::unique_ptr<Ui::TVISFORM> ui_;
};

// The options every converted-curves viewer is made with.
CurveViewerOptions ConvertedCurvesViewerOptions();

// The converted-curves viewer made last; null once it is deleted. Nothing in
// the program reads it; it names that window for whoever looks from outside,
// as the tests do.
extern TVISFORM* VISFORM;

// Registers the maker of the ConvertedCurves family: a new, empty TVISFORM
// captioned with its record's title.
void RegisterConvertedCurvesViewer();
