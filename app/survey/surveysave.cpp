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
#include "records/recordglobals.h"
#include "survey/surveysession.h"
#include "survey/surveywindowparts.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoFormatChosen =
    "Не выбран формат файла: отметьте DEV, EXCEL, LAS, AGL или DAT";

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
        : w_(w), ticking_(w.TIMER_REDRAW_GRAPH_BOX->isActive()), taken_(w.SamplesTaken()) {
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

  private:
    SurveyWindowParts& w_;
    bool ticking_;
    uint64_t taken_;
    std::optional<SurveyPollSession::Hold> hold_;
};

std::string RecordNameFor(const SurveyWindowParts& w, uint16_t number) {
    return ProposedRecordName(w.SurveyModel(), number, std::time(nullptr));
}

DATAFLOAT* TimeOrDepthSeries(const std::string& plan) {
    if (DATAFLOAT* s = FindNamedAs<DATAFLOAT>("Глубина&" + plan)) return s;
    return FindNamedAs<DATAFLOAT>("Время&" + plan);
}

// Whether a series takes its values through another series (the column view
// of a multi-channel series): its elements are that series'.
bool IsView(DATA& d) {
    return d.Hooks.NumbElements || d.Hooks.GetDataAt;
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
        if (IsView(*c) || std::strcmp(c->TypeIndex(), axis->TypeIndex()) != 0 ||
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

// The parts of a save, run while the click's moment holds the survey still.
// Each tells whether what it wrote is the whole survey: every curve it
// writes, over the whole range it writes of the survey.

bool ExportSurveyDat(SurveyWindowParts& w) {
    DATAFLOAT* s = TimeOrDepthSeries(w.PlotPlanName());
    OBJ* root = GetHeadObj();
    if (!s || !root) {
        ShowWarning(w.Widget(), "В окне нет кривой глубины или времени: файл DAT не записан");
        return false;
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
        if (IsView(*d)) continue;
        if (d->NumbElements() <= 2) continue;
        low = std::min(low, *d->MinIndex());
        high = std::max(high, *d->MaxIndex());
    }
    // Within the samples: the time series of a live survey reaches past them.
    low = std::max(low, *axis->MinIndex());
    high = std::min(high, *axis->MaxIndex());
    const unsigned long records = labels ? labels->NumbElements() : 0;
    std::string name = RecordNameFor(w, w.WindowDeviceNumber());
    std::replace(name.begin(), name.end(), ':', '_');
    // The first element of the whole range, and the one it stops at.
    const uint32_t wholeFirst = RecordAt(*axis, low) + 1;
    const uint32_t wholeStop = RecordAt(*axis, high);
    std::vector<std::pair<double, double>> written;
    for (unsigned long j = 1; j + 1 < records || j == 1; ++j) {
        // The first element written, and the one the export stops at.
        uint32_t first = wholeFirst;
        uint32_t stop = wholeStop;
        if (records >= 3) {
            LABELINTERV* a = IntervalLabel(labels, j);
            LABELINTERV* b = IntervalLabel(labels, j + 1);
            if (a && b) {
                first = RecordAt(*axis, a->First);
                stop = RecordAt(*axis, std::min(b->Second, *axis->MaxIndex()));
            }
        }
        if (ExportDatThroughDialog(nullptr, {.model = w.SurveyModel(),
                                             .recordName = name,
                                             .plotPlan = w.PlotPlanName(),
                                             .decayPlan = w.DecayPlanName(),
                                             .firstElement = first,
                                             .stopElement = stop,
                                             .indexCurve = axis}))
            written.emplace_back(first, stop);
    }
    return !written.empty() && CoverAll(written, wholeFirst, wholeStop);
}

bool ExportSurveyAgl(SurveyWindowParts& w) {
    const std::vector<AglCandidate> candidates = AglCandidates(w.PlotPlanName());
    TSAVAGLDLG dialog(true, nullptr);
    dialog.NothingCheckedText = kNoAglCurveChecked;
    for (const AglCandidate& c : candidates) dialog.AddLine(c.line);
    if (dialog.ShowModal() != kModalOk) return false;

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
            if (r.error.empty() && !r.dataFile.empty())
                written.push_back(r.dataFile.filename().string());
        }
    });
    std::string text = AglWrittenText(folder, written);
    for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
    if (!problems.empty())
        ShowWarning(w.Widget(), text);
    else if (!text.empty())
        Io().message(w.Widget(), "Экспорт в AGL", text, MessageKind::Information);
    // The curves left unticked are not in the files.
    return !written.empty() && written.size() == candidates.size();
}

