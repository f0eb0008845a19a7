#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/support.h"
#include "float_series.h"
#include "grafon/data.h"
#include "grafon/link.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "grafon/slang.h"

namespace {

// A function another file adds to "DataTable" before any series exists.
int extraCalls = 0;
void Extra() {
    ++extraCalls;
}
SlangContribution extra("DataTable", {".ContributedLater", SlangFunction(Extra), kSlangVoid, {}});

const std::string kFixtures = ORVIK_FIXTURES;

class Typed : public OBJ {
public:
    Typed(const std::string& name, const char* type) : OBJ(name, nullptr) { TypeObj(type); }
};

// Each test writes err.sl into a fresh folder.
struct Interp : ::testing::Test {
    testsupport::TempDir dir;
    void SetUp() override {
        OBJ probe("interp&probe", nullptr);   // starts the interpreter
        FloatSeries series("interp&series");  // and the series tables
        SetSlangErrorFolder(dir.path());
    }
    void TearDown() override { SetSlangErrorFolder({}); }
    std::string ErrorFile() {
        return std::filesystem::exists(dir / "err.sl") ? testsupport::ReadFileBytes(dir / "err.sl")
                                                       : std::string();
    }
    int Load(const std::string& script) {
        testsupport::WriteFileBytes(dir / "script.sl", script);
        return SLangloadfile((dir / "script.sl").c_str());
    }
};

TEST_F(Interp, TablesAreRegisteredByTheFirstObjectOfEachClass) {
    EXPECT_FALSE(OBJ::isAddFunc);
    EXPECT_FALSE(DATA::isAddFunc);
    for (const char* name : {"Find", "Delete", "Type", "Set", "GetBorder", "ContributedLater"})
        EXPECT_EQ(SLang_is_defined(name), 1) << name;
    PENCIL pen("interp&pen", nullptr);
    EXPECT_FALSE(PENCIL::isAddFunc);
    EXPECT_EQ(SLang_is_defined("Objpencil"), 1);
    EXPECT_EQ(SLang_is_defined("PencilParameters"), 1);
    EXPECT_TRUE(SlangTableRegistered("Objpenciltable"));

    // A contribution after the table is registered joins it at once.
    SlangContribution late("DataTable",
                           {".ContributedAfter", SlangFunction(Extra), kSlangVoid, {}});
    ASSERT_EQ(Load("ContributedLater(); ContributedAfter();"), 0) << ErrorFile();
    EXPECT_EQ(extraCalls, 2);

    EXPECT_EQ(AddFunctionSlang("", SlangFunction(Extra), kSlangVoid, 0, "T", {}), 0);
    EXPECT_EQ(AddFunctionSlang(".Bad", SlangFunction(Extra), 4, 0, "T", {}), 0);
    EXPECT_EQ(AddFunctionSlang(".Bad", SlangFunction(Extra), kSlangVoid, 1, "T", {}), 0);
}

TEST_F(Interp, ScriptDrivesSeriesThroughTheTables) {
    FloatSeries s("script&series");
    LINK* list = s.LinkCurrent();
    list->SetLabel(new Typed("script&b0", "LABELINTERV"), 5.0f);
    list->SetLabel(new Typed("script&other", "LABEL"), 6.0f);
    list->SetLabel(new Typed("script&b1", "LABELYINTERV"), 7.0f);

    ASSERT_EQ(SLangloadfile((kFixtures + "/series.sl").c_str()), 0) << ErrorFile();
    EXPECT_EQ(ErrorFile(), "");
    EXPECT_EQ(s.Indices(), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(s.Values(), (std::vector<float>{10, 25, 30}));
    ASSERT_NE(s.PencilCurrent(), nullptr);
    EXPECT_STREQ(s.PencilCurrent()->Name(), "script&pen");
    EXPECT_EQ(s.PencilCurrent()->COLOR, 255);
    EXPECT_EQ(FindNamed("script&spare"), nullptr);
}

TEST_F(Interp, ScriptErrorWritesOneLineAndTheInterpreterGoesOn) {
    const int depth = SLstack_depth();
    EXPECT_EQ(Load("variable q = undefined_thing + 1;\n"), -1);
    const std::string text = ErrorFile();
    EXPECT_EQ(text, "undefined_thing is undefined\r\n");

    // A failed call leaves nothing behind: the next script runs.
    ASSERT_EQ(Load("define ok() { return 1; }\nif (ok() != 1) throw RunTimeError, \"x\";\n"), 0)
        << ErrorFile();
    EXPECT_EQ(ErrorFile(), text);
    EXPECT_EQ(SLstack_depth(), depth);

    EXPECT_EQ(SLangloadfile((dir / "missing.sl").c_str()), -1);
    const std::string after = ErrorFile();
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2);
    EXPECT_EQ(after.substr(after.size() - 2), "\r\n");

    // Another folder takes the lines from then on.
    const std::filesystem::path work = dir / "work";
    std::filesystem::create_directory(work);
    SetSlangErrorFolder(work);
    EXPECT_EQ(SlangErrorFile(), work / "err.sl");
    EXPECT_EQ(Load("throw RunTimeError, \"in the work folder\";"), -1);
    EXPECT_EQ(testsupport::ReadFileBytes(work / "err.sl"), "in the work folder\r\n");

    // No folder to write into: the message is dropped.
    SetSlangErrorFolder(dir / "no" / "such" / "folder");
    EXPECT_EQ(Load("throw RunTimeError, \"lost\";"), -1);
    EXPECT_EQ(Load("variable fine = 1;"), 0);
}

TEST_F(Interp, SetHookRewritesValueAndIndex) {
    ASSERT_EQ(SLangloadfile((kFixtures + "/hooks.sl").c_str()), 0) << ErrorFile();
    struct Case {
        const char* hook;
        bool ran;
        float value, index;
    } cases[] = {
        {"twice", true, 10, 1},          {"shift", true, 5, 101},
        {"one_value", false, 5, 1},      {"three_values", false, 5, 1},
        {"not_numbers", false, 5, 1},    {"fails", false, 5, 1},
        {"nowhere", false, 5, 1},        {"Find", false, 5, 1},
        {"not_a_function", false, 5, 1}, {"", false, 5, 1},
    };
    const int depth = SLstack_depth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        float value = 5, index = 1;
        EXPECT_EQ(SlangSetHook(c.hook, value, index), c.ran);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(index, c.index);
        float result = 5;
        EXPECT_EQ(SlangGetHook(c.hook, result, 1), c.ran);
        EXPECT_EQ(result, c.value);
        EXPECT_EQ(SLstack_depth(), depth);
    }
    // The interpreter's own errors reached the error file, one line each.
    EXPECT_EQ(ErrorFile(),
              "Expecting Double_Type, found String_Type\r\n"
              "Expecting Double_Type, found String_Type\r\n"
              "the hook failed\r\nthe hook failed\r\n");

    FloatSeries s("hooked&series");
    const unsigned long before = SlangHookCalls();
    s.Add(1, 3);
    EXPECT_EQ(SlangHookCalls(), before);  // no hook name: the interpreter is not asked
    s.SetHookName = "twice";
    s.Add(2, 4);
    ASSERT_EQ(Load("if (Set(\"hooked&series\", 6.0, 3.0) != 3) throw RunTimeError, \"Set\";"), 0)
        << ErrorFile();
    EXPECT_EQ(s.Values(), (std::vector<float>{3, 8, 12}));
}

// A hook that stores into its own series does not run itself again.
TEST_F(Interp, HookStoringIntoItsSeriesDoesNotRecurse) {
    FloatSeries s("loop&series");
    s.SetHookName = "again";
    ASSERT_EQ(Load("define again(v, i) { () = Set(\"loop&series\", v, i + 10); return (v, i); }"),
              0)
        << ErrorFile();
    s.Add(1, 2);
    EXPECT_EQ(s.Indices(), (std::vector<float>{11, 1}));
}

}  // namespace
