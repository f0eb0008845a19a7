// labels: memory
// "Сохранить" and "Экспорт" of the flowmeter and noise-meter windows: an
// excerpt per stretch between neighbouring marks, refused once the time
// curve is no longer the one the conversion made, LAS ranges in seconds with
// the record name of the model, AGL time curves at their records' own step,
// depth curves cut to whole 0.1 m steps, and a name clock per viewer class.

#include <gtest/gtest.h>

#include <QListWidget>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <sstream>

#include "base/aglfile.h"
#include "base/lasfile.h"
#include "base/savagldlg.h"
#include "common/aglrecords.h"
#include "flowdepth_support.h"
#include "grafon/cp1251.h"
#include "recorddialog/savedatsetup.h"
#include "toolviewers/flowsave.h"

using namespace flowtest;
namespace fs = std::filesystem;

namespace {

struct Excerpt {
    float begin, end;
    double start;
    bool operator==(const Excerpt&) const = default;
};

// "Сохранить" with the dialogs it is expected to open noted and closed.
std::vector<Excerpt> Save(FlowWindow& w, size_t dialogs, std::deque<bool> answers = {},
                          std::vector<std::string>* shown = nullptr) {
    std::vector<Excerpt> out;
    auto note = [&out](QDialog& d) {
        auto* s = dynamic_cast<TSAVEDATSETUP*>(&d);
        if (s && s->Mode() == kRecordModeExcerpt)
            out.push_back({s->Options().rangeBegin, s->Options().rangeEnd, s->Options().excerptStartTime});
        d.reject();
    };
    DialogScript script(std::vector<DialogScript::Step>(dialogs, note), std::move(answers));
    w.v->SAVEDAT->click();
    if (shown) *shown = script.shown;
    return out;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Ticks the lines whose first word is one of names, then "Продолжить".
DialogScript::Step Tick(std::vector<std::string> names) {
    return [names](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("LISTSAVAGL");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            if (std::find(names.begin(), names.end(),
                          Words(list->item(i)->text().toStdString()).at(0)) != names.end())
                list->item(i)->setCheckState(Qt::Checked);
        Click(d, "OKBtn");
    };
}

// "Экспорт" to AGL of the curves named; the index lines it added.
std::vector<std::string> ExportAgl(FlowWindow& w, std::vector<std::string> names) {
    const fs::path index = fs::path(DataFolder) / "agl";
    const std::string before = fs::exists(index) ? testsupport::ReadFileBytes(index) : "";
    {
        DialogScript script({Press("AGLEX"), Tick(std::move(names))});
        w.v->EXPORTDAT->click();
        // Only the word of where the files went.
        EXPECT_EQ(script.messages.size(), 1u);
        for (const std::string& m : script.messages)
            EXPECT_EQ(m.rfind("В папку " + fs::path(DataFolder).string(), 0), 0u) << m;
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

// Minutes of the year of a data file name's last seven digits.
int NameMinutes(const std::string& file) {
    const std::string d = file.substr(file.size() - 7);
    return std::stoi(d.substr(0, 3)) * 1440 + std::stoi(d.substr(3, 2)) * 60 +
           std::stoi(d.substr(5, 2));
}

int NowMinutes() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_yday * 1440 + tm.tm_hour * 60 + tm.tm_min;
}

}  // namespace

// One excerpt per pair of neighbouring marks, by elements of the time curve
// (minute m is element m + 1) from the mark's minute; none or one mark: the
// whole record; a mark past the data ends at the last element. A zoomed view
// saves excerpts too.
TEST(FlowSave, ExcerptsBetweenNeighbouringMarks) {
    struct Case {
        std::vector<float> marks;
        bool zoomed;
        std::vector<Excerpt> excerpts;
    };
    const Case cases[] = {
        {{10, 30, 50}, false, {{11, 31, 10}, {31, 51, 30}}},
        {{}, false, {{1, 101, 0}}},
        {{40}, true, {{1, 101, 0}}},
        {{20, 250}, false, {{21, 101, 20}}},
    };
    for (const Case& c : cases) {
        FlowWindow w;
        for (float m : c.marks) w.Mark(m);
        if (c.zoomed) w.v->Pane().SetZoomed(1);
        EXPECT_EQ(Save(w, c.excerpts.size()), c.excerpts) << c.marks.size();
    }
}

// Once the time curve has lost an element (a cut, an averaging, a text read
// back), "Сохранить" cuts nothing: it says why and offers the export; a
// time curve shifted along its index is refused alike.
TEST(FlowSave, EditedViewRefusesTheExcerpt) {
    for (bool shift : {false, true}) {
        FlowWindow w;
        w.Mark(10);
        w.Mark(30);
        DATAFLOAT* time = w.Curve("Время");
        if (shift)
            time->SetIndex(time->GetIndex(5UL, 1) + 0.5f, 5UL);
        else
            time->DelData(20UL, 25UL);
        std::vector<std::string> shown;
        EXPECT_EQ(Save(w, 0, {false}, &shown), std::vector<Excerpt>{});
        EXPECT_EQ(shown, std::vector<std::string>{});
        EXPECT_EQ(Save(w, 1, {true}, &shown), std::vector<Excerpt>{});
        EXPECT_EQ(shown, std::vector<std::string>{"Экспортировать в . . . . ."});
    }
}

// LAS between marks at 10 and 25 minutes: seconds, the point count, the
// model's record name, the curves without the time curve and no renaming.
TEST(FlowSave, LasRangeInSecondsAndTheRecordName) {
    for (bool noise : {false, true}) {
        FlowWindow w(noise);
        w.Mark(10);
        w.Mark(25);
        std::vector<std::string> listed;
        bool tick = false;
        auto list = [&listed, &tick](QDialog& d) {
            auto* l = d.findChild<QListWidget*>("LISTSAVAGL");
            for (int i = 0; l && i < l->count(); ++i)
                listed.push_back(l->item(i)->text().toStdString());
            if (!tick || !l || l->count() == 0) {
                d.reject();
                return;
            }
            l->item(0)->setCheckState(Qt::Checked);
            Click(d, "OKBtn");
        };
        auto record = [noise](QDialog& d) {
            auto* s = dynamic_cast<TSAVEDATSETUP*>(&d);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->Mode(), kRecordModeLasExport);
            EXPECT_EQ(s->Options().rangeBegin, 600);
            EXPECT_EQ(s->Options().rangeEnd, 1500);
            // The records' own step, a minute: rows at 600 s to 1500 s, both
            // ends written.
            EXPECT_EQ(s->POINT->text(), "16");
            EXPECT_EQ(s->STEP->text(), "60");
            const std::string name = s->RECORD->text().toStdString();
            EXPECT_EQ(name.rfind(noise ? "ШУМОМЕР(" : "РАСХОДОМЕР(", 0), 0u) << name;
            EXPECT_EQ(name.find(':'), std::string::npos) << name;
            d.reject();
        };
        // The list closed by its frame ends the export; a curve ticked and
        // continued, the record dialog follows.
        {
            DialogScript script({Press("LASEX"), list});
            w.v->EXPORTDAT->click();
            EXPECT_EQ(script.shown.size(), 2u);
        }
        listed.clear();
        tick = true;
        DialogScript script({Press("LASEX"), list, record});
        w.v->EXPORTDAT->click();
        const std::vector<std::string> expected =
            noise ? std::vector<std::string>{"F2000", "F1000", "F600", "F200", "Локатор", "U"}
                  : std::vector<std::string>{"Вертушка", "Локатор", "U"};
        ASSERT_EQ(listed.size(), expected.size()) << noise;
        for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i], AglField(expected[i])) << i;
    }
}

