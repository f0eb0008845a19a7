#include "survey/surveysave.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

#include "base/aglfile.h"
#include "base/globals.h"
#include "base/modaldialog.h"
#include "base/progressform.h"
#include "base/recordfile3.h"
#include "base/recordnames.h"
#include "base/savagldlg.h"
#include "base/surveyexport.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/obj.h"
#include "recorddialog/recorddialogs.h"
#include "records/datexport.h"
#include "records/recordglobals.h"
#include "survey/surveysession.h"
#include "survey/surveywindowparts.h"

namespace fs = std::filesystem;

namespace {

// "Не выбран формат файла: отметьте DEV, EXCEL, LAS, AGL или DAT", naming
// only the formats this window offers.
std::string NoFormatChosenText(SurveyWindowParts& w) {
    const std::pair<QCheckBox*, const char*> boxes[] = {{w.SAVE2DEV, "DEV"},
                                                        {w.SAVETOEXCEL, "EXCEL"},
                                                        {w.SAVE2LAS, "LAS"},
                                                        {w.SAVE2AGL, "AGL"},
                                                        {w.SAVE2DAT, "DAT"}};
    std::vector<std::string> offered;
    for (const auto& [box, name] : boxes)
        if (box && box->isVisibleTo(w.Widget()) && box->isEnabled()) offered.push_back(name);
    std::string text = "Не выбран формат файла: отметьте ";
    for (size_t i = 0; i < offered.size(); ++i)
        text += (i == 0 ? "" : i + 1 == offered.size() ? " или " : ", ") + offered[i];
    return text;
}

// The "Запись файла" window of a save, which cannot be stopped; what the save
// writes is written on a worker meanwhile.
class SaveProgress {
  public:
    explicit SaveProgress(QWidget* parent) : form_(parent) {
        form_.setWindowTitle("Запись файла");
        form_.ButtonBreak->hide();
        form_.ButtonBreak->setEnabled(false);
        form_.ProgressBar->setRange(0, 100);
        // The window's events go on while the worker writes: no window may
        // take input meanwhile, or the survey could be closed under the save.
        form_.setWindowModality(Qt::ApplicationModal);
    }
    // Runs work on a worker; work reports through the channel and changes
    // the caption through Caption.
    void Run(const std::function<void(WindowChannel&)>& work) { RunWithProgressOn(form_, work); }
    // From the worker.
    void Caption(WindowChannel& channel, const std::string& text) {
        channel.OnWindowThread(
            [this, &text] { form_.setWindowTitle(QString::fromStdString(text)); });
    }

  private:
    TProgressForm form_;
};

// The save button is off while a save runs, and a save asked for meanwhile
// (a second click, a command) is refused.
class SaveRunning {
  public:
    explicit SaveRunning(SurveyWindowParts& w) : button_(w.SAVEDATA) {
        if (button_) button_->setEnabled(false);
    }
    ~SaveRunning() {
        if (button_) button_->setEnabled(true);
    }
    SaveRunning(const SaveRunning&) = delete;
    SaveRunning& operator=(const SaveRunning&) = delete;
    static bool Now(const SurveyWindowParts& w) { return w.SAVEDATA && !w.SAVEDATA->isEnabled(); }

  private:
    QPointer<QToolButton> button_;
};

// The moment a save reads a live survey at: from the click until its last
// file is written, through its dialogs and the workers that write, the
// samples that arrive wait and so does the redraw tick (which moves the time
// series' newest point), while the dialogs and the progress window keep the
// events flowing.
class SurveyMoment {
  public:
    explicit SurveyMoment(SurveyWindowParts& w)
        : w_(w),
          ticking_(w.TIMER_REDRAW_GRAPH_BOX->isActive()),
          taken_(w.SamplesTaken()),
          at_(std::time(nullptr)) {
        if (SurveyPollSession* s = w.PollSession()) hold_.emplace(*s);
        w.TIMER_REDRAW_GRAPH_BOX->stop();
    }
    ~SurveyMoment() {
        if (ticking_) w_.TIMER_REDRAW_GRAPH_BOX->start();
    }
    SurveyMoment(const SurveyMoment&) = delete;
    SurveyMoment& operator=(const SurveyMoment&) = delete;
    // The whole survey as it stood at this moment was written.
    void Saved() const { w_.MarkSavedThrough(taken_); }
    // The clock at the click: every record name of the click is made of it.
    std::time_t At() const { return at_; }

