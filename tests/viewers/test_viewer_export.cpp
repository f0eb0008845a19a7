// labels: memory thread
// "Сохранить" and "Экспорт" of the device-data viewer under the offscreen
// platform, the dialogs answered by the test: a depth curve turns saving
// into the export choice, marks split LAS exports and excerpts into
// stretches (a mark past the data cut at its end), a zoomed window saves
// text in seconds, AGL files by the curves' own index and type, the ЛОФ-И2
// clock stamp and the ДОНК-5.2 byte range of an excerpt, and a choice closed
// by its frame exports nothing.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/aglfile.h"
#include "base/lasfile.h"
#include "base/recordfile2.h"
#include "base/recordnames.h"
#include "base/savagldlg.h"
#include "common/aglrecords.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/planshetwindows98hnd.h"
#include "recorddialog/savedatsetup.h"
#include "viewer_support.h"
#include "viewers/donk52range.h"
#include "viewers/selectexport.h"
#include "viewers/viewerexport.h"

namespace fs = std::filesystem;
using namespace viewertest;
using testsupport::ReadFileBytes;
using testsupport::TempDir;

namespace {

constexpr const char* kChoiceCaption = "Экспортировать в . . . . .";

// A viewer of the model whose curves hold points at the given minutes:
// the time curve its minute, every other curve 10 + minute.
struct Viewer {
    QPointer<TDATADEVVIS> v;
    TempDir dir;
    testsupport::Restore<fs::path> data{DataFolder, dir.path()};
    testsupport::Restore<int> delay{RecordDialogStartDelayMs, 0};
    Viewer(const std::string& model, std::vector<float> minutes, bool all = false) {
        RecordSource = kRecordFromFile;
        v = MakeViewer(model, all);
        ChangeRecord(*v, [&](DeviceRecord& r) { r.ModelName = model; });
        for (OBJ* o : v->OwnObjects()) {
            auto* c = dynamic_cast<DATAFLOAT*>(o);
            if (!c) continue;
            const bool time = c == v->Curve("Время");
            for (float m : minutes) {
                const float value = time ? m : 10 + m;
                c->SetData(&value, m);
            }
        }
    }
    ~Viewer() {
        if (v) CloseViewer(v);
    }
    void Mark(float minute) {
        DATAFLOAT* time = v->Curve("Время");
        Make_LabX("интервал" + std::to_string(time->LinkCurrent()->NumbElements()), time, 0xFF, 1,
                  1, minute, 3, "", nullptr, 0, 0.0f);
    }
    fs::path operator/(const std::string& name) const { return dir / name; }
};

std::vector<float> Minutes(int n, float to) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) out.push_back(n == 1 ? 0 : to * float(i) / float(n - 1));
    return out;
}

// Answers a record dialog with a free path; check sees it first.
DialogScript::Step RecordTo(const fs::path& file, std::function<void(TSAVEDATSETUP&)> check = {}) {
    return [file, check](QDialog& d) {
        auto* s = dynamic_cast<TSAVEDATSETUP*>(&d);
        ASSERT_NE(s, nullptr);
        if (check) check(*s);
        s->RadioButtonFileClick();
        s->PATHOFFILE->setText(QString::fromStdString(file.string()));
        s->OKBtnClick();
        if (s->isVisible()) {
            ADD_FAILURE() << "the record dialog stayed open";
            s->reject();
        }
    };
}

// Ticks the lines whose first word is one of names, then "Продолжить".
DialogScript::Step Tick(std::vector<std::string> names) {
    return [names](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("LISTSAVAGL");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            const std::vector<std::string> w = SplitAglLine(list->item(i)->text().toStdString());
            if (std::find(names.begin(), names.end(), w.at(0)) != names.end())
                list->item(i)->setCheckState(Qt::Checked);
        }
        Click(d, "OKBtn");
    };
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return out;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

