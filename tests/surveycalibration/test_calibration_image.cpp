// The calibration image as bytes: what a ".klb" file packs into, what the
// check refuses, and what the ЛОФ3-С and КЕБ-group readers take back.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/support.h"
#include "klb_support.h"
#include "surveycalibration/calibrationgrid.h"
#include "surveycalibration/calibrationimage_pack.h"

using namespace klbtest;
namespace fs = std::filesystem;

namespace {

ImageCalibration Load(const fs::path& file, ImageFamily family) {
    ImageCalibration c;
    EXPECT_EQ(LoadImageCalibration(file, family, c), KlbLoad::Read);
    return c;
}

ImageCalibration LoadText(const std::string& text, ImageFamily family) {
    testsupport::TempDir dir;
    WriteKlb(dir / "c.klb", text);
    return Load(dir / "c.klb", family);
}

std::vector<uint8_t> FloatBytes(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t at, size_t n) {
    return {b.begin() + long(at), b.begin() + long(at + n)};
}

}  // namespace

TEST(CalibrationImage, ImageLayoutsBySurveyFamily) {
    const struct {
        SurveyFamily survey;
        ImageFamily family;
    } cases[] = {
        {SurveyFamily::Lof3S, ImageFamily::Lof3S}, {SurveyFamily::Veron, ImageFamily::Veron},
        {SurveyFamily::Keb6, ImageFamily::Keb},    {SurveyFamily::Keb7, ImageFamily::Keb},
        {SurveyFamily::Lof3T, ImageFamily::Keb},   {SurveyFamily::Dielectric, ImageFamily::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageFamilyOf(c.survey), c.family) << int(c.survey);
}

// Three temperatures of ten points: T at 8, F at 31, 113 and 195, the last
// 'E' at 276, zeros after; the number right-aligned in bytes 0..7.
TEST(CalibrationImage, PackOfThreeTemperaturesOfTenPoints) {
    const ImageCalibration c =
        LoadText(KlbText("ЛОФ3-С", PressureCalibration(3, 10)), ImageFamily::Lof3S);
    ASSERT_EQ(CheckImageCalibration(c, ImageFamily::Lof3S), ImageCheck::Accepted);
    EXPECT_EQ(ImageBytesNeeded(c, ImageFamily::Lof3S), 277u);
    const std::vector<uint8_t> image = PackCalibrationImage(c, ImageFamily::Lof3S, 123);
    ASSERT_EQ(image.size(), 1024u);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 8), "     123");
    EXPECT_EQ(image[8], 'T');
    for (size_t at : {31u, 113u, 195u}) EXPECT_EQ(image[at], 'F') << at;
    for (size_t at : {30u, 112u, 194u, 276u}) EXPECT_EQ(image[at], 'E') << at;
    for (size_t at = 277; at < 1024; ++at) ASSERT_EQ(image[at], 0) << at;

    // The first T point: blank, 20 °C, code 1000.
    EXPECT_EQ(image[9], ' ');
    EXPECT_EQ(Slice(image, 10, 4), FloatBytes(20.0f));
    EXPECT_EQ(Slice(image, 14, 2), (std::vector<uint8_t>{0x03, 0xE8}));
    // Point 2 of the third pressure table: the first table's value (2.5),
    // its own code (10200 + 1000) in three bytes.
    const size_t p = 195 + 1 + 8;
    EXPECT_EQ(image[p], ' ');
    EXPECT_EQ(Slice(image, p + 1, 4), FloatBytes(2.5f));
    EXPECT_EQ(Slice(image, p + 5, 3), (std::vector<uint8_t>{0x00, 0x2B, 0xC0}));
}

