/*
 * Takes a stored record from the file dialog to a result on screen. The chosen path passes a size
 * check and a whole-file read to ParseRecordFile3, whose outcome decides the rest: a memory record
 * is repacked as a finished read-out and converted, while other accepted content is drawn in a new
 * survey window. There the curves are made first, one entry per column name, and the packed rows
 * are then replayed into them. On the way the global device type can change to the record's, and
 * the main window's instrument buttons act on that type.
 */
#include "mainwindow/readfromfile.h"

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/recordfileread.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "mainwindow/memoryreadout.h"
#include "mainwindow/zultmain.h"
#include "records/recorddialogs.h"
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
void SetDeviceType(TZULTMAIN* main, const std::string& type) {
    DeviceModelName = type;
    if (main) main->TYPEDEV->setCurrentText(QString::fromStdString(type));
    // Both sizes must be in the table: for an unknown type, or one with a size absent, the sizes
    // set earlier stay in force.
    if (const Instrument* i = FindInstrument(type); i && i->recordSize && i->memorySize) {
        DeviceRecordSize = *i->recordSize;
        DeviceMemorySize = *i->memorySize;
    }
}

// Copies instead of casting because p need not be aligned in the packed rows. The caller
// guarantees that four bytes remain at p.
int32_t I32At(const std::vector<uint8_t>& b, size_t p) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + p, 4);
    return v;
}

// Dresses the record as a completed read-out so that it takes the same converter. The dump and
// calibration are moved out of c, so the caller must not use them afterwards.
bool ConvertMemoryRecord(TZULTMAIN* main, RecordFileContent& c, const std::string& caption) {
    MemoryReadout readout;
    readout.profile = FindReadoutProfile(c.deviceType);
    readout.status = ReadoutStatus::Complete;
    // Has to precede the move of the dump below, after which its size would be lost.
    readout.announced = uint32_t(c.dump.size());
    readout.deviceNumber = c.numberByte;
    readout.dump = std::move(c.dump);
    readout.calibration = std::move(c.calibration);
    DeviceModelName = c.deviceType;
    // A type without a read-out profile stops here: ConvertReadout is not called and the warning
    // follows.
    const bool converted = readout.profile && ConvertReadout(caption, readout);
    if (!converted)
        ShowWarning(main, "Записи прибора " + c.deviceType + " не преобразуются: " + caption);
    // Runs after a failed conversion too, so the type box and sizes follow the record either way.
    SetDeviceType(main, c.deviceType);
    return converted;
}

}  // namespace

void ReadRecordFromFile(TZULTMAIN* main) {
    std::string path = LoadRecordThroughDialog(nullptr);
    const std::string stat = "filestat&";
    // Searching backwards from position 0 can match just at the start, so this is a prefix test:
    // "filestat&a.dev" becomes "a.dev". An empty path after it ends the action without a message.
    if (path.rfind(stat, 0) == 0) path.erase(0, stat.size());
    if (path.empty()) return;
    if (path.find(".dev") == std::string::npos) {
        const std::string kind = fs::path(path).extension().string();
        ShowWarning(main, "Файл " + path + " не прочитан: файлы этого вида" +
                              (kind.empty() ? "" : " (" + kind + ")") +
                              " программа не читает, только записи прибора .dev");
        return;
    }
    OpenRecordFile(main, path);
}

bool OpenRecordFile(TZULTMAIN* main, const fs::path& file) {
    std::error_code ec;
    // With an error code passed, a missing or unreadable file sets ec instead of throwing. The
    // size is checked before the buffer of that size is allocated.
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxRecordFileBytes) {
        ShowWarning(main, "Файл " + file.string() + " не читается");
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    {
        std::ifstream in(file, std::ios::binary);
        // A read that comes up short sets the stream's fail state, so a file that shrank since it
        // was measured is refused rather than parsed with a zero-filled tail.
        if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
            ShowWarning(main, "Файл " + file.string() + " не читается");
            return false;
        }
    }
    RecordFileParse parse = ParseRecordFile3(bytes);
    bytes = {};
    if (parse.status == RecordFileParse::Status::NotVersion3) {
        ShowWarning(main, "Файл " + file.string() +
                              " не прочитан: записи других форматов, кроме Version3.0, "
                              "программа не читает");
        return false;
    }
    if (parse.status == RecordFileParse::Status::Refused) {
        ShowWarning(main, "Файл " + file.string() + " не прочитан: " + parse.error);
        return false;
    }
    if (parse.content.kind == RecordFileContent::Kind::Memory)
        return ConvertMemoryRecord(main, parse.content, file.string());
    return ShowSurveyFile(main, parse.content, file.string()) != nullptr;
}

