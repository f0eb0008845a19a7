/*
 * Carries out the save, load and erase choices of the live-test windows and writes the plot as a
 * LAS file. A save starts in RunLiveTestSave, which writes the calibration series to a file itself
 * and leaves the table exchanges and the recording to its hooks. A load reads the file first and
 * merges it into memory after the user's consent, so a refusal changes nothing. A recording takes
 * the series' sizes, has a worker make blocks of those sizes, copies the series on the window's
 * thread and then formats and writes the rows on the worker. The window's counts of unsaved points
 * are dropped after a save, load or erase has gone through.
 */
#include "livetest/livetestsave.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "base/calibration_series.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/klbread.h"
#include "base/lasfile.h"
#include "base/lasheader.h"
#include "base/progressform.h"
#include "base/setupkolibr.h"
#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "link/surveyflags.h"
#include "livetest/adjustpress.h"
#include "livetest/klbtabletext.h"
#include "livetest/liveplot.h"
#include "livetest/livetestwindow.h"
#include "livetest/savklbdat.h"
#include "records/lasexport.h"
#include "records/recordglobals.h"

namespace fs = std::filesystem;

namespace {

// Rows are gathered into pieces of about this many bytes, so that a long test does not cost one
// write per row.
constexpr size_t kPieceBytes = 1 << 16;

// The value of a column at x as the library's series gives it: the last
// point at or before x, interpolated towards the next one; nothing before
// the first point or after the last, where no reading was taken. next is
// where the previous (smaller) x was found.
std::optional<float> ValueAt(const LiveLasColumn& c, float x, size_t& next) {
    const LiveLasPoint* p = c.points.get();
    while (next < c.count && p[next].minutes <= x) ++next;
    // next is now the number of points at or before x, so p[next - 1] is the latest of them; of
    // several points with one time it is the last.
    if (next == 0) return std::nullopt;
    const auto [xa, va] = p[next - 1];
    // Tested before the end of the column, so that the last point still gives its value in the row
    // that falls exactly on it.
    if (x == xa) return va;
    if (next == c.count) return std::nullopt;
    const auto [xb, vb] = p[next];
    if (xb == xa) return va;
    // Worked in double and narrowed at the end. With points (0, 10) and (0.05, 16), x = 1/60 gives
    // 10 + 0.016667 * 6 / 0.05 = 12.
    return float(va + (double(x) - xa) * (double(vb) - va) / (double(xb) - xa));
}

}  // namespace

LiveSaveAction RunLiveTestSave(QWidget* parent, const LiveSaveHooks& hooks) {
    bool byFrame = false;
    KlbDataChoice choice = KlbDataChoice::None;
    int result = 0;
    {
        // The answers are copied out so that the dialog is destroyed before a file dialog, a
        // question or a hook opens windows of its own.
        TSAVEKLBDAT dialog(parent);
        result = dialog.ShowModal();
        choice = dialog.Choice();
        byFrame = dialog.ClosedByFrame();
    }
    if (result == kModalOk) {
        // A file of no point would hold nothing but its chapter's head; an
        // old file of the name chosen would go to its backup for it.
        if (!CalibrationPointsInMemory()) {
            ShowWarning(parent, kNothingToSaveText);
            return LiveSaveAction::Nothing;
        }
        bool chosen = false;
        {
            TSETUPKOLIBR files(KlbFileUse::Save, parent);
            files.ShowModal();
            chosen = files.Chosen();
        }
        // "Закрыть" chose no file: a path left from an earlier use is not
        // the user's answer.
        if (!chosen) return LiveSaveAction::Nothing;
        if (!SaveCalibrationsToKlb(KlbFilePath))
            ShowError(parent, "Не удалось записать файл калибровок " + KlbFilePath.string());
        else if (auto* window = dynamic_cast<LiveTestWindow*>(parent)) {
            // Reached after a successful write: a failed one keeps the unsaved counts, and closing
            // the window still asks about the points.
            window->CalibrationsSaved();
            window->ShowOutcome("Калибровки записаны в файл " + KlbSavePath(KlbFilePath).string());
        }
        return LiveSaveAction::SavedKlb;
    }
    // Escape leaves the dialog without an answer.
    if (choice == KlbDataChoice::None && !byFrame) return LiveSaveAction::Nothing;
    switch (choice) {
        case KlbDataChoice::WriteToDevice:
            // A hook left empty is skipped, yet the action returned still names the user's choice.
            if (hooks.writeTable) hooks.writeTable();
            return LiveSaveAction::WroteTable;
        case KlbDataChoice::EraseInDevice:
            // The erase takes the instrument's calibration and the window's
            // series with it, unsaved points included: asked first.
            if (!Io().askYesNo(parent, "Предупреждение", kEraseTableQuestion, YesNoDefault::No))
                return LiveSaveAction::Nothing;
            if (hooks.eraseTable) hooks.eraseTable();
            return LiveSaveAction::ErasedTable;
        // Here the choice None means that the frame closed the dialog, since the test above has
        // already returned for Escape.
        case KlbDataChoice::None:      // the close box: no button chosen
        case KlbDataChoice::SaveData:  // "Сохранить данные"
            if (hooks.recordLas) hooks.recordLas();
            return LiveSaveAction::RecordedLas;
        default:
            return LiveSaveAction::Nothing;
    }
}