Version2Parse Excerpt(const fs::path& file) {
    const std::string bytes = ReadFileBytes(file);
    return ParseVersion2Record(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> DumpOf(const fs::path& file) {
    const std::string bytes = ReadFileBytes(file);
    const Version2Parse p = Excerpt(file);
    return {bytes.begin() + long(p.dumpOffset), bytes.begin() + long(p.dumpOffset + p.dumpLength)};
}

struct Zone {
    std::string old;
    bool had;
    explicit Zone(const char* tz) : had(std::getenv("TZ") != nullptr) {
        if (had) old = std::getenv("TZ");
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

}  // namespace

// With a depth curve, "Сохранить" opens the export choice; closing that by
// its frame exports nothing.
TEST(ViewerExport, DepthCurveTurnsSaveIntoTheChoiceAndItsFrameExportsNothing) {
    Viewer w("КЕБ", Minutes(11, 10));
    DATAFLOAT depth("Глубина&" + w.v->ViewPrefix(), 1 << 10, nullptr);
    DialogScript script({[](QDialog& d) { d.reject(); }});
    w.v->SAVEDAT->click();
    EXPECT_EQ(script.shown, std::vector<std::string>{kChoiceCaption});
    EXPECT_EQ(testsupport::FolderEntries(w.dir.path()), std::vector<std::string>{});
}

// Three marks: two LAS passes, each over its stretch in seconds; a second
// pass whose end mark lies past the data ends at the data's end.
TEST(ViewerExport, LasOncePerStretchBetweenMarks) {
    Viewer w("КЕБ", Minutes(11, 10));
    w.Mark(1);
    w.Mark(3);
    w.Mark(20);
    std::vector<std::pair<float, float>> ranges;
    auto record = [&](const char* name) {
        return RecordTo(w / name, [&ranges, &w](TSAVEDATSETUP& d) {
            ranges.push_back({d.Options().rangeBegin, d.Options().rangeEnd});
            EXPECT_EQ(d.windowTitle().toStdString(), "Экспорт данных в файл");
            // The records' own step: a minute.
            EXPECT_EQ(d.STEP->text(), "60");
            EXPECT_TRUE(d.UPDOWNSTEP->isVisibleTo(&d));
            EXPECT_EQ(d.Options().ownerPrefix, w.v->ViewPrefix());
            EXPECT_EQ(d.RECORD->text().toStdString().rfind("КЕБ(", 0), 0u);
        });
    };
    DialogScript script({Press("LASEX"), Tick({"P"}), record("a"), Tick({"P", "T"}), record("b")});
    w.v->EXPORTDAT->click();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], (std::pair<float, float>{60, 180}));
    EXPECT_EQ(ranges[1], (std::pair<float, float>{180, 600}));

    const LasLog a = ReadLasFile(w / "a.las");
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.curves, (std::vector<std::string>{"TIME", "P"}));
    EXPECT_EQ(a.rows.size(), 3u);
    EXPECT_EQ(a.rows.front(), (std::vector<double>{60, 11}));
    const LasLog b = ReadLasFile(w / "b.las");
    EXPECT_EQ(b.curves, (std::vector<std::string>{"TIME", "P", "T"}));
    EXPECT_EQ(b.start, 180);
    EXPECT_EQ(b.stop, 600);
    EXPECT_EQ(b.rows.back(), (std::vector<double>{600, 20, 20}));
}

// Three marks: two excerpts of the records between them; a mark past the
// data ends the second at the last record.
TEST(ViewerExport, ExcerptOncePerStretchBetweenMarks) {
    Viewer w("КЕБ", Minutes(11, 10));
    ChangeRecord(*w.v, [](DeviceRecord& r) {
        r.RecordSize = 8;
        r.RecordDump.resize(8 * 12);
        for (size_t i = 0; i < r.RecordDump.size(); ++i) r.RecordDump[i] = uint8_t(i);
        r.RecordDumpLength = 8 * 12;
    });
    w.Mark(1);
    w.Mark(3);
    w.Mark(20);
    DialogScript script({RecordTo(w / "a"), RecordTo(w / "b")});
    w.v->SAVEDAT->click();
    EXPECT_TRUE(RecordInHand.RecordDump.empty());
    // Each file is named as it is written, with the records it holds.
    EXPECT_EQ(script.messages, (std::vector<std::string>{
                                   "Записан файл " + (w / "a.dev").string() + " (записей: 3)",
                                   "Записан файл " + (w / "b.dev").string() + " (записей: 8)"}));

    const Version2Parse a = Excerpt(w / "a.dev");
    ASSERT_EQ(a.status, Version2Parse::Status::Read) << a.error;
    // Elements 2 to 4: the header record, records 2 to 4 and the one after
    // them, which the loader's walk needs to convert record 4.
    EXPECT_EQ(a.head.info, "Вырезка=1");
    std::vector<uint8_t> expected;
    for (int i = 0; i < 8; ++i) expected.push_back(uint8_t(i));
    for (int i = 16; i < 48; ++i) expected.push_back(uint8_t(i));
    EXPECT_EQ(DumpOf(w / "a.dev"), expected);

    const Version2Parse b = Excerpt(w / "b.dev");
    EXPECT_EQ(b.head.info, "Вырезка=3");
    // Records 4 to 11, the last one the time curve holds.
    EXPECT_EQ(b.dumpLength, 8u + 8 * 8);
}

