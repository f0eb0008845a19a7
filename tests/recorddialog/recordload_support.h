#pragma once
// The record dialog as the memory read and "Чтение из файла" use it, driven
// the way a user would: a record read from a simulated instrument under
// А/С/r1, a file loaded through the dialog, the nested part dialogs answered,
// and the curves and record copy each viewer shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/userio.h"
#include "common/support.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "recorddialog/recordmodes.h"
#include "recorddialog/savedatsetup.h"
#include "recorddialog_fixture.h"
#include "records/bytememoryread.h"
#include "records/devreadtables.h"
#include "records/recordglobals.h"
#include "records/viewerregistry.h"
#include "viewers/datadevvis.h"

namespace recordloadtest {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// A viewer of the families whose windows are not built here: it only keeps
// what the conversion hands it.
class KeptViewer : public RecordViewerWindow {
  public:
    std::string Caption() const override { return "kept"; }
    void ShowRecord() override {}
};
inline std::vector<std::unique_ptr<KeptViewer>> keptViewers;

inline std::vector<TDATADEVVIS*> DataViewers() {
    std::vector<TDATADEVVIS*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<TDATADEVVIS*>(w); v && v->isVisible()) out.push_back(v);
    return out;
}

// Every curve of a viewer by its name before '&'.
inline void ForEachCurve(const RecordViewerWindow& v,
                         const std::function<void(const std::string&, DATAFLOAT&)>& each) {
    const std::string tail = "&" + v.ViewPrefix();
    for (long i = 0; OBJ* o = GetHeadObj()->SearchObj(i); ++i) {
        const std::string name = o->Name();
        if (std::string(o->TypeObj()) != "DATAFLOAT" || !name.ends_with(tail)) continue;
        each(name.substr(0, name.size() - tail.size()), *static_cast<DATAFLOAT*>(o));
    }
}

// Every curve of a viewer by its name before '&': its points (index, value)
// after the first element.
using Points = std::vector<std::pair<float, float>>;
using Curves = std::map<std::string, Points>;
inline Curves CurvesOf(const RecordViewerWindow& v) {
    Curves out;
    ForEachCurve(v, [&](const std::string& name, DATAFLOAT& d) {
        Points& points = out[name];
        for (unsigned long k = 1; k < d.NumbElements(); ++k)
            points.emplace_back(d.GetIndex(k, 1), DATAFLOAT::ReadValue(d.GetData(k, 1)));
    });
    return out;
}

// The points of a curve whose index lies in [from, to].
inline Points Within(const Points& points, float from, float to) {
    Points out;
    for (const std::pair<float, float>& p : points)
        if (p.first >= from && p.first <= to) out.push_back(p);
    return out;
}

// Whether b is a with its times moved by one amount (the excerpt's time axis
// begins at its first record).
inline bool SameButMoved(const Points& a, const Points& b) {
    if (a.size() != b.size() || a.empty()) return a.size() == b.size();
    for (size_t k = 0; k < a.size(); ++k)
        if (std::fabs(a[k].second - b[k].second) > 1e-4f * std::max(1.0f, std::fabs(a[k].second)) ||
            std::fabs((a[k].first - a[0].first) - (b[k].first - b[0].first)) > 1e-4f)
            return false;
    return true;
}

struct PartSeen {
    uint8_t kind = 0;
    uint32_t length = 0;
    long double start = 0;
    std::string proposed;  // the record name the dialog proposed
};

class RecordLoad : public RecordDialogTest {
  protected:
    void SetUp() override {
        RecordDialogTest::SetUp();
        RegisterDeviceDataViewer();
        for (ViewerFamily f : {ViewerFamily::Flowmeter, ViewerFamily::Defectoscope})
            RegisterViewerMaker(f, [](const DeviceRecord&) {
                keptViewers.push_back(std::make_unique<KeptViewer>());
                return keptViewers.back().get();
            });
    }
    void CloseWindows() override {
        CloseViewers();
        for (ViewerFamily f : {ViewerFamily::Flowmeter, ViewerFamily::Defectoscope})
            RegisterViewerMaker(f, {});
    }
    void CloseViewers() {
        for (TDATADEVVIS* v : DataViewers()) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keptViewers.clear();
    }

