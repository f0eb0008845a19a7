// Printing the device-data viewer page after page at the window's scale,
// with a КЕБ record of a million points a curve: its three curves (first
// argument 0), or the eight of "/all" (1), whose pens on paper widen up to
// 21 points; into page images of A4 at 100 dpi, where Qt strokes every
// wide pen itself (second argument 0), or into a PDF file at 600 dpi, as
// Qt's printer on Linux does (1). The header dialog is answered at once.
// The figure is the time per printed page, the print's start and the
// viewer's two redraws at its end included.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/globals.h"
#include "base/printjob.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "filledviewer.h"
#include "grafon/datafloat.h"
#include "grafon/planshetwindows98hnd.h"
#include "offscreen_main.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"
#include "viewers/viewerprint.h"

namespace {

constexpr int kPagesWanted = 40;

// Cancels every dialog but the progress window as soon as it shows.
class DialogCanceller : public QObject {
  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* d = qobject_cast<QDialog*>(o);
        if (e->type() == QEvent::Show && d && !qobject_cast<TProgressForm*>(d))
            QTimer::singleShot(0, d, [d] { d->reject(); });
        return false;
    }
};

void BM_PrintPageAfterPage(benchmark::State& state) {
    static TDATADEVVIS* viewers[2] = {};
    TDATADEVVIS*& v = viewers[state.range(0)];
    if (!v) v = MakeFilledViewer(state.range(0) != 0, kPagesWanted);
    DialogCanceller canceller;
    qApp->installEventFilter(&canceller);
    int pages = 0;
    const bool pdf = state.range(1) != 0;
    QTemporaryDir dir;
    Io().choosePrinter = [&](QWidget*) -> std::unique_ptr<PrintJob> {
        if (pdf) {
            struct CountedPdf : PdfJob {
                CountedPdf(const QString& file, int& pages) : PdfJob(file, 600), pages_(pages) {}
                void End() override {
                    PdfJob::End();
                    pages_ = Pages();
                }
                int& pages_;
            };
            return std::make_unique<CountedPdf>(dir.filePath("print.pdf"), pages);
        }
        struct Counted : PageImagesJob {
            explicit Counted(int& pages) : PageImagesJob(QSize(827, 1169), 100), pages_(pages) {}
            void End() override {
                PageImagesJob::End();
                pages_ = int(Images().size());
            }
            int& pages_;
        };
        return std::make_unique<Counted>(pages);
    };
    int64_t total = 0;
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        v->PRINTDATClick();
        ms += clock.nsecsElapsed() / 1e6;
        total += pages;
    }
    qApp->removeEventFilter(&canceller);
    ResetIo();
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = total ? ms / double(total) : 0;
}
BENCHMARK(BM_PrintPageAfterPage)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