// A window dragged out of the view saves its pressure as text, its range
// in seconds.
TEST(ViewerExport, ZoomedWindowSavesTextInSeconds) {
    Viewer w("КЕБ3", Minutes(601, 10));
    PLANSHETWINDOWS98HND* plan = w.v->ViewPlanshet();
    ASSERT_NE(plan, nullptr);
    w.v->Pane().SetZoomed(1);
    plan->BegAGren(2);
    const float end = float((2 + plan->SpanA()) * 60);
    DialogScript script({RecordTo(w / "window", [&](TSAVEDATSETUP& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Сохранение данных в файл");
        EXPECT_EQ(d.Options().rangeBegin, 120);
        EXPECT_EQ(d.Options().rangeEnd, end);
        EXPECT_EQ(d.Options().pressureCurve, w.v->Curve("P"));
        EXPECT_EQ(d.STEP->text(), "1");
    })});
    w.v->SAVEDAT->click();
    const std::vector<std::string> rows = Lines(ReadFileBytes(w / "window.txt"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "0          12.000    ");
    EXPECT_EQ(Words(rows[60]), (std::vector<std::string>{"60", "13.000"}));
}

// Time curves written at their points' own step, depth curves every
// 0.1 m; a data file per curve, the index line naming it.
TEST(ViewerExport, AglOfTimeAndDepthCurves) {
    struct Case {
        const char* name;
        int points;
        bool depth;
        const char* line;  // name, begin, end; kind, step, type
        size_t samples;
    };
    const Case cases[] = {
        // 600 s over 599 gaps: the points stand at no common step but the
        // hundredth (1.00 s would move them).
        {"600 points over 10 minutes", 600, false, "P 0.00 600.00 44 0.01 3", 60001},
        // 600 s over 299 gaps: the hundredth too (2.00 s would move them).
        {"300 points over 10 minutes", 300, false, "P 0.00 600.00 44 0.01 3", 60001},
        {"depth", 11, true, "P 1000.00 1010.00 11 0.10 3", 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer w("КЕБ", {});
        DATAFLOAT* p = w.v->Curve("P");
        if (c.depth) p->TypeIndex("глубина");
        for (int i = 0; i < c.points; ++i) {
            const float x = c.depth ? 1000 + float(i) : 10 * float(i) / float(c.points - 1);
            const float value = x;
            p->SetData(&value, x);
        }
        DialogScript script({Press("AGLEX"), Tick({"P"})});
        w.v->EXPORTDAT->click();
        const std::vector<std::string> index = Lines(grafon::FromCp1251(ReadFileBytes(w / "agl")));
        ASSERT_EQ(index.size(), 1u);
        std::vector<std::string> fields = Words(index[0]);
        ASSERT_EQ(fields.size(), 7u);
        const std::string file = fields[3];
        // The user is told where the files went.
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_NE(script.messages[0].find((w / file).parent_path().string()), std::string::npos);
        EXPECT_NE(script.messages[0].find("\n" + file + "\n"), std::string::npos);
        fields.erase(fields.begin() + 3);
        std::string joined;
        for (const std::string& f : fields) joined += (joined.empty() ? "" : " ") + f;
        EXPECT_EQ(joined, c.line);
        const std::string data = ReadFileBytes(w / file);
        ASSERT_EQ(data.size(), 4 * c.samples);
        float first = 0, last = 0;
        std::memcpy(&first, data.data(), 4);
        std::memcpy(&last, data.data() + data.size() - 4, 4);
        EXPECT_FLOAT_EQ(first, c.depth ? 1000 : 0);
        EXPECT_FLOAT_EQ(last, c.depth ? 1010 : 10);
    }
}

// The device-data viewer's AGL of a curve of records 10 s apart, and of one
// of eleven records a second apart: the independent reader finds each record
// at its own step, from the first to the newest, and an index line whose
// begin, end and step agree with the data file.
TEST(ViewerExport, AglValuesAreTheRecordsAtTheirOwnStep) {
    for (const auto& [records, apart, step] :
         {std::tuple{300, 10.0f, "10.00"}, std::tuple{11, 1.0f, "1.00"}}) {
        SCOPED_TRACE(step);
        Viewer w("КЕБ", {});
        DATAFLOAT* p = w.v->Curve("P");
        for (int k = 0; k < records; ++k) {
            const float minute = float(k) * apart / 60.0f, value = 150000.0f + float(k % 17);
            p->SetData(&value, minute);
        }
        DialogScript script({Press("AGLEX"), Tick({"P"})});
        w.v->EXPORTDAT->click();
        const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(DataFolder);
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].samples.size(), size_t(records));
        testsupport::ExpectAglRecords(set[0], *p, step);
    }
}

