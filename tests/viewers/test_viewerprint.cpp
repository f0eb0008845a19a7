// labels: memory
// Printing of the device-data viewer into page images and a PDF file: the
// pages a record asks for, the header band, a marked interval on one page,
// the curves' pens on paper and everything put back afterwards, a cancelled
// print dialog, an empty view and a stopped print.

#include <gtest/gtest.h>

#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "base/printjob.h"
#include "base/progressform.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloatvis.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "viewer_support.h"
#include "viewers/viewerprint.h"

using namespace viewertest;

namespace {

// What a print left: its pages and what a test looked at on paper.
struct Printout {
    std::vector<QImage> pages;
    std::string document;
    int jobs = 0;
};

class TestJob : public PageImagesJob {
  public:
    TestJob(Printout& out, std::function<void(int)> atNewPage, std::function<void()> atEnd)
        : PageImagesJob(QSize(500, 700), 60), out_(out), atNewPage_(atNewPage), atEnd_(atEnd) {}
    bool NewPage() override {
        if (atNewPage_) atNewPage_(Pages());
        return PageImagesJob::NewPage();
    }
    void End() override {
        PageImagesJob::End();
        out_.pages = Images();
        out_.document = DocumentName();
        if (atEnd_) atEnd_();
    }

  private:
    Printout& out_;
    std::function<void(int)> atNewPage_;
    std::function<void()> atEnd_;
};

struct Print : ::testing::Test {
    QPointer<TDATADEVVIS> v;
    Printout out;
    std::function<void(int)> atNewPage;
    std::function<void()> atEnd;
    float span = 0;  // minutes across the window

    void SetUp() override {
        v = MakeViewer("КЕБ", false);
        // A print past this goes on between the window's events; the tests
        // that look at that set it lower.
        v->SetPrintProgressAfterMs(std::numeric_limits<int>::max());
        v->setWindowState(Qt::WindowNoState);
        v->resize(900, 600);
        v->show();
        QApplication::processEvents();
        v->FullRedraw();
        span = v->ViewPlanshet()->LengthAbsciss() * v->ViewPlanshet()->ResolutionA() *
               v->Curve("Время")->Block()->SCALEA;
    }
    void TearDown() override {
        CloseViewer(v);
        ResetIo();
    }
    // The record: spans window widths of minutes, the time curve counting
    // them, P at 10 and T at 15 on an ordinate of 0 to 20.
    void Fill(float spans) {
        for (const char* name : {"Время", "P", "T"}) {
            DATAFLOAT* c = v->Curve(name);
            if (c->NumbElements() > 1) c->DelData(1UL, c->NumbElements() - 1);
        }
        const float last = spans * span;
        for (float m = 0; m <= last; m += span / 64) {
            const float p = 10, t = 15;
            v->Curve("Время")->SetData(&m, m);
            v->Curve("P")->SetData(&p, m);
            v->Curve("T")->SetData(&t, m);
        }
        PLANSHET* s = v->ViewPlanshet();
        for (const char* name : {"Время", "P", "T"}) {
            DATAFLOAT* c = v->Curve(name);
            c->Sorting(nullptr);
            c->Block()->BEGGRENA = 0;
            c->Block()->BEGGRENO = 0;
            c->Block()->SCALEO = 20 / (s->LengthOrdinat() * s->ResolutionO());
        }
        v->FullRedraw();
    }
    // Without titles every page has the same frame.
    void HideTitles() {
        for (const char* name : {"P", "T"}) {
            DATAFLOAT* c = v->Curve(name);
            DataFloatLegParam(c, "TITLEO", ("~" + *c->LegParam().TITLEO).c_str());
        }
    }
    void Run() {
        Io().choosePrinter = [this](QWidget*) -> std::unique_ptr<PrintJob> {
            ++out.jobs;
            return std::make_unique<TestJob>(out, atNewPage, atEnd);
        };
        v->PRINTDAT->click();
    }
};

}  // namespace

