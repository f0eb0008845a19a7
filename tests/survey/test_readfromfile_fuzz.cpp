// labels: memory
// Damaged "Version3.0" files, made by a fixed-seed generator from good ones:
// the reader never reads outside the file, and every file it accepts is
// consistent (whole rows, the image of its size).

#include <gtest/gtest.h>

#include <QApplication>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/recordfile3.h"
#include "base/recordfileread.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/obj.h"
#include "record_files.h"
#include "survey/readfromfile.h"
#include "survey/realtime_survey_tool.h"

using namespace recordtest;

namespace {

std::vector<std::vector<uint8_t>> Seeds() {
    std::vector<uint8_t> coilRows;
    for (int i = 0; i < 2; ++i) {
        PutI32(coilRows, 60 * i);
        for (int c = 0; c < 27; ++c) PutF32(coilRows, float(c));
        PutF32(coilRows, 1.0f);
    }
    return {
        SurveyFile("КЕБ6", "ВремяДата U,В P,МПа ", "Индекс время", ThreeRows(100)),
        SurveyFile("ВЕРОН", "ВремяДата ЛМкатушка U,В ", "Индекс дата", coilRows),
        BuildMemoryRecord("КЕБ7", std::vector<uint8_t>(64, 0x5A)),
        BuildMemoryRecord("ВЕРОН", std::vector<uint8_t>(40, 1), std::vector<uint8_t>(1024, 2)),
        BuildDielectricRecord("ДИЭЛЬКОМЕТР", 9, std::vector<uint8_t>(30, 3)),
    };
}

void ExpectConsistent(const RecordFileParse& p, std::span<const uint8_t> file) {
    const size_t fileSize = file.size();
    if (p.status == RecordFileParse::Status::Refused) {
        EXPECT_FALSE(p.error.empty());
        return;
    }
    if (p.status != RecordFileParse::Status::Read) return;
    const RecordFileContent& c = p.content;
    EXPECT_TRUE(IsRecordFileDeviceType(c.deviceType));
    if (c.kind == RecordFileContent::Kind::Survey) {
        ASSERT_GT(c.rowSize, 0u);
        EXPECT_EQ(c.rows.size() % c.rowSize, 0u);
        EXPECT_EQ(c.rowSize, SurveyRowBytes(c.names, c.deviceType));
        // The rows are where they lie in the file, not a copy.
        if (!c.rows.empty()) {
            EXPECT_GE(c.rows.data(), file.data());
            EXPECT_LE(c.rows.data() + c.rows.size(), file.data() + fileSize);
        }
    } else {
        EXPECT_FALSE(c.dump.empty());
        EXPECT_LE(c.dump.size(), fileSize);
        if (c.deviceType == "ВЕРОН") {
            EXPECT_EQ(c.calibration.size(), kRecordCalibrationBytes);
        }
    }
}

}  // namespace

TEST(ReadFromFileFuzz, EveryCutOfEveryGoodFileIsRefusedOrConsistent) {
    for (const auto& seed : Seeds()) {
        EXPECT_EQ(ParseRecordFile3(seed).status, RecordFileParse::Status::Read);
        for (size_t n = 0; n < seed.size(); ++n) {
            // A copy of exactly n bytes, so reading past it is caught.
            std::vector<uint8_t> cut(seed.begin(), seed.begin() + long(n));
            const RecordFileParse p = ParseRecordFile3(cut);
            ExpectConsistent(p, cut);
            // Every length field promises the bytes that follow it, so no cut
            // of a good file passes for a whole one.
            EXPECT_NE(p.status, RecordFileParse::Status::Read) << n << " of " << seed.size();
        }
    }
}

TEST(ReadFromFileFuzz, RandomDamageNeverReadsOutsideTheFile) {
    std::mt19937 random(20261214);
    const auto seeds = Seeds();
    int read = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> f = seeds[size_t(round) % seeds.size()];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits && !f.empty(); ++e) {
            const size_t at = random() % f.size();
            switch (random() % 4) {
                case 0:  // one byte
                    f[at] = uint8_t(random());
                    break;
                case 1:  // a whole length field's worth
                    for (size_t k = at; k < std::min(f.size(), at + 4); ++k)
                        f[k] = uint8_t(random());
                    break;
                case 2:  // cut
                    f.resize(at);
                    break;
                default:  // bytes inserted
                    f.insert(f.begin() + long(at), size_t(random() % 8), uint8_t(random()));
                    break;
            }
        }
        std::vector<uint8_t> exact(f);  // no spare capacity behind the data
        exact.shrink_to_fit();
        const RecordFileParse p = ParseRecordFile3(exact);
        ExpectConsistent(p, exact);
        read += p.status == RecordFileParse::Status::Read;
        refused += p.status == RecordFileParse::Status::Refused;
    }
    // The damage hits headers as well as payloads.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 1000);
}

TEST(ReadFromFileFuzz, DamagedFilesOpenedFromDiskTellTheUser) {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    testsupport::TempDir dir;
    std::mt19937 random(7);
    const auto seeds = Seeds();
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> f = seeds[size_t(round) % seeds.size()];
        f.resize(12 + random() % (f.size() - 12));
        const auto file = dir / ("cut" + std::to_string(round) + ".dev");
        testsupport::WriteFileBytes(file, std::string(f.begin(), f.end()));
        DialogScript script;
        EXPECT_FALSE(OpenRecordFile(nullptr, file));
        EXPECT_EQ(script.messages.size(), 1u) << round;
    }
}
