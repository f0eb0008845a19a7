#pragma once
// The save and load buttons every live-test window shares: "Сохранить
// данные/колибровки" asks in TSAVEKLBDAT what to do and then saves the
// calibration series to a ".klb" file, writes or erases the instrument's
// calibration table, or records the plotted series as a LAS 2.0 file;
// "Загрузить калибровки" chooses the ".klb" file to load. Each window hands
// in what differs: its table exchanges and its LAS layout.
//
// The LAS file has one row per second of tick time: row k (1 … n, n the
// largest TIME index × 60, rounded) holds k and each series' value at k/60
// (interpolated between its points, -9999.99 before its first point and
// after its last, where no reading was taken), so a live
// test of n ticks gives exactly n rows and STOP n.00. Its curves are "TIME"
// described as "Время" and one per series, named and described by the
// series' name; CR LF ends every line, the last row's too.

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/devicetable.h"
#include "base/klbfile.h"

class LivePlot;
class LiveTestWindow;
class QLabel;
class QStatusBar;

enum class LiveSaveAction { Nothing, SavedKlb, WroteTable, ErasedTable, RecordedLas };

struct LiveSaveHooks {
    std::function<void()> writeTable;  // "Записать калибровку в прибор"
    std::function<void()> eraseTable;  // "Удалить калибровку из прибора"
    std::function<void()> recordLas;   // "Сохранить данные" and the close box
};

inline constexpr const char* kEraseTableQuestion =
    "Калибровка будет удалена из прибора и из окна. Продолжить ?";

inline constexpr const char* kNothingToSaveText =
    "Калибровки не записаны: в окне нет ни одной точки калибровки";

// The save button: the choice dialog, then what was chosen. Escape, and
// "Закрыть" in the calibration file dialog, do nothing; with no calibration
// point in the window no file is chosen or written (kNothingToSaveText); a
// ".klb" file that cannot be written is reported, one written is named in
// the status bar of the live-test window parent. The erase is asked about
// first (Yes/No, kEraseTableQuestion); "Нет" leaves the instrument and the
// window as they were.
LiveSaveAction RunLiveTestSave(QWidget* parent, const LiveSaveHooks& hooks);

// The load button's file: the calibration file dialog for an open; nothing
// when it was closed without a choice.
std::optional<std::filesystem::path> ChooseKlbToLoad(QWidget* parent);

// The table buttons of the live-test windows, written once for all (a
// write's outcome: LiveTestWindow::ShowTableWrite).
//
// After an erase: the outcome as above; a verified erase empties the
// calibrated fields. True when the erase was verified (the window then
// forgets its pressure tables).
bool ShowTableErase(LiveTestWindow& window, const DeviceTableOutcome& out,
                    std::initializer_list<QLabel*> calibrated);
// The save button of such a window: its table write and erase, and the
// plot recorded in the usual layout.
LiveSaveAction RunTableWindowSave(LiveTestWindow& window, std::function<void()> writeTable,
                                  std::function<void()> eraseTable);
// The load button of every live-test window: the chosen ".klb" file's series
// replace the calibration series of their sensors, read by the window's
// rules (MergeCalibrations; the window's first pressureTables entries of
// PressureTableList are those in force). When the file would replace
// captured points not yet saved, the user is asked first, naming their
// sensors ("Нет" on Enter keeps the window as it was). The sensors loaded
// are named with the file (and the chapter taken, where the sensor is in
// more than one); so are the lines that did not read as "value code" and
// the sensors of which no point read, whose series stay. A file that
// cannot be read (the window left as it was), or holds no calibration, is
// reported. The pressure tables the conversions may take now; nothing when
// no file was chosen, read or taken.
std::optional<size_t> LoadTableWindowKlb(QWidget* window, const KlbLoadRules& rules = {},
                                         size_t pressureTables = 0);

// The start pressure and step of the pressure rows, as the user typed them
// into "Колибровка давления".
struct PressureSteps {
    std::string start;
    std::string step;
};
// "Колибровка давления" with the steps proposed; the typed ones taken on
// "Применить". True when they were taken.
bool AskPressureSteps(QWidget* parent, PressureSteps& steps);

// Where a window's LAS file goes and the unit of its time column.
struct LiveLasLayout {
    std::string unit = "SEC";  // of TIME, STRT, STOP and STEP
    bool inBase = true;        // proposed in DataFolder/"База", else in DataFolder
};

// The plotted series as they stand: one column per series of the plot but
// TIME, in the plot's order, each its records as the series holds them, and
// TIME's apart (copied whole, so the window's thread only copies: no sort, no
// scan). Reads the library's series: the window's thread only. The writer
// puts the points in time order and keeps those up to the largest TIME index
// that have a time and a value.
// A point as the series stores it; left uninitialised when made, so that the
// window's thread pays only for the copy of the series' block.
struct LiveLasPoint {
    float minutes;
    float code;
};
struct LiveLasColumn {
    std::string name;                        // up to the first '&'
    std::unique_ptr<LiveLasPoint[]> points;  // count of them, room for room
    size_t count = 0;
    uint32_t nullBits = 0;  // the series' null value
    size_t room = 0;
};
struct LiveLasData {
    std::vector<LiveLasColumn> columns;
    LiveLasColumn time;  // no TIME series: no points, no rows
};
// room: blocks made beforehand (LiveLasRoom), TIME's first and then the
// others in the plot's order; a series that outgrew its block gets a new one.
LiveLasData SnapshotLivePlot(const LivePlot& plot, LiveLasData room = {});

// The number of points of each series (TIME first, then the others in the
// plot's order): the window's thread only.
std::vector<size_t> LivePlotSizes(const LivePlot& plot);
// Blocks for a snapshot of series of those sizes and a little more, made and
// touched here: the first touch of fresh memory costs more than the copy, and
// this can run on a worker while the window's thread goes on.
LiveLasData LiveLasRoom(const std::vector<size_t>& sizes);

// Writes the file (Windows-1251, CR LF) into a temporary file renamed over
// path; progress gets the percentage done and stops the writing when it
// answers false. False when path was left as it was.
bool WriteLiveTestLas(const std::filesystem::path& path, const LiveLasLayout& layout,
                      LiveLasData data, const std::function<bool(int)>& progress = {});

// The LAS recording of a window: the save dialog with the proposed name
// "<model>№<number>(<date stamp>)", ".las" added when the name lacks it, the
// file written under the progress window and named in the status bar of the
// live-test window parent. False when nothing was written (cancelled,
// stopped or failed; a failure is reported).
bool RecordLiveTestLas(QWidget* parent, const LivePlot& plot, const LiveLasLayout& layout);
