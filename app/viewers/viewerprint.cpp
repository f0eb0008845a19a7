/*
 * Prints a viewer's curves by lending them to a printer surface and afterwards putting them back
 * in the window. PrintViewer collects the printable curves, asks for a printer and runs
 * ViewerPrint: Start moves and scales the curves, Pages draws page after page, and End closes the
 * job and restores what was saved. A print that runs long leaves Pages between two pages, and a
 * ViewerPrintRun then carries it on from the event loop. The printed curves are the viewer's own
 * objects, so its painting stays disabled until they are back, and End has to run before the print
 * object goes.
 */
#include "viewers/viewerprint.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/printjob.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/legendfltdim.h"
#include "grafon/link.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/plotterwindows98.h"
#include "plot/paintplan.h"
#include "viewers/curveview.h"
#include "viewers/infoprn.h"
#include "viewers/printintervaldlg.h"

namespace {

constexpr int kBlack = 0x000000;
constexpr int kWhite = 0xFFFFFF;
constexpr int kOpaque = 1;
// Font angles here count tenths of a degree, so this is a quarter turn clockwise.
constexpr int kTurned = -900;  // text running down the page
constexpr size_t kHeaderChars = 127;

// The fields both draw blocks begin with: a float curve's and a
// multi-channel series'.
struct AxisFields {
    float SCALEO;
    float SCALEA;
    float BEGGRENO;
    float BEGGRENA;
};

// A curve or a multi-channel series while it is on paper, and what puts it
// back.
struct Printed {
    // Not owned, like the other pointers here. Exactly one of flt and dim is set, and it is the
    // same object as curve.
    DATA* curve = nullptr;
    DATAFLOAT* flt = nullptr;     // a plain curve
    DATAFLOATDIM* dim = nullptr;  // a multi-channel series
    PLANSHET* screen = nullptr;
    DrawBlockFlt block{};
    DrawBlockFltDim dimBlock{};
    std::optional<std::string> titleO;
    std::optional<LF> fontA, fontO;
    // The pen width from before the print. Start widens the live pen by a step for each curve, so
    // the old value can't be worked out again from the pen alone.
    int32_t penWidth = 0;
    int32_t drawOffsets[3] = {};
    bool hasPoints = false;
};

// An empty result records that the curve had no font of its own, which Put turns back into a null
// pointer.
std::optional<LF> Copy(const std::unique_ptr<LF>& f) {
    return f ? std::optional<LF>(*f) : std::nullopt;
}

void Put(std::unique_ptr<LF>& f, const std::optional<LF>& saved) {
    if (saved)
        f = std::make_unique<LF>(*saved);
    else
        f.reset();
}

// Creates a missing font so that the caller can set its fields. The print does this to curves
// without title fonts, which is why their absence is saved first.
LF& FontOf(std::unique_ptr<LF>& f) {
    if (!f) f = std::make_unique<LF>();
    return *f;
}

void Relayout(DATAFLOAT& c) {
    if (LEGENDFLT* legend = c.LegendFlt()) legend->Tune(nullptr);
}

void Relayout(const Printed& p) {
    if (p.flt)
        Relayout(*p.flt);
    else if (LEGENDFLTDIM* legend = p.dim->LegendFltDim())
        legend->Tune(nullptr);
}

AxisFields& Axes(const Printed& p) {
    if (p.flt) return *reinterpret_cast<AxisFields*>(p.flt->Block());
    return *reinterpret_cast<AxisFields*>(p.dim->Block());
}

DataFloatLegParams& Legend(const Printed& p) {
    if (p.flt) return p.flt->LegParam();
    return p.dim->LegParam();
}

// Sizes are screen sizes times r, cut to whole dots. With r = 4 and scale 2 a label is 4 x 21 x 2
// = 168 high and 4 x 7 x 2 = 56 wide.
LF HeaderFont(double r, int scale, int weight, bool underline) {
    LF f;
    std::strcpy(f.FACENAME, "courier new cyr");
    f.ESCAPEMENT = f.ORIENTATION = kTurned;
    f.HEIGHT = int32_t(r * 21 * scale);
    f.WIDTH = int32_t(r * 7 * scale);
    f.WEIGHT = weight;
    f.UNDERLINE = underline ? 1 : 0;
    return f;
}

struct HeaderText {
    std::string text;
    // Points at a font the text does not own; the fonts are members of ViewerPrint and have to
    // outlive the header list.
    const LF* font;
};

// Splits at "\r\n" or at a lone "\r" or "\n". A break at the very end adds no empty line, so
// "a\r\nb\r\n" gives "a" and "b", while an empty comment gives one empty line.
std::vector<std::string> CommentLines(const std::string& comment) {
    std::vector<std::string> lines;
    size_t pos = 0;
    for (;;) {
        const size_t end = comment.find_first_of("\r\n", pos);
        lines.push_back(comment.substr(pos, end == std::string::npos ? end : end - pos));
        if (end == std::string::npos) break;
        // The pair counts as one break. A lone "\r" can remain at the end when the length limit
        // falls inside a pair.
        pos = end + (comment.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (pos >= comment.size()) break;
    }
    return lines;
}

std::string Cut(const QString& text) {
    return grafon::Utf8Left(text.toStdString(), kHeaderChars);
}

// "Сопроводительная информация" with the viewer's place texts; the header
// texts in print order, or none when the user cancelled.
std::vector<HeaderText> AskHeader(CurveView& v, const LF& label, const LF& value) {
    TINFOPRN dialog(nullptr);
    dialog.FIELD->setText(QString::fromStdString(v.Record().RecordArea));
    dialog.BOREHOLE->setText(QString::fromStdString(v.Record().RecordBorehole));
    dialog.DATE->setText(QString::fromStdString(v.Record().RecordName));
    dialog.COMMENT->setPlainText("");
    const bool ok = dialog.ShowModal() == kModalOk;
    const QStringList lines = dialog.COMMENT->toPlainText().split('\n');
    // The limit covers the whole comment, line breaks included, and not each line of it.
    const std::string comment = Cut(lines.join("\r\n"));
    std::vector<HeaderText> texts = {
        {"Площадь", &label},    {Cut(dialog.FIELD->text()), &value},
        {"Скважина", &label},   {Cut(dialog.BOREHOLE->text()), &value},
        {"Файл", &label},       {Cut(dialog.DATE->text()), &value},
        {"Примечание", &label},
    };
    // An empty list is no reason to stop: Start then prints the curves without a header and leaves
    // them the full first page.
    if (!ok) return {};
    for (const std::string& line : CommentLines(comment)) texts.push_back({line, &value});
    return texts;
}

// The viewer's curves (and, when its print takes them, its multi-channel
// series) that go on paper, in the order of the object tree.
std::vector<Printed> PrintedCurves(CurveView& v) {
    std::vector<Printed> out;
    for (OBJ* o : v.OwnObjects()) {
        const std::string_view type = o->TypeObj();
        const bool flt = type == DATAFLOAT::kClassName;
        const bool dim = type == DATAFLOATDIM::kClassName && v.Options().print.multiChannelSeries;
        if (!flt && !dim) continue;
        // Also left out are curves on a surface whose name lacks the view's prefix, and curves
        // without a pencil or a draw block. The later steps use all of these without testing them
        // again.
        if (std::string_view(o->Name()).find("NULL") != std::string_view::npos) continue;
        auto* c = static_cast<DATA*>(o);
        PLANSHET* s = c->PlanshetCurrent();
        if (!s || std::string_view(s->Name()).find(v.ViewPrefix()) == std::string_view::npos)
            continue;
        if (!c->PencilCurrent()) continue;
        Printed p;
        p.curve = c;
        if (flt) {
            p.flt = static_cast<DATAFLOAT*>(c);
            if (!p.flt->Block()) continue;
        } else {
            p.dim = static_cast<DATAFLOATDIM*>(c);
            if (!p.dim->Block()) continue;
        }
        out.push_back(p);
    }
    return out;
}

bool HoldsPoints(DATA* c) {
    // A single element spans no range. Such a curve still goes on paper, but it counts neither for
    // the index range nor for whether a page is complete.
    return c->NumbElements() > 1;
}

// The first two marks of the curve's list, when both are interval marks.
bool MarkedInterval(DATA& c, float& begin, float& end) {
    LINK* marks = c.LinkCurrent();
    if (!marks) return false;
    // Sorting comes first, as the interval is read from list positions 1 and 2.
    marks->Sorting(nullptr);
    // Positions 1 and 2 are read below, so the list must hold at least three elements, the one at
    // position 0 included.
    if (marks->NumbElements() < 3) return false;
    OBJ* first = *marks->GetLabel(1UL);
    OBJ* second = *marks->GetLabel(2UL);
    auto interval = [](OBJ* o) {
        return o && std::string_view(o->TypeObj()) == LABELINTERV::kClassName;
    };
    if (!interval(first) || !interval(second)) return false;
    begin = static_cast<LABELINTERV*>(first)->First;
    // An end mark beyond the data is pulled back to the last index: marks at 100 and 900 on a
    // curve ending at 600 give 100 to 600.
    end = std::min(static_cast<LABELINTERV*>(second)->First, *c.MaxIndex());
    return true;
}

}  // namespace

class ViewerPrint {
  public:
    ViewerPrint(CurveView& v, std::unique_ptr<PrintJob> job)
        : v_(v), ownJob_(std::move(job)), job_(*ownJob_), o_(v.Options().print) {}
    // Closes the progress window and nothing more; the curves are put back by End, not here.
    ~ViewerPrint() {
        if (progress_) progress_->close();
    }