namespace {

// Colour 0x00BBGGRR as the image's 0xRRGGBB.
unsigned Rgb(uint32_t gdi) {
    return ((gdi & 0xFF) << 16) | (gdi & 0xFF00) | ((gdi >> 16) & 0xFF);
}

// The first and last row holding the colour; {-1, -1} without one.
std::pair<int, int> Rows(const QImage& page, unsigned rgb) {
    std::pair<int, int> rows{-1, -1};
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) == rgb) {
                if (rows.first < 0) rows.first = y;
                rows.second = y;
                break;
            }
    return rows;
}

}  // namespace

// A page shows what the window shows: a record of so many window widths
// prints on as many pages, the last one begun.
TEST_F(Print, PagesOfALongRecord) {
    HideTitles();
    for (float spans : {0.5f, 2.5f, 3.5f}) {
        SCOPED_TRACE(spans);
        Fill(spans);
        DialogScript script({Press("CancelBtn")});
        Run();
        EXPECT_EQ(out.document, "VRTDOC");
        EXPECT_EQ(out.pages.size(), size_t(std::ceil(spans)));
    }
}

// The header band: its texts on page 1, the curves below it there; later
// pages have neither band nor titles.
TEST_F(Print, HeaderBandOnTheFirstPageOnly) {
    Fill(2.5f);
    ChangeRecord(*v, [](DeviceRecord& r) {
        r.RecordArea = "Северная";
        r.RecordName = "Замер 5";
    });
    DialogScript script({[](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Сопроводительная информация");
        EXPECT_EQ(Edit(d, "FIELD")->text(), "Северная");
        // The record's name is named as the header prints it.
        QLineEdit* name = Edit(d, "DATE");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "Замер 5");
        auto* form = d.findChild<QFormLayout*>();
        ASSERT_NE(form, nullptr);
        auto* label = qobject_cast<QLabel*>(form->labelForField(name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Файл");
        Click(d, "OKBtn");
    }});
    Run();
    ASSERT_EQ(out.pages.size(), 3u);
    const unsigned p = Rgb(v->Curve("P")->PencilCurrent()->COLOR);
    const int band = Rows(out.pages[0], p).first;
    EXPECT_GT(band, out.pages[0].height() / 20);
    // The header texts start at the page's top.
    EXPECT_EQ(Rows(out.pages[0], 0x000000).first, 0);
    EXPECT_LT(Rows(out.pages[1], p).first, band / 4);
}

// The first two marks of the time curve print their interval on one page,
// over the page's whole length; titles come back as they were.
TEST_F(Print, MarkedIntervalOnOnePage) {
    Fill(3.5f);
    DATAFLOAT* time = v->Curve("Время");
    Make_LabX("m1", time, 0, 1, 1, span, 4, "", nullptr, 0, 0);
    Make_LabX("m2", time, 0, 1, 1, 1.5f * span, 4, "", nullptr, 0, 0);
    const std::string title = *v->Curve("P")->LegParam().TITLEO;
    DialogScript script({Press("CancelBtn")});
    Run();
    ASSERT_EQ(out.pages.size(), 1u);
    const int bottom = Rows(out.pages[0], Rgb(v->Curve("P")->PencilCurrent()->COLOR)).second;
    EXPECT_GT(bottom, out.pages[0].height() * 9 / 10);
    EXPECT_EQ(*v->Curve("P")->LegParam().TITLEO, title);
}

// On paper each next curve's pen is 3 wider; afterwards every curve is back
// on the window with its pen, titles, fonts and scales.
TEST_F(Print, PensOnPaperAndEverythingPutBack) {
    Fill(1.5f);
    v->Curve("T")->Block()->SCALEA *= 2;  // a curve of its own scale
    struct State {
        int32_t width;
        std::optional<std::string> title;
        int32_t fontHeight;
        DrawBlockFlt block;
        PLANSHET* surface;
    };
    auto state = [&](const char* name) {
        DATAFLOAT* c = v->Curve(name);
        DataFloatLegParams& p = c->LegParam();
        return State{c->PencilCurrent()->WIDTH, p.TITLEO, p.FONTO ? p.FONTO->HEIGHT : -1,
                     *c->Block(), c->PlanshetCurrent()};
    };
    const char* names[] = {"Время", "P", "T"};
    std::vector<State> before, onPaper;
    for (const char* n : names) before.push_back(state(n));
    atEnd = [&] {
        for (const char* n : names) onPaper.push_back(state(n));
    };
    DialogScript script({Press("OKBtn")});
    Run();
    ASSERT_EQ(onPaper.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        EXPECT_EQ(onPaper[k].width, before[k].width + 3 * k);
        EXPECT_NE(onPaper[k].surface, v->ViewPlanshet());
        const State after = state(names[k]);
        EXPECT_EQ(after.width, before[k].width);
        EXPECT_EQ(after.title, before[k].title);
        EXPECT_EQ(after.fontHeight, before[k].fontHeight);
        EXPECT_EQ(after.surface, v->ViewPlanshet());
        EXPECT_EQ(std::memcmp(&after.block, &before[k].block, sizeof(DrawBlockFlt)), 0);
    }
    EXPECT_EQ(onPaper[1].title, "~" + *before[1].title);
    EXPECT_EQ(v->PaintEnabled(), 1);
}

// A cancelled print dialog prints nothing and asks nothing more; a view
// without a point is refused before the dialog.
TEST_F(Print, CancelledDialogAndEmptyView) {
    {
        DialogScript script;
        Run();
        EXPECT_EQ(out.jobs, 0);
        EXPECT_EQ(script.messages, std::vector<std::string>{"Нет данных для печати"});
    }
    Fill(1.5f);
    DialogScript script;
    Io().choosePrinter = [this](QWidget*) -> std::unique_ptr<PrintJob> {
        ++out.jobs;
        return nullptr;
    };
    v->PRINTDATClick();
    EXPECT_EQ(out.jobs, 1);
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(v->Curve("P")->PlanshetCurrent(), v->ViewPlanshet());
    EXPECT_EQ(v->PaintEnabled(), 1);
}

// A print past its time shows the progress window between pages;
// "Прервать" ends the document there and puts the viewer back.
TEST_F(Print, StoppedBetweenPages) {
    Fill(5.5f);
    const std::string title = *v->Curve("P")->LegParam().TITLEO;
    v->SetPrintProgressAfterMs(0);
    atNewPage = [](int pages) {
        ASSERT_NE(ProgressForm, nullptr);
        EXPECT_TRUE(ProgressForm->isVisible());
        if (pages == 2) ProgressForm->ButtonBreak->click();
    };
    DialogScript script({Press("CancelBtn")});
    Run();
    ViewerPrintRun* run = RunningPrint(*v);
    ASSERT_NE(run, nullptr);
    QSignalSpy finished(run, &ViewerPrintRun::Finished);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(out.pages.size(), 3u);
    EXPECT_EQ(ProgressForm, nullptr);
    EXPECT_EQ(v->Curve("P")->PlanshetCurrent(), v->ViewPlanshet());
    EXPECT_EQ(*v->Curve("P")->LegParam().TITLEO, title);
}

// While a long print's pages go on, a second "Печать" is not taken: nothing
// is asked and no job starts; the first print's pages all come, and the
// viewer paints again once it has finished.
TEST_F(Print, SecondPrintWhilePagesGoOnIsNotTaken) {
    HideTitles();
    Fill(2.5f);
    v->SetPrintProgressAfterMs(0);
    DialogScript script({Press("CancelBtn")});
    Run();
    ViewerPrintRun* run = RunningPrint(*v);
    ASSERT_NE(run, nullptr);
    QSignalSpy finished(run, &ViewerPrintRun::Finished);
    EXPECT_EQ(v->PaintEnabled(), 0);
    EXPECT_EQ(PrintViewer(*v), nullptr);
    v->PRINTDAT->click();
    EXPECT_EQ(out.jobs, 1);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(out.jobs, 1);
    EXPECT_EQ(out.pages.size(), 3u);
    EXPECT_EQ(RunningPrint(*v), nullptr);
    EXPECT_EQ(v->PaintEnabled(), 1);
    EXPECT_EQ(v->Curve("P")->PlanshetCurrent(), v->ViewPlanshet());
}

// The same print into a PDF file.
TEST_F(Print, IntoAPdfFile) {
    HideTitles();
    Fill(2.5f);
    testsupport::TempDir dir;
    const std::string file = (dir / "print.pdf").string();
    Io().choosePrinter = [&](QWidget*) -> std::unique_ptr<PrintJob> {
        return std::make_unique<PdfJob>(QString::fromStdString(file), 150);
    };
    DialogScript script({Press("CancelBtn")});
    v->PRINTDATClick();
    const std::string pdf = testsupport::ReadFileBytes(file);
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    size_t pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1))
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 3u);
}

