// labels: memory
// "Сохранить" of a defectoscope window read from the simulated instrument:
// the excerpt file, opened again with "Чтение из файла", holds every frame
// of the stretch saved, row for row as the window showed it (the whole run,
// or the frames between two marks, over a restart's separator too), and the
// window names the file written and its frames.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <vector>

#include "../recorddialog/recorddialog_fixture.h"
#include "../viewers/editing_support.h"
#include "defectoscope_support.h"
#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"
#include "link/simulated_port.h"
#include "records/defectoscopeviewer.h"
#include "toolviewers/defectoscopewindow.h"

namespace {

namespace fs = std::filesystem;

// A coil's rows: each element's channels.
using Rows = std::vector<std::vector<float>>;

Rows RowsOf(DATAFLOATDIM& coil, unsigned long from, unsigned long to) {
    Rows out;
    const size_t n = coil.NumbFltEl();
    for (unsigned long e = from; e <= to; ++e) {
        std::vector<float> row(n);
        std::memcpy(row.data(), coil.GetData(e, 0), 4 * n);
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<float> TimesOf(DATAFLOAT& time, unsigned long from, unsigned long to) {
    std::vector<float> out;
    for (unsigned long e = from; e <= to; ++e)
        out.push_back(DATAFLOAT::ReadValue(time.GetData(e, 0)));
    return out;
}

class DefectoscopeExcerpt : public RecordDialogTest {
  protected:
    void SetUp() override {
        RecordDialogTest::SetUp();
        deftest::RegisterDefectoscope();
    }
    void CloseWindows() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<TDATVIS_DEFORP*>(w)) v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RegisterViewerMaker(ViewerFamily::Defectoscope, {});
    }
    // The excerpt's record dialog writes to target.
    void Drive() override {
        auto* d = qobject_cast<TSAVEDATSETUP*>(QApplication::activeModalWidget());
        if (!d || d->Mode() != kRecordModeExcerpt || !d->StartUpDone() || target.empty()) return;
        d->RadioButtonFile->click();
        d->PATHOFFILE->setText(QString::fromStdString(target.string()));
        target.clear();
        d->OKBtnClick();
    }

    TDATVIS_DEFORP* Active() {
        DefectoscopeViewer* a = ActiveDefectoscopeViewer();
        return a ? dynamic_cast<TDATVIS_DEFORP*>(&a->Window()) : nullptr;
    }

    // "Чтение из файла" of the file: the window it opened.
    TDATVIS_DEFORP* Load(const fs::path& file) {
        EXPECT_TRUE(LoadFile(file));
        return Active();
    }

    fs::path target;
};

TEST_F(DefectoscopeExcerpt, TheFileHoldsEveryFrameOfTheStretchSaved) {
    struct Case {
        const char* what;
        const char* profile;
        const char* model;
        devsim::FelLayout layout;
        size_t frames;  // 0: the instrument's own memory
        std::vector<devsim::FelSeparator> separators;
        // The stretch's first and last element; 0, 0: the whole run.
        unsigned long from, to;
    };
    const Case cases[] = {
        {"ФЕЛ-ОРП1, its own memory, whole", "fel-orp1-memory", "ФЕЛ-ОРП1", devsim::FelLayout::Orp,
         0, {}, 0, 0},
        {"ФЕЛ-ОРП1 between two marks", "fel-orp1-memory", "ФЕЛ-ОРП1", devsim::FelLayout::Orp, 60,
         {}, 11, 40},
        {"ФЕЛ-ОРП1 over a restart", "fel-orp1-memory", "ФЕЛ-ОРП1", devsim::FelLayout::Orp, 60,
         {{30, 50}}, 21, 45},
        {"ФЕЛ-ОРП1 after a restart", "fel-orp1-memory", "ФЕЛ-ОРП1", devsim::FelLayout::Orp, 60,
         {{30, 50}}, 41, 55},
        {"ФЕЛ-А, whole", "fel-a-memory", "ФЕЛ-А", devsim::FelLayout::FelA, 40, {}, 0, 0},
        {"ФЕЛ-А between two marks", "fel-a-memory", "ФЕЛ-А", devsim::FelLayout::FelA, 40, {}, 21,
         50},
    };
    answer = true;  // each read writes over the record the one before wrote
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseWindows();
        deftest::RegisterDefectoscope();
        std::unique_ptr<devsim::ByteMemoryModel> sim;
        if (c.frames == 0) {
            sim = devsim::MakeByteMemoryModel(c.profile);
        } else {
            devsim::FelImage image;
            image.layout = c.layout;
            image.number = 42;
            image.setup = {0, 3600, 7, 0, 0, 0};
            for (size_t k = 0; k < c.frames; ++k) {
                devsim::FelFrame f = devsim::FelSignalFrame(k);
                for (size_t h = 0; h < 2; ++h)
                    for (size_t ch = 0; ch < 27; ++ch) {
                        f.halves[h].big.push_back(int32_t(1000 * k + 100 * h + ch));
                        f.halves[h].small.push_back(int32_t(500 * k + 100 * h + ch));
                    }
                image.frames.push_back(f);
            }
            image.separators = c.separators;
            sim = devsim::MakeByteMemoryModel(c.profile, devsim::FelDump(image));
        }
        SimulatedPort port(std::move(sim), kLineFormat8N1);
        Read(c.model);
        ASSERT_TRUE(messages.empty()) << messages.front();
        TDATVIS_DEFORP* v = Active();
        ASSERT_NE(v, nullptr);
        deftest::ShowAt(v);
        DATAFLOAT* time = v->Curve("Время");
        const unsigned long n = time->NumbElements();
        ASSERT_GT(n, 40u);
        if (c.frames) {
            EXPECT_EQ(n - 1, c.frames * (c.layout == devsim::FelLayout::FelA ? 2 : 1));
        }
        const unsigned long from = c.from ? c.from : 1, to = c.to ? c.to : n - 1;
        if (c.from) {
            editingtest::MarkAt(time, time->GetIndex(from, 1));
            editingtest::MarkAt(time, time->GetIndex(to, 1));
        }
        const Rows big = RowsOf(*v->BigCoil(), from, to);
        const std::vector<float> times = TimesOf(*time, from, to);
        const unsigned long frames =
            c.layout == devsim::FelLayout::FelA ? (to - 1) / 2 - (from - 1) / 2 + 1 : to - from + 1;

        target = dir_ / "вырезка.dev";
        const fs::path written = target;
        v->SAVEDAT->click();
        ASSERT_TRUE(fs::exists(written));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
                  "Записан файл " + written.string() + " (кадров: " + std::to_string(frames) + ")");
        messages.clear();

        TDATVIS_DEFORP* back = Load(written);
        ASSERT_TRUE(messages.empty()) << messages.front();
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back, v);
        DATAFLOAT* backTime = back->Curve("Время");
        const unsigned long m = backTime->NumbElements() - 1;
        // A stretch of ФЕЛ-А that starts on a frame's second half-sample
        // comes back with the whole frame.
        const unsigned long lead = c.layout == devsim::FelLayout::FelA ? (from - 1) % 2 : 0;
        ASSERT_EQ(m, to - from + 1 + lead);
        EXPECT_EQ(RowsOf(*back->BigCoil(), 1 + lead, m), big);
        // The two-probe models' clock goes on from the frames before.
        if (c.layout == devsim::FelLayout::FelA) {
            EXPECT_EQ(TimesOf(*backTime, 1 + lead, m), times);
        }
    }
}

}  // namespace