TREALTIME_SURVEY_TOOL* ShowSurveyFile(TZULTMAIN* main, const RecordFileContent& c,
                                      const std::string& caption) {
    if (!GetHeadObj()) new_OBJ("PARENT", nullptr);
    // What the instrument table says of the type; nothing for any other.
    const Instrument* model = FindInstrument(c.deviceType);
    // A type missing from the table fails every family test, so such a record gets its curves but
    // leaves the current device type alone.
    auto family = [model](SurveyFamily f) { return model && model->family == f; };
    const bool veron = family(SurveyFamily::Veron);
    const std::string number = std::to_string(NextSurveyPlanNumber());
    auto* w = new TREALTIME_SURVEY_TOOL(nullptr);
    // Nobody waits for the window: it is the user's, and closing deletes it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    REALTIME_SURVEY_TOOL = w;
    // The window needs some family even for an unlisted type, so Lof3S stands in; the branches
    // below test the table's family, not this one.
    w->SetFamily(model && model->family ? *model->family : SurveyFamily::Lof3S);
    w->SurveyStartMinutes = static_cast<long double>(std::time(nullptr)) / 60.0L;
    w->setWindowTitle(QString::fromStdString(caption));
    // With caption "a.dev" and number 3 the plot plan is "a.dev(3)", and the decay plan below is
    // "a.dev_planlm_(3)_planlm_".
    w->PlotPlanName = caption + "(" + number + ")";
    if (veron) {
        for (QWidget* x : {w->SPAD_GroupBox, static_cast<QWidget*>(w->SAVE2AGL),
                           static_cast<QWidget*>(w->SAVE2DAT)}) {
            x->setVisible(true);
            x->setEnabled(true);
        }
        SetDeviceType(main, c.deviceType);
    }
    const make_plan plan = SurveyPlanRecord(w->PlotPlanName);
    // The plan's own name replaces the requested one, because the curves and the fit command
    // further down find the plan by this name.
    if (PLANSHETWINDOWS98HND* s = Make_Plan(&plan)) w->PlotPlanName = s->Name();
    if (veron) {
        w->DecayPlanName = caption + "_planlm_(" + number + ")_planlm_";
        const make_plan decay = SurveyPlanRecord(w->DecayPlanName);
        if (PLANSHETWINDOWS98HND* s = Make_Plan(&decay)) w->DecayPlanName = s->Name();
    }

    const std::string& kind = c.indexKind;
    const int32_t typeDrawA = kind == "дата" ? 2 : kind == "время" ? 1 : 3;
    // This record is first filled for the index series and then reused for each value curve: the
    // loop overwrites the name, capacity, titles, colour and drawing type, and the other settings
    // carry over.
    make_datafloat r = SurveyCurveRecord(w->PlotPlanName, kind, 0.02f, typeDrawA, 2);
    r.pencilPrefix = "Pen";
    r.SCALEO = 1.0f;
    const std::string indexName = kind == "глубина" ? "Глубина" : "Время";
    r.series = indexName;
    r.capacity = 3000000;
    r.penCOLOR = 255;
    r.TYPEDRAW = 2;
    r.TITLEA = indexName;
    r.TITLEO = "~";
    DATAFLOAT* index = Make_DataFloatVis(&r);

    // Runs parallel to c.names, so the row loop finds a column's series by its position. A null
    // entry means that the column's bytes are stepped over without being stored.
    std::vector<DATA*> series(c.names.size(), nullptr);
    DATAFLOATDIM* coil = nullptr;
    DATAFLOAT* column = nullptr;
    int colour = std::rand();
    for (size_t i = 0; i < c.names.size(); ++i) {
        const std::string& name = c.names[i];
        if (name.find("Время") != std::string::npos && name.find("Дата") != std::string::npos) {
            series[i] = index;
        } else if (IsSurveyCoilName(name, c.deviceType)) {
            // Made at the first coil column and shared by any further ones; a file without coil
            // columns gets no coil series.
            if (!coil) coil = MakeSurveyCoilSeries(w->DecayPlanName);
            series[i] = coil;
        } else {
            r.series = name;
            r.capacity = 5242880;
            r.TYPEDRAW = 7;
            r.TITLEA = "~ ";
            r.TITLEO = " Давление, ед.ацп";
            // Each colour seeds the generator for the next, so the whole sequence follows from the
            // first random value.
            std::srand(unsigned(colour));
            colour = std::rand();
            r.penCOLOR = colour;
            DATAFLOAT* curve = Make_DataFloatVis(&r);
            series[i] = curve;
            if (veron && name == "ЛМ") column = curve;
        }
    }

    // Rows: the time entry sets the abscissa (minutes from the first row)
    // that the values after it are stored at.
    const std::vector<uint8_t>& d = c.rows;
    int32_t start = 0;
    float x = 0;
    // Stops when less than a whole row is left, so a cut-off tail is dropped. The bounds check
    // covers the row once; p then moves by the column widths, so c.rowSize must equal their sum
    // and c.names must not be empty.
    for (size_t p = 0; p + c.rowSize <= d.size();) {
        for (size_t i = 0; i < c.names.size(); ++i) {
            DATA* s = series[i];
            const long double startIndex = static_cast<long double>(start) / 60.0L;
            if (IsSurveyTimeName(c.names[i])) {
                if (p == 0) start = I32At(d, p);
                // Subtracts in double, which holds both 32-bit values exactly, and narrows the
                // small difference afterwards: a start of 1000 and a field of 1090 give 90 / 60 =
                // 1.5.
                x = static_cast<float>((double(I32At(d, p)) - double(start)) / 60.0);
                if (s) {
                    // Computed afresh because startIndex was taken before start was set from the
                    // first row.
                    s->SetStartIndex(static_cast<long double>(start) / 60.0L);
                    float v = x;
                    s->SetData(&v, x);
                }
                p += 4;
            } else if (IsSurveyCoilName(c.names[i], c.deviceType)) {
                // A row of all ones is a coil read that did not come.
                if (s) {
                    s->SetStartIndex(startIndex);
                    // The first four bytes decide. A skipped read leaves a gap at this x, while p
                    // still advances so that the following columns stay aligned.
                    if (I32At(d, p) != -1) s->SetData(d.data() + p, x);
                }
                p += kCoilRowBytes;
            } else {
                if (s) {
                    s->SetStartIndex(startIndex);
                    float v = 0;
                    std::memcpy(&v, d.data() + p, 4);
                    s->SetData(&v, x);
                }
                p += 4;
            }
        }
    }

    // The curves are already complete, so periodic redrawing stops and the controls for live work
    // and automatic scrolling are taken away.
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
    w->show();
    // Lets the pending show and layout events run before the first direct paint.
    QApplication::processEvents();
    w->Paint();
    PlanCommand(PlotCommand::FitIndexCommon, w->PlotPlanName, &w->PlotPlanMode, nullptr, nullptr);
    w->Paint();

    const std::string& type = c.deviceType;
    if (family(SurveyFamily::Keb7) || family(SurveyFamily::Keb6) ||
        family(SurveyFamily::Lof3S) || family(SurveyFamily::Lof3T)) {
        SetDeviceType(main, type);
        for (QWidget* x2 :
             {static_cast<QWidget*>(w->AddDepthAction), static_cast<QWidget*>(w->LinkDepthAction),
              static_cast<QWidget*>(w->SAVE2LAS)}) {
            x2->setEnabled(false);
            x2->hide();
        }
    } else if (family(SurveyFamily::Dielectric)) {
        SetDeviceType(main, type);
    } else if (veron && column && coil) {
        const unsigned long n = column->NumbElements();
        // Leaves just element 0: with 500 elements, 1 to 499 go. The test also keeps n - 1 from
        // wrapping round when the curve is empty.
        if (n > 1) column->DelData(1UL, n - 1);
        InstallCoilColumn(column, coil);
        w->SetSurveyChannel(0);
    }
    return w;
}