// "Продолжить" with no curve ticked says so and keeps the list open; the
// curve ticked then is exported.
TEST(ViewerExport, AglWithNoCurveTickedSaysSoAndKeepsTheList) {
    Viewer w("КЕБ", Minutes(61, 10));
    bool stayed = false;
    std::vector<std::string> said, messages;
    {
        DialogScript script({Press("AGLEX"), [&](QDialog& d) {
                                 Click(d, "OKBtn");
                                 stayed = d.isVisible();
                                 said = script.messages;
                                 Tick({"P"})(d);
                             }});
        w.v->EXPORTDAT->click();
        messages = script.messages;
    }
    EXPECT_TRUE(stayed);
    EXPECT_EQ(said, std::vector<std::string>{kNoAglCurveChecked});
    ASSERT_EQ(messages.size(), 2u);
    const std::vector<std::string> index = Lines(grafon::FromCp1251(ReadFileBytes(w / "agl")));
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(Words(index[0]).at(0), "P");
}

// LAS: "Продолжить" with no curve ticked says so at once and keeps the list;
// the curve ticked then is exported.
TEST(ViewerExport, LasWithNoCurveTickedSaysSoAndKeepsTheList) {
    Viewer w("КЕБ", Minutes(61, 10));
    bool stayed = false;
    std::vector<std::string> said, shown;
    {
        DialogScript script({Press("LASEX"),
                             [&](QDialog& d) {
                                 Click(d, "OKBtn");
                                 stayed = d.isVisible();
                                 said = script.messages;
                                 Tick({"P"})(d);
                             },
                             RecordTo(w / "a")});
        w.v->EXPORTDAT->click();
        shown = script.shown;
    }
    EXPECT_TRUE(stayed);
    EXPECT_EQ(said, std::vector<std::string>{kNoLasCurveChecked});
    EXPECT_EQ(shown, (std::vector<std::string>{kChoiceCaption, "Сохраняемые кривые",
                                               "Экспорт данных в файл"}));
    EXPECT_EQ(ReadLasFile(w / "a.las").curves, (std::vector<std::string>{"TIME", "P"}));
}