    // Up to the first page; false when the print ended there.
    bool Start();
    // Pages; true when the print goes on, once the window's events have run
    // (the progress window shows then).
    bool Pages();
    // The document ended and the curves back in the window.
    void End();

  private:
    void MakePlotter(QPainter* painter);
    void FullPage() {
        plotter_->Absciss(0, 0, 0, h_);
        plotter_->Ordinat(0, 0, w_, 0);
        plotter_->AbsRegion(0, 0, w_, h_);
    }
    void MoveCurves();
    void PrintHeader();
    void DrawAll() {
        for (Printed& p : printed_) p.curve->Draw(0, 0);
    }
    void DrawPage();
    float PageStart() const;
    // Between pages, once the print has run long: the progress window.
    void Progress(int page, float start);
    void Restore();

    CurveView& v_;
    // Must stay declared before job_, which is bound to *ownJob_ in the constructor. The plotter,
    // declared later, is destroyed before the job.
    std::unique_ptr<PrintJob> ownJob_;
    PrintJob& job_;
    const ViewerPrintOptions& o_;
    std::unique_ptr<PLOTTERWINDOWS98, void (*)(PLOTTERWINDOWS98*)> plotter_{
        nullptr, delete_PLOTTERWINDOWS98};
    int w_ = 0, h_ = 0;
    double r_ = 1;
    std::vector<Printed> printed_;
    std::vector<HeaderText> header_;
    LF labelFont_, valueFont_;
    QElapsedTimer clock_;
    std::unique_ptr<TProgressForm> progress_;
    // Where the pages are.
    bool started_ = false;
    // The marked interval is fitted on one page, so Pages stops after the first.
    bool onePage_ = false;
    // The index at which paging ends: the largest index of the curves, or the end of the marked
    // interval when it is printed without fitting.
    float stopAt_ = 0;
    int page_ = 0;
    bool cut_ = false;
    // Start index of the page before. Each further page must begin beyond it, or paging ends.
    float previous_ = -FLT_MAX;
    bool resumed_ = false;  // the window's events have run before this page
};

// The region given to the constructor is provisional. The real size is known once the plotter has
// the painter, and FullPage then spreads the axes over the whole sheet.
void ViewerPrint::MakePlotter(QPainter* painter) {
    const REGIONPOINT frame{0, 0, 10, 10};
    plotter_.reset(new_PLOTTERWINDOWS98("PLOTTER", &frame, &frame, &frame, 1.0f, 1.0f, painter));
    w_ = plotter_->WidthPoint() - 1;
    h_ = plotter_->HightPoint() - 1;
    FullPage();
}

void ViewerPrint::MoveCurves() {
    const float printerRes = plotter_->ResolutionA();
    // Printer dots per screen dot: a screen resolution of 0.25 against 0.0625 on the printer gives
    // 4, and title fonts of 84 x 28 with the default height of 21. Without a view surface r_ stays
    // 1.
    if (v_.ViewPlanshet() && printerRes > 0) r_ = v_.ViewPlanshet()->ResolutionA() / printerRes;
    const int32_t titleHeight = int32_t(r_ * o_.titleHeight);
    const int32_t titleWidth = int32_t(r_ * 7);
    for (Printed p : PrintedCurves(v_)) {
        DATA* c = p.curve;
        p.screen = c->PlanshetCurrent();
        if (p.flt)
            p.block = *p.flt->Block();
        else
            p.dimBlock = *p.dim->Block();
        // Everything Restore needs is copied before the first change to the curve. A new setting
        // changed for the print has to be saved here and put back there.
        DataFloatLegParams& lp = Legend(p);
        p.titleO = lp.TITLEO;
        p.fontA = Copy(lp.FONTA);
        p.fontO = Copy(lp.FONTO);
        p.penWidth = c->PencilCurrent()->WIDTH;
        std::memcpy(p.drawOffsets, c->DrawOffsets(), sizeof p.drawOffsets);
        p.hasPoints = HoldsPoints(c);
        Relayout(p);
        c->PlanshetCurrent(plotter_.get());
        LF& a = FontOf(lp.FONTA);
        LF& o = FontOf(lp.FONTO);
        a.ESCAPEMENT = a.ORIENTATION = kTurned;
        o.ESCAPEMENT = o.ORIENTATION = 0;
        a.HEIGHT = o.HEIGHT = titleHeight;
        a.WIDTH = o.WIDTH = titleWidth;
        printed_.push_back(std::move(p));
    }
}

void ViewerPrint::PrintHeader() {
    // On the first page the axes are already shortened to make room for the header. They are
    // widened while the texts are printed and then set back for the curves.
    const REGIONPOINT a = plotter_->Absciss(), o = plotter_->Ordinat(), r = plotter_->AbsRegion();
    FullPage();
    int sum = 0;
    for (const HeaderText& t : header_) {
        // Heights add up, so each text lies next to the one before, counted back from the far end
        // of the ordinate. With a length of 2000 and heights 100 and 50 the texts are placed at
        // 1899 and 1849.
        sum += plotter_->HeightSymbols(t.text.c_str(), t.font);
        plotter_->PrintText(t.text.c_str(), 0, plotter_->LengthOrdinat() - sum - 1, kBlack, t.font,
                            kWhite, kOpaque);
    }
    plotter_->Absciss(a.x1, a.y1, a.x2, a.y2);
    plotter_->Ordinat(o.x1, o.y1, o.x2, o.y2);
    plotter_->AbsRegion(r.x1, r.y1, r.x2, r.y2);
}

void ViewerPrint::DrawPage() {
    // A curve reports its drawing complete once its legend is laid out; the
    // passes are bounded, so a curve that never does cannot hold the page.
    for (int pass = 0; pass < kMaxDrawPasses; ++pass) {
        bool complete = true;
        for (Printed& p : printed_) {
            // Each pass draws all the curves again, finished ones too, and the loop ends with the
            // first pass in which every curve with points reports completion.
            const bool drawn = p.curve->Draw(0, 0) != 0;
            if (p.hasPoints && !drawn) complete = false;
        }
        if (complete) break;
    }
}

// The index at the page's start, taken from the last printed curve, which therefore leads the
// paging for all. With BEGGRENA 100, resolution 0.25, a scroll of 1000 points and SCALEA 2 it is
// 100 + 0.25 x 1000 x 2 = 600. The list must not be empty.
float ViewerPrint::PageStart() const {
    const AxisFields& b = Axes(printed_.back());
    return b.BEGGRENA + plotter_->ResolutionA() * plotter_->ScrollOffsetA() * b.SCALEA;
}

void ViewerPrint::Progress(int page, float start) {
    if (!progress_) {
        progress_ = std::make_unique<TProgressForm>(nullptr);
        progress_->setWindowTitle("Печать");
        // The window's events run between pages while the curves are still on the plotter;
        // modality keeps input away from the other windows meanwhile.
        progress_->setWindowModality(Qt::ApplicationModal);
        progress_->show();
        ProgressForm = progress_.get();
    }
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const Printed& p : printed_)
        if (p.hasPoints) {
            lo = std::min(lo, *p.curve->MinIndex());
            hi = std::max(hi, *p.curve->MaxIndex());
        }
    // Position by index, not by page count: from 100 to 300, a page starting at 150 shows 25
    // percent. A range of no length shows 100.
    const double share = hi > lo ? (double(start) - lo) / (double(hi) - lo) : 1.0;
    progress_->SetPosition(int(std::clamp(share, 0.0, 1.0) * 100));
    progress_->SetText("Страница " + std::to_string(page));
}