// AGL of a time curve of 10 points from minute 10 to 20 (11 elements with
// record 0): from second 600, the points 600/9 s apart stand at no common
// step the index line gives but the hundredth, at which each is at its own
// instant (66.66 s would move them), the first sample the value at minute
// 10. A depth curve of records at 1000.03, 1005.00 and 1010.08 m: each at
// its own depth, on the hundredths' step (no coarser step dividing 0.1 m
// holds all three), the file ending at the last record. "U" is "другое", type
// 0, in a file named "U" and seven digits.
TEST(FlowSave, AglStepsOfTimeAndDepth) {
    FlowWindow w;
    DATAFLOAT* spinner = w.Curve("Вертушка");
    spinner->DelData(1UL, spinner->NumbElements() - 1);
    for (int k = 0; k < 10; ++k) {
        const float minute = 10 + 10.0f * float(k) / 9, value = float(k);
        spinner->SetData(&value, minute);
    }
    DATAFLOAT* locator = w.Curve("Локатор");
    locator->DelData(1UL, locator->NumbElements() - 1);
    locator->TypeIndex("глубина");
    for (float depth : {1000.03f, 1005.0f, 1010.08f}) locator->SetData(&depth, depth);

    const std::vector<std::string> lines = ExportAgl(w, {"Вертушка", "Локатор", "U"});
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> time = Words(lines[0]), depth = Words(lines[1]),
                                   u = Words(lines[2]);
    ASSERT_EQ(time.size(), 7u);
    EXPECT_EQ(time[0], "Вертушка");
    EXPECT_EQ((std::vector<std::string>{time[1], time[2], time[4], time[5], time[6]}),
              (std::vector<std::string>{"600.00", "1200.00", "44", "0.01", "0"}));
    const std::string samples = testsupport::ReadFileBytes(fs::path(DataFolder) / time[3]);
    ASSERT_EQ(samples.size(), 60001u * 4);
    float first;
    std::memcpy(&first, samples.data(), 4);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(depth.size(), 7u);
    EXPECT_EQ((std::vector<std::string>{depth[1], depth[2], depth[4], depth[5], depth[6]}),
              (std::vector<std::string>{"1000.03", "1010.08", "11", "0.01", "5"}));
    EXPECT_EQ(testsupport::ReadFileBytes(fs::path(DataFolder) / depth[3]).size(), 1006u * 4);
    ASSERT_EQ(u.size(), 7u);
    EXPECT_EQ(u[6], "0");
    EXPECT_EQ(u[3].size(), 8u);
    EXPECT_EQ(u[3][0], 'U');
    EXPECT_EQ(u[3].find_first_not_of("0123456789", 1), std::string::npos) << u[3];
}

