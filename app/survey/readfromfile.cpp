#include "survey/readfromfile.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "base/firstshow.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/mappedfile.h"
#include "base/progressform.h"
#include "base/recordfileread.h"
#include "base/surveyfilerows.h"
#include "base/textfit.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "recorddialog/recorddialogs.h"
#include "records/memoryreadout.h"
#include "records/recordload.h"
#include "records/recordtree.h"
#include "survey/coilcolumn.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"

namespace fs = std::filesystem;

namespace {

// A record file larger than this is not a record of these instruments.
constexpr uintmax_t kMaxRecordFileBytes = uintmax_t(1) << 30;

// The record's type becomes the current one, with the sizes the instrument
// table gives it.
void SetDeviceType(const DeviceTypeShown& showType, const std::string& type) {
    DeviceModelName = type;
    if (showType) showType(type);
    if (const Instrument* i = FindInstrument(type); i && i->recordSize && i->memorySize) {
        DeviceRecordSize = *i->recordSize;
        DeviceMemorySize = *i->memorySize;
    }
}

bool ConvertMemoryRecord(QWidget* parent, const DeviceTypeShown& showType, RecordFileContent& c,
                         const std::string& caption) {
    MemoryReadout readout;
    readout.profile = FindReadoutProfile(c.deviceType);
    readout.status = ReadoutStatus::Complete;
    readout.announced = uint32_t(c.dump.size());
    readout.deviceNumber = c.numberByte;
    readout.dump = std::move(c.dump);
    readout.calibration = std::move(c.calibration);
    DeviceModelName = c.deviceType;
    const bool converted = readout.profile && ConvertReadout(caption, readout);
    if (!converted)
        ShowWarning(parent, "Записи прибора " + c.deviceType + " не преобразуются: " + caption);
    SetDeviceType(showType, c.deviceType);
    return converted;
}

// Caption of the progress window while a file is read.
constexpr const char* kReadingCaption = "Чтение данных";
// Bytes of rows decoded at a time: each piece is appended to the series in
// one turn of the window's thread, short enough to keep it answering.
constexpr size_t kPieceBytes = size_t(256) << 10;

// Bytes for series k of the layout that hold every record the rows can give,
// and at least least: taken when the series is made, so that appending the
// pieces never moves its buffer. (A series grows as usual past the most a
// capacity can say.)
uint32_t RoomFor(const SurveyFileLayout& layout, const RecordFileContent& c, size_t k,
                 uint32_t least) {
    const uint64_t rows = c.rowSize ? c.rows.size() / c.rowSize : 0;
    uint64_t perRow = 0;
    for (const SurveyFileLayout::Channel& ch : layout.channels) perRow += ch.series == k;
    const uint64_t bytes = (1 + rows * perRow) * layout.recordBytes[k];
    return uint32_t(std::clamp<uint64_t>(bytes, least, UINT32_MAX));
}

// What a process does the first time it makes the kinds of widgets a survey
// window is made of (their code read in, the style's polish and icon, the
// lists' fonts), done ahead a kind at a time, each step a turn of the
// window's thread of its own, so that making the window takes none of it.
// Each step costs little once a process has made such a window.
void (*const kFirstUseSteps[])() = {
    [] { QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton); },
    [] {
        QTableWidget list(1, 2);
        FitKeyValueList(&list, "00:00:00 00.00.0000 ");
        list.ensurePolished();
    },
    [] {
        QWidget box;
        auto* layout = new QHBoxLayout(&box);
        for (QWidget* x : std::initializer_list<QWidget*>{new QToolButton, new QCheckBox,
                                                          new QGroupBox, new QLabel, new QLineEdit,
                                                          new QScrollBar, new QStatusBar})
            layout->addWidget(x);
        box.ensurePolished();
        for (QWidget* x : box.findChildren<QWidget*>()) x->ensurePolished();
    },
};

// Memory a process takes from the system is cleared page by page when it is
// first touched, which costs more than the drawing done in it: the first
// window of a process would pay for its pictures' memory (the panels' pixels,
// the plans' off-screen copies) in the stretches that lay it out and paint
// it. A block of the window thread's heap is taken there, its pages touched
// on the worker, and given back there: the C library keeps what is freed
// for the next allocations (KeepFreedMemory), so the window's thread finds
// those pages ready. Later windows find the memory of those before them.
class HeapAhead {
  public:
    HeapAhead() = default;
    ~HeapAhead() { std::free(block_); }
    HeapAhead(const HeapAhead&) = delete;
    HeapAhead& operator=(const HeapAhead&) = delete;