void ViewerPrint::Restore() {
    for (Printed& p : printed_) {
        DATA& c = *p.curve;
        DataFloatLegParams& lp = Legend(p);
        lp.TITLEO = p.titleO;
        Put(lp.FONTA, p.fontA);
        Put(lp.FONTO, p.fontO);
        // Overrides the fonts just put back, and creates them for a curve that had none.
        if (o_.titleHeightAfter > 0)
            for (LF* f : {&FontOf(lp.FONTO), &FontOf(lp.FONTA)}) {
                f->ESCAPEMENT = f->ORIENTATION = 0;
                f->HEIGHT = o_.titleHeightAfter;
                f->WIDTH = 7;
            }
        Relayout(p);
        // The draw block and the offsets are written after the surface is switched, so the saved
        // values are the ones that stand at the end.
        c.PlanshetCurrent(p.screen);
        if (p.flt)
            *p.flt->Block() = p.block;
        else
            *p.dim->Block() = p.dimBlock;
        c.PencilCurrent()->WIDTH = p.penWidth;
        std::memcpy(c.DrawOffsets(), p.drawOffsets, sizeof p.drawOffsets);
        lp.surface = p.screen;
    }
}

bool ViewerPrint::Start() {
    // Time spent in the dialogs below counts too, so a slow answer there can bring up the progress
    // window right after the first page.
    clock_.start();
    QPainter* painter = job_.Begin(o_.document);
    if (!painter) {
        ShowError(v_.Widget(), "Не удалось начать печать");
        return false;
    }
    started_ = true;
    MakePlotter(painter);
    MoveCurves();

    labelFont_ = HeaderFont(r_, 2, 6, true);
    valueFont_ = HeaderFont(r_, 1, 3, false);
    header_ = AskHeader(v_, labelFont_, valueFont_);
    if (!header_.empty()) {
        int thickness = 0;
        for (const HeaderText& t : header_)
            thickness = std::max(thickness, plotter_->WidthSymbols(t.text.c_str(), t.font));
        // The first page's axes begin below a strip as deep as the longest header text, which runs
        // down the page. Pages widens them again after that page.
        plotter_->Absciss(0, thickness, 0, h_);
        plotter_->Ordinat(0, thickness, w_, thickness);
    }

    // The range of the curves with points, and the marked interval of the
    // last of them that has one.
    float lo = FLT_MAX, hi = FLT_MIN;
    bool interval = false;
    float begin = 0, end = 0;
    for (Printed& p : printed_) {
        if (!p.hasPoints) continue;
        lo = std::min(lo, *p.curve->MinIndex());
        hi = std::max(hi, *p.curve->MaxIndex());
        float b, e;
        if (MarkedInterval(*p.curve, b, e)) {
            interval = true;
            begin = b;
            end = e;
        }
    }
    plotter_->BegAGren(lo);
    plotter_->ScaleA(Axes(printed_.back()).SCALEA);

    for (size_t k = 0; k < printed_.size(); ++k) {
        // With the default step of 3 the first curve keeps its width, the second gains 3 and the
        // third 6.
        printed_[k].curve->PencilCurrent()->WIDTH += int32_t(k) * o_.penStep;
        printed_[k].curve->Draw(0, 0);
    }

    // A page spans the index and value ranges the window's axes span.
    for (Printed& p : printed_) {
        AxisFields* b = &Axes(p);
        PLANSHET* s = p.screen;
        const double printerO = double(plotter_->LengthOrdinat()) * plotter_->ResolutionO();
        const double printerA = double(plotter_->LengthAbsciss()) * plotter_->ResolutionA();
        // Keeps length x resolution x scale the same on both surfaces. A window axis of 500 points
        // at 0.25 is 125 units; a paper axis of 1000 points at 0.25 is 250, so a scale of 2
        // becomes 1 and both span 250. A zero paper length leaves the scale alone.
        if (printerO != 0)
            b->SCALEO = float(b->SCALEO * (s->LengthOrdinat() * s->ResolutionO()) / printerO);
        if (printerA != 0)
            b->SCALEA = float(b->SCALEA * (s->LengthAbsciss() * s->ResolutionA()) / printerA);
    }

    onePage_ = false;
    stopAt_ = hi;
    if (interval) {
        bool fit = true;
        if (o_.askInterval) {
            TPRINTINTERVALDLG dialog(nullptr);
            fit = dialog.ShowModal() == kModalOk;
        }
        const double length = double(plotter_->LengthAbsciss()) * plotter_->ResolutionA();
        // The interval divided by the page's length in units: 100 to 300 over 400 units gives 0.5.
        // An interval of no length would give 0, and 0.1 is used in its place.
        float scale = length != 0 ? float((end - begin) / length) : 0;
        if (scale == 0) scale = 0.1f;
        for (Printed& p : printed_) {
            // All curves start at the interval's begin, whether it is fitted or not. Without
            // fitting they keep their scale and the interval may run over several pages.
            Axes(p).BEGGRENA = begin;
            if (fit) Axes(p).SCALEA = scale;
        }
        DrawAll();
        onePage_ = fit;
        if (!fit) stopAt_ = end;
    }
    return true;
}

