#include "livetest/livetestsave.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "base/globals.h"
#include "base/klbfile.h"
#include "base/lasheader.h"
#include "base/progressform.h"
#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "link/surveyflags.h"
#include "livetest/liveplot.h"
#include "livetest/savklbdat.h"
#include "livetest/setupkolibr.h"
#include "records/lasexport.h"
#include "records/recordglobals.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kModeSaveKlb = 0;
constexpr uint8_t kModeSaveData = 2;
constexpr uint8_t kModeWriteTable = 3;
constexpr uint8_t kModeEraseTable = 4;
constexpr uint8_t kModeOpenKlb = 2;
constexpr size_t kPieceBytes = 1 << 16;

// The value of a column at x as the library's series gives it: the last
// point at or before x, interpolated towards the next one; nothing before
// the first point. next is where the previous (smaller) x was found.
std::optional<float> ValueAt(const LiveLasColumn& c, float x, size_t& next) {
    const auto& p = c.points;
    while (next < p.size() && p[next].first <= x) ++next;
    if (next == 0) return std::nullopt;
    const auto& [xa, va] = p[next - 1];
    if (next == p.size() || x == xa) return va;
    const auto& [xb, vb] = p[next];
    if (xb == xa) return va;
    return float(va + (double(x) - xa) * (double(vb) - va) / (double(xb) - xa));
}

}  // namespace

LiveSaveAction RunLiveTestSave(QWidget* parent, const LiveSaveHooks& hooks) {
    DialogMode = kModeSaveKlb;
    bool byFrame = false;
    KlbDataChoice choice = KlbDataChoice::None;
    int result = 0;
    {
        TSAVEKLBDAT dialog(parent);
        SAVEKLBDAT = &dialog;
        QObject::connect(&dialog, &TSAVEKLBDAT::ModeChosen,
                         [](uint8_t mode) { DialogMode = mode; });
        result = dialog.ShowModal();
        choice = dialog.Choice();
        byFrame = dialog.ClosedByFrame();
    }
    if (result == kModalOk) {
        DialogMode = kModeSaveKlb;
        bool chosen = false;
        {
            TSETUPKOLIBR files(KlbFileUse::Save, parent);
            SETUPKOLIBR = &files;
            files.ShowModal();
            chosen = files.Chosen();
        }
        // "Закрыть" chose no file: a path left from an earlier use is not
        // the user's answer.
        if (!chosen) return LiveSaveAction::Nothing;
        if (!SaveCalibrationsToKlb(KlbFilePath))
            ShowError(parent, "Не удалось записать файл калибровок " + KlbFilePath.string());
        return LiveSaveAction::SavedKlb;
    }
    // Escape leaves the dialog without an answer.
    if (choice == KlbDataChoice::None && !byFrame) return LiveSaveAction::Nothing;
    switch (DialogMode) {
        case kModeWriteTable:
            if (hooks.writeTable) hooks.writeTable();
            return LiveSaveAction::WroteTable;
        case kModeEraseTable:
            if (hooks.eraseTable) hooks.eraseTable();
            return LiveSaveAction::ErasedTable;
        case kModeSaveKlb:   // the close box: no button changed the mode
        case kModeSaveData:  // "Сохранить данные"
            if (hooks.recordLas) hooks.recordLas();
            return LiveSaveAction::RecordedLas;
        default:
            return LiveSaveAction::Nothing;
    }
}

std::optional<fs::path> ChooseKlbToLoad(QWidget* parent) {
    DialogMode = kModeOpenKlb;
    TSETUPKOLIBR files(KlbFileUse::Open, parent);
    SETUPKOLIBR = &files;
    files.ShowModal();
    if (!files.Chosen()) return std::nullopt;
    return KlbFilePath;
}