std::optional<fs::path> ChooseKlbToLoad(QWidget* parent) {
    TSETUPKOLIBR files(KlbFileUse::Open, parent);
    files.ShowModal();
    if (!files.Chosen()) return std::nullopt;
    // The path is returned as a copy, so a later change of the global KlbFilePath does not alter
    // the caller's file.
    return KlbFilePath;
}

bool ShowTableErase(LiveTestWindow& window, const DeviceTableOutcome& out,
                    std::initializer_list<QLabel*> calibrated) {
    // The status is shown whatever came of the erase. Without verification the instrument may
    // still hold its table, so the unsaved counts and the calibrated fields stay as they are.
    window.ShowOutcome(out.status);
    if (!out.verified) return false;
    window.CalibrationsErased();
    for (QLabel* field : calibrated) field->clear();
    return true;
}

LiveSaveAction RunTableWindowSave(LiveTestWindow& window, std::function<void()> writeTable,
                                  std::function<void()> eraseTable) {
    // The recording hook holds window by reference, which is sound because RunLiveTestSave calls
    // it before returning. The plot is looked up when the hook runs; a window whose plot is gone
    // records nothing.
    return RunLiveTestSave(&window, {std::move(writeTable), std::move(eraseTable), [&window] {
                                         if (LivePlot* plot = window.Plot())
                                             RecordLiveTestLas(&window, *plot, LiveLasLayout{});
                                     }});
}

