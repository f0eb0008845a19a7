// labels: memory
// "Сохранить" and "Экспорт" of "Дефектоскоп ОРП": excerpts per pair of
// neighbouring marks of the time curve, refused for an edited view; the
// four-way export choice; LAS ranges and names; AGL of time and depth curves
// with this viewer class's name clock; DAT and text passes over the marked
// pairs or the range all series share, the DAT file read back by the DAT
// reader.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>

#include "base/aglfile.h"
#include "base/curverecord.h"
#include "base/lasfile.h"
#include "base/recordfile2.h"
#include "base/textfit.h"
#include "common/aglrecords.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "defectoscope_editing.h"
#include "grafon/cp1251.h"
#include "grafon/datafloatvis.h"
#include "recorddialog/savedatsetup.h"
#include "records/datload.h"
#include "records/recordglobals.h"
#include "toolviewers/defectoscopesave.h"
#include "toolviewers/defexp.h"

using namespace deftest;
namespace fs = std::filesystem;

namespace {

// A shown ФЕЛ-А window numbered 12: the coils and "Время" over minutes
// 0 .. 100 (element m + 1 the minute m), "T" over 5 .. 100 and "P" over
// 0 .. 90, "TP" over 0 .. 100; each value the minute plus the channel.
struct DefWindow {
    testsupport::TempDir dir;
    testsupport::Restore<fs::path> data{DataFolder, dir.path()};
    QPointer<TDATVIS_DEFORP> v;