LiveLasData SnapshotLivePlot(const LivePlot& plot) {
    LiveLasData data;
    DATAFLOAT* time = plot.Series("TIME");
    if (!time) return data;
    time->SortingIfChanged();
    const float* last = time->NumbElements() > 1 ? time->MaxIndex() : nullptr;
    const float lastTime = last && std::isfinite(*last) ? *last : 0.0f;
    data.rows = lastTime > 0 ? uint32_t(std::lround(double(lastTime) * 60.0)) : 0;
    data.lastTime = lastTime;
    for (const LivePlotSeriesSpec& spec : plot.Spec().series) {
        if (spec.name == "TIME") continue;
        DATAFLOAT* s = plot.Series(spec.name);
        if (!s) continue;
        s->SortingIfChanged();
        LiveLasColumn column{spec.name, {}, 0};
        std::memcpy(&column.nullBits, s->NullValue(), 4);
        const unsigned long n = s->NumbElements();
        // Record 0 is the series' null record.
        if (n > 1 && s->SizeOfElement() == sizeof(std::pair<float, float>) &&
            !s->Hooks.NumbElements && !s->Hooks.GetData && !s->Hooks.GetIndex) {
            column.points.resize(n - 1);
            std::memcpy(column.points.data(),
                        static_cast<const unsigned char*>(s->GetDataPointer()) + s->SizeOfElement(),
                        (n - 1) * s->SizeOfElement());
        } else {
            column.points.reserve(n);
            for (unsigned long i = 1; i < n; ++i)
                column.points.emplace_back(s->GetIndex(i, 1),
                                           DATAFLOAT::ReadValue(s->GetData(i, 1)));
        }
        data.columns.push_back(std::move(column));
    }
    return data;
}

namespace {

// The points the file is made from: up to the last time, with a time and a
// value.
void KeepWrittenPoints(LiveLasData& data) {
    for (LiveLasColumn& c : data.columns) {
        auto end = std::find_if(c.points.begin(), c.points.end(),
                                [&](const auto& p) { return p.first > data.lastTime; });
        c.points.erase(end, c.points.end());
        std::erase_if(c.points, [&](const auto& p) {
            uint32_t bits;
            std::memcpy(&bits, &p.second, 4);
            return !std::isfinite(p.first) || bits == c.nullBits;
        });
    }
}

}  // namespace

bool WriteLiveTestLas(const fs::path& path, const LiveLasLayout& layout, LiveLasData data,
                      const std::function<bool(int)>& progress) {
    KeepWrittenPoints(data);
    std::string curves = layout.timeCurveLine + "\r\n";
    for (const LiveLasColumn& c : data.columns) curves += "   " + c.name + "\r\n";
    const std::string header = grafon::ToCp1251(FormatLasHeader(layout.unit, 1.0, double(data.rows),
                                                                1.0, kLasNullValue, curves)) +
                               "\r\n";
    return grafon::SaveWholeFile(path, [&](int fd, const fs::path&) {
        std::string piece = header;
        piece.reserve(kPieceBytes + 4096);
        std::vector<size_t> next(data.columns.size(), 0);
        char cell[64];
        int shown = -1;
        // An integer row counter: the time of row k is k/60 computed afresh,
        // as the plot's points were, so no row is lost or added by summing.
        for (uint32_t k = 1; k <= data.rows; ++k) {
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
            if (piece.size() >= kPieceBytes) {
                if (!grafon::WriteAll(fd, piece)) return false;
                piece.clear();
            }
            if (progress) {
                const int pct = int(uint64_t(k) * 100 / data.rows);
                if (pct != shown && !progress(shown = pct)) return false;
            }
        }
        return grafon::WriteAll(fd, piece);
    });
}

bool RecordLiveTestLas(QWidget* parent, const LivePlot& plot, const LiveLasLayout& layout) {
    const fs::path folder = layout.inBase ? DataFolder / "База" : DataFolder;
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string proposed = DeviceModelName + "№" + std::to_string(DeviceNumber.load()) + "(" +
                                 KlbDateStamp(std::time(nullptr)) + ")";
    const fs::path chosen =
        Io().saveFile(parent, "Сохранить данные", folder / proposed, "Файл данных (*.las)");
    if (chosen.empty()) return false;
    const fs::path file = LasExportFileName(chosen.string());
    // The series are read here, on the window's thread, once; the file is
    // written off it.
    LiveLasData data = SnapshotLivePlot(plot);
    bool written = false;
    const bool stopped = RunWithProgress(parent, "Сохранение данных", [&](ProgressChannel& p) {
        written = WriteLiveTestLas(file, layout, std::move(data), [&](int pct) {
            p.SetPosition(pct);
            return !p.BreakRequested();
        });
    });
    if (!written && !stopped) ShowError(parent, "Не удалось записать файл " + file.string());
    return written;
}
