// labels: memory
// Depth tables loaded through the record dialog into a view's depth curve:
// the recorder's records and the three text formats, told apart by the file
// itself, and damaged or missing files refused without a trace.

#include <gtest/gtest.h>

#include <QRadioButton>
#include <random>

#include "base/globals.h"
#include "base/recordfile2.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/obj.h"
#include "recorddialog/recorddialogs.h"
#include "records/depthload.h"
#include "records/recordglobals.h"

namespace fs = std::filesystem;

namespace {

using Points = std::vector<std::pair<float, float>>;

Points PointsOf(DATAFLOAT* c) {
    Points out;
    for (unsigned long i = 1; c && i < c->NumbElements(); ++i)
        out.emplace_back(c->GetIndex(i, 1), DATAFLOAT::ReadValue(c->GetData(i, 1)));
    return out;
}

std::string RecorderRecord(float scale, std::vector<uint32_t> words, const char* model) {
    Version2Head head;
    head.model = model;
    head.pulseStep = scale;
    std::vector<uint8_t> dump(16, 0);
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) dump.push_back(uint8_t(w >> (8 * i)));
    const auto bytes = BuildVersion2Record(head, dump);
    return std::string(bytes->begin(), bytes->end());
}

class DepthLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GetHeadObj()) new OBJ("PARENT", nullptr);
        DataFolder = dir_.path() / "Данные";
        fs::create_directories(DataFolder);
    }
    void TearDown() override {
        if (DATAFLOAT* c = Curve()) delete_DATAFLOAT(c);
    }
    static DATAFLOAT* Curve() { return FindNamedAs<DATAFLOAT>("Глубина&VIEW"); }

    // The depth-load dialog on a free path; the messages it showed.
    std::vector<std::string> Load(const fs::path& file, bool* loaded = nullptr) {
        DialogScript script({[file](QDialog& d) {
            d.findChild<QRadioButton*>("RadioButtonFile")->click();
            Edit(d, "PATHOFFILE")->setText(QString::fromStdString(file.string()));
            Click(d, "OKBtn");
            if (d.isVisible()) d.reject();
        }});
        const bool ok = LoadDepthTable(nullptr, "VIEW");
        if (loaded) *loaded = ok;
        return script.messages;
    }

    testsupport::TempDir dir_;
    testsupport::Restore<fs::path> data_{DataFolder};
};

}  // namespace

TEST_F(DepthLoad, Sources) {
    struct Case {
        const char* file;
        std::string bytes;
        Points points;
    };
    const float m = 1.0f / 60;
    const Case cases[] = {
        {"a.dp",
         "23:59:58 1 2 3 100.5\r\n00:00:00 1 2 3 101.25\r\n",
         {{0, 100.5f}, {2 * m, 101.25f}}},
        {"b.DP", "10:00:00 0 0 0 5\n10:00:30 0 0 0 6\n", {{0, 5}, {0.5f, 6}}},
        {"c.dep", "1234.5 10:30:00\r\n1240 10:31:00\r\n", {{630, 1234.5f}, {631, 1240}}},
        {"d.txt", "120 1500.25 3\nno numbers here\n180 1501\n", {{2, 1500.25f}, {3, 1501}}},
        {"e.dev", RecorderRecord(0.5f, {0, 1000u << 8}, "ПРИВЯЗЧИК"), {{0, 0}, {2 * m, 5.0f}}},
        {"f", RecorderRecord(2.0f, {uint32_t(-3) << 8}, "БИХ"), {{0, -0.06f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::WriteFileBytes(dir_ / c.file, c.bytes);
        const std::vector<std::string> messages = Load(dir_ / c.file);
        DATAFLOAT* d = Curve();
        ASSERT_NE(d, nullptr);
        const Points got = PointsOf(d);
        ASSERT_EQ(got.size(), c.points.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.points[i].first, 1e-4);
            EXPECT_NEAR(got[i].second, c.points[i].second, 1e-4);
        }
        EXPECT_STREQ(d->TypeIndex(), "время");
        EXPECT_EQ(d->Block()->TYPEDRAW, 7);
        EXPECT_EQ(d->Block()->BEGGRENO, 520334.0f);
        EXPECT_EQ(d->LegParam().TITLEO, "Глубина, м");
        EXPECT_EQ(messages.size(), std::string(c.file) == "d.txt" ? 1u : 0u);
    }
    EXPECT_EQ(RecordInHand.RecordDump.size(), 0u);
}

// The format is the file's own extension, not a piece of its folder's name.
TEST_F(DepthLoad, FolderNamedLikeAFormat) {
    fs::create_directories(dir_ / "x.dp");
    testsupport::WriteFileBytes(dir_ / "x.dp" / "a.dep", "1234.5 10:30:00\n");
    Load(dir_ / "x.dp" / "a.dep");
    EXPECT_EQ(PointsOf(Curve()), (Points{{630, 1234.5f}}));
}

// A missing file, a file with no depth, a damaged record and a record with
// no measurement are refused with a message (the last as every load of a
// record tells it); no file is made and the old depth curve stays.
TEST_F(DepthLoad, RefusedFilesKeepTheOldCurve) {
    testsupport::WriteFileBytes(dir_ / "old.txt", "0 7\n60 8\n");
    Load(dir_ / "old.txt");
    std::string record = RecorderRecord(1, {1u << 8, 2u << 8}, "ПРИВЯЗЧИК");
    record.resize(record.size() - 3);
    testsupport::WriteFileBytes(dir_ / "cut.dev", record);
    testsupport::WriteFileBytes(dir_ / "empty.dp", "");
    Version2Head head;
    head.model = "ПРИВЯЗЧИК";
    head.pulseStep = 1;
    const std::vector<uint8_t> none = *BuildVersion2Record(head, {});
    testsupport::WriteFileBytes(dir_ / "none.dev", std::string(none.begin(), none.end()));
    for (const char* name : {"missing.dp", "empty.dp", "cut.dev", "none.dev"}) {
        SCOPED_TRACE(name);
        bool loaded = true;
        const std::vector<std::string> messages = Load(dir_ / name, &loaded);
        ASSERT_EQ(messages.size(), 1u);
        if (std::string(name) == "none.dev") {
            EXPECT_EQ(messages[0], "Файл " + (dir_ / name).string() +
                                       " не загружен: в записи нет ни одного измерения");
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(PointsOf(Curve()), (Points{{0, 7}, {1, 8}}));
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing.dp"));
}

// Random and cut texts in every format, and cut records, never read past
// their bytes (run under ASan).
TEST(DepthTables, RandomAndCutInput) {
    std::mt19937 random(24);
    const std::string alphabet = "0123456789.:- \r\n\t+eE";
    const std::string record = RecorderRecord(0.5f, {1u << 8, 2u << 8, 3u << 8}, "ЗЫВ");
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 200, ' ');
        for (char& ch : text) ch = alphabet[random() % alphabet.size()];
        for (const char* name : {"a.dp", "a.dep", "a.txt"}) {
            const DepthTable t = ParseDepthTable(name, text);
            EXPECT_EQ(t.records.size() % 2, 0u);
        }
        const DepthTable r =
            ParseDepthTable("a.dev", std::string_view(record).substr(0, random() % record.size()));
        EXPECT_TRUE(!r.fault.empty() || r.Points() <= 3);
    }
}