// Six temperatures of twenty points fill the image to its last byte; seven
// do not fit and are refused with the bytes they need.
TEST(CalibrationImage, SizeBound) {
    const ImageCalibration six =
        LoadText(KlbText("ЛОФ3-С", PressureCalibration(6, 20)), ImageFamily::Lof3S);
    EXPECT_EQ(ImageBytesNeeded(six, ImageFamily::Lof3S), 1024u);
    ASSERT_EQ(CheckImageCalibration(six, ImageFamily::Lof3S), ImageCheck::Accepted);
    EXPECT_EQ(PackCalibrationImage(six, ImageFamily::Lof3S, 1)[1023], 'E');

    const ImageCalibration seven =
        LoadText(KlbText("ЛОФ3-С", PressureCalibration(7, 20)), ImageFamily::Lof3S);
    EXPECT_EQ(CheckImageCalibration(seven, ImageFamily::Lof3S), ImageCheck::TooLarge);
    EXPECT_EQ(ImageCheckMessage(ImageCheck::TooLarge, seven, ImageFamily::Lof3S),
              "Калибровка не помещается в прибор: ей нужно 1193 байт, в приборе 1024.");
}

// Every calibration the writer cannot pack faithfully is refused.
TEST(CalibrationImage, CheckRefusals) {
    auto base = [] { return PressureCalibration(3, 4); };
    struct Case {
        const char* what;
        std::vector<Paragraph> paragraphs;
        ImageFamily family = ImageFamily::Lof3S;
        ImageCheck expected = ImageCheck::Invalid;
    };
    std::vector<Case> cases;
    cases.push_back({"accepted", base(), ImageFamily::Lof3S, ImageCheck::Accepted});
    {
        auto p = base();
        p[1].points.pop_back();
        cases.push_back({"unequal point counts", p});
    }
    {
        auto p = base();
        p.pop_back();
        cases.push_back({"no T table", p});
    }
    {
        auto p = base();
        p.back().points.pop_back();
        cases.push_back({"T of fewer points than tables", p});
    }
    {
        auto p = base();
        p[0].name = "Давление1500ед";  // no T point has this code
        cases.push_back({"raw key that is no T code", p});
    }
    {
        // Keys in °C while the T values fall with the code: F table k would
        // meet the wrong temperature.
        auto p = base();
        p[0].name = "Давление20";
        p[1].name = "Давление50";
        p[2].name = "Давление80";
        p.back().points = {{80, 1000}, {50, 2000}, {20, 3000}};
        cases.push_back({"keys in °C against falling T values", p});
        auto q = p;
        q.back().points = {{20, 1000}, {50, 2000}, {80, 3000}};
        cases.push_back({"keys in °C rising with T", q, ImageFamily::Lof3S, ImageCheck::Accepted});
    }
    {
        auto p = base();
        p.insert(p.begin(), PressureParagraph("Давление", 4, 0));
        cases.push_back({"pressure paragraph without a key", p, ImageFamily::Veron});
    }
    {
        auto p = base();
        auto doubled = base();
        p.insert(p.end(), doubled.begin(), doubled.end() - 1);
        cases.push_back({"pressure tables twice", p});
    }
    cases.push_back({"no pressure", {{"ТемператураДавления", {{20, 1000}}}}});
    for (const Case& c : cases) {
        const ImageCalibration loaded = LoadText(KlbText("X", c.paragraphs), c.family);
        EXPECT_EQ(CheckImageCalibration(loaded, c.family), c.expected) << c.what;
    }
}

// Keys read from the paragraph names, signs and fractions included.
TEST(CalibrationImage, PressureKeysAndRawFlag) {
    const ImageCalibration c = LoadText(KlbText("КЕБ6", {PressureParagraph("Давление+25", 2, 0),
                                                         PressureParagraph("Давление-10.5", 2, 0)}),
                                        ImageFamily::Keb);
    ASSERT_EQ(c.pressure.size(), 2u);
    EXPECT_EQ(c.pressure[0].Key, -10.5f);
    EXPECT_EQ(c.pressure[1].Key, 25.0f);
    EXPECT_FALSE(c.rawKeys);
    EXPECT_TRUE(LoadText(KlbText("КЕБ6", PressureCalibration(1, 2)), ImageFamily::Keb).rawKeys);
}

