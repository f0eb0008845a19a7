// The schedule dialog's arithmetic: counts from durations and periods, the
// grid snapped to whole periods, the memory each interval takes and what is
// left, for the count-period instruments and for ДОНК-5.2's image.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "base/globals.h"
#include "common/support.h"
#include "programming/schedulemodel.h"
#include "programming/setupdevice.h"

namespace {

class ScheduleGrid : public ::testing::Test {
  protected:
    void SetUp() override {
        SetupIniFolder = dir_.path();
        DeviceModelName = "КЕБ3";
        DeviceMemorySize = 2162688;
        DeviceRecordSize = 8;
    }
    void TearDown() override { DeviceModelName.clear(); }
    // Types a row as a user would: every change recalculates.
    static void Type(TSETUPDEVICE& d, int row, const char* h, const char* m, const char* s,
                     const char* t) {
        d.H[row]->setEditText(h);
        d.M[row]->setEditText(m);
        d.S[row]->setEditText(s);
        d.T[row]->setEditText(t);
    }
    static std::string Shown(const TSETUPDEVICE& d, int row) {
        return d.H[row]->currentText().toStdString() + ":" + d.M[row]->currentText().toStdString() +
               ":" + d.S[row]->currentText().toStdString();
    }
    static std::vector<std::string> Panels(const TSETUPDEVICE& d) {
        std::vector<std::string> texts;
        for (QLabel* p : d.SB) texts.push_back(p->text().toStdString());
        return texts;
    }
    static void EmptyRows(TSETUPDEVICE& d, int from) {
        for (int i = from; i < kScheduleIntervals; ++i) Type(d, i, "0", "0", "0", "1");
    }