namespace {

// "1 точка", "2 точки", "5 точек".
std::string PointsText(size_t n) {
    // The last two digits are needed because 11 to 14 break the rule of the last digit: 21 gives
    // "точка" and 22 "точки", but 11 and 112 give "точек".
    const size_t tens = n % 100;
    const size_t ones = n % 10;
    const char* word = tens >= 11 && tens <= 14 ? "точек"
                       : ones == 1              ? "точка"
                       : ones >= 2 && ones <= 4 ? "точки"
                                                : "точек";
    return std::to_string(n) + " " + word;
}

// The sensors whose captured, unsaved points the file would replace.
std::string ReplacedUnsaved(const LiveTestWindow& window, const KlbFileCalibrations& file) {
    // Goes through the sensors the file supplies and looks each up among the window's counts,
    // which are kept by series name: the sensor's name plus kKolibrSuffix. An empty result means
    // that the load needs no question.
    std::string shown;
    for (const KlbFileCalibrations::Taken& t : file.taken) {
        const auto& unsaved = window.UnsavedBySeries();
        const auto it = unsaved.find(t.sensor + std::string(kKolibrSuffix));
        if (it == unsaved.end() || it->second == 0) continue;
        shown += (shown.empty() ? "" : ", ") + CalibrationSensorTitle(t.sensor) + " (" +
                 PointsText(it->second) + ")";
    }
    return shown;
}

// What the load took and what it left out.
std::string LoadReport(const fs::path& file, const KlbFileCalibrations& read) {
    // Builds up to three parts: the sensors taken or the lack of them, the sensors of which no
    // line was read, and the skipped lines. The last two are added even when nothing was taken.
    std::string text;
    if (read.taken.empty()) {
        text = "В файле калибровок " + file.string() + " нет ни одной калибровки";
    } else {
        text = "Загружены калибровки из файла " + file.string() + ": ";
        bool first = true;
        for (const KlbFileCalibrations::Taken& t : read.taken) {
            text += (first ? "" : ", ") + CalibrationSensorTitle(t.sensor);
            // The chapter is named just where the sensor stood in several, since there the user
            // cannot tell from the file which one was used.
            if (t.severalChapters) text += " (из раздела \"" + t.chapter + "\")";
            first = false;
        }
    }
    if (!read.unread.empty()) {
        text += "\nНе загружены, ни одна строка не прочитана (в окне оставлены прежние): ";
        bool first = true;
        for (const std::string& sensor : read.unread) {
            text += (first ? "" : ", ") + CalibrationSensorTitle(sensor);
            first = false;
        }
    }
    if (!read.skipped.empty()) text += "\n" + KlbSkippedLinesText(read.skipped);
    return text;
}

}  // namespace

std::optional<size_t> LoadTableWindowKlb(QWidget* window, const KlbLoadRules& rules,
                                         size_t pressureTables) {
    // Up to MergeCalibrations each early return leaves the series in memory untouched: no file
    // chosen, file unreadable, or replacement declined.
    const std::optional<fs::path> file = ChooseKlbToLoad(window);
    if (!file) return std::nullopt;
    const std::optional<KlbFileCalibrations> read = ReadKlbCalibrations(*file);
    if (!read) {
        ShowWarning(window, "Не удалось прочитать файл калибровок " + file->string());
        return std::nullopt;
    }
    // A parent of another class has no unsaved counts to lose, so the load goes on without the
    // question.
    auto* live = dynamic_cast<LiveTestWindow*>(window);
    if (live) {
        const std::string replaced = ReplacedUnsaved(*live, *read);
        if (!replaced.empty() &&
            !Io().askYesNo(window, "Предупреждение",
                           "Калибровки из файла " + file->string() +
                               " заменят точки, снятые в окне и не сохранённые ни в файл, ни в "
                               "прибор: " +
                               replaced + ". Загрузить ?",
                           YesNoDefault::No))
            return std::nullopt;
    }
    const KlbMerge loaded = MergeCalibrations(*read, pressureTables, rules);
    // Counts go for the sensors the merge reports and for no others; captured points of the rest
    // still hold up closing the window.
    if (live) live->CalibrationsReplaced(loaded.sensors);
    const std::string report = LoadReport(*file, *read);
    // A partial load is shown as a warning, so that sensors or lines left out are not passed over
    // as a plain success.
    if (read->taken.empty() || !read->unread.empty() || !read->skipped.empty())
        ShowWarning(window, report);
    else
        Io().message(window, "Сообщение", report, MessageKind::Information);
    // A file without a calibration gives the caller the same answer as a cancelled load, after the
    // report has told the user why.
    if (read->taken.empty()) return std::nullopt;
    return loaded.pressureTables;
}

// steps is written after "Применить" and not before, so closing the dialog another way keeps the
// earlier texts. They are passed on as typed, without a check that they are numbers.
bool AskPressureSteps(QWidget* parent, PressureSteps& steps) {
    TADJPRESS dialog(parent);
    dialog.BEGPRESS->setText(QString::fromStdString(steps.start));
    dialog.STEPPRESS->setText(QString::fromStdString(steps.step));
    if (dialog.ShowModal() != kModalOk) return false;
    steps.start = dialog.BEGPRESS->text().toStdString();
    steps.step = dialog.STEPPRESS->text().toStdString();
    return true;
}

