#pragma once
// "Печать" of a curve viewer: the view's curves move onto a printer surface
// whose abscissa runs down the page and whose ordinate runs across it, are
// printed page after page (or one marked interval on one page) below a
// header band of place texts on the first page, and come back to the window
// with their titles, fonts, pens and scales as they were.

#include <QObject>
#include <memory>
#include <string>

class CurveView;
class ViewerPrint;

// A print going on between the window's events; a child of the viewer's
// widget until it has finished.
class ViewerPrintRun : public QObject {
    Q_OBJECT
  public:
    ViewerPrintRun(CurveView& viewer, std::unique_ptr<ViewerPrint> print);
    ~ViewerPrintRun() override;
    // The next pages, once the window's events have run.
    void Next();

  signals:
    void Finished();

  private:
    CurveView& viewer_;
    std::unique_ptr<ViewerPrint> print_;
};

// No print has more pages than this; the user is told when one is cut.
inline constexpr int kMaxPrintPages = 5000;

// The whole print, from the print dialog to the two final redraws. A print
// that has run the viewer's progressAfterMs goes on page by page between the
// window's events, behind its progress window: PrintViewer returns it then,
// and it says Finished once the curves are back in the window and redrawn;
// otherwise the print has ended on return (nullptr). While a print of the
// viewer goes on, another is refused (nullptr, nothing asked).
ViewerPrintRun* PrintViewer(CurveView& viewer);
// The print of the viewer that goes on; nullptr when none does.
ViewerPrintRun* RunningPrint(CurveView& viewer);