// What the writer packs, the readers take back: the same tables.
TEST(CalibrationImage, ReadersTakeBackWhatIsPacked) {
    auto paragraphs = PressureCalibration(3, 5);
    paragraphs.push_back({"Температура", {{20, 30000}, {60, 31000}, {100, 32500}}});
    for (ImageFamily family : {ImageFamily::Lof3S, ImageFamily::Keb}) {
        const ImageCalibration c = LoadText(KlbText("X", paragraphs), family);
        const std::vector<uint8_t> image = PackCalibrationImage(c, family, 77);
        const ParsedImage p =
            family == ImageFamily::Lof3S ? ParseLof3SImage(image) : ParseKebImage(image);
        ASSERT_TRUE(p.accepted);
        ASSERT_EQ(p.pressure.size(), 3u);
        EXPECT_EQ(p.pressurePoints, 15u);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(p.t[k].Code, c.t->at(k).Code);
            EXPECT_EQ(p.t[k].Value, c.t->at(k).Value);
            for (size_t j = 0; j < 5; ++j) {
                EXPECT_EQ(p.pressure[k][j].Code, c.pressure[k].Points[j].Code);
                EXPECT_EQ(p.pressure[k][j].Value, c.pressure[0].Points[j].Value);
            }
        }
        EXPECT_EQ(p.kebT.has_value(), family == ImageFamily::Keb);
        if (p.kebT) {
            EXPECT_EQ(p.kebT->at(2).Code, 32500.0f);
        }
        // The grid of the file and that of the image agree.
        EXPECT_EQ(GridOfFile(family, c).cells, GridOfImage(family, p).cells);
    }
}

// Images the readers refuse: nothing after the number; the ЛОФ3-С reader
// stops at a stray byte; more than two temperature tables (КЕБ) or twenty
// tables; pressure points that do not divide among the tables.
TEST(CalibrationImage, ReaderRefusals) {
    const ImageCalibration c = LoadText(KlbText("X", PressureCalibration(2, 3)), ImageFamily::Keb);
    const std::vector<uint8_t> good = PackCalibrationImage(c, ImageFamily::Keb, 1);
    ASSERT_TRUE(ParseKebImage(good).accepted);
    ASSERT_TRUE(ParseLof3SImage(good).accepted);

    std::vector<uint8_t> zeros(1024, 0);
    EXPECT_FALSE(ParseLof3SImage(zeros).accepted);
    EXPECT_FALSE(ParseKebImage(zeros).accepted);

    // A stray byte between the tables: ЛОФ3-С stops there, КЕБ skips it.
    const size_t firstF = 8 + 2 + 2 * 7;
    std::vector<uint8_t> stray(good);
    stray.insert(stray.begin() + long(firstF), 0x01);
    stray.resize(1024);
    EXPECT_FALSE(ParseLof3SImage(stray).accepted);
    EXPECT_TRUE(ParseKebImage(stray).accepted);

    std::vector<uint8_t> threeT(1024, 0);
    const std::string t3 = "        TEtEtE";
    std::copy(t3.begin(), t3.end(), threeT.begin());
    EXPECT_FALSE(ParseKebImage(threeT).accepted);

    // Twenty-one tables: T and twenty pressure tables of one point each.
    std::vector<uint8_t> many(1024, 0);
    size_t at = 8;
    many[at++] = 'T';
    for (int k = 0; k < 20; ++k) {
        many[at++] = ' ';
        at += 6;
    }
    many[at++] = 'E';
    for (int k = 0; k < 20; ++k) {
        many[at++] = 'F';
        many[at++] = ' ';
        at += 7;
        many[at++] = 'E';
    }
    EXPECT_FALSE(ParseLof3SImage(many).accepted);
    EXPECT_FALSE(ParseKebImage(many).accepted);

    // Pressure points that do not divide: one point more in the last table.
    std::vector<uint8_t> uneven(good);
    const size_t lastE = ImageBytesNeeded(c, ImageFamily::Keb) - 1;
    ASSERT_EQ(uneven[lastE], 'E');
    uneven.insert(uneven.begin() + long(lastE), {' ', 0, 0, 0, 0, 0, 0, 9});
    uneven.resize(1024);
    EXPECT_FALSE(ParseKebImage(uneven).accepted);
}