namespace {

LiveLasColumn CopyColumn(DATAFLOAT* s, const std::string& name, LiveLasColumn&& room) {
    // Takes over the block in room, if there is one, so that a copy on the window's thread
    // normally allocates nothing; the name, null value and count are set afresh.
    LiveLasColumn column = std::move(room);
    column.name = name;
    // The null value is kept as raw bits because IsWritten compares bits: a NaN would not compare
    // equal even to itself as a float.
    std::memcpy(&column.nullBits, s->NullValue(), 4);
    const unsigned long n = s->NumbElements();
    // Record 0 is the series' null record.
    column.count = n > 1 ? n - 1 : 0;
    if (column.count == 0) return column;
    if (column.room < column.count) {
        // The contents are left uninitialised, because the copy below fills exactly count points.
        column.points = std::make_unique_for_overwrite<LiveLasPoint[]>(column.count);
        column.room = column.count;
    }
    // A series whose records have the layout of LiveLasPoint, and whose access no hook replaces,
    // is copied as one block starting after record 0. With a hook the stored bytes need not be
    // what the series answers, so the slower branch asks for each record.
    if (s->SizeOfElement() == sizeof(LiveLasPoint) && !s->Hooks.NumbElements && !s->Hooks.GetData &&
        !s->Hooks.GetIndex) {
        std::memcpy(column.points.get(),
                    static_cast<const unsigned char*>(s->GetDataPointer()) + s->SizeOfElement(),
                    column.count * sizeof(LiveLasPoint));
    } else {
        // Records count from 1 and points from 0: a series of 61 records fills points[0] to
        // points[59].
        for (unsigned long i = 1; i < n; ++i)
            column.points[i - 1] = {s->GetIndex(i, 1), DATAFLOAT::ReadValue(s->GetData(i, 1))};
    }
    return column;
}

bool IsWritten(const LiveLasColumn& c, const LiveLasPoint& p) {
    uint32_t bits;
    std::memcpy(&bits, &p.code, 4);
    // A time that is infinite or NaN would upset the sorting and the search by time, so such a
    // point is dropped whatever its value.
    return std::isfinite(p.minutes) && bits != c.nullBits;
}

// The largest time of TIME's points that have a value: the end of the file.
float LastTime(const LiveLasColumn& time) {
    float last = 0;
    // Tells "no point yet" from a largest time of 0, so that times of -2 and -1 give -1 and not 0.
    bool any = false;
    for (size_t i = 0; i < time.count; ++i)
        if (IsWritten(time, time.points[i]) && (!any || time.points[i].minutes > last)) {
            last = time.points[i].minutes;
            any = true;
        }
    return any ? last : 0.0f;
}

// The points the file is made from: in time order (the series are appended
// in order, so the sort is rarely needed), up to the last time, with a time
// and a value.
void KeepWrittenPoints(LiveLasData& data, float lastTime) {
    const auto earlier = [](const LiveLasPoint& a, const LiveLasPoint& b) {
        return a.minutes < b.minutes;
    };
    // The order of the steps matters: points without a time go first, since a NaN breaks the
    // ordering a sort relies on, and the cut at lastTime needs points already sorted.
    for (LiveLasColumn& c : data.columns) {
        LiveLasPoint* p = c.points.get();
        // remove_if moves the kept points to the front in their old order; the block keeps its
        // size and count alone shrinks.
        c.count = size_t(std::remove_if(p, p + c.count,
                                        [&](const LiveLasPoint& q) { return !IsWritten(c, q); }) -
                         p);
        // A stable sort leaves points of equal time in the order they were recorded, so ValueAt
        // takes the latest recorded of them.
        if (!std::is_sorted(p, p + c.count, earlier)) std::stable_sort(p, p + c.count, earlier);
        // In a sorted column the first point beyond lastTime begins the tail to cut off.
        c.count = size_t(std::find_if(p, p + c.count,
                                      [&](const LiveLasPoint& q) { return q.minutes > lastTime; }) -
                         p);
    }
}

}  // namespace