    // Bytes enough for the pictures of a maximized survey window.
    static constexpr size_t kBytes = size_t(16) << 20;
    // On the window's thread.
    void Take() { block_ = static_cast<unsigned char*>(std::malloc(kBytes)); }
    // On the worker, between Take and Give.
    void Touch() const {
        if (!block_) return;
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        for (size_t i = 0; i < kBytes; i += page) block_[i] = 0;
    }
    // On the window's thread.
    void Give() { std::free(std::exchange(block_, nullptr)); }

  private:
    unsigned char* block_ = nullptr;
};

// The survey window of a survey data file: made hidden before the rows are
// read, filled by bulk appends of the decoded records, then finished and
// shown. A window that is not shown is closed and deleted with its plans and
// series. Every member runs on the window's thread; the steps up to Show are
// separate, so that the reading returns to the event loop between them.
class SurveyFileWindow {
  public:
    // The window's widgets, hidden.
    SurveyFileWindow(const RecordFileContent& c, const std::string& caption);
    ~SurveyFileWindow();
    SurveyFileWindow(const SurveyFileWindow&) = delete;
    SurveyFileWindow& operator=(const SurveyFileWindow&) = delete;

    // Its plans and a series for each channel of the layout.
    void MakeSeries(const RecordFileContent& c, const SurveyFileLayout& layout);
    // Arranged as it shows a file and laid out at the size it shows at,
    // with the pixels of its panels made at that size: what the first
    // showing of a window costs is paid here, before the rows come, rather
    // than in the stretch that shows it. In kAheadSteps steps, 0 first.
    static constexpr int kAheadSteps = 3;
    void LayOutAhead(int step);
    // Appends the records of every series, as storing them one at a time
    // would have, and empties the arrays.
    void Append(std::vector<std::vector<uint8_t>>& records);
    // Every series a channel goes to starts at the first time of the rows.
    void SetStart(int32_t seconds);
    // Laid out over every record appended and fitted to them, ready to show.
    void Fit();
    // Shows the window, which is from then on its own; the column of the
    // first coil channel draws columnPoints (made by AppendCoilColumnPoints
    // from the rows appended) while they hold.
    TREALTIME_SURVEY_TOOL* Show(const DeviceTypeShown& showType,
                                std::vector<POSITIONPHYS>&& columnPoints);

  private:
    // What the table says of the survey window of the type's family; null
    // for a type of no survey family.
    const SurveyWindowFacts* Facts() const {
        return model_ && model_->family ? &model_->surveyWindow : nullptr;
    }
    bool DecayPanel() const { return Facts() && Facts()->decayPanel; }
    bool AlongDepth() const { return !Facts() || Facts()->depthRuns; }

    TREALTIME_SURVEY_TOOL* w_;
    std::string type_;
    std::string caption_;
    const Instrument* model_;  // what the instrument table says of the type
    // By the layout's numbering; null where a series could not be made.
    std::vector<DATA*> series_;
    std::vector<bool> fed_;  // series that a channel goes to
    DATAFLOATDIM* coil_ = nullptr;
    DATAFLOAT* column_ = nullptr;  // ВЕРОН: the curve "ЛМ"
};

SurveyFileWindow::SurveyFileWindow(const RecordFileContent& c, const std::string& caption)
    : type_(c.deviceType), caption_(caption), model_(FindInstrument(c.deviceType)) {
    w_ = new TREALTIME_SURVEY_TOOL(nullptr);
    // Nobody waits for the window: it is the user's, and closing deletes it.
    w_->setAttribute(Qt::WA_DeleteOnClose);
    w_->SetFamily(model_ && model_->family ? *model_->family : SurveyFamily::Lof3S);
    w_->SetSurveyModel(c.deviceType);
    w_->SetSurveyStartMinutes(static_cast<long double>(std::time(nullptr)) / 60.0L);
    w_->setWindowTitle(QString::fromStdString(caption));
}