bool ViewerPrint::Pages() {
    for (;;) {
        const float start = PageStart();
        // A fitted interval gets its page even when its start is not below the stop index.
        // Otherwise a start at or past the stop ends the print before another page is opened.
        if (!(start < stopAt_) && !(onePage_ && page_ == 0)) return false;
        if (page_ > 0 && !(start > previous_)) return false;  // the pages no longer move on
        if (page_ == kMaxPrintPages) {
            cut_ = true;
            return false;
        }
        // The first page is never held up, so a short print finishes inside PrintViewer. Once the
        // limit has passed, the print pauses before every further page; resumed_ lets the next
        // call go past this test, and is then cleared for the page after.
        if (page_ > 0 && !resumed_ && clock_.elapsed() >= o_.progressAfterMs) {
            // The progress window shows, and the window's events (its
            // "Прервать" among them) run before the next page.
            Progress(page_ + 1, start);
            resumed_ = true;
            return true;
        }
        resumed_ = false;
        if (progress_ && progress_->BreakRequested()) return false;
        if (page_ > 0 && !job_.NewPage()) return false;
        previous_ = start;
        if (page_ == 0 && !header_.empty()) PrintHeader();
        DrawPage();
        ++page_;
        // Moves on by the length of the page just drawn. On the first page this is the shortened
        // axis, so the scroll has to come before FullPage below; the other way round, the indices
        // between the two lengths would be skipped.
        plotter_->ScrollPoint(plotter_->LengthAbsciss(), 0, 0, 0, plotter_->LengthAbsciss(),
                              plotter_->LengthOrdinat());
        if (page_ == 1) {
            for (Printed& p : printed_) {
                // Built from the saved title, so the live one carries a single "~" until Restore
                // writes the saved title back.
                const std::string title = "~" + p.titleO.value_or("");
                if (p.flt)
                    DataFloatLegParam(p.flt, "TITLEO", title.c_str());
                else
                    DataFloatDimLegParam(p.dim, "TITLEO", title.c_str());
                Relayout(p);
            }
            FullPage();
        }
        if (onePage_) return false;
    }
}