  private:
    testsupport::TempDir dir_;
    testsupport::Restore<std::filesystem::path> setupIni_{SetupIniFolder};
};

// One interval of a count-period instrument, the other seven left empty.
TEST_F(ScheduleGrid, CountsFollowDurationAndPeriodAndTheGridSnapsToWholePeriods) {
    struct Case {
        const char* what;
        int units;
        const char* h;
        const char* m;
        const char* s;
        const char* t;
        uint32_t count;
        const char* shown;
        const char* panel;
    };
    const Case cases[] = {
        {"period 3 into 10 s", 1, "0", "0", "10", "3", 3, "0:0:9", "3"},
        {"tenths: 5 into 2 s", 10, "0", "0", "2", "5", 4, "0:0:2", "4"},
        {"tenths: 3 into 10 s", 10, "0", "0", "10", "3", 33, "0:0:9", "33"},
        {"tenths: one measurement of 1.5 s", 10, "0", "0", "2", "15", 1, "0:0:1", "1"},
        {"hours and minutes", 1, "2", "30", "0", "60", 150, "2:30:0", "150"},
        {"no duration", 1, "0", "0", "0", "1", 0, "0:0:0", "Ошибка"},
        {"period 0 measures nothing", 1, "1", "0", "0", "0", 0, "0:0:0", "Ошибка"},
        {"a period the instrument cannot hold", 1, "1", "0", "0", "256", 14, "0:59:44", "Ошибка"},
        {"text that is no number", 1, "abc", "0", "5", "1", 5, "0:0:5", "5"},
        {"a sign is no digit", 1, "0", "-5", "7", "1", 7, "0:0:7", "7"},
        {"a number beyond 32 bits", 1, "0", "0", "4", "99999999999", 0, "0:0:0", "Ошибка"},
        {"blanks and trailing text", 1, " 1", "1x", "1", "1", 3661, "1:1:1", "3661"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSETUPDEVICE d;
        d.SetPeriodUnitsPerSecond(c.units);
        EmptyRows(d, 1);
        Type(d, 0, c.h, c.m, c.s, c.t);
        EXPECT_EQ(ScheduleCounts[0], c.count);
        EXPECT_EQ(Shown(d, 0), c.shown);
        EXPECT_EQ(d.SB[0]->text().toStdString(), c.panel);
    }
}

// A recalculation takes the snapped grid as typed: the durations settle.
TEST_F(ScheduleGrid, TenthsOfASecondSettleOverRecalculations) {
    TSETUPDEVICE d;
    d.SetPeriodUnitsPerSecond(10);
    Type(d, 0, "0", "0", "10", "3");
    EXPECT_EQ(ScheduleCounts[0], 33u);
    RecalcSchedule();
    EXPECT_EQ(ScheduleCounts[0], 30u);
    EXPECT_EQ(Shown(d, 0), "0:0:9");

    // A count read from the instrument: 7 · 0.3 s shows 0:0:2, which holds 6.
    SchedulePeriods[0] = 3;
    ScheduleCounts[0] = 7;
    ShowSchedule(ScheduleImage);
    EXPECT_EQ(Shown(d, 0), "0:0:2");
    RecalcSchedule();
    EXPECT_EQ(ScheduleCounts[0], 6u);
    EXPECT_EQ(Shown(d, 0), "0:0:1");
}

// The largest count at the longest period, read from the instrument, is
// shown whole and recalculated from what is shown, so a write gives the
// count back (in tenths, less the half second the grid's whole seconds
// cannot show); typing is still limited to five characters of hours.
TEST_F(ScheduleGrid, TheLargestCountsSurviveShowAndRecalculation) {
    const struct {
        int units;
        const char* shown;
        uint32_t count;
    } cases[] = {{1, "1188386:3:45", 16777215}, {10, "118838:36:22", 16777214}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        TSETUPDEVICE d;
        d.SetPeriodUnitsPerSecond(c.units);
        SchedulePeriods[0] = 255;
        ScheduleCounts[0] = 16777215;
        ShowSchedule(ScheduleImage);
        EXPECT_EQ(Shown(d, 0), c.shown);
        RecalcSchedule();
        EXPECT_EQ(ScheduleCounts[0], c.count);
    }
    TSETUPDEVICE d;
    d.H[0]->setEditText("");
    QTest::keyClicks(d.H[0]->lineEdit(), "1234567");
    EXPECT_EQ(d.H[0]->currentText(), QString("12345"));
}

TEST_F(ScheduleGrid, FreeRecordsAndWhatCountsInThem) {
    TSETUPDEVICE d;
    EmptyRows(d, 0);
    EXPECT_EQ(d.FreeRecords(), 270335);
    EXPECT_EQ(d.NUMB->text().toStdString(), "Свободно 270335");

    // An interval whose switch is off keeps its count but takes no memory.
    Type(d, 0, "0", "0", "10", "1");
    Type(d, 1, "0", "0", "20", "1");
    d.GKCHECK[1]->click();
    EXPECT_EQ(ScheduleCounts[1], 20u);
    EXPECT_EQ(d.FreeRecords(), 270335 - 10);
    EXPECT_EQ(Panels(d)[0], "10");
    EXPECT_EQ(Panels(d)[1], "0");
    d.SetCountAllIntervals(1);
    RecalcSchedule();
    EXPECT_EQ(d.FreeRecords(), 270335 - 30);
    EXPECT_EQ(Panels(d)[1], "20");

    // More than the memory holds: nothing but "Ошибка".
    Type(d, 2, "200", "0", "0", "1");
    EXPECT_LT(d.FreeRecords(), 0);
    EXPECT_EQ(d.NUMB->text().toStdString(), "Ошибка");
    EXPECT_EQ(Panels(d), std::vector<std::string>(8, "Ошибка"));

    // No record size (an identification that set none): no estimate.
    Type(d, 2, "0", "0", "0", "1");
    DeviceRecordSize = 0;
    RecalcSchedule();
    EXPECT_EQ(d.NUMB->text().toStdString(), "Ошибка");
    EXPECT_LT(d.FreeRecords(), 0);
}

class ImageGrid : public ScheduleGrid {
  protected:
    void SetUp() override {
        ScheduleGrid::SetUp();
        DeviceModelName = "ДОНК-5.2";
        DeviceRecordSize = 1;
    }
    static void Periods(TSETUPDEVICE& d, int row, const char* p, const char* t, const char* lm,
                        const char* u) {
        d.T[row]->setEditText(p);
        d.TT[row]->setEditText(t);
        d.TLM[row]->setEditText(lm);
        d.TU[row]->setEditText(u);
    }
};

std::string Hex(const uint8_t* bytes, size_t n) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        out += (i == 0 ? "" : i % 7 == 0 ? " | " : " ") + std::string(b);
    }
    return out;
}

TEST_F(ImageGrid, BytesPerIntervalAndTheRunningTotal) {
    TSETUPDEVICE d;
    EmptyRows(d, 1);
    Type(d, 0, "1", "0", "0", "1");
    Periods(d, 0, "1", "0", "0", "0");
    EXPECT_EQ(Panels(d)[0], "18000");
    Periods(d, 0, "0", "0", "0", "0");
    EXPECT_EQ(Panels(d)[0], "0");
    EXPECT_EQ(Hex(ScheduleImage.data(), 7), "00 0e 10 00 00 00 00") << "the duration stays";

    // Every channel: 3600 s at 10, 20, 30, 60 s.
    Periods(d, 0, "10", "20", "30", "60");
    EXPECT_EQ(Panels(d)[0], std::to_string(5 * 360 + 2 * 180 + 2 * 120 + 60));

    // A total equal to the memory fits exactly.
    Periods(d, 0, "1", "0", "0", "0");
    DeviceMemorySize = 18000;
    RecalcSchedule();
    EXPECT_EQ(d.NUMB->text().toStdString(), "Свободно 0");

    // The interval that passes the memory and every one after it.
    DeviceMemorySize = 18005;
    Type(d, 1, "0", "0", "1", "1");
    Periods(d, 1, "1", "1", "1", "1");
    EXPECT_EQ(Panels(d), (std::vector<std::string>{"18000", "Ошибка", "Ошибка", "Ошибка", "Ошибка",
                                                   "Ошибка", "Ошибка", "Ошибка"}));
    EXPECT_EQ(d.NUMB->text().toStdString(), "Ошибка");
}

