// labels: memory
// "Печать" of "Дефектоскоп ОРП" into a PDF file: the first marked pair on
// one page when the user says "Да", page after page at the window's scale
// when "Нет", no question without marks; the colour maps printed with the
// curves, every pen a point wider than the one before on paper and as it
// was afterwards, the titles 14 by 7 afterwards.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "base/printjob.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "defectoscope_editing.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "viewers/viewerprint.h"

using namespace deftest;
namespace fs = std::filesystem;

namespace {

class WatchedPdf : public PdfJob {
  public:
    WatchedPdf(QString file, std::function<void()> atEnd)
        : PdfJob(std::move(file), 30), atEnd_(std::move(atEnd)) {}
    void End() override {
        if (atEnd_) atEnd_();
        PdfJob::End();
    }

  private:
    std::function<void()> atEnd_;
};

int PdfPages(const fs::path& file) {
    const std::string pdf = testsupport::ReadFileBytes(file);
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1))
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    return pages;
}

// The view's series in the order of the object list: curves and maps.
std::vector<DATA*> Series(const TDATVIS_DEFORP& v) {
    std::vector<DATA*> out;
    for (OBJ* o : v.OwnObjects())
        if (std::string(o->TypeObj()) == DATAFLOAT::kClassName ||
            std::string(o->TypeObj()) == DATAFLOATDIM::kClassName)
            out.push_back(static_cast<DATA*>(o));
    return out;
}

float* Axes(DATA* s) {
    return static_cast<float*>(s->PencilCurrent()->Block());
}

// A shown ФЕЛ-А window of 300 minutes, every series spanning 25 minutes
// across the window from minute 0.
struct PrintWindow {
    testsupport::TempDir dir;
    QPointer<TDATVIS_DEFORP> v;
    fs::path pdf = dir.path() / "print.pdf";
    std::function<void()> atEnd;
    static constexpr float kSpan = 25;

    PrintWindow() {
        v = MakeDefectoscope("ФЕЛ-А");
        ShowAt(v);
        FillCoil(*v, "БД", 301, [](int i, int c) { return float(c + i); });
        FillCoil(*v, "МД", 301, [](int i, int c) { return float(c + i); });
        for (const char* name : {"Время", "T", "P", "TP"}) {
            DATAFLOAT* c = v->Curve(name);
            for (int m = 0; m <= 300; ++m) {
                const float y = float(m);
                c->SetData(&y, float(m));
            }
        }
        PLANSHET* s = v->ViewPlanshet();
        for (DATA* d : Series(*v)) {
            Axes(d)[1] = kSpan / (s->LengthAbsciss() * s->ResolutionA());
            Axes(d)[3] = 0;
        }
        v->FullRedraw();
    }
    ~PrintWindow() {
        ResetIo();
        CloseViewer(v);
    }
    int Print(std::vector<DialogScript::Step> steps) {
        Io().choosePrinter = [this](QWidget*) -> std::unique_ptr<PrintJob> {
            return std::make_unique<WatchedPdf>(QString::fromStdString(pdf.string()), atEnd);
        };
        DialogScript script(std::move(steps));
        v->PRINTDAT->click();
        // A print that ran long goes on between the window's events.
        if (ViewerPrintRun* run = RunningPrint(*v)) {
            QSignalSpy finished(run, &ViewerPrintRun::Finished);
            EXPECT_TRUE(finished.wait(60000));
        }
        shown = script.shown;
        return PdfPages(pdf);
    }
    std::vector<std::string> shown;
};

DialogScript::Step Answer(bool yes) {
    return [yes](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Печать");
        if (yes)
            d.done(1);
        else
            d.done(2);
    };
}

}  // namespace

// Marks at 100 and 160: "Да" prints one page from 100 at the scale that
// fits the 60 minutes on it; "Нет" prints from 100 at the window's scale
// until 160: three pages. Without marks no question, and the whole record
// page after page: the first page spans the window's 25 minutes in the
// length the titles leave; the later pages carry no titles and span the
// whole page at the same scale (about 34.6 minutes each on this paper), so
// minutes 0 .. 300 take 9 pages, not 300 / 25.
TEST(DefectoscopePrint, MarkedIntervalAsked) {
    struct Case {
        bool marks, yes;
        int pages;
    };
    for (const Case c : {Case{true, true, 1}, Case{true, false, 3}, Case{false, false, 9}}) {
        SCOPED_TRACE(c.pages);
        PrintWindow w;
        if (c.marks) {
            MarkAt(w.v->Curve("Время"), 100);
            MarkAt(w.v->Curve("Время"), 160);
        }
        float begin = -1;
        w.atEnd = [&] { begin = Axes(w.v->Curve("T"))[3]; };
        std::vector<DialogScript::Step> steps = {Press("CancelBtn")};
        if (c.marks) steps.push_back(Answer(c.yes));
        const int pages = w.Print(steps);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(w.shown.size(), steps.size());
        if (c.marks) {
            EXPECT_EQ(begin, 100);
        }
    }
}

// "БД", "МД" and six curves: on paper each pen a point wider than the one
// before it in the object list; afterwards the pens, the scales and the
// titles as they were, every title font 14 by 7, the maps' too.
TEST(DefectoscopePrint, PensAndTitleFonts) {
    PrintWindow w;
    const std::vector<DATA*> series = Series(*w.v);
    ASSERT_EQ(series.size(), 8u);
    std::vector<int32_t> before, onPaper;
    std::vector<float> scales;
    for (DATA* s : series) {
        before.push_back(s->PencilCurrent()->WIDTH);
        scales.push_back(Axes(s)[1]);
    }
    w.atEnd = [&] {
        for (DATA* s : series) onPaper.push_back(s->PencilCurrent()->WIDTH);
    };
    w.Print({Press("CancelBtn")});
    ASSERT_EQ(onPaper.size(), series.size());
    for (size_t k = 0; k < series.size(); ++k) {
        EXPECT_EQ(onPaper[k] - before[k], int32_t(k)) << k;
        EXPECT_EQ(series[k]->PencilCurrent()->WIDTH, before[k]) << k;
        EXPECT_EQ(Axes(series[k])[1], scales[k]) << k;
    }
    for (DATAFLOAT* c : {w.v->Curve("T"), w.v->Curve("A1")}) {
        const DataFloatLegParams& lp = c->LegParam();
        for (const auto* f : {lp.FONTA.get(), lp.FONTO.get()}) {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->HEIGHT, 14);
            EXPECT_EQ(f->WIDTH, 7);
        }
    }
    for (DATAFLOATDIM* m : {w.v->BigCoil(), w.v->SmallCoil()}) {
        const DataFloatLegParams& lp = m->LegParam();
        for (const auto* f : {lp.FONTA.get(), lp.FONTO.get()}) {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->HEIGHT, 14);
            EXPECT_EQ(f->WIDTH, 7);
        }
    }
}