// "Отменить" in the LAS curve list, or its frame, ends the export: no record
// dialog, no stretch after it, no file and no folder.
TEST(ViewerExport, LasListCancelledEndsTheExport) {
    const struct {
        const char* what;
        DialogScript::Step close;
    } ways[] = {
        {"Отменить", Press("CancelBtn")},
        {"frame", [](QDialog& d) { d.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        Viewer w("КЕБ", Minutes(11, 10));
        w.Mark(1);
        w.Mark(3);
        w.Mark(5);
        DialogScript script({Press("LASEX"), way.close});
        w.v->EXPORTDAT->click();
        EXPECT_EQ(script.shown, (std::vector<std::string>{kChoiceCaption, "Сохраняемые кривые"}));
        EXPECT_EQ(testsupport::FolderEntries(w.dir.path()), std::vector<std::string>{});
    }
}

// The record dialog of a LAS export names the unit of its step: seconds of
// a time index, centimetres of a depth index; the label shows it whole.
TEST(ViewerExport, LasStepNamesItsUnit) {
    for (const bool depth : {false, true}) {
        SCOPED_TRACE(depth ? "depth" : "time");
        Viewer w("КЕБ", Minutes(11, 10));
        std::optional<DATAFLOAT> depthCurve;
        if (depth) {
            depthCurve.emplace("Глубина&" + w.v->ViewPrefix(), 1 << 10, nullptr);
            depthCurve->TypeIndex("глубина");
            for (float m : {1000.0f, 1001.0f}) depthCurve->SetData(&m, m);
        }
        std::string label;
        bool whole = false;
        DialogScript script({Press("LASEX"), Tick({"P"}), [&](QDialog& d) {
                                 auto* s = dynamic_cast<TSAVEDATSETUP*>(&d);
                                 ASSERT_NE(s, nullptr);
                                 label = s->LSTEP->text().toStdString();
                                 whole = s->LSTEP->width() >= s->LSTEP->sizeHint().width() &&
                                         s->LSTEP->geometry().right() < s->STEP->x() &&
                                         s->POINT->geometry().right() < s->LSTEP->x();
                                 d.reject();
                             }});
        w.v->EXPORTDAT->click();
        EXPECT_EQ(label, depth ? "Шаг, см" : "Шаг, с");
        EXPECT_TRUE(whole) << "the label is cut or overlaps its neighbours";
    }
}

// Three curves in one minute get three names a minute apart; a line renamed
// in TRENCURVAGL gives the index line its name, while the type comes from
// the curve ("P" is a pressure whatever the line says).
TEST(ViewerExport, AglNamesAndTypesOfEditedLines) {
    Viewer w("КЕБ", Minutes(11, 10), true);
    auto rename = [](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("LISTSAVAGL");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            const std::string first = SplitAglLine(list->item(i)->text().toStdString()).at(0);
            if (first == "P" || first == "T" || first == "U")
                list->item(i)->setCheckState(Qt::Checked);
            if (first == "P") list->setCurrentRow(i);
        }
        static_cast<TSAVAGLDLG&>(d).LISTSAVAGLDblClick();
        EXPECT_EQ(SplitAglLine(list->currentItem()->text().toStdString()),
                  (std::vector<std::string>{"Давл", "гк", "время"}));
        Click(d, "OKBtn");
    };
    const std::time_t before = std::time(nullptr);
    DialogScript script({Press("AGLEX"), rename, [](QDialog& d) {
                             EXPECT_EQ(d.windowTitle().toStdString(),
                                       "Изменение имени и типа кривой");
                             Edit(d, "NameCurve")->setText("Давл");
                             auto* type = d.findChild<QComboBox*>("TYPECURVE");
                             ASSERT_NE(type, nullptr);
                             type->setEditText("гк");
                             Click(d, "OKBtn");
                         }});
    w.v->EXPORTDAT->click();
    const std::time_t after = std::time(nullptr);
    const std::vector<std::string> index = Lines(grafon::FromCp1251(ReadFileBytes(w / "agl")));
    ASSERT_EQ(index.size(), 3u);
    std::vector<long> minutes;
    std::vector<std::string> names;
    for (const std::string& line : index) {
        const std::vector<std::string> f = Words(line);
        ASSERT_EQ(f.size(), 7u);
        names.push_back(f[0] + " " + f[6]);
        const std::string digits = f[3].substr(f[3].size() - 7);
        minutes.push_back(std::stol(digits.substr(0, 3)) * 1440 +
                          std::stol(digits.substr(3, 2)) * 60 + std::stol(digits.substr(5, 2)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"U 0", "Давл 3", "T 2"}));
    // The clock's minute may pass between two names, never twice.
    for (size_t i = 1; i < minutes.size(); ++i) {
        const long step = minutes[i] - minutes[i - 1];
        if (before / 60 == after / 60)
            EXPECT_EQ(step, 1);
        else
            EXPECT_TRUE(step == 1 || step == 2) << step;
    }
}

// The ЛОФ-И2 excerpt carries its start in its head; the viewer's dump keeps
// its own bytes.
TEST(ViewerExport, Lof2ExcerptIsStampedOnACopy) {
    Zone zone("MSK-3");
    Viewer w("ЛОФ-И2", Minutes(6, 5));
    // 2021-03-05 05:07 UTC.
    w.v->Curve("Время")->SetStartIndex(1614920820.0L / 60);
    ChangeRecord(*w.v, [](DeviceRecord& r) {
        r.RecordSize = 8;
        r.RecordDump.assign(352 + 8 * 8, 0x5A);
        r.RecordDumpLength = uint32_t(r.RecordDump.size());
    });
    const DeviceRecord& r = w.v->Record();
    const std::vector<uint8_t> before = r.RecordDump;
    w.Mark(1);
    w.Mark(2);
    DialogScript script({RecordTo(w / "lof2")});
    w.v->SAVEDAT->click();
    const std::vector<uint8_t> dump = DumpOf(w / "lof2.dev");
    ASSERT_EQ(dump.size(), 352u + 2 * 8 + 16);
    EXPECT_EQ(std::vector<uint8_t>(dump.begin() + 345, dump.begin() + 352),
              (std::vector<uint8_t>{0x00, 0x08, 0x08, 0x00, 0x05, 0x03, 0x21}));
    EXPECT_EQ(Excerpt(w / "lof2.dev").head.info, "Вырезка=1");
    EXPECT_EQ(r.RecordDump, before);
}

// A ДОНК-5.2 stretch from 10 to 20 seconds: interval 0 writes channel 1
// (5 bytes) every tick, after the start separator and the 313-byte header.
TEST(ViewerExport, Donk52ExcerptFindsItsBytesInTheSchedule) {
    std::array<uint8_t, 56> schedule{};
    schedule[0] = 0;
    schedule[1] = 0;
    schedule[2] = 120;  // ticks
    schedule[3] = 1;    // d1
    std::vector<uint8_t> dump(8, 0x11);
    dump.resize(8 + 313, 0x22);
    for (int i = 0; i < 600; ++i) dump.push_back(uint8_t(i % 7));
    const Donk52Range r = FindDonk52Range(schedule, dump, 10.0f / 60, 20.0f / 60);
    EXPECT_EQ(r.head, 321u);
    EXPECT_EQ(r.first, 371u);  // ticks 10..20
    EXPECT_EQ(r.last, 425u);
    EXPECT_EQ(r.counts, (std::array<uint32_t, 4>{50, 0, 600, 10}));

    // An in-record marker inside the header is stepped over whole.
    std::vector<uint8_t> marked(dump.begin(), dump.begin() + 20);
    marked.insert(marked.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    marked.insert(marked.end(), dump.begin() + 20, dump.end());
    EXPECT_EQ(FindDonk52Range(schedule, marked, 10.0f / 60, 20.0f / 60).head, 329u);

    // A second recording after 100 ticks of the first: a stretch reaching
    // into it keeps the first recording's head, not all bytes up to the
    // second one's.
    std::vector<uint8_t> two(dump.begin(), dump.begin() + 321 + 500);
    two.insert(two.end(), 8, 0x11);
    two.insert(two.end(), 313, 0x22);
    for (int i = 0; i < 600; ++i) two.push_back(uint8_t(i % 7));
    const Donk52Range across = FindDonk52Range(schedule, two, 90.0f / 60, 110.0f / 60);
    EXPECT_EQ(across.head, 321u);
    EXPECT_EQ(across.first, 321u + 450);

    std::vector<float> minutes;
    for (int n = 0; n < 120; ++n) minutes.push_back(float(n) / 60);
    Viewer w("ДОНК-5.2", minutes);
    ChangeRecord(*w.v, [&](DeviceRecord& r) {
        r.RecordScheduleBlock = schedule;
        r.RecordDump = dump;
        r.RecordDumpLength = uint32_t(dump.size());
    });
    w.Mark(10.0f / 60);
    w.Mark(20.0f / 60);
    DialogScript script({RecordTo(w / "donk")});
    w.v->SAVEDAT->click();
    const Version2Parse p = Excerpt(w / "donk.dev");
    ASSERT_EQ(p.status, Version2Parse::Status::Read) << p.error;
    EXPECT_EQ(p.head.info, "Вырезка=50 0 600 10 0.166667");
    std::vector<uint8_t> expected(dump.begin(), dump.begin() + 321);
    expected.insert(expected.end(), dump.begin() + 371, dump.begin() + 426);
    EXPECT_EQ(DumpOf(w / "donk.dev"), expected);
}

TEST(ViewerExport, DefaultExportNames) {
    EXPECT_EQ(DefaultExportName("КЕБ3", "5Мар2021 8_7_9"), "КЕБ3(5Мар2021 8_7_9)");
    EXPECT_EQ(DefaultExportName("ЗЫВ", "1Янв2020 0_0_0"), "БИХ(1Янв2020 0_0_0)");
    EXPECT_EQ(DefaultExportName("BIH", "1Янв2020 0_0_0"), "BIH(1Янв2020 0_0_0)");
    EXPECT_EQ(DefaultExportName("A:B", "x"), "A_B(x)");
}

// The number a record's own name carries after its model, as the record
// dialog proposed that name, and the export name that keeps it.
TEST(ViewerExport, TheNumberARecordNameCarries) {
    const std::string stamp = "5Мар2021 8_7_9";
    const struct {
        std::string name;
        const char* model;
        const char* number;
    } cases[] = {
        {ProposedRecordName("ГОЗ", "№42", stamp), "ГОЗ", "№42"},
        {ProposedRecordName("ЗЫВ", "№3", stamp), "ЗЫВ", "№3"},
        {"ГОЗ(" + stamp + ")", "ГОЗ", ""},
        {"ГОЗ№(" + stamp + ")", "ГОЗ", ""},
        {ProposedRecordName("КЕБ3-150", "№5", stamp), "КЕБ3", ""},
        {"скважина 12", "ГОЗ", ""},
        {"", "ГОЗ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordNameNumber(c.name, c.model), c.number) << c.name;
    EXPECT_EQ(DefaultExportName("ЗЫВ", stamp, "№3"), "БИХ№3(" + stamp + ")");
}

// "Экспорт", LAS, proposes the model with the number its record's own name
// carries (none where it carries none) and names the file written.
TEST(ViewerExport, LasProposesTheRecordsNumberAndNamesTheFileWritten) {
    const struct {
        const char* model;
        std::string recordName;
        const char* proposed;
    } cases[] = {
        {"ГОЗ", ProposedRecordName("ГОЗ", "№42", "1Янв2020 0_0_0"), "ГОЗ№42("},
        {"КЕБ4", ProposedRecordName("КЕБ4", "№7", "1Янв2020 0_0_0"), "КЕБ4№7("},
        {"ГОЗ", "скважина 12", "ГОЗ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recordName);
        Viewer w(c.model, Minutes(11, 10));
        ChangeRecord(*w.v, [&](DeviceRecord& r) { r.RecordName = c.recordName; });
        std::string proposed;
        DialogScript script({Press("LASEX"), Tick({"T"}), RecordTo(w / "a", [&](TSAVEDATSETUP& d) {
                                 proposed = d.RECORD->text().toStdString();
                             })});
        w.v->EXPORTDAT->click();
        EXPECT_EQ(proposed.rfind(c.proposed, 0), 0u) << proposed;
        EXPECT_EQ(proposed.substr(proposed.size() - 1), ")") << proposed;
        EXPECT_EQ(script.messages, std::vector<std::string>{"Записан файл " +
                                                            (w / "a.las").string() +
                                                            " (строк: 11)"});
        // The records' own step, a minute: a row for each.
        EXPECT_EQ(ReadLasFile(w / "a.las").rows.size(), 11u);
    }
}

// The curve list takes any number of curves, each line keeping its own.
TEST(ViewerExport, CurveListHoldsAnyNumberOfCurves) {
    Root();
    TSAVAGLDLG list(false);
    EXPECT_EQ(list.windowTitle().toStdString(), "Сохраняемые кривые");
    EXPECT_EQ(list.size(), QSize(512, 276));
    EXPECT_EQ(list.CancelBtn->text().toStdString(), "Отменить");
    std::vector<std::unique_ptr<DATAFLOAT>> curves;
    for (int i = 0; i < 150; ++i) {
        curves.push_back(
            std::make_unique<DATAFLOAT>("C" + std::to_string(i) + "&LIST150", 64, nullptr));
        list.AddCurve(curves.back().get(), AglField("C" + std::to_string(i)));
    }
    ASSERT_EQ(list.ListedCurves.size(), 150u);
    EXPECT_EQ(list.ListedCurves[149], curves[149].get());
    EXPECT_EQ(list.LineText(149).substr(0, 4), "C149");
    // Without editing, a double click on a checked line opens nothing.
    list.LISTSAVAGL->item(3)->setCheckState(Qt::Checked);
    list.LISTSAVAGL->setCurrentRow(3);
    DialogScript none;
    list.LISTSAVAGLDblClick();
}