  private:
    SurveyWindowParts& w_;
    bool ticking_;
    uint64_t taken_;
    std::time_t at_;
    std::optional<SurveyPollSession::Hold> hold_;
};

std::string RecordNameFor(const SurveyWindowParts& w, uint16_t number, std::time_t at) {
    return ProposedRecordName(w.SurveyModel(), number, at);
}

DATAFLOAT* TimeOrDepthSeries(const std::string& plan) {
    if (DATAFLOAT* s = FindNamedAs<DATAFLOAT>("Глубина&" + plan)) return s;
    return FindNamedAs<DATAFLOAT>("Время&" + plan);
}

// The curve whose elements are the survey's samples, indexed as axis is: the
// time or depth series itself, unless channel curves of the plan hold more
// elements; then the one of them that spans the most (a channel whose
// points all sit at one moment holds no survey), of those the fullest. A
// live survey's time series keeps only its first point and the end of the
// axis; its samples are in the channel curves.
DATAFLOAT* SampleAxis(const std::string& plan, DATAFLOAT* axis) {
    DATAFLOAT* best = nullptr;
    OBJ* root = GetHeadObj();
    if (!root) return axis;
    auto span = [](DATAFLOAT& c) { return *c.MaxIndex() - *c.MinIndex(); };
    for (OBJ* o : root->SearchAll(plan.c_str(), DATAFLOAT::kClassName, 2)) {
        auto* c = static_cast<DATAFLOAT*>(o);
        if (IsColumnView(*c) || std::strcmp(c->TypeIndex(), axis->TypeIndex()) != 0 ||
            c->NumbElements() <= axis->NumbElements())
            continue;
        if (!best || span(*c) > span(*best) ||
            (span(*c) == span(*best) && c->NumbElements() > best->NumbElements()))
            best = c;
    }
    return best ? best : axis;
}

LABELINTERV* IntervalLabel(LINK* list, unsigned long i) {
    OBJ* o = *list->GetLabel(i);
    if (!o || std::strcmp(o->TypeObj(), LABELINTERV::kClassName) != 0) return nullptr;
    return static_cast<LABELINTERV*>(o);
}

uint32_t RecordAt(DATA& s, float x) {
    return uint32_t(s.GetIndex(x, 1));
}

// Whether path exists as a file (any error reads as "no").
bool FileExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string WithExtensionUnlessContained(const std::string& path, const char* ext) {
    return path.find(ext) == std::string::npos ? path + ext : path;
}

// Whether the stretches written, each from its first to its last position,
// leave no gap between from and to.
bool CoverAll(std::vector<std::pair<double, double>> written, double from, double to) {
    std::sort(written.begin(), written.end());
    double reach = from;
    for (const auto& [first, last] : written) {
        if (first > reach) return false;
        reach = std::max(reach, last);
    }
    return reach >= to;
}

// Whether a series is the survey's own axis (its time or depth series), whose
// points are the rows of every file rather than samples of their own.
bool IsAxisSeries(const DATA& s) {
    const std::string& n = s.NameStr();
    return n.find("Время") != std::string::npos || n.find("Глубина&") != std::string::npos;
}

// What the files of one click hold of the survey. The survey counts as saved
// only when, together, they hold every series of the save list that has
// samples, each over all of them: a LAS takes no multi-channel series, the
// AGL curves are chosen one by one, the DAT frames take the channels of their
// layout. The series are those of the click's moment; they are compared by
// identity only, never read again.
class ClickFiles {
  public:
    explicit ClickFiles(const std::vector<DATA*>& list) {
        for (DATA* s : list) {
            if (IsColumnView(*s) || IsAxisSeries(*s) || s->NumbElements() < 2) continue;
            series_.push_back({s, NamePiece(*s), *s->MinIndex(), *s->MaxIndex(), {}});
        }
    }
    // A file holds s from first to last (its index units).
    void Wrote(const DATA* s, double first, double last) {
        any_ = true;
        for (Series& x : series_)
            if (x.series == s) x.written.emplace_back(first, last);
    }
    // A file holds every sample of s.
    void WroteWhole(const DATA* s) {
        any_ = true;
        for (Series& x : series_)
            if (x.series == s) x.written.emplace_back(x.first, x.last);
    }
    // Some file was written.
    bool Any() const { return any_; }
    // Every series is held over all its samples.
    bool All() const {
        return any_ && std::all_of(series_.begin(), series_.end(), [](const Series& x) {
                   return CoverAll(x.written, x.first, x.last);
               });
    }
    // The names of the series no file holds any of.
    std::vector<std::string> InNoFile() const {
        std::vector<std::string> out;
        for (const Series& x : series_)
            if (x.written.empty()) out.push_back(x.name);
        return out;
    }