void ViewerPrint::End() {
    if (progress_) progress_->close();
    progress_.reset();
    // When the job could not begin, no curve was moved and there is nothing to end or restore.
    if (!started_) return;
    job_.End();
    Restore();
    if (cut_)
        ShowWarning(v_.Widget(),
                    "Напечатаны только первые " + std::to_string(kMaxPrintPages) + " страниц");
}

namespace {

// The window back from its print: painting again, twice redrawn.
void Repaint(CurveView& v) {
    v.SetPaintEnabled(1);
    for (int i = 0; i < 2; ++i) {
        v.RequestRedraw();
        v.FullRedraw();
    }
}

constexpr const char* kRunningPrint = "ViewerPrintRun";

}  // namespace

// The viewer's widget is the parent: it deletes the run with itself, and RunningPrint finds the
// run among its direct children by the object name set here.
ViewerPrintRun::ViewerPrintRun(CurveView& viewer, std::unique_ptr<ViewerPrint> print)
    : QObject(viewer.Widget()), viewer_(viewer), print_(std::move(print)) {
    setObjectName(kRunningPrint);
}

ViewerPrintRun::~ViewerPrintRun() = default;

void ViewerPrintRun::Next() {
    // A zero timer queues the next page behind the window's waiting events. With this object as
    // its context, the call is dropped if the run is deleted first.
    QTimer::singleShot(0, this, [this] {
        if (print_->Pages()) return Next();
        print_->End();
        print_.reset();
        // The object stays a child of the widget until deleteLater takes effect. Without its name
        // RunningPrint no longer finds it, so a new print can start as early as a slot of
        // Finished.
        setObjectName({});
        Repaint(viewer_);
        emit Finished();
        deleteLater();
    });
}

