// The depth files of the depth recorder's own program, "velt42" and
// "velt34", from the depth curve of a depth-and-speed viewer.

#include <gtest/gtest.h>

#include <QPointer>
#include <cstring>

#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/datafloatvis.h"
#include "viewer_support.h"
#include "viewers/depthfiles.h"
#include "viewers/depthvis.h"

namespace fs = std::filesystem;

namespace {

// A depth curve of (minute, metres) points, without a viewer.
DATAFLOAT* Depth(const std::vector<std::pair<float, float>>& points) {
    viewertest::Root();
    static int n = 0;
    Objfloat("Глубина&velt" + std::to_string(++n));
    auto* c = FindNamedAs<DATAFLOAT>("Глубина&velt" + std::to_string(n));
    c->TypeIndex("время");
    for (auto [t, d] : points) c->SetData(&d, t);
    return c;
}

std::vector<int32_t> Samples42(const std::string& bytes) {
    std::vector<int32_t> out((bytes.size() - 8) / 4);
    std::memcpy(out.data(), bytes.data() + 8, out.size() * 4);
    return out;
}

std::vector<int16_t> Samples34(const std::string& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

}  // namespace

// One sample per whole second before the last time, the first at 0; the
// centimetres truncated toward zero.
TEST(DepthFiles, Velt42SamplesAndValues) {
    struct Case {
        float last;
        size_t samples;
    };
    for (const Case& c : {Case{0, 0}, Case{1.0f, 60}, Case{2.0f, 120}, Case{10.0f, 600}}) {
        SCOPED_TRACE(c.last);
        DATAFLOAT* d = Depth({{0, 1}, {c.last, 1}});
        const Velt42File f = MakeVelt42(*d);
        ASSERT_EQ(f.bytes.size(), 8 + 4 * c.samples);
        EXPECT_EQ(f.bytes.substr(0, 8), std::string("\xFE\xFE\xFE\xFE\x01\x00\x00\x00", 8));
        EXPECT_FALSE(f.startsBeforeData);
    }
    DATAFLOAT* d = Depth({{0, 1.237f}, {1 / 60.f, -0.015f}, {2 / 60.f, 400.0f}, {3 / 60.f, 0}});
    EXPECT_EQ(Samples42(MakeVelt42(*d).bytes), (std::vector<int32_t>{123, -1, 40000}));
    const Velt34File f = MakeVelt34(*d);
    EXPECT_EQ(Samples34(f.bytes), (std::vector<int16_t>{123, -1, int16_t(40000 - 65536), 0}));
    EXPECT_TRUE(f.wraps);
    EXPECT_FALSE(MakeVelt34(*Depth({{0, 327.67f}, {1, -327.68f}})).wraps);
}

// A curve that starts after time 0 holds its first depth before it.
TEST(DepthFiles, Velt42BeforeTheFirstPoint) {
    DATAFLOAT* d = Depth({{2 / 60.f, 5}, {4 / 60.f, 7}});
    const Velt42File f = MakeVelt42(*d);
    EXPECT_TRUE(f.startsBeforeData);
    EXPECT_EQ(Samples42(f.bytes), (std::vector<int32_t>{500, 500, 500, 600}));
}

namespace {

class Export : public ::testing::Test {
  protected:
    void SetUp() override {
        viewertest::Root();
        DataFolder = dir_.path() / "Данные";
        fs::create_directories(DataFolder);
        RecordInHand.RecordTitle = "Привязчик";
        v_ = new TDEPTH;
        DATAFLOAT* d = v_->Curve("Глубина");
        for (float t : {0.f, 1 / 60.f, 2 / 60.f}) {
            const float m = t * 600;
            d->SetData(&m, t);
        }
    }
    void TearDown() override { delete v_.data(); }

    // "Экспорт" with the boxes ticked, the place typed as a free path.
    DialogScript::Step Place() const { return ChooseFile(P()); }
    std::string P() const { return (dir_.path() / "out").string(); }

    testsupport::TempDir dir_;
    testsupport::Restore<fs::path> data_{DataFolder};
    QPointer<TDEPTH> v_;
};

}  // namespace

// Each export names the files it wrote.
TEST_F(Export, OnlyTheTickedFiles) {
    v_->VELT34->setChecked(true);
    {
        DialogScript script({Place()});
        v_->Export->click();
        EXPECT_EQ(script.shown, std::vector<std::string>{"Сохранение записи прибора"});
        EXPECT_EQ(script.messages, std::vector<std::string>{"Записан файл:\n" + P() + "velt34"});
    }
    EXPECT_FALSE(fs::exists(P() + "velt42"));
    EXPECT_EQ(Samples34(testsupport::ReadFileBytes(P() + "velt34")),
              (std::vector<int16_t>{0, 1000, 2000}));

    v_->VELT42->setChecked(true);
    v_->VELT34->setChecked(false);
    {
        DialogScript script({Place()});
        v_->Export->click();
        EXPECT_EQ(script.messages, std::vector<std::string>{"Записан файл:\n" + P() + "velt42"});
    }
    EXPECT_EQ(Samples42(testsupport::ReadFileBytes(P() + "velt42")),
              (std::vector<int32_t>{0, 1000}));

    v_->VELT34->setChecked(true);
    for (const char* suffix : {"velt42", "velt34"}) fs::remove(P() + suffix);
    {
        DialogScript script({Place()});
        v_->Export->click();
        EXPECT_EQ(script.messages, std::vector<std::string>{"Записаны файлы:\n" + P() + "velt42\n" +
                                                            P() + "velt34"});
    }
}

// With no box ticked there is nothing to write: the user is told so, and no
// place is asked for, so no folder is made in the database.
TEST_F(Export, NoBoxTickedIsToldBeforeAPlace) {
    DialogScript script;  // no dialog may open
    v_->Export->click();
    EXPECT_EQ(script.messages,
              std::vector<std::string>{"Не выбран формат файлов глубины: отметьте «Velt4_2» "
                                       "или «Velt3_4» и нажмите «Экспорт»"});
    EXPECT_EQ(testsupport::FolderEntries(DataFolder), std::vector<std::string>{});
}

// The question is about the files written; No, Enter on the question, or a
// closed dialog, writes nothing anywhere.
TEST_F(Export, AsksAboutTheFilesWrittenAndStopsWhenClosed) {
    v_->VELT42->setChecked(true);
    v_->VELT34->setChecked(true);
    testsupport::WriteFileBytes(P() + "velt42", "old");
    for (const UserAnswer answer : {UserAnswer::No, UserAnswer::Enter}) {
        SCOPED_TRACE(AnswerName(answer));
        {
            const auto script = ScriptWithAnswer(answer, "Файл уже существует", {Place()});
            v_->Export->click();
            EXPECT_EQ(script->questions, std::vector<std::string>{
                                             "Предупреждение: Файл уже существует. Продолжить ?"});
        }
        EXPECT_EQ(testsupport::ReadFileBytes(P() + "velt42"), "old");
        EXPECT_FALSE(fs::exists(P() + "velt34"));
    }
    {
        testsupport::ChangeDir here(dir_.path());
        DialogScript script({Press("CancelBtn")});
        v_->Export->click();
    }
    EXPECT_EQ(testsupport::FolderEntries(dir_.path()), (std::vector<std::string>{"out"
                                                                                 "velt42",
                                                                                 "Данные"}));
}