  private:
    struct Series {
        const DATA* series;
        std::string name;
        double first, last;
        std::vector<std::pair<double, double>> written;
    };
    std::vector<Series> series_;
    bool any_ = false;
};

// The parts of a save, run while the click's moment holds the survey still.
// Each tells files what it wrote.

void ExportSurveyDat(SurveyWindowParts& w, const SurveyMoment& moment, ClickFiles& files) {
    DATAFLOAT* s = TimeOrDepthSeries(w.PlotPlanName());
    OBJ* root = GetHeadObj();
    if (!s || !root) {
        ShowWarning(w.Widget(), "В окне нет кривой глубины или времени: файл DAT не записан");
        return;
    }
    LINK* labels = s->LinkCurrent();
    if (labels) labels->Sorting(nullptr);
    // The frames follow the samples; the labels stay on the time or depth
    // series, where the user set them.
    DATAFLOAT* axis = SampleAxis(w.PlotPlanName(), s);

    float low = 3.4e38f, high = -3.4e38f;
    for (long i = 0;; ++i) {
        OBJ* o = root->SearchObj(i);
        if (!o) break;
        const std::string& name = o->NameStr();
        if (!std::strstr(o->TypeObj(), "DATAFLOAT") || name.find("NULL") != std::string::npos ||
            name.find(w.PlotPlanName()) == std::string::npos)
            continue;
        auto* d = static_cast<DATA*>(o);
        // A column view's range is that of the series it shows, counted there.
        if (IsColumnView(*d)) continue;
        if (d->NumbElements() <= 2) continue;
        low = std::min(low, *d->MinIndex());
        high = std::max(high, *d->MaxIndex());
    }
    // Within the samples: the time series of a live survey reaches past them.
    low = std::max(low, *axis->MinIndex());
    high = std::min(high, *axis->MaxIndex());
    const unsigned long records = labels ? labels->NumbElements() : 0;
    std::string name = RecordNameFor(w, w.WindowDeviceNumber(), moment.At());
    std::replace(name.begin(), name.end(), ':', '_');
    // The whole survey: from the element of its first sample up to the one
    // after its newest (the writer stops before the element it is given).
    const uint32_t wholeFirst = RecordAt(*axis, low);
    const uint32_t wholeStop = RecordAt(*axis, high) + 1;
    for (unsigned long j = 1; j + 1 < records || j == 1; ++j) {
        // The first element written, and the one the export stops at.
        uint32_t first = wholeFirst;
        uint32_t stop = wholeStop;
        bool whole = true;
        if (records >= 3) {
            LABELINTERV* a = IntervalLabel(labels, j);
            LABELINTERV* b = IntervalLabel(labels, j + 1);
            if (a && b) {
                // The samples from the first at or after the first mark up
                // to the second mark, where the next pair starts; a second
                // mark at or past the newest sample takes that sample in.
                // The other files of the click take the same samples.
                const float hi = *axis->MaxIndex();
                const uint32_t pastNewest = RecordAt(*axis, hi) + 1;
                const SampleRecords in =
                    SampleRecordsWithin(*axis, a->First, b->Second, false, false);
                first = a->First > hi ? pastNewest : uint32_t(in.first);
                stop = b->Second >= hi ? pastNewest : uint32_t(in.stop);
                whole = false;
            }
        }
        const DatExportInput input{.model = w.SurveyModel(),
                                   .ownerPrefix = w.PlotPlanName(),
                                   .curveFilter = w.DecayPlanName(),
                                   .first = first,
                                   .stop = stop,
                                   .index = axis};
        if (!ExportDatThroughDialog(nullptr, {.model = input.model,
                                              .recordName = name,
                                              .plotPlan = input.ownerPrefix,
                                              .decayPlan = input.curveFilter,
                                              .firstElement = first,
                                              .stopElement = stop,
                                              .indexCurve = axis}))
            continue;
        // The curves its frames took, found as the dialog found them.
        const DatExportPlan plan = PlanDatExport(input);
        for (const DATA* c : plan.veron) {
            if (!c) continue;
            if (whole)
                files.WroteWhole(c);
            else
                files.Wrote(c, axis->GetIndex(static_cast<unsigned long>(plan.first), 1),
                            axis->GetIndex(static_cast<unsigned long>(plan.stop - 1), 1));
        }
    }
}

void ExportSurveyAgl(SurveyWindowParts& w, ClickFiles& files) {
    const std::vector<AglCandidate> candidates = AglCandidates(w.PlotPlanName());
    TSAVAGLDLG dialog(true, nullptr);
    dialog.NothingCheckedText = kNoAglCurveChecked;
    for (const AglCandidate& c : candidates) dialog.AddLine(c.line);
    if (dialog.ShowModal() != kModalOk) return;

    // The curves are looked up again: the dialog ran an event loop, in which
    // a curve may have gone.
    const std::vector<AglCandidate> now = AglCandidates(w.PlotPlanName());
    std::vector<std::string> problems;
    // What to write is taken from the dialog here; the files are written on
    // a worker.
    struct Curve {
        DATA* series;
        std::string name;
    };
    std::vector<Curve> chosen;
    for (int i = 0; i < int(candidates.size()); ++i) {
        if (!dialog.Checked(i)) continue;
        const std::vector<std::string> words = SplitAglLine(dialog.LineText(i));
        DATA* series = candidates[size_t(i)].series;
        const bool alive = std::any_of(
            now.begin(), now.end(), [series](const AglCandidate& c) { return c.series == series; });
        if (words.empty() || !alive) continue;
        chosen.push_back({series, words[0]});
    }
    std::vector<std::string> written;
    std::vector<const DATA*> whole;
    const fs::path folder = DataFolder;
    SaveProgress progress(w.Widget());
    progress.Run([&](WindowChannel& channel) {
        for (const Curve& c : chosen) {
            AglWrite r = WriteAglCurve(
                *c.series, c.name, folder,
                [&](const std::string& file) {
                    progress.Caption(channel, file);
                    channel.SetText("");
                },
                [&channel](int pct) { channel.SetPosition(pct); });
            if (!r.error.empty()) problems.push_back(r.error);
            if (!r.notice.empty() && !r.stopped) problems.push_back(r.notice);
            if (r.error.empty() && !r.dataFile.empty()) {
                written.push_back(r.dataFile.filename().string());
                whole.push_back(c.series);
            }
        }
    });
    // Each data file holds its curve from its first index to its last.
    for (const DATA* s : whole) files.WroteWhole(s);
    std::string text = AglWrittenText(folder, written);
    for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
    if (!problems.empty())
        ShowWarning(w.Widget(), text);
    else if (!text.empty())
        Io().message(w.Widget(), "Экспорт в AGL", text, MessageKind::Information);
}

void SaveSurveyFiles(SurveyWindowParts& w, const SurveyMoment& moment, ClickFiles& files) {
    QTableWidget* values = w.ValueListEditor;
    for (int r = 0; r < values->rowCount(); ++r) {
        const QTableWidgetItem* key = values->item(r, 0);
        const QTableWidgetItem* value = values->item(r, 1);
        if (key && value && key->text() == QString::fromUtf8("Номер прибора")) {
            bool ok = false;
            const uint v = value->text().trimmed().toUInt(&ok);
            if (ok) w.SetWindowDeviceNumber(uint16_t(v));
        }
    }
    const std::vector<DATA*> list = SurveySaveList(w.PlotPlanName(), w.DecayPlanName());
    const QString stepText = w.STEPSAVE->text().trimmed();
    bool stepOk = false;
    const long step = stepText.toLong(&stepOk);
    if (!stepOk) {
        ShowError(w.Widget(), "Шаг должен быть целым числом");
        return;
    }
    if (step <= 0) {
        ShowError(w.Widget(), "Шаг сохранения должен быть больше нуля");
        return;
    }
    if (list.empty()) {
        ShowWarning(w.Widget(), "Нет кривых для сохранения");
        return;
    }
    const std::vector<SurveyInterval> intervals = SurveySaveIntervals(SurveyLabelList(list));
    SurveyOutputs outputs;
    outputs.dev = w.SAVE2DEV->isChecked();
    outputs.las = w.SAVE2LAS->isChecked();
    outputs.excel = w.SAVETOEXCEL->isChecked();

    for (const SurveyInterval& interval : intervals) {
        const RecordPlace place =
            ChooseRecordPlace(nullptr, RecordNameFor(w, w.WindowDeviceNumber(), moment.At()),
                              w.SourceArea(), w.SourceBorehole());
        if (!place.chosen) return;
        if (place.path.empty()) continue;
        std::string path = place.path;
        const std::string stat = "filestat&";
        if (path.rfind(stat, 0) == 0) path.erase(0, stat.size());
        const fs::path devFile = RecordFilePath(WithRecordExtension(path));
        const fs::path lasFile = WithExtensionUnlessContained(path, ".las");
        fs::path excelFile = path;
        if (excelFile.extension() != ".xlsx") excelFile += ".xlsx";
        // The record dialog asked about the record file itself, or the user
        // agreed to replace the file picked; the other files of the set are
        // asked about here.
        auto ask = [&place](const fs::path& f) {
            return FileExists(f) && !place.Agreed(f.string());
        };
        const bool exists =
            ask(path) || (outputs.las && ask(lasFile)) || (outputs.excel && ask(excelFile));
        if (exists && !Io().askYesNo(w.Widget(), "Предупреждение",
                                     "Файл уже существует. Продолжить ?", YesNoDefault::No))
            continue;

        // The series are collected again, the dialog having run an event
        // loop.
        const std::vector<DATA*> now = SurveySaveList(w.PlotPlanName(), w.DecayPlanName());
        SurveyExport x;
        {
            SaveProgress progress(w.Widget());
            progress.Run([&](WindowChannel& channel) {
                x = BuildSurveyExport(now, interval, step, w.SurveyModel(), outputs,
                                      [&channel](int pct) { channel.SetPosition(pct); });
            });
        }
        if (!x.error.empty()) {
            ShowWarning(w.Widget(), x.error);
            continue;
        }
        std::vector<std::string> problems;
        std::string written;
        // The series a file holds: every one of the list (but the time
        // series, which gives the rows), or the single-channel ones only.
        auto held = [&](bool singleOnly) {
            for (const DATA* s : now) {
                if (singleOnly && std::strcmp(s->TypeObj(), DATAFLOAT::kClassName) != 0) continue;
                if (interval.whole)
                    files.WroteWhole(s);
                else
                    files.Wrote(s, interval.begin, interval.end);
            }
        };
        auto wrote = [&written](const fs::path& file) { written += "\n" + file.string(); };
        // The rows stand on the survey's own samples: a step that is no
        // whole number of theirs is taken to the nearest that is, and said.
        const std::string stepNote = x.step == step
                                         ? std::string()
                                         : "\nСтроки записаны с шагом " + std::to_string(x.step) +
                                               ", кратным шагу измерений (задан шаг " +
                                               std::to_string(step) + ")";
        if (!x.tableError.empty()) problems.push_back(x.tableError);
        if (outputs.dev) {
            RecordWriteResult r = WriteRecordFile(devFile, x.dev);
            if (!r.ok) {
                problems.push_back(r.error);
            } else {
                wrote(devFile);
                held(false);
            }
        }
        if (outputs.las) {
            if (grafon::SaveWholeFile(lasFile, x.las)) {
                wrote(lasFile);
                held(true);
            } else {
                problems.push_back("Не удалось записать файл " + lasFile.string());
            }
        }
        if (outputs.excel && !x.table.empty()) {
            if (WriteSurveyWorkbook(x.table, excelFile)) {
                wrote(excelFile);
                held(false);
            } else {
                problems.push_back("Не удалось записать файл " + excelFile.string());
            }
        }
        if (!problems.empty()) {
            std::string text;
            for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
            if (!written.empty()) text += "\nЗаписаны файлы:" + written + stepNote;
            ShowError(w.Widget(), text);
        } else if (!written.empty()) {
            Io().message(w.Widget(), "Сохранение", "Записаны файлы:" + written + stepNote,
                         MessageKind::Information);
        }
    }
    w.Plot().SetMode(kPlanRelayout);
    w.Paint();
}

}  // namespace

