// labels: memory
// "Печать" of the flowmeter window into a PDF file: the first marked pair
// fitted to one page, a record three window widths long on three pages with
// the titles on the first only, pens widened by 0, 3, 6, ... points on paper,
// and the window's pens, scales and titles as they were afterwards.

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <functional>

#include "base/printjob.h"
#include "flowdepth_support.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "viewers/viewerprint.h"

using namespace flowtest;

namespace {

// A PDF job that lets the test look at the curves between pages.
class WatchedPdf : public PdfJob {
  public:
    WatchedPdf(QString file, std::function<void(int)> atNewPage, std::function<void()> atEnd)
        : PdfJob(std::move(file), 30), atNewPage_(std::move(atNewPage)), atEnd_(std::move(atEnd)) {}
    QPainter* Begin(const std::string& name) override {
        document = name;
        return PdfJob::Begin(name);
    }
    bool NewPage() override {
        if (atNewPage_) atNewPage_(++pages_);
        return PdfJob::NewPage();
    }
    void End() override {
        if (atEnd_) atEnd_();
        PdfJob::End();
    }
    static inline std::string document;

  private:
    int pages_ = 0;
    std::function<void(int)> atNewPage_;
    std::function<void()> atEnd_;
};

// The pages of a PDF file.
int PdfPages(const std::filesystem::path& file) {
    const std::string pdf = testsupport::ReadFileBytes(file);
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1))
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    return pages;
}

struct Look {
    int32_t pen;
    DrawBlockFlt block;
    std::string title;
    bool operator==(const Look& o) const {
        return pen == o.pen && title == o.title && block.SCALEA == o.block.SCALEA &&
               block.SCALEO == o.block.SCALEO && block.BEGGRENA == o.block.BEGGRENA &&
               block.BEGGRENO == o.block.BEGGRENO && block.TYPEDRAW == o.block.TYPEDRAW;
    }
};

std::vector<Look> Looks(FlowWindow& w) {
    std::vector<Look> out;
    for (DATAFLOAT* c : ViewCurves(*w.v, false))
        out.push_back({c->PencilCurrent()->WIDTH, *c->Block(), c->LegParam().TITLEO.value_or("")});
    return out;
}

struct Printing {
    FlowWindow w{false, 0};
    std::filesystem::path pdf = w / "print.pdf";
    std::function<void(int)> atNewPage;
    std::function<void()> atEnd;
    // Minutes across the window.
    float Span() {
        PLANSHET* s = w.v->ViewPlanshet();
        return s->LengthAbsciss() * s->ResolutionA() * w.Curve("Время")->Block()->SCALEA;
    }
    // header: "Применить" in the information dialog, else "Отменить".
    int Print(bool header = true) {
        Io().choosePrinter = [this](QWidget*) -> std::unique_ptr<PrintJob> {
            return std::make_unique<WatchedPdf>(QString::fromStdString(pdf.string()), atNewPage,
                                                atEnd);
        };
        DialogScript script({Press(header ? "OKBtn" : "CancelBtn")});
        w.v->PRINTDAT->click();
        // A print that ran long goes on between the window's events.
        if (ViewerPrintRun* run = RunningPrint(*w.v)) {
            QSignalSpy finished(run, &ViewerPrintRun::Finished);
            EXPECT_TRUE(finished.wait(60000));
        }
        ResetIo();
        return PdfPages(pdf);
    }
};

}  // namespace

// Marks at 100 and 160 minutes of a 300-minute record, printed without a
// header: one page, from minute 100; the pens 1, 4, 7, 10 points.
TEST(FlowPrint, FirstMarkedPairOnOnePage) {
    Printing p;
    std::vector<float> minutes;
    for (int m = 0; m <= 300; ++m) minutes.push_back(float(m));
    p.w.Fill(minutes);
    p.w.v->FullRedraw();
    p.w.Mark(100);
    p.w.Mark(160);
    const std::vector<Look> before = Looks(p.w);
    std::vector<int32_t> pens;
    float begin = 0;
    p.atEnd = [&] {
        for (DATAFLOAT* c : ViewCurves(*p.w.v, false)) pens.push_back(c->PencilCurrent()->WIDTH);
        begin = p.w.Curve("Вертушка")->Block()->BEGGRENA;
    };
    EXPECT_EQ(p.Print(false), 1);
    EXPECT_EQ(WatchedPdf::document, "VRTDOC");
    EXPECT_EQ(pens, (std::vector<int32_t>{1, 4, 7, 10}));
    EXPECT_EQ(begin, 100);
    EXPECT_EQ(Looks(p.w), before);
}

// A record three window widths long: three pages, the titles on page 1
// only; afterwards every curve's pen, scales and title as before.
TEST(FlowPrint, ThreeWidthsThreePagesTitlesOnTheFirst) {
    Printing p;
    std::vector<float> minutes;
    const float last = 2.9f * p.Span();
    for (float m = 0; m <= last; m += p.Span() / 50) minutes.push_back(m);
    p.w.Fill(minutes);
    p.w.v->FullRedraw();
    const std::vector<Look> before = Looks(p.w);
    std::vector<std::string> laterTitles;
    p.atNewPage = [&](int page) {
        if (page == 1) laterTitles.push_back(*p.w.Curve("Вертушка")->LegParam().TITLEO);
    };
    EXPECT_EQ(p.Print(), 3);
    EXPECT_EQ(laterTitles, std::vector<std::string>{"~ Вертушка, об/мин"});
    EXPECT_EQ(Looks(p.w), before);
}