LiveLasData SnapshotLivePlot(const LivePlot& plot, LiveLasData room) {
    LiveLasData data;
    DATAFLOAT* time = plot.Series("TIME");
    // Without TIME there is no length for the file, so the result is empty and the blocks in room
    // are freed.
    if (!time) return data;
    data.time = CopyColumn(time, "TIME", std::move(room.time));
    size_t next = 0;
    for (const LivePlotSeriesSpec& spec : plot.Spec().series) {
        if (spec.name == "TIME") continue;
        DATAFLOAT* s = plot.Series(spec.name);
        if (!s) continue;
        LiveLasColumn block;
        // Blocks are handed out by position. Missing series use none up, just as LivePlotSizes
        // skips them, so each block meets the series it was sized for; if the series changed
        // meanwhile, CopyColumn still makes a larger block where needed.
        if (next < room.columns.size()) block = std::move(room.columns[next++]);
        data.columns.push_back(CopyColumn(s, spec.name, std::move(block)));
    }
    return data;
}

std::vector<size_t> LivePlotSizes(const LivePlot& plot) {
    std::vector<size_t> sizes;
    const auto add = [&](DATAFLOAT* s) {
        // Record 0 is left out as in CopyColumn, and an empty series counts as 0 points.
        if (s) sizes.push_back(s->NumbElements() > 1 ? s->NumbElements() - 1 : 0);
    };
    DATAFLOAT* time = plot.Series("TIME");
    if (!time) return sizes;
    add(time);
    for (const LivePlotSeriesSpec& spec : plot.Spec().series)
        if (spec.name != "TIME") add(plot.Series(spec.name));
    return sizes;
}

LiveLasData LiveLasRoom(const std::vector<size_t>& sizes) {
    LiveLasData room;
    for (size_t i = 0; i < sizes.size(); ++i) {
        LiveLasColumn c;
        // Ticks that come before the copy is made fit in the spare room.
        c.room = sizes[i] + sizes[i] / 64 + 1024;
        c.points = std::make_unique_for_overwrite<LiveLasPoint[]>(c.room);
        // The zeros are not data: count stays 0 until a copy fills the block. Writing them makes
        // the system supply the memory now.
        std::memset(static_cast<void*>(c.points.get()), 0, c.room * sizeof(LiveLasPoint));
        (i == 0 ? room.time : room.columns.emplace_back()) = std::move(c);
    }
    return room;
}