void SaveSurveyClick(SurveyWindowParts& w) {
    if (SaveRunning::Now(w)) return;
    const bool any = w.SAVE2DAT->isChecked() || w.SAVE2AGL->isChecked() ||
                     w.SAVE2DEV->isChecked() || w.SAVE2LAS->isChecked() ||
                     w.SAVETOEXCEL->isChecked();
    if (!any) {
        ShowWarning(w.Widget(), NoFormatChosenText(w));
        return;
    }
    const SaveRunning running(w);
    // Every format of one click is written of the survey at the click,
    // however long its dialogs stay open, and named by its moment.
    const SurveyMoment moment(w);
    ClickFiles files(SurveySaveList(w.PlotPlanName(), w.DecayPlanName()));
    if (w.SAVE2DAT->isChecked()) ExportSurveyDat(w, moment, files);
    if (w.SAVE2AGL->isChecked()) ExportSurveyAgl(w, files);
    if (w.SAVE2DEV->isChecked() || w.SAVE2LAS->isChecked() || w.SAVETOEXCEL->isChecked())
        SaveSurveyFiles(w, moment, files);
    if (files.All()) {
        moment.Saved();
        w.SetCurvesInNoFile({});
    } else if (files.Any()) {
        w.SetCurvesInNoFile(files.InNoFile());
    }
}
