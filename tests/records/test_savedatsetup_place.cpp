// The record database without a window: the tree read from a work folder,
// the place a record takes in it, and the names and texts the dialog makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/recordnames.h"
#include "common/support.h"
#include "records/recordtree.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, "x");
}

// "text(image)[children]" of every node, depth-first.
std::string Dump(const std::vector<std::unique_ptr<RecordNode>>& nodes) {
    std::string out;
    for (const auto& n : nodes) {
        if (!out.empty()) out += ' ';
        out += n->text + "(" + std::to_string(n->image) + ")";
        if (!n->children.empty()) out += "[" + Dump(n->children) + "]";
    }
    return out;
}

TEST(RecordTree, ShowsFoldersAndRecordFilesOfTheWorkFolder) {
    testsupport::TempDir dir;
    fs::path data = dir / "Данные";
    Touch(data / "База" / "А1" / "С1" / "r1.dev");
    Touch(data / "База" / "А1" / "С1" / "a.dev.bak");  // the test is a substring test
    Touch(data / "База" / "А1" / "С1" / "notes.txt");
    // The writer keeps an extension typed in another letter case.
    Touch(data / "База" / "А1" / "С1" / "r2.Dev");
    Touch(data / "База" / "А1" / "С1" / "r3.dEv");
    Touch(data / "База" / "А1" / "С1" / "deep" / "log.LAS");
    Touch(data / "База" / "А1" / "Поверки" / "p.dev");
    fs::create_directories(data / "База" / "А2");
    Touch(data / "Колибровки" / "ЛОФ" / "ЛОФ(1).klb");
    Touch(data / "Калибровки" / "c.dev");
    Touch(data / "Calibration" / "c.dev");
    Touch(data / "Программы" / "x.dat");
    Touch(data / "a.dev");  // listed before the first folder: stays at the top
    // A link back up the tree is not followed.
    fs::create_directory_symlink(data / "База", data / "База" / "А2" / "loop");

    RecordTree tree;
    ASSERT_TRUE(FillRecordTree(data, tree, nullptr));
    EXPECT_EQ(Dump(tree.Roots()),
              "a.dev(0) База(1)[А1(2)[С1(3)[a.dev.bak(0) deep(4)[log.LAS(0)] r1.dev(0) r2.Dev(0) "
              "r3.dEv(0)]] А2(2) Программы(2)[x.dat(0)]]");

    RecordTree missing;
    EXPECT_FALSE(FillRecordTree(data / "нет", missing, nullptr));
    EXPECT_TRUE(missing.Roots().empty());
}