ViewerPrintRun* RunningPrint(CurveView& v) {
    QWidget* w = v.Widget();
    return w ? w->findChild<ViewerPrintRun*>(kRunningPrint, Qt::FindDirectChildrenOnly) : nullptr;
}

// Returns the run while pages are still to come. Null stands for all the rest: a print already
// running, no data, no printer chosen, or a print that ended within this call.
ViewerPrintRun* PrintViewer(CurveView& v) {
    if (RunningPrint(v)) return nullptr;
    v.SetPaintEnabled(0);
    bool points = false;
    // At least one curve with points is required before a printer is asked for; the page and scale
    // steps rely on the list of printed curves not being empty.
    for (const Printed& p : PrintedCurves(v)) points |= HoldsPoints(p.curve);
    if (!points) {
        ShowWarning(v.Widget(), "Нет данных для печати");
    } else if (std::unique_ptr<PrintJob> job = Io().choosePrinter(nullptr)) {
        auto print = std::make_unique<ViewerPrint>(v, std::move(job));
        if (print->Start() && print->Pages()) {
            auto* run = new ViewerPrintRun(v, std::move(print));
            run->Next();
            return run;
        }
        // Reached when the start failed as well as when all pages are done; End tells the two
        // apart.
        print->End();
    }
    Repaint(v);
    return nullptr;
}