// Records 10 s apart, exported by the flowmeter and the noise-meter windows:
// the independent reader finds each record at its own step of 10.00 s, from
// the first to the newest, the collar marks of the locator as the spikes they
// are, and an index line whose begin, end and step agree with the data file.
TEST(FlowSave, AglValuesAreTheRecordsAtTheirOwnStep) {
    struct Case {
        const char* name;
        bool noise;
        const char* curve;
        int records;
        float firstMinute;
        bool spikes;
    };
    const Case cases[] = {
        {"flowmeter, 255 records from minute 37", false, "Вертушка", 255, 37, false},
        {"flowmeter, 800 collar marks", false, "Локатор", 800, 0, true},
        {"noise meter, 300 records", true, "U", 300, 0, false},
        {"noise meter, 800 collar marks", true, "Локатор", 800, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWindow w(c.noise);
        DATAFLOAT* curve = w.Curve(c.curve);
        ASSERT_NE(curve, nullptr);
        curve->DelData(1UL, curve->NumbElements() - 1);
        for (int k = 0; k < c.records; ++k) {
            const float minute = c.firstMinute + float(k) / 6.0f;
            const float value = c.spikes ? (k % 7 == 3 ? 652.5f : 212.4f) : float(k);
            curve->SetData(&value, minute);
        }
        ASSERT_EQ(ExportAgl(w, {c.curve}).size(), 1u);
        const std::vector<testsupport::AglCurve> set = testsupport::ReadAglSet(DataFolder);
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].samples.size(), size_t(c.records));
        testsupport::ExpectAglRecords(set[0], *curve, "10.00");
    }
}