TEST(RecordTree, PlacesRecordsAndMakesTheirFolders) {
    struct Case {
        const char* area;
        const char* borehole;
        const char* record;
        bool foundRecord;
        const char* path;  // under the work folder
        const char* tree;  // after placing
    };
    const Case cases[] = {
        // A new area and borehole in a database that holds only "База".
        {"А", "С", "Р1", false, "База/А/С/Р1", "База(1)[А(2)[С(3)[Р1(0)]]]"},
        {"А1", "С1", "r1.dev", true, "База/А1/С1/r1.dev", "База(1)[А1(2)[С1(3)[r1.dev(0)]]]"},
        {"А1", "С1", "Р2", false, "База/А1/С1/Р2", "База(1)[А1(2)[С1(3)[r1.dev(0) Р2(0)]]]"},
        {"А1", "С9", "Р2", false, "База/А1/С9/Р2", "База(1)[А1(2)[С1(3)[r1.dev(0)] С9(3)[Р2(0)]]]"},
        // Empty area and borehole: the root stands for the area, its first
        // child for the borehole, while the file goes straight into "База".
        {"", "", "Р3", false, "База/Р3", "База(1)[А1(2)[Р3(0) С1(3)[r1.dev(0)]]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testsupport::TempDir dir;
        fs::path data = dir / "Данные";
        fs::create_directories(data / "База");
        if (std::string(c.tree).find("А1") != std::string::npos)
            Touch(data / "База" / "А1" / "С1" / "r1.dev");
        RecordTree tree;
        FillRecordTree(data, tree, nullptr);

        PlaceMatch m = FindRecordPlace(tree, c.area, c.borehole, c.record);
        EXPECT_EQ(m.record != nullptr, c.foundRecord);
        fs::path path = RecordPlacePath(data, c.area, c.borehole, c.record);
        EXPECT_EQ(path, data / c.path);
        if (!m.record) {
            EXPECT_TRUE(PlaceNewRecord(tree, m, data, c.area, c.borehole, c.record).empty());
        }
        EXPECT_TRUE(fs::is_directory(path.parent_path()));
        // Placing writes no file.
        if (!c.foundRecord) {
            EXPECT_FALSE(fs::exists(data / c.path));
        }
        EXPECT_EQ(Dump(tree.Roots()), c.tree);
    }
}

TEST(RecordTree, ReportsAFolderItCannotMake) {
    testsupport::TempDir dir;
    fs::path data = dir / "Данные";
    Touch(data / "База" / "А");  // a file where the area folder should be
    RecordTree tree;
    FillRecordTree(data, tree, nullptr);
    PlaceMatch m = FindRecordPlace(tree, "А", "С", "Р");
    EXPECT_EQ(PlaceNewRecord(tree, m, data, "А", "С", "Р"), data / "База" / "А" / "С");
}

TEST(RecordNames, DateStampAndProposedName) {
    std::tm t{};
    t.tm_mday = 3;
    t.tm_mon = 11;
    t.tm_year = 2026 - 1900;
    t.tm_hour = 7;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(FormatDateStamp(t), "3Дек2026 7_5_9");
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 23;
    EXPECT_EQ(FormatDateStamp(t), "31Янв2026 23_5_9");

    struct Case {
        const char* model;
        const char* number;
        const char* stamp;
        const char* proposed;
    };
    const Case cases[] = {
        {"ЛОФ", "№17", "3Дек2026 7_5_9", "ЛОФ№17(3Дек2026 7_5_9)"},
        {"A:B\nC\nD", "№0", "1Янв2026 0_0_0", "A_B C\nD№0(1Янв2026 0_0_0)"},
        {"", "", "x:y", "(x_y)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposedRecordName(c.model, c.number, c.stamp), c.proposed) << c.model;
}

TEST(RecordNames, NamesThatWouldLeaveTheirFolderAreRefused) {
    const std::string longest(kRecordNameMaxChars, 'a');
    std::string longestCyrillic;
    for (size_t i = 0; i < kRecordNameMaxChars; ++i) longestCyrillic += "ж";
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"Р1", true},
        {"a.dev", true},
        {"...", true},
        {longest, true},
        {longestCyrillic, true},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/etc", false},
        {"..\\x", false},
        {longest + "a", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& [name, allowed] : cases)
        EXPECT_EQ(RecordNameFault(name).empty(), allowed) << name;
}

TEST(RecordNames, RecordExtensionIsAddedOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"/d/Р1", "/d/Р1.dev"},
        {"/d/Р1.dev", "/d/Р1.dev"},
        {"/d/Р1.DEV", "/d/Р1.DEV"},
        {"/d/a.dev.bak", "/d/a.dev.bak"},
        {"/d/a.dev/Р1", "/d/a.dev/Р1.dev"},
        {"", ".dev"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(WithRecordExtension(path), expected);
}

// Series are told apart by case ("время" the index, "Время" the curve), so
// only the no-case test folds Latin letters, and never Cyrillic ones.
TEST(RecordNames, SubstringTests) {
    const struct {
        const char* text;
        const char* part;
        bool exact, noCase;
    } cases[] = {
        {"Время&V1", "Время", true, true},
        {"время", "Время", false, false},
        {"x.DEV", ".dev", false, true},
        {"DATAFLOATDIM", "DATAFLOAT", true, true},
        {"T", "TP", false, false},
        {"TPАЦП", "", true, true},
        {"", "", true, true},
        {"Глубина", "глубина", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.part);
        EXPECT_EQ(Contains(c.text, c.part), c.exact);
        EXPECT_EQ(ContainsNoCase(c.text, c.part), c.noCase);
    }
}

}  // namespace