bool WriteLiveTestLas(const fs::path& path, const LiveLasLayout& layout, LiveLasData data,
                      const std::function<bool(int)>& progress) {
    // data is taken by value because its columns are filtered and sorted in place. TIME supplies
    // just the length and is not written from its points.
    const float lastTime = LastTime(data.time);
    // Rounding absorbs the error of float minutes: 0.05 min may come out slightly off 3 s but
    // still gives 3 rows, and 2.5 min gives 150. A last time of 0 or less gives a file with its
    // header alone.
    const uint32_t rows = lastTime > 0 ? uint32_t(std::lround(double(lastTime) * 60.0)) : 0;
    KeepWrittenPoints(data, lastTime);
    std::string curves = LasCurveLine("TIME." + layout.unit, "Время", 2);
    for (const LiveLasColumn& c : data.columns)
        curves += LasCurveLine("   " + LasMnemonic(c.name) + ".", c.name);
    const std::string header = grafon::ToCp1251(FormatLasHeader(layout.unit, 1.0, double(rows), 1.0,
                                                                kLasNullValue, curves)) +
                               "\r\n";
    return grafon::SaveWholeFile(path, [&](int fd, const fs::path&) {
        // The header opens the first piece, so it reaches the file through the same writes as the
        // rows, even when there are none.
        std::string piece = header;
        piece.reserve(kPieceBytes + 4096);
        // Each column keeps its own position between rows. As x grows from row to row, every
        // column is walked through once instead of being searched anew for each cell.
        std::vector<size_t> next(data.columns.size(), 0);
        char cell[64];
        int shown = -1;
        // An integer row counter: the time of row k is k/60 computed afresh,
        // as the plot's points were, so no row is lost or added by summing.
        for (uint32_t k = 1; k <= rows; ++k) {
            const float x = float(k) / 60.0f;
            int n = std::snprintf(cell, sizeof cell, "%.f  ", double(k));
            piece.append(cell, size_t(n));
            for (size_t c = 0; c < data.columns.size(); ++c) {
                const std::optional<float> v = ValueAt(data.columns[c], x, next[c]);
                n = v ? std::snprintf(cell, sizeof cell, "   %.3f", double(*v))
                      : std::snprintf(cell, sizeof cell, "   %.2f", kLasNullValue);
                piece.append(cell, size_t(n));
            }
            piece += "\r\n";
            // Checked after a whole row, so a piece may run past the limit by up to one row; the
            // extra 4096 bytes reserved leave room for that.
            if (piece.size() >= kPieceBytes) {
                if (!grafon::WriteAll(fd, piece)) return false;
                piece.clear();
            }
            if (progress) {
                // Multiplied in 64 bits, because k * 100 passes the 32-bit range from row 42949673
                // on.
                const int pct = int(uint64_t(k) * 100 / rows);
                // progress is called when the whole percentage changes and not for every row.
                // shown starts at -1, so the first row reports even 0. A false answer abandons the
                // file.
                if (pct != shown && !progress(shown = pct)) return false;
            }
        }
        // Writes what is left below the piece size, which in a short test is the whole file.
        return grafon::WriteAll(fd, piece);
    });
}

bool RecordLiveTestLas(QWidget* parent, const LivePlot& plot, const LiveLasLayout& layout) {
    const fs::path folder = layout.inBase ? DataFolder / "База" : DataFolder;
    std::error_code error;
    // The folder is made so that the dialog can open in it. A failure does not end the recording,
    // since the user may choose another place.
    fs::create_directories(folder, error);
    const std::string proposed = DeviceModelName + "№" + std::to_string(DeviceNumber.load()) + "(" +
                                 KlbDateStamp(std::time(nullptr)) + ")";
    const fs::path chosen =
        Io().saveFile(parent, "Сохранить данные", folder / proposed, "Файл данных (*.las)");
    if (chosen.empty()) return false;
    const fs::path file = LasExportFileName(chosen.string());
    // Read before the worker starts, because the series may be touched by the window's thread
    // alone. Ticks can still add points before the copy.
    const std::vector<size_t> sizes = LivePlotSizes(plot);
    bool written = false;
    const bool stopped = RunWithProgress(parent, "Сохранение данных", [&](ProgressChannel& p) {
        LiveLasData data = LiveLasRoom(sizes);
        // The series belong to the window's thread: they are copied there,
        // into the blocks made here, and the file is written here.
        QMetaObject::invokeMethod(
            qApp, [&] { data = SnapshotLivePlot(plot, std::move(data)); },
            Qt::BlockingQueuedConnection);
        // A break makes the callback answer false at the next change of percentage, which leaves
        // written false.
        written = WriteLiveTestLas(file, layout, std::move(data), [&](int pct) {
            p.SetPosition(pct);
            return !p.BreakRequested();
        });
    });
    // A stop the user asked for is not reported as an error.
    if (!written && !stopped) ShowError(parent, "Не удалось записать файл " + file.string());
    if (written)
        if (auto* window = dynamic_cast<LiveTestWindow*>(parent))
            window->ShowOutcome("Данные записаны в файл " + file.string());
    return written;
}