TEST_F(ImageGrid, ValuesTheImageCannotHoldShowAnError) {
    struct Case {
        const char* what;
        const char* h;
        const char* p;
        const char* u;
    };
    const Case cases[] = {
        {"a period above 255", "1", "256", "0"},
        {"a fourth period above 255", "1", "1", "1000"},
        {"a duration above 2^24 - 1 s", "4661", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSETUPDEVICE d;
        EmptyRows(d, 1);
        Type(d, 0, c.h, "0", "0", c.p);
        Periods(d, 0, c.p, "0", "0", c.u);
        EXPECT_EQ(Panels(d)[0], "Ошибка");
        EXPECT_EQ(d.OversizedImageIntervals(), std::vector<int>{1});
    }
}

TEST_F(ImageGrid, TheImageOfAKnownGridAndBackIntoTheGrid) {
    TSETUPDEVICE d;
    EmptyRows(d, 2);
    for (int i = 2; i < kScheduleIntervals; ++i) Periods(d, i, "0", "0", "0", "0");
    Type(d, 0, "1", "2", "3", "5");
    Periods(d, 0, "5", "10", "0", "255");
    Type(d, 1, "200", "0", "0", "1");
    Periods(d, 1, "1", "0", "0", "0");
    const std::string zeros = " | 00 00 00 00 00 00 00";
    std::string rest;
    for (int i = 2; i < kScheduleIntervals; ++i) rest += zeros;
    EXPECT_EQ(Hex(ScheduleImage.data(), ScheduleImage.size()),
              "00 0e 8b 05 0a 00 ff | 0a fc 80 01 00 00 00" + rest);

    // An image read from the instrument comes into the grid as it is.
    std::array<uint8_t, kScheduleImageBytes> image{};
    const uint8_t record[7] = {0x01, 0x51, 0x80, 2, 3, 4, 6};  // 86400 s
    std::copy(record, record + 7, image.begin() + 7 * 7);
    ShowSchedule(image);
    EXPECT_EQ(Shown(d, 7), "24:0:0");
    EXPECT_EQ(d.TU[7]->currentText(), "6");
    EXPECT_EQ(Shown(d, 0), "0:0:0");
}

TEST_F(ScheduleGrid, TheFormAsMade) {
    testsupport::WriteFileBytes(SetupIniFolder / "setup.ini",
                                "################\xc7\xe8\xec\xe0################\r\n"
                                "################A################\r\n");
    {
        TSETUPDEVICE d;
        EXPECT_EQ(SETUPDEVICE, &d);
        EXPECT_EQ(d.windowTitle(), QString("Настройка прибора"));
        EXPECT_EQ(d.H[0]->count(), 201);
        EXPECT_EQ(d.S[7]->count(), 60);
        EXPECT_EQ(d.TU[3]->count(), 256);
        EXPECT_EQ(Shown(d, 4), "0:0:1");
        EXPECT_EQ(d.T[4]->currentText(), "1");
        EXPECT_TRUE(d.TT[0]->isHidden());
        EXPECT_TRUE(d.GKCHECK[0]->isHidden());
        EXPECT_TRUE(d.GKCHECK[0]->isChecked());
        EXPECT_TRUE(d.GKLAB->isHidden());
        EXPECT_EQ(d.CountAllIntervals(), 0);
        EXPECT_EQ(d.PeriodUnitsPerSecond(), 1);
        ASSERT_EQ(d.LISTSETUP->count(), 2);
        EXPECT_EQ(d.LISTSETUP->itemText(0), QString("Зима"));
        EXPECT_EQ(d.LISTSETUP->itemText(1), QString("A"));
        EXPECT_EQ(d.LISTSETUP->currentText(), QString());
        EXPECT_EQ(d.WRITESETUP->toolTip(), QString("Записать установку в прибор"));
    }
    EXPECT_EQ(SETUPDEVICE, nullptr);
}

// A value typed into a cell and entered stays that cell's: the lists the
// user picks from keep their items in every cell, the typed one included.
TEST_F(ScheduleGrid, AnEnteredValueStaysInItsCell) {
    TSETUPDEVICE d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.H[2]->setFocus();
    d.H[2]->lineEdit()->selectAll();
    QTest::keyClicks(d.H[2]->lineEdit(), "777");
    QTest::keyClick(d.H[2]->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(d.H[2]->currentText(), "777");
    EXPECT_EQ(Shown(d, 3), "0:0:1");
    for (QComboBox* box : {d.H[2], d.H[3]}) {
        EXPECT_EQ(box->count(), 201);
        EXPECT_EQ(box->findText("777"), -1);
        EXPECT_EQ(box->itemText(200), "200");
    }
}

}  // namespace