namespace {

// A viewer whose print asks before it fits a marked interval on one page,
// with its own document name and pen step.
class AskingViewer : public CurveViewer {
  public:
    AskingViewer()
        : CurveViewer({.prefixStem = "PRINTTEST",
                       .print = {.document = "KOPVRT", .penStep = 1, .askInterval = true}}) {
        auto* box = new grafon::CanvasWidget(this);
        box->resize(800, 500);
        AttachView(box, nullptr, nullptr, nullptr);
        make_datafloat r = DefaultCurveRecord();
        r.capacity = 1 << 16;
        Make_DataFloatVis(&r);
        r.series = "P";
        r.TYPEDRAW = 7;
        r.TITLEO = "P";
        Make_DataFloatVis(&r);
        FinishConstruction();
    }
};

}  // namespace

// "Да" fits the interval on one page; "Нет" prints it at the window's scale
// from its begin, page after page until its end.
TEST(PrintInterval, AskedBeforeFitting) {
    Root();
    RecordInHand.RecordTitle = "X";
    QPointer<AskingViewer> v = new AskingViewer;
    v->SetPrintProgressAfterMs(std::numeric_limits<int>::max());
    v->resize(800, 500);
    v->show();
    QApplication::processEvents();
    v->FullRedraw();
    DATAFLOAT* time = v->Curve("Время");
    const float span = v->ViewPlanshet()->LengthAbsciss() * v->ViewPlanshet()->ResolutionA() *
                       time->Block()->SCALEA;
    for (float m = 0; m <= 4 * span; m += span / 16)
        for (const char* name : {"Время", "P"}) v->Curve(name)->SetData(&m, m);
    for (const char* name : {"Время", "P"}) v->Curve(name)->Sorting(nullptr);
    Make_LabX("m1", time, 0, 1, 1, 0.5f * span, 4, "", nullptr, 0, 0);
    Make_LabX("m2", time, 0, 1, 1, 2.7f * span, 4, "", nullptr, 0, 0);
    for (const auto& [answer, pages] : {std::pair{"OKBtn", 1u}, std::pair{"CancelBtn", 3u}}) {
        SCOPED_TRACE(answer);
        Printout out;
        int32_t widthOnPaper = 0;
        Io().choosePrinter = [&](QWidget*) -> std::unique_ptr<PrintJob> {
            return std::make_unique<TestJob>(
                out, nullptr, [&] { widthOnPaper = v->Curve("P")->PencilCurrent()->WIDTH; });
        };
        const int32_t width = v->Curve("P")->PencilCurrent()->WIDTH;
        DialogScript script({Press("CancelBtn"), Press(answer)});
        PrintViewer(*v);
        EXPECT_EQ(script.shown,
                  (std::vector<std::string>{"Сопроводительная информация", "Печать"}));
        EXPECT_EQ(out.document, "KOPVRT");
        EXPECT_EQ(out.pages.size(), pages);
        EXPECT_EQ(widthOnPaper, width + 1);
    }
    CloseViewer(v);
}