void SurveyFileWindow::MakeSeries(const RecordFileContent& c, const SurveyFileLayout& layout) {
    if (!GetHeadObj()) new_OBJ("PARENT", nullptr);
    const bool decayPanel = DecayPanel();
    const std::string& caption = caption_;
    const std::string number = std::to_string(NextSurveyPlanNumber());
    w_->SetPlotPlanName(caption + "(" + number + ")");
    if (decayPanel) {
        for (QWidget* x : {w_->SPAD_GroupBox, static_cast<QWidget*>(w_->SAVE2AGL),
                           static_cast<QWidget*>(w_->SAVE2DAT)}) {
            x->setVisible(true);
            x->setEnabled(true);
        }
    }
    const make_plan plan = SurveyPlanRecord(w_->PlotPlanName());
    if (PLANSHETWINDOWS98HND* s = Make_Plan(&plan)) w_->SetPlotPlanName(s->Name());
    if (decayPanel) {
        w_->SetDecayPlanName(caption + "_planlm_(" + number + ")_planlm_");
        const make_plan decay = SurveyPlanRecord(w_->DecayPlanName());
        if (PLANSHETWINDOWS98HND* s = Make_Plan(&decay)) w_->SetDecayPlanName(s->Name());
    }

    const std::string& kind = c.indexKind;
    const int32_t typeDrawA = kind == "дата" ? 2 : kind == "время" ? 1 : 3;
    make_datafloat r = SurveyCurveRecord(w_->PlotPlanName(), kind, 0.02f, typeDrawA, 2);
    r.SCALEO = 1.0f;
    const std::string indexName = kind == "глубина" ? "Глубина" : "Время";
    r.series = indexName;
    r.capacity = RoomFor(layout, c, kSurveyIndexSeries, 3000000);
    r.penCOLOR = 255;
    r.TYPEDRAW = 2;
    r.TITLEA = indexName;
    r.TITLEO = "~";
    series_.assign(layout.recordBytes.size(), nullptr);
    fed_.assign(layout.recordBytes.size(), false);
    series_[kSurveyIndexSeries] = Make_DataFloatVis(&r);

    int colour = std::rand();
    for (size_t i = 0; i < c.names.size(); ++i) {
        const std::string& name = c.names[i];
        const size_t k = layout.channels[i].series;
        fed_[k] = true;
        if (k == kSurveyIndexSeries) continue;
        if (layout.channels[i].entry == SurveyFileLayout::Entry::Coil) {
            if (!coil_) {
                series_[k] = coil_ = MakeSurveyCoilSeries(w_->DecayPlanName());
                const uint32_t room = RoomFor(layout, c, k, 0);
                if (coil_ && room > coil_->Capacity()) coil_->ReallocDataBuffer(room);
            }
            continue;
        }
        r.series = name;
        r.capacity = RoomFor(layout, c, k, 5242880);
        r.TYPEDRAW = 7;
        r.TITLEA = "~ ";
        r.TITLEO = SurveyCurveTitle(w_->Family(), name);
        std::srand(unsigned(colour));
        colour = std::rand();
        r.penCOLOR = colour;
        DATAFLOAT* curve = Make_DataFloatVis(&r);
        series_[k] = curve;
        if (decayPanel && name == "ЛМ") column_ = curve;
    }
}

SurveyFileWindow::~SurveyFileWindow() {
    if (!w_) return;
    w_->close();
    delete w_;
}

void SurveyFileWindow::Append(std::vector<std::vector<uint8_t>>& records) {
    for (size_t k = 0; k < records.size() && k < series_.size(); ++k) {
        std::vector<uint8_t>& r = records[k];
        DATA* s = series_[k];
        if (s && !r.empty()) {
            const unsigned long from = s->NumbElements();
            s->AddDataBuf(r.data(), r.size() / s->SizeOfElement());
            // A coil row stored on its own takes the look of the series' pen.
            PENCIL* pen = s == coil_ ? coil_->PencilCurrent() : nullptr;
            for (unsigned long row = from; pen && row < coil_->NumbElements(); ++row) {
                DimRowLook look = coil_->RowLook(row);
                look.colour = static_cast<uint32_t>(pen->COLOR);
                look.width = static_cast<uint8_t>(pen->WIDTH);
                look.style = static_cast<uint8_t>(pen->STYLE);
                coil_->RowLook(row, look);
            }
            // The drawing's summary grows with the curve, piece by piece.
            if (auto* curve = dynamic_cast<DATAFLOAT*>(s)) curve->BringSummary();
        }
        r.clear();
    }
}