// Two exports in one minute name their files a minute apart; each viewer
// class advances its own clock, 60 s per file, and not the other's.
TEST(FlowSave, NameClockPerViewerClass) {
    FlowWindow flow, noise(true);
    const uint16_t f0 = FlowmeterAglNameClockOffset, n0 = NoiseAglNameClockOffset;
    const int before = NowMinutes();
    const std::string a = Words(ExportAgl(flow, {"U"}).at(0)).at(3);
    const std::string b = Words(ExportAgl(flow, {"U"}).at(0)).at(3);
    const int after = NowMinutes();
    EXPECT_GE(NameMinutes(b) - NameMinutes(a), 1);
    EXPECT_LE(NameMinutes(b) - NameMinutes(a), 1 + (after - before));
    EXPECT_EQ(FlowmeterAglNameClockOffset, uint16_t(f0 + 120));
    EXPECT_EQ(NoiseAglNameClockOffset, n0);

    ExportAgl(noise, {"F2000", "U"});
    EXPECT_EQ(NoiseAglNameClockOffset, uint16_t(n0 + 120));
    EXPECT_EQ(FlowmeterAglNameClockOffset, uint16_t(f0 + 120));
}

// The noise meter's 300 records 10 s apart, collar marks of 800 on the
// locator among them: the LAS export offers the records' own step, 10 s, and
// accepting it writes 300 rows, each the record at its instant; a finer step
// writes the same records at their instants and the null value between
// them, never a ramp no record holds; a coarser one leaves records out and
// says how many. The file is read back by the independent reader.
TEST(FlowSave, NoiseMeterLasRowsAreItsRecords) {
    FlowWindow w(true);
    std::vector<float> minutes;
    for (int k = 0; k < 300; ++k) minutes.push_back(float(k) / 6.0f);
    w.Fill(minutes);
    DATAFLOAT* locator = w.Curve("Локатор");
    ASSERT_NE(locator, nullptr);
    locator->DelData(1UL, locator->NumbElements() - 1);
    std::vector<float> values;
    for (int k = 0; k < 300; ++k) {
        values.push_back(k % 7 == 3 ? 800.0f : 212.4f);
        locator->SetData(&values.back(), minutes[size_t(k)]);
    }
    struct Case {
        const char* step;  // typed over the offer; null: the offer taken
        size_t rows;
        int every;  // a record every this many rows
        const char* told;
    };
    const Case cases[] = {
        {nullptr, 300, 1, nullptr},
        {"1", 2991, 10, nullptr},
        {"5", 599, 2, nullptr},
        {"20", 150, 1, "Записей между строками файла (шаг 20 с): 150 — в файл не вошли"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step ? c.step : "offered");
        const fs::path file = w / (std::string("n") + (c.step ? c.step : "") + ".las");
        std::string offered;
        DialogScript script({Press("LASEX"), Tick({"Локатор"}), [&](QDialog& d) {
                                 auto* s = dynamic_cast<TSAVEDATSETUP*>(&d);
                                 ASSERT_NE(s, nullptr);
                                 offered = s->STEP->text().toStdString();
                                 if (c.step) s->STEP->setText(c.step);
                                 s->RadioButtonFileClick();
                                 s->PATHOFFILE->setText(QString::fromStdString(file.string()));
                                 s->OKBtnClick();
                             }});
        w.v->EXPORTDAT->click();
        EXPECT_EQ(offered, "10");
        ASSERT_EQ(script.messages.size(), 1u);
        if (c.told)
            EXPECT_NE(script.messages[0].find(c.told), std::string::npos) << script.messages[0];
        else
            EXPECT_EQ(script.messages[0].find("\n"), std::string::npos) << script.messages[0];
        std::map<std::string, std::string> facts = testsupport::ReadLasFacts(file);
        EXPECT_EQ(facts["STRICT"], "OK");
        EXPECT_EQ(facts["ROWS"], std::to_string(c.rows));
        std::vector<std::string> rows;
        std::stringstream table(facts["TABLE"]);
        for (std::string row; std::getline(table, row, ';');) rows.push_back(row);
        ASSERT_EQ(rows.size(), c.rows);
        const int stepSeconds = c.step ? std::stoi(c.step) : 10;
        for (size_t i = 0; i < rows.size(); ++i) {
            const long long second = (long long)i * stepSeconds;
            char expected[64];
            if (second % 10 == 0 && int(i) % c.every == 0)
                std::snprintf(expected, sizeof expected, "%lld,%.3f", second,
                              double(values[size_t(second / 10)]));
            else
                std::snprintf(expected, sizeof expected, "%lld,-9999.99", second);
            EXPECT_EQ(rows[i], expected) << "row " << i;
        }
    }
}