bool SaveSurveyFiles(SurveyWindowParts& w) {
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
        return false;
    }
    if (step <= 0) {
        ShowError(w.Widget(), "Шаг сохранения должен быть больше нуля");
        return false;
    }
    if (list.empty()) {
        ShowWarning(w.Widget(), "Нет кривых для сохранения");
        return false;
    }
    const std::vector<SurveyInterval> intervals = SurveySaveIntervals(SurveyLabelList(list));
    SurveyOutputs outputs;
    outputs.dev = w.SAVE2DEV->isChecked();
    outputs.las = w.SAVE2LAS->isChecked();
    outputs.excel = w.SAVETOEXCEL->isChecked();
    // Where the survey holds samples, and the stretches of it written.
    const SurveySpan span = SurveySampledSpan(list);
    std::vector<std::pair<double, double>> saved;
    auto whole = [&] { return !saved.empty() && CoverAll(saved, span.begin, span.end); };

    for (const SurveyInterval& interval : intervals) {
        const RecordPlace place = ChooseRecordPlace(
            nullptr, RecordNameFor(w, w.WindowDeviceNumber()), w.SourceArea(), w.SourceBorehole());
        if (!place.chosen) return whole();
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
        SurveyExport x;
        {
            const std::vector<DATA*> now = SurveySaveList(w.PlotPlanName(), w.DecayPlanName());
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
        auto wrote = [&written](const fs::path& file) { written += "\n" + file.string(); };
        if (!x.tableError.empty()) problems.push_back(x.tableError);
        if (outputs.dev) {
            RecordWriteResult r = WriteRecordFile(devFile, x.dev);
            if (!r.ok)
                problems.push_back(r.error);
            else
                wrote(devFile);
        }
        if (outputs.las) {
            if (grafon::SaveWholeFile(lasFile, x.las))
                wrote(lasFile);
            else
                problems.push_back("Не удалось записать файл " + lasFile.string());
        }
        if (outputs.excel && !x.table.empty()) {
            if (WriteSurveyWorkbook(x.table, excelFile))
                wrote(excelFile);
            else
                problems.push_back("Не удалось записать файл " + excelFile.string());
        }
        if (!written.empty())
            saved.emplace_back(interval.whole ? span.begin : interval.begin,
                               interval.whole ? span.end : interval.end);
        if (!problems.empty()) {
            std::string text;
            for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
            if (!written.empty()) text += "\nЗаписаны файлы:" + written;
            ShowError(w.Widget(), text);
        } else if (!written.empty()) {
            Io().message(w.Widget(), "Сохранение", "Записаны файлы:" + written,
                         MessageKind::Information);
        }
    }
    w.Plot().SetMode(kPlanRelayout);
    w.Paint();
    return whole();
}

}  // namespace

void SaveSurveyClick(SurveyWindowParts& w) {
    if (SaveRunning::Now(w)) return;
    const bool any = w.SAVE2DAT->isChecked() || w.SAVE2AGL->isChecked() ||
                     w.SAVE2DEV->isChecked() || w.SAVE2LAS->isChecked() ||
                     w.SAVETOEXCEL->isChecked();
    if (!any) {
        ShowWarning(w.Widget(), kNoFormatChosen);
        return;
    }
    const SaveRunning running(w);
    // Every format of one click is written of the survey at the click,
    // however long its dialogs stay open.
    const SurveyMoment moment(w);
    bool whole = false;
    if (w.SAVE2DAT->isChecked()) whole |= ExportSurveyDat(w);
    if (w.SAVE2AGL->isChecked()) whole |= ExportSurveyAgl(w);
    if (w.SAVE2DEV->isChecked() || w.SAVE2LAS->isChecked() || w.SAVETOEXCEL->isChecked())
        whole |= SaveSurveyFiles(w);
    if (whole) moment.Saved();
}