void SurveyFileWindow::SetStart(int32_t seconds) {
    for (size_t k = 0; k < series_.size(); ++k)
        if (series_[k] && fed_[k])
            series_[k]->SetStartIndex(static_cast<long double>(seconds) / 60.0L);
}

void SurveyFileWindow::LayOutAhead(int step) {
    TREALTIME_SURVEY_TOOL* w = w_;
    switch (step) {
        case 0:
            w->TIMER_REDRAW_GRAPH_BOX->stop();
            for (QWidget* x2 :
                 {static_cast<QWidget*>(w->PREPARE_TOOL), static_cast<QWidget*>(w->CALIBRPROG),
                  static_cast<QWidget*>(w->CALIBRREAD), static_cast<QWidget*>(w->CalibrArray)}) {
                x2->setEnabled(false);
                x2->hide();
            }
            w->AUTOSCRL->setChecked(false);
            w->AUTOSCRL->setEnabled(false);
            w->AUTOSCRL->hide();
            if (!AlongDepth()) {
                for (QWidget* x2 : {static_cast<QWidget*>(w->AddDepthAction),
                                    static_cast<QWidget*>(w->LinkDepthAction),
                                    static_cast<QWidget*>(w->SAVE2LAS)}) {
                    x2->setEnabled(false);
                    x2->hide();
                }
            }
            break;
        case 1:
            TakeMaximizedGeometry(w);
            break;
        default:
            w->Plot().LayOut();
            // A hidden widget learns its size when it is shown; its pixels are
            // made now at the size it will learn, still white.
            for (grafon::CanvasWidget* box : {w->GRAPH_BOX, w->SPAD_GRAPH_BOX}) {
                if (!box->isVisibleTo(w)) continue;
                box->Canvas()->Resize(box->size());
                std::as_const(*box->Canvas()).Image();
            }
            break;
    }
}

void SurveyFileWindow::Fit() {
    // Laid out at the size it shows at and fitted to every sample before
    // anything is drawn: the paint the window system asks for once the
    // window is shown draws the record, once.
    TakeMaximizedGeometry(w_);
    w_->Plot().LayOut();
    w_->Plot().Command(PlotCommand::FitIndexCommon);
    w_->Plot().KeepFittedRanges();
}

TREALTIME_SURVEY_TOOL* SurveyFileWindow::Show(const DeviceTypeShown& showType,
                                              std::vector<POSITIONPHYS>&& columnPoints) {
    TREALTIME_SURVEY_TOOL* w = std::exchange(w_, nullptr);
    REALTIME_SURVEY_TOOL = w;
    const std::string& type = type_;
    if (DecayPanel()) SetDeviceType(showType, type);
    ShowMaximizedOnce(w);

    if (!AlongDepth()) {
        SetDeviceType(showType, type);
    } else if (Facts() && !Facts()->decayPanel) {
        SetDeviceType(showType, type);
    } else if (DecayPanel() && column_ && coil_ && w->isVisible()) {
        // (A window closed while events ran has deleted its series.)
        const unsigned long n = column_->NumbElements();
        if (n > 1) column_->DelData(1UL, n - 1);
        InstallCoilColumn(column_, coil_);
        w->SetSurveyChannel(0);
        // The first paint draws the column from points read on the worker
        // rather than copying every row's point on this thread.
        KeepCoilColumnPoints(column_, 0, std::move(columnPoints));
    }
    return w;
}

}  // namespace

void ReadRecordFromFile(QWidget* parent, const DeviceTypeShown& showType) {
    std::string path = LoadRecordThroughDialog(nullptr);
    const std::string stat = "filestat&";
    if (path.rfind(stat, 0) == 0) path.erase(0, stat.size());
    if (path.empty()) return;
    // The dialog has loaded (or refused) every other kind of file itself.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    std::vector<uint8_t> head(16);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    if (LoadedFileKindOf(path, head) != LoadedFileKind::Version3) return;
    OpenRecordFile(parent, path, showType);
}