    explicit DefWindow(const std::string& model = "ФЕЛ-А") {
        v = MakeDefectoscope(model);
        ShowAt(v);
        v->SetViewerDeviceNumber(12);
        FillCoil(*v, "БД", 101, [](int i, int c) { return float(i + c); });
        FillCoil(*v, "МД", 101, [](int i, int c) { return float(i + c); });
        Fill("Время", 0, 100);
        Fill("T", 5, 100);
        Fill("P", 0, 90);
        Fill("TP", 0, 100);
    }
    ~DefWindow() {
        ResetIo();
        CloseViewer(v);
    }
    void Fill(const char* name, int from, int to) {
        DATAFLOAT* c = v->Curve(name);
        for (int m = from; m <= to; ++m) {
            const float y = float(m);
            c->SetData(&y, float(m));
        }
    }
    void Mark(float minute) { MarkAt(v->Curve("Время"), minute); }
};

struct Excerpt {
    float begin, end;
    double start;
    bool operator==(const Excerpt&) const = default;
};

std::vector<Excerpt> Save(DefWindow& w, size_t dialogs) {
    std::vector<Excerpt> out;
    auto note = [&out](QDialog& d) {
        auto* s = dynamic_cast<TSAVEDATSETUP*>(&d);
        if (s && s->Mode() == kRecordModeExcerpt)
            out.push_back({s->Options().rangeBegin, s->Options().rangeEnd, s->Options().excerptStartTime});
        d.reject();
    };
    DialogScript script(std::vector<DialogScript::Step>(dialogs, note));
    w.v->SAVEDAT->click();
    return out;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Ticks the lines whose first word is a key of names, renaming the line to
// its value when that is not empty, then "Продолжить".
DialogScript::Step Tick(std::map<std::string, std::string> names) {
    return [names](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("LISTSAVAGL");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            const std::vector<std::string> words = Words(item->text().toStdString());
            const auto it = names.find(words.at(0));
            if (it == names.end()) continue;
            item->setCheckState(Qt::Checked);
            if (!it->second.empty())
                item->setText(item->text().replace(0, int(QString::fromStdString(words[0]).size()),
                                                   QString::fromStdString(it->second)));
        }
        Click(d, "OKBtn");
    };
}

// "Экспорт" to AGL of the curves named; the index lines it added.
std::vector<std::string> ExportAgl(DefWindow& w, std::map<std::string, std::string> names) {
    const fs::path index = fs::path(DataFolder) / "agl";
    const std::string before = fs::exists(index) ? testsupport::ReadFileBytes(index) : "";
    {
        DialogScript script({Press("AGLEX"), Tick(std::move(names))});
        w.v->EXPORTDAT->click();
    }
    const std::string text =
        grafon::FromCp1251(testsupport::ReadFileBytes(index).substr(before.size()));
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// The record dialog of a DAT or text pass: its mode, record name and the
// element range it reads (first written, stop).
struct Pass {
    uint8_t mode = 0;
    std::string record;
    uint32_t first = 0, stop = 0;
};
DialogScript::Step Note(std::vector<Pass>& passes) {
    return [&passes](QDialog& d) {
        auto* s = dynamic_cast<TSAVEDATSETUP*>(&d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->windowTitle().toStdString(), "Сохранение данных в файл");
        passes.push_back({s->Mode(), s->RECORD->text().toStdString(), s->Options().firstElement,
                          s->Options().stopElement});
        d.reject();
    };
}

DialogScript::Step WriteTo(const fs::path& file) {
    return [file](QDialog& d) {
        d.findChild<QRadioButton*>("RadioButtonFile")->click();
        Edit(d, "PATHOFFILE")->setText(QString::fromStdString(file.string()));
        Click(d, "OKBtn");
    };
}

// As WriteTo; a dialog still open after "Продолжить" (the file was not
// written) is counted in refused and closed.
DialogScript::Step TryWriteTo(const fs::path& file, int& refused) {
    return [file, &refused](QDialog& d) {
        WriteTo(file)(d);
        if (d.isVisible()) {
            ++refused;
            d.reject();
        }
    };
}

// The viewer's own record: model, 102 records of size bytes after the
// 24-byte head (byte k holding k % 251), a setup block of 14 times setup and
// a start an hour and a half into the calendar.
DeviceRecord OwnRecord(const std::string& model, uint32_t size, uint8_t setup) {
    DeviceRecord r;
    r.ModelName = model;
    r.RecordSize = size;
    r.RecordDump.resize(24 + 102 * size);
    for (size_t k = 0; k < r.RecordDump.size(); ++k) r.RecordDump[k] = uint8_t(k % 251);
    r.RecordDumpLength = uint32_t(r.RecordDump.size());
    r.DefectoscopeSetupBlock.fill(setup);
    r.RecordStartMinutes = 90;
    return r;
}

}  // namespace

// One excerpt per pair of neighbouring marks of the time curve (minute m is
// element m + 1), from the first mark's minute; none or one mark: the whole
// record; a mark past the data ends at the last element.
TEST(DefectoscopeSave, ExcerptsBetweenNeighbouringMarks) {
    struct Case {
        std::vector<float> marks;
        std::vector<Excerpt> excerpts;
    };
    const Case cases[] = {
        {{10, 30, 50}, {{11, 31, 10}, {31, 51, 30}}},
        {{}, {{1, 101, 0}}},
        {{40}, {{1, 101, 0}}},
        {{20, 250}, {{21, 101, 20}}},
    };
    for (const Case& c : cases) {
        DefWindow w;
        for (float m : c.marks) w.Mark(m);
        EXPECT_EQ(Save(w, c.excerpts.size()), c.excerpts) << c.marks.size();
    }
}

// An edited time curve refuses the excerpt and offers the export; a view
// with a depth curve exports at once; a view with neither a depth nor a time
// curve says to use the export.
TEST(DefectoscopeSave, EditedDepthAndBareViews) {
    {
        DefWindow w;
        w.v->ShowRecord();
        DATAFLOAT* time = w.v->Curve("Время");
        const float y = 200;
        time->SetData(&y, 200.0f);
        // The curve list closed ends the export: no record dialog follows.
        DialogScript script({Press("LASEX"), [](QDialog& d) { d.reject(); }}, {true});
        w.v->SAVEDAT->click();
        ASSERT_EQ(script.shown.size(), 2u);
        EXPECT_EQ(script.shown[0], "Экспортировать . . . ");
        EXPECT_EQ(script.shown[1], "Сохраняемые кривые");
        ASSERT_EQ(script.questions.size(), 1u);
        EXPECT_NE(script.questions[0].find("Вид изменён"), std::string::npos);
    }
    {
        DefWindow w;
        make_datafloat r = NewCurveRecord("Глубина", w.v->ViewPrefix(), "время");
        ASSERT_NE(Make_DataFloatVis(&r), nullptr);
        DialogScript script({[](QDialog& d) { d.reject(); }});
        w.v->SAVEDAT->click();
        EXPECT_EQ(script.shown, std::vector<std::string>{"Экспортировать . . . "});
    }
    {
        DefWindow w;
        delete_DATAFLOAT(w.v->Curve("Время"));
        DialogScript script;
        w.v->SAVEDAT->click();
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_NE(script.messages[0].find("«Экспорт»"), std::string::npos) << script.messages[0];
    }
}

// The choice: four buttons in their places and tab order, each setting its
// choice; closing it by its frame after an earlier LAS export does nothing.
TEST(DefectoscopeSave, ExportChoice) {
    {
        TDEFEXP d;
        EXPECT_EQ(d.windowTitle().toStdString(), "Экспортировать . . . ");
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // Wide enough for its whole caption, and no larger for growing.
        EXPECT_GE(d.width(), CaptionWidth(d.windowTitle()));
        EXPECT_EQ(d.minimumSize(), d.maximumSize());
        EXPECT_NE(d.findChild<QFrame*>("Bevel1"), nullptr);
        const struct {
            QPushButton* button;
            const char* text;
        } buttons[] = {{d.DATEX, "Экспортировать в DAT"},
                       {d.LASEX, "Экспортировать в LAS"},
                       {d.AGLEX, "Экспортировать в AGL"},
                       {d.TXTEX, "Экспортировать в ТХТ"}};
        // One under another in this order, each whole.
        int below = 0;
        for (const auto& b : buttons) {
            const QRect r(b.button->mapTo(&d, QPoint()), b.button->size());
            EXPECT_GE(r.top(), below) << b.text;
            EXPECT_GE(r.width(), b.button->sizeHint().width()) << b.text;
            below = r.bottom();
            EXPECT_EQ(b.button->text().toStdString(), b.text);
        }
        EXPECT_EQ(d.LASEX->nextInFocusChain(), d.AGLEX);
        EXPECT_EQ(d.AGLEX->nextInFocusChain(), d.DATEX);
        EXPECT_EQ(d.DATEX->nextInFocusChain(), d.TXTEX);
    }
    const struct {
        const char* button;
        uint8_t choice;
    } choices[] = {{"DATEX", 3}, {"LASEX", 1}, {"AGLEX", 2}, {"TXTEX", 4}};
    for (const auto& c : choices) {
        TDEFEXP d;
        d.findChild<QPushButton*>(c.button)->click();
        EXPECT_EQ(d.Choice(), c.choice) << c.button;
    }

    DefWindow w;
    {
        DialogScript script({Press("LASEX"), [](QDialog& d) { d.reject(); }});
        w.v->EXPORTDAT->click();
    }
    DialogScript script({[](QDialog& d) { d.reject(); }});
    w.v->EXPORTDAT->click();
    EXPECT_EQ(script.shown, std::vector<std::string>{"Экспортировать . . . "});
}

// LAS between marks at 10 and 25 minutes: seconds, the point count, the
// record name "%s№%d(%s)", the coils listed, the time curve and a curve
// named "Depth" not.
TEST(DefectoscopeSave, LasRangeAndRecordName) {
    DefWindow w;
    w.Mark(10);
    w.Mark(25);
    make_datafloat depthNamed = NewCurveRecord("Depth", w.v->ViewPrefix(), "время");
    ASSERT_NE(Make_DataFloatVis(&depthNamed), nullptr);
    std::vector<std::string> listed;
    bool tick = false;
    auto list = [&listed, &tick](QDialog& d) {
        auto* l = d.findChild<QListWidget*>("LISTSAVAGL");
        for (int i = 0; l && i < l->count(); ++i)
            listed.push_back(l->item(i)->text().toStdString());
        if (tick)
            Tick({{"T", ""}})(d);
        else
            d.reject();
    };
    auto record = [](QDialog& d) {
        auto* s = dynamic_cast<TSAVEDATSETUP*>(&d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Mode(), kRecordModeLasExport);
        EXPECT_EQ(s->Options().rangeBegin, 600);
        EXPECT_EQ(s->Options().rangeEnd, 1500);
        // The records' own step, a minute: rows at 600 s to 1500 s, both
        // ends written.
        EXPECT_EQ(s->POINT->text(), "16");
        EXPECT_EQ(s->STEP->text(), "60");
        EXPECT_TRUE(s->POINT->isVisible());
        const std::string name = s->RECORD->text().toStdString();
        EXPECT_EQ(name.rfind("ФЕЛ-А№12(", 0), 0u) << name;
        EXPECT_EQ(DeviceModelName, "ФЕЛ-А");
        d.reject();
    };
    // The list closed by its frame ends the export; ticked and continued,
    // the record dialog follows.
    {
        DialogScript script({Press("LASEX"), list});
        w.v->EXPORTDAT->click();
        EXPECT_EQ(script.shown,
                  (std::vector<std::string>{"Экспортировать . . . ", "Сохраняемые кривые"}));
    }
    listed.clear();
    tick = true;
    DialogScript script({Press("LASEX"), list, record});
    w.v->EXPORTDAT->click();
    std::vector<std::string> names;
    for (const std::string& line : listed) names.push_back(Words(line).at(0));
    for (const char* name : {"БД", "МД", "T", "P", "TP"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    for (const char* name : {"Время", "Depth"})
        EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// AGL: a time curve of 6000 points over minutes 0 .. 100 (6001 elements)
// gives 0 .. 6000 s at the points' own step, 1.00 s to the hundredth; a depth
// curve from 1000.03 to 1200.00 m ends at its last record, on the
// hundredths' step that holds each record at its own depth; a renamed
// line gives its name to the line while the type follows the curve; each
// data file is named by this viewer class's clock, a minute further on.
TEST(DefectoscopeSave, AglOfTimeAndDepthCurves) {
    DefWindow w;
    DATAFLOAT* t = w.v->Curve("T");
    t->DelData(1UL, t->NumbElements() - 1);
    for (int k = 0; k < 6000; ++k) {
        const float minute = 100.0f * float(k) / 5999, value = float(k);
        t->SetData(&value, minute);
    }
    ASSERT_EQ(t->NumbElements(), 6001u);
    DATAFLOAT* tp = w.v->Curve("TP");
    tp->DelData(1UL, tp->NumbElements() - 1);
    tp->TypeIndex("глубина");
    for (float depth : {1000.03f, 1100.0f, 1200.0f}) tp->SetData(&depth, depth);

    const uint16_t clock = DefectoscopeAglNameClockOffset;
    const std::vector<std::string> lines = ExportAgl(w, {{"T", "Темп"}, {"TP", ""}});
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> time = Words(lines[1]), depth = Words(lines[0]);
    ASSERT_EQ(time.size(), 7u);
    EXPECT_EQ((std::vector<std::string>{time[0], time[1], time[2], time[4], time[5], time[6]}),
              // 6000 s over 5999 gaps: the hundredth (1.00 s would move them).
              (std::vector<std::string>{"Темп", "0.00", "6000.00", "44", "0.01", "2"}));
    EXPECT_EQ(time[3].rfind("Темп", 0), 0u) << time[3];
    ASSERT_EQ(depth.size(), 7u);
    EXPECT_EQ((std::vector<std::string>{depth[0], depth[1], depth[2], depth[4], depth[5]}),
              // To the last depth, where its record stands.
              (std::vector<std::string>{"TP", "1000.03", "1200.00", "11", "0.01"}));
    EXPECT_EQ(DefectoscopeAglNameClockOffset, uint16_t(clock + 120));
}

// A ФЕЛ-А curve of 800 records half a second apart and one of 300 records
// 10 s apart: the independent reader finds each record at its own step, from
// the first to the newest, and an index line whose begin, end and step agree
// with the data file.
TEST(DefectoscopeSave, AglValuesAreTheRecordsAtTheirOwnStep) {
    struct Case {
        int records;
        float apart;  // seconds
        const char* step;
    };
    for (const Case& c : {Case{800, 0.5f, "0.50"}, Case{300, 10, "10.00"}}) {
        SCOPED_TRACE(c.step);
        DefWindow w;
        DATAFLOAT* t = w.v->Curve("T");
        t->DelData(1UL, t->NumbElements() - 1);
        for (int k = 0; k < c.records; ++k) {
            const float minute = float(k) * c.apart / 60.0f, value = 20.0f + float(k % 13);
            t->SetData(&value, minute);
        }
        ASSERT_EQ(ExportAgl(w, {{"T", ""}}).size(), 1u);
        const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(DataFolder);
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].samples.size(), size_t(c.records));
        testsupport::ExpectAglRecords(set[0], *t, c.step);
    }
}

// The DAT record name by the coils of a ФЕЛ-НМ-АД record; other models
// "%s№%d(%s)".
TEST(DefectoscopeSave, DatRecordNames) {
    const struct {
        const char* model;
        CoilModes coils;
        const char* name;
    } cases[] = {
        {"ФЕЛ-НМ-АД", {1, 0, 2, 0}, "ФЕЛ-НМ-АД№12(10)(S)"},
        {"ФЕЛ-НМ-АД", {2, 1, 0, 1}, "ФЕЛ-НМ-АД№12(01)(S)"},
        {"ФЕЛ-НМ-АД", {2, 1, 2, 0}, "ФЕЛ-НМ-АД№12(20)(S)"},
        {"FEL-NM-AD", {1, 1, 0, 1}, "FEL-NM-AD№12(1101)(S)"},
        {"ФЕЛ-А", {1, 0, 2, 0}, "ФЕЛ-А№12(S)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefectoscopeDatRecordName(c.model, 12, c.coils, "S"), c.name) << c.name;
    EXPECT_EQ(DefectoscopeRecordName("ФЕЛ-А", 7, "15Дек2026 1:2:3"), "ФЕЛ-А№7(15Дек2026 1_2_3)");
}

// DAT without marks: from the element after the one at the latest start
// ("T" from minute 5) to the one at the earliest end ("P" to minute 90), the
// channel curves aside; with marks one pass per pair; the file read back by
// the DAT reader holds the elements written. TXT: the whole time curve, or
// per pair, under "%s№%d(%s)".
TEST(DefectoscopeSave, DatAndTextPasses) {
    DefWindow w;
    std::vector<Pass> passes;
    {
        DialogScript script({Press("DATEX"), Note(passes)});
        w.v->EXPORTDAT->click();
    }
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].mode, kRecordModeDatExport);
    EXPECT_EQ(passes[0].record.rfind("ФЕЛ-А№12(", 0), 0u) << passes[0].record;
    EXPECT_EQ(passes[0].first, 7u);
    EXPECT_EQ(passes[0].stop, 91u);

    const fs::path file = w.dir.path() / "out.dat";
    {
        DialogScript script({Press("DATEX"), WriteTo(file)});
        w.v->EXPORTDAT->click();
    }
    const std::string bytes = testsupport::ReadFileBytes(file);
    const DatFile dat =
        ReadDatFile(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(dat.model, DatModel::FelA);
    ASSERT_EQ(dat.frames, 84u);
    EXPECT_EQ(dat.depth.front(), 6.0f);
    EXPECT_EQ(dat.depth.back(), 89.0f);
    EXPECT_EQ(dat.t.front(), 6.0f);

    w.Mark(10);
    w.Mark(30);
    w.Mark(40);
    passes.clear();
    {
        DialogScript script({Press("DATEX"), Note(passes), Note(passes)});
        w.v->EXPORTDAT->click();
    }
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ((std::pair(passes[0].first, passes[0].stop)), (std::pair(11u, 31u)));
    EXPECT_EQ((std::pair(passes[1].first, passes[1].stop)), (std::pair(31u, 41u)));

    passes.clear();
    {
        DialogScript script({Press("TXTEX"), Note(passes), Note(passes)});
        w.v->EXPORTDAT->click();
    }
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].mode, kRecordModeTextExport);
    EXPECT_EQ(passes[0].record.rfind("ФЕЛ-А№12(", 0), 0u) << passes[0].record;
    EXPECT_EQ((std::pair(passes[1].first, passes[1].stop)), (std::pair(31u, 41u)));

    DefWindow bare;
    passes.clear();
    {
        DialogScript script({Press("TXTEX"), Note(passes)});
        bare.v->EXPORTDAT->click();
    }
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ((std::pair(passes[0].first, passes[0].stop)), (std::pair(1u, 102u)));
}

// The excerpt is of the viewer's own record, whatever record was read last:
// the head and the marked frames of its dump (with the four lead frames the
// walk skips before them and the frame after them), no start time, and for
// the models whose records carry a setup block the viewer's own (ФЕЛ-ОРП1
// records carry none, so its excerpt holds no setup block at all).
TEST(DefectoscopeSave, ExcerptOfTheViewersOwnRecord) {
    const struct {
        const char* model;
        uint32_t size;
        bool setup;
        // The frames converted before the stretch, and its data's first and
        // end record of the dump after the head.
        uint32_t before, from, end;
    } cases[] = {{"ФЕЛ-А", 152, true, 5, 5, 16}, {"ФЕЛ-ОРП1", 170, false, 10, 10, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        DefWindow w(c.model);
        w.v->SetRecord(OwnRecord(c.model, c.size, 0x5A));
        // Another record of the model, read after the viewer's.
        testsupport::Restore<DeviceRecord> hand{RecordInHand, OwnRecord(c.model, c.size, 0xC3)};
        w.Mark(10);
        w.Mark(20);
        const fs::path file = w.dir.path() / "excerpt.dev";
        long double start = -1;
        {
            DialogScript script({[&](QDialog& d) {
                start = dynamic_cast<TSAVEDATSETUP&>(d).Record().RecordStartMinutes;
                WriteTo(file)(d);
            }});
            w.v->SAVEDAT->click();
        }
        EXPECT_EQ(start, 0);
        const std::string bytes = testsupport::ReadFileBytes(file);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        const Version2Parse parsed = ParseVersion2Record(std::span(data, bytes.size()));
        ASSERT_EQ(parsed.status, Version2Parse::Status::Read) << parsed.error;
        EXPECT_EQ(parsed.excerptStart, c.before);
        // Minutes 10 and 20 are elements 11 and 21: frames 5 .. 10 of
        // ФЕЛ-А (two elements a frame), 10 .. 20 of ФЕЛ-ОРП1, each frame k
        // record 4 + k after the head.
        const std::vector<uint8_t>& own = w.v->Record().RecordDump;
        std::vector<uint8_t> expected(own.begin(), own.begin() + 24);
        expected.insert(expected.end(), own.begin() + 24 + c.from * c.size,
                        own.begin() + 24 + c.end * c.size);
        EXPECT_EQ(std::vector<uint8_t>(data + parsed.dumpOffset,
                                       data + parsed.dumpOffset + parsed.dumpLength),
                  expected);
        std::array<uint8_t, 14> setup{};
        if (c.setup) setup.fill(0x5A);
        EXPECT_EQ(parsed.head.setup, setup);
    }
}

// LAS between marks at 80 and 95 minutes, a minute a row, read back by the
// program's LAS reader: the index in seconds, the ticked curves in the
// order of the list (the view's object order), the colour map by its first
// channel, and the null value where "P"
// (to minute 90) has no data.
TEST(DefectoscopeSave, LasReadBack) {
    DefWindow w;
    w.Mark(80);
    w.Mark(95);
    const fs::path file = w.dir.path() / "out.las";
    {
        DialogScript script(
            {Press("LASEX"), Tick({{"БД", ""}, {"T", ""}, {"P", ""}}), [&file](QDialog& d) {
                 Edit(d, "STEP")->setText("60");
                 WriteTo(file)(d);
             }});
        w.v->EXPORTDAT->click();
        // Only the word of the file written.
        EXPECT_EQ(script.messages,
                  std::vector<std::string>{"Записан файл " + file.string() + " (строк: 16)"});
    }
    const LasLog las = ReadLasFile(file);
    ASSERT_EQ(las.error, "");
    EXPECT_EQ(las.indexUnit, "SEC");
    EXPECT_EQ(las.start, 4800);
    EXPECT_EQ(las.stop, 5700);
    EXPECT_EQ(las.step, 60);
    ASSERT_EQ(las.curves.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(las.curves.begin() + 1, las.curves.end())),
              (std::vector<std::string>{"P", "T", "БД"}));
    ASSERT_EQ(las.rows.size(), 16u);
    for (size_t i = 0; i < las.rows.size(); ++i) {
        const double minute = 80.0 + double(i);
        const std::vector<double> row = {minute * 60, minute <= 90 ? minute : las.null, minute,
                                         minute};
        EXPECT_EQ(las.rows[i], row) << minute;
    }
}

// A file that cannot be written (its folder is a file): every way out of the
// window tells the user and reports nothing as written.
TEST(DefectoscopeSave, UnwritableFolderIsTold) {
    struct Case {
        const char* name;
        const char* button;  // of the export choice; null: "Сохранить"
        const char* file;
    };
    const Case cases[] = {{"excerpt", nullptr, "e.dev"},
                          {"LAS", "LASEX", "e.las"},
                          {"DAT", "DATEX", "e.dat"},
                          {"TXT", "TXTEX", "e.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefWindow w;
        w.v->SetRecord(OwnRecord("ФЕЛ-А", 152, 0));
        testsupport::WriteFileBytes(w.dir.path() / "blocker", "");
        const fs::path file = w.dir.path() / "blocker" / c.file;
        int refused = 0;
        std::vector<DialogScript::Step> steps;
        if (c.button) steps.push_back(Press(c.button));
        if (c.button && std::string_view(c.button) == "LASEX") steps.push_back(Tick({{"T", ""}}));
        steps.push_back(TryWriteTo(file, refused));
        DialogScript script(std::move(steps));
        if (c.button)
            w.v->EXPORTDAT->click();
        else
            w.v->SAVEDAT->click();
        EXPECT_EQ(refused, 1);
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_NE(script.messages[0].find("blocker"), std::string::npos) << script.messages[0];
    }

    // AGL writes into the work folder itself.
    DefWindow w;
    testsupport::WriteFileBytes(w.dir.path() / "blocker", "");
    testsupport::Restore<fs::path> data{DataFolder, w.dir.path() / "blocker" / "Данные"};
    DialogScript script({Press("AGLEX"), Tick({{"T", ""}})});
    w.v->EXPORTDAT->click();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].find("записаны"), std::string::npos) << script.messages[0];
    EXPECT_NE(script.messages[0].find("blocker"), std::string::npos) << script.messages[0];
}