    // Notes what every nested part dialog got; with partSaved set it saves
    // the part as "part<k>" under А/С (k counting the parts from 1) and then
    // calls it, else it closes the dialog without saving. An excerpt dialog
    // saves as saveExcerptAs under А/С.
    void Drive() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<TSAVEDATSETUP*>(w);
            if (d && d->isVisible() && d->Mode() == kRecordModeExcerpt && d->StartUpDone() &&
                !saveExcerptAs.empty() && !handled_.count(d)) {
                handled_.insert(d);
                QObject::connect(d, &QObject::destroyed, [this, d] { handled_.erase(d); });
                d->AREA->setText("А");
                d->BOREHOLE->setText("С");
                d->RECORD->setText(QString::fromStdString(saveExcerptAs));
                d->OKBtnClick();
                continue;
            }
            if (!d || !d->isVisible() || !IsRecordPartKind(d->Mode()) || !d->StartUpDone() ||
                handled_.count(d))
                continue;
            handled_.insert(d);
            QObject::connect(d, &QObject::destroyed, [this, d] { handled_.erase(d); });
            parts.push_back({d->Mode(), RecordInHand.RecordDumpLength,
                             RecordInHand.RecordStartMinutes, d->RECORD->text().toStdString()});
            if (!partSaved) {
                d->CancelBtnClick();
                continue;
            }
            d->AREA->setText("А");
            d->BOREHOLE->setText("С");
            d->RECORD->setText(QString("part%1").arg(parts.size()));
            d->OKBtnClick();
            partSaved(parts.size());
        }
    }

    // "Продолжить" on the path; whether the dialog closed.
    bool Load(const fs::path& file) {
        RecordSource = kRecordFromFile;
        TSAVEDATSETUP d(kRecordModeLoadFile);
        testsupport::Restore<TSAVEDATSETUP*> dialog(SAVEDATSETUP);
        StartDialog(d);
        d.RadioButtonFile->click();
        d.PATHOFFILE->setText(QString::fromStdString(file.string()));
        d.OKBtnClick();
        loadedPath = d.ResultPath();
        return !d.isVisible();
    }

    fs::path Write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        testsupport::WriteFileBytes(p, std::string(bytes.begin(), bytes.end()));
        return p;
    }

    // Elements first..last of the viewer's time curve marked, saved as the
    // excerpt "ex" ("Сохранить") and loaded again: the points of the
    // stretch, their values and the times between them, as the whole record
    // showed them, and for a dated record the clock time of its first one.
    // The viewer is closed.
    void ExpectExcerptLoadsBack(TDATADEVVIS& viewer, unsigned long first, unsigned long last) {
        DATAFLOAT* time = viewer.Curve("Время");
        ASSERT_NE(time, nullptr);
        const float from = time->GetIndex(first, 1);
        const float to = time->GetIndex(last, 1);
        const long double wholeStart = time->GetStartIndex();
        Make_LabX("интервал1", time, 0xFF, 1, 1, from, 3, "", nullptr, 0, 0.0f);
        Make_LabX("интервал2", time, 0xFF, 1, 1, to, 3, "", nullptr, 0, 0.0f);
        const Curves whole = CurvesOf(viewer);
        saveExcerptAs = "ex";
        viewer.SAVEDAT->click();
        saveExcerptAs.clear();
        CloseViewers();
        const fs::path file = DataFolder / "База" / "А" / "С" / "ex.dev";
        messages.clear();
        EXPECT_TRUE(Load(file));
        EXPECT_TRUE(messages.empty());
        RecordViewerWindow* loaded = OnlyViewer();
        const Curves excerpt = loaded ? CurvesOf(*loaded) : Curves();
        EXPECT_EQ(excerpt.size(), whole.size());
        for (Curves::const_iterator c = whole.begin(); c != whole.end(); ++c) {
            const Curves::const_iterator e = excerpt.find(c->first);
            const Points got = e == excerpt.end() ? Points() : e->second;
            Points want = Within(c->second, from, to);
            // The time curve's values are its times: they move with them.
            if (c->first == "Время" && !want.empty() && !got.empty())
                for (std::pair<float, float>& p : want) p.second += got[0].first - want[0].first;
            EXPECT_TRUE(SameButMoved(want, got))
                << c->first << ": " << want.size() << " points, loaded " << got.size();
        }
        const auto* v = dynamic_cast<CurveViewer*>(loaded);
        DATAFLOAT* loadedTime = v ? v->Curve("Время") : nullptr;
        if (wholeStart != 0 && loadedTime && loadedTime->NumbElements() > 1) {
            const double wholeFirst = double(wholeStart + from) * 60;
            const double excerptFirst =
                double(loadedTime->GetStartIndex() + loadedTime->GetIndex(1UL, 1)) * 60;
            EXPECT_NEAR(excerptFirst, wholeFirst, 0.5) << "seconds of the first record";
        }
        CloseViewers();
        fs::remove(file);
    }

    RecordViewerWindow* OnlyViewer() {
        const std::vector<TDATADEVVIS*> data = DataViewers();
        if (data.size() + keptViewers.size() != 1) return nullptr;
        return data.empty() ? static_cast<RecordViewerWindow*>(keptViewers[0].get()) : data[0];
    }

    std::vector<PartSeen> parts;
    std::string loadedPath;
    std::string saveExcerptAs;
    std::function<void(size_t part)> partSaved;

  private:
    std::set<QWidget*> handled_;
};

}  // namespace recordloadtest