bool OpenRecordFile(QWidget* parent, const fs::path& file, const DeviceTypeShown& showType) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    MappedFile map;
    if (ec || size > kMaxRecordFileBytes || !map.Open(file) ||
        map.Bytes().size() > kMaxRecordFileBytes) {
        ShowWarning(parent, "Файл " + file.string() + " не читается");
        return false;
    }
    // The file is read and its rows decoded on a worker; the survey window is
    // made and filled on the window's thread, a piece at a time, so every
    // window keeps painting and "Прервать" is answered.
    RecordFileParse parse;
    std::unique_ptr<SurveyFileWindow> window;
    std::vector<POSITIONPHYS> columnPoints;
    const bool broken = RunWithProgress(parent, kReadingCaption, [&](WindowChannel& progress) {
        parse = ParseRecordFile3(map.Bytes());
        if (parse.status != RecordFileParse::Status::Read ||
            parse.content.kind != RecordFileContent::Kind::Survey || progress.BreakRequested())
            return;
        const RecordFileContent& c = parse.content;
        const SurveyFileLayout layout = SurveyFileLayoutOf(c.names, c.deviceType);
        // Each step on the window's thread is a call of its own, so that
        // the window's thread serves its events between them.
        for (void (*step)() : kFirstUseSteps) progress.OnWindowThread(step);
        progress.OnWindowThread(
            [&] { window = std::make_unique<SurveyFileWindow>(c, file.string()); });
        progress.OnWindowThread([&] { window->MakeSeries(c, layout); });
        HeapAhead heap;
        progress.OnWindowThread([&] { heap.Take(); });
        heap.Touch();
        progress.OnWindowThread([&] { heap.Give(); });
        for (int step = 0; step < SurveyFileWindow::kAheadSteps; ++step)
            progress.OnWindowThread([&] { window->LayOutAhead(step); });
        SurveyRowDecoder decoder(layout);
        const size_t piece = std::max<size_t>(1, kPieceBytes / c.rowSize) * c.rowSize;
        const size_t offset = size_t(c.rows.data() - map.Bytes().data());
        std::vector<std::vector<uint8_t>> records;
        // The coil column's points, made here from the rows as they go to
        // the coil series.
        size_t coil = layout.recordBytes.size();
        for (const SurveyFileLayout::Channel& ch : layout.channels) {
            if (ch.entry != SurveyFileLayout::Entry::Coil) continue;
            coil = ch.series;  // the first, as the window makes it
            break;
        }
        if (coil < layout.recordBytes.size()) {
            columnPoints.reserve(c.rows.size() / c.rowSize + 1);
            columnPoints.resize(1);
        }
        for (size_t done = 0; done < c.rows.size();) {
            if (progress.BreakRequested()) return;
            const size_t n = std::min(piece, c.rows.size() - done);
            decoder.Decode(c.rows.subspan(done, n), records);
            if (coil < records.size())
                AppendCoilColumnPoints(records[coil].data(), records[coil].size(),
                                       layout.recordBytes[coil], 0, columnPoints);
            done += n;
            map.Release(offset + done);
            progress.OnWindowThread([&] { window->Append(records); });
            progress.SetPosition(int(uint64_t(done) * 100 / c.rows.size()));
        }
        if (decoder.Started()) {
            const int32_t start = decoder.Start();
            progress.OnWindowThread([&] { window->SetStart(start); });
        }
        if (progress.BreakRequested()) return;
        progress.OnWindowThread([&] { window->Fit(); });
    });
    // Stopped: nothing is opened (an unfinished window goes with its series).
    if (broken) return false;
    if (parse.status == RecordFileParse::Status::NotVersion3) {
        ShowWarning(parent, "Файл " + file.string() +
                                " не прочитан: записи других форматов, кроме Version3.0, "
                                "программа не читает");
        return false;
    }
    if (parse.status == RecordFileParse::Status::Refused) {
        ShowWarning(parent, "Файл " + file.string() + " не прочитан: " + parse.error);
        return false;
    }
    if (parse.content.kind == RecordFileContent::Kind::Memory)
        return ConvertMemoryRecord(parent, showType, parse.content, file.string());
    TREALTIME_SURVEY_TOOL* shown = window->Show(showType, std::move(columnPoints));
    if (!shown) return false;
    auto [area, borehole] = RecordPlaceOfFile(DataFolder, file);
    shown->SetSourcePlace(std::move(area), std::move(borehole));
    return true;
}
