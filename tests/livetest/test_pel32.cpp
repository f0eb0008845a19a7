// links: orvik_mainwindow
// The gamma tools' live test against the simulated ПЕЛ-32М: what a tick sends
// in either dialect and shows, the calibrated count through the table's
// gamma record, a write the instrument's table has no room for refused before
// a byte goes, a count that did not come, the photomultiplier switch held
// apart from the polls, the photomultiplier left off at the end, and the
// start of the instrument; the counting window opened and closed on top of
// the window's modal run.

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>

#include "base/calibration_series.h"
#include "base/devicetable.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/statusline.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/legendflt.h"
#include "link/simulated_port.h"
#include "livetest/cntrfeu.h"
#include "livetest/feuboard.h"
#include "livetest/liveplot.h"
#include "livetest/pel32.h"
#include "programming/scheduledialog.h"
#include "setupwindows_support.h"
#include "tablefill_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

class GammaWindow : public ::testing::Test {
  protected:
    void SetUp() override { DeleteCalibrationSeries(); }
    void TearDown() override {
        window.reset();
        port.reset();
        DeviceModelName.clear();
    }
    void Open(std::function<void(devsim::ByteMemoryModel&)> set = {},
              const char* model = "ПЕЛ-32М") {
        auto tool = devsim::MakeByteMemoryModel("pel32m-memory");
        if (set) set(*tool);
        port = std::make_unique<SimulatedPort>(std::move(tool), kLineFormat8N1);
        PortClose();
        DeviceModelName = model;
        window = std::make_unique<TPEL32>();
        window->show();
        window->TIMEPRT->stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->PollSession()->Running(); }, 10000));
    }
    template <class F>
    auto Board(F&& f) {
        return port->sim().WithModel(
            [&](devsim::Model& m) { return f(static_cast<devsim::ByteMemoryModel&>(m).board); });
    }
    void Tick() {
        const uint32_t before = window->TicksApplied();
        window->TIMEPRTTimer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->TicksApplied() > before; }, 30000));
    }
    std::string Text(const QLabel* label) const { return label->text().toStdString(); }
    static size_t Points(const char* name, const LivePlot* plot) {
        DATAFLOAT* s = plot->Series(name);
        return s ? s->NumbElements() - 1 : 0;
    }

    testsupport::TempDir dir;
    testsupport::RestoreWorkFolders folders_;
    testsupport::Restore<std::string> options_{CommandLineOptions, ""};
    testsupport::Restore<int> clearFinal_{TPEL32::ClearFinalMs, 2000};
    testsupport::Restore<int> feuWait_{TPEL32::FeuReturnWaitMs, 0};
    std::unique_ptr<SimulatedPort> port;
    std::unique_ptr<TPEL32> window;
};

TEST_F(GammaWindow, ATickAsksInEitherDialect) {
    const struct {
        const char* options;
        std::string sent;
        const char* voltage;
    } cases[] = {
        {"", std::string("\x13\x01\x05", 3), "12.0"},
        {"/modbus", ":039D", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        CommandLineOptions = c.options;
        Open([](devsim::ByteMemoryModel& m) {
            m.board.counts = [](double, bool, uint32_t k) { return 1000 + k; };
        });
        EXPECT_EQ(window->windowTitle(), "ПЕЛ-32М");
        port->sim().ClearReceived();
        Tick();
        Tick();
        const Bytes sent = port->sim().Received();
        EXPECT_EQ(std::string(sent.begin(), sent.end()), c.sent + c.sent);
        EXPECT_EQ(Text(window->VALU), c.voltage);
        EXPECT_EQ(Text(window->VALGK), "1001");
        EXPECT_EQ(Points("GK", window->Plot()), 2u);
        window.reset();
        port.reset();
    }
}

TEST_F(GammaWindow, CalibratedCountThroughTheGammaRecord) {
    const struct {
        const char* what;
        std::array<uint8_t, 256> table;
        std::vector<std::pair<uint32_t, const char*>> shown;  // count, PHGK
    } cases[] = {
        {"two points",
         devsim::DeviceTable({devsim::TablePoints(4, {{100, 10}, {200, 20}})}),
         {{300, " 3.000"}, {150, " 1.500"}}},
        {"one point", devsim::DeviceTable({devsim::TablePoints(4, {{100, 10}})}), {{300, ""}}},
        {"another kind first",
         devsim::DeviceTable({devsim::TablePoints(1, {{1000, 0}, {2000, 1000}}),
                              devsim::TablePoints(4, {{100, 10}, {200, 20}})}),
         {{300, " 3.000"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> counts;
        for (const auto& s : c.shown) counts.push_back(s.first);
        Open([&](devsim::ByteMemoryModel& m) {
            m.calibrationTable = c.table;
            m.board.counts = [counts](double, bool, uint32_t k) {
                return counts[std::min<size_t>(k, counts.size() - 1)];
            };
        });
        for (const auto& [count, text] : c.shown) {
            Tick();
            EXPECT_EQ(Text(window->VALGK), std::to_string(count));
            EXPECT_EQ(Text(window->PHGK), text);
        }
        window.reset();
        port.reset();
        EXPECT_EQ(DeleteCalibrationSeries(), 0u);  // the window took its series with it
    }
}

// The table this window writes puts the temperatures before the gamma
// record: a calibration file holding both, written into the instrument,
// comes back whole when the window opens again.
TEST_F(GammaWindow, TheCalibrationWrittenComesBackWithTheWindow) {
    testsupport::Restore<std::filesystem::path> klbBase{KlbBaseFolder, dir.path()};
    testsupport::Restore<std::filesystem::path> klbPath{KlbFilePath};
    const auto counts = [](double, bool, uint32_t) { return 300u; };
    Open([&](devsim::ByteMemoryModel& m) {
        m.calibrationTable = {};
        m.board.counts = counts;
    });
    // The user's file: a temperature and a gamma calibration.
    const std::filesystem::path folder = dir / "Колибровки" / "ПЕЛ-32М";
    std::filesystem::create_directories(folder);
    for (const auto& [name, points] :
         {std::pair{"Температура&KOLIBR",
                    std::vector<std::pair<float, float>>{{1000, 0}, {2000, 100}}},
          std::pair{"ГК&KOLIBR", std::vector<std::pair<float, float>>{{100, 1}, {200, 2}}}}) {
        DATAFLOAT* d = new_DATAFLOAT(name, 16, nullptr);
        for (const auto& [code, value] : points) d->SetData(&value, code);
    }
    ASSERT_TRUE(SaveCalibrationsToKlb(folder / "gamma.klb"));
    DeleteCalibrationSeries();
    {
        DialogScript user({Fill({{"DEVICENAME", "ПЕЛ-32М"}, {"KLBNAME", "gamma"}}, "OKBtn")});
        window->LOADTAR->click();
        // Told with the file and its sensors.
        EXPECT_EQ(user.messageCaptions, std::vector<std::string>{"Сообщение"});
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_TRUE(user.messages[0].starts_with("Загружены калибровки из файла " +
                                                 (folder / "gamma.klb").string()))
            << user.messages[0];
        EXPECT_NE(user.messages[0].find("ГК"), std::string::npos) << user.messages[0];
    }
    ASSERT_EQ(CalibrationPointsOf("ГК&KOLIBR").size(), 2u);
    {
        DialogScript user({Press("Button1")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
    }
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);

    // Closed and opened again on the same instrument.
    window.reset();
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);
    window = std::make_unique<TPEL32>();
    window->show();
    window->TIMEPRT->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->PollSession()->Running(); }, 10000));
    EXPECT_EQ(CalibrationPointsOf("ГК&KOLIBR").size(), 2u);
    EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 2u);
    Tick();
    EXPECT_EQ(Text(window->PHGK), " 3.000");
    EXPECT_TRUE(window->MEMOKLB->toPlainText().contains("ГК"));
}

// The instrument's table as another window wrote it: temperatures, a
// pressure table keyed in tenths of a degree (a repeated code in it), two
// keyed by raw codes behind their marker (one key beyond what tenths of a
// degree hold), dielectric and gamma. A write from this window gives back
// every record it did not change byte for byte, in its place; a gamma point
// captured here rebuilds the gamma record alone.
TEST_F(GammaWindow, AWriteGivesBackWhatItDidNotChange) {
    using devsim::DeviceTable;
    using devsim::TablePoints;
    const std::vector<Bytes> kept = {
        TablePoints(1, {{1000, -205}, {2000, 400}}),
        devsim::TableCountedPoints(3, {{500, 100}, {600, 200}}),
        devsim::TablePressure(200, 100, 50, {5000, 5000, 6000}),
        devsim::TableRawKeys(),
        devsim::TablePressure(200, 0, 10, {7000, 8000}),
        devsim::TableCountedPressure(40000, 0, 100, {9000, 9500}),
        TablePoints(5, {{100, 10}, {200, 20}}),
    };
    const auto tableOf = [&](const Bytes& gamma) {
        std::array<uint8_t, 256> t{};
        size_t at = 0;
        for (const Bytes& r : kept)
            for (uint8_t b : r) t[at++] = b;
        for (uint8_t b : gamma) t[at++] = b;
        return t;
    };
    const std::array<uint8_t, 256> table = tableOf(TablePoints(4, {{100, 10}, {200, 20}}));
    const struct {
        const char* what;
        bool capture;  // a gamma point at the count 300, 3.0
        std::array<uint8_t, 256> want;
    } cases[] = {
        {"untouched", false, table},
        {"a gamma point captured", true,
         tableOf(TablePoints(4, {{100, 10}, {200, 20}, {300, 30}}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open([&](devsim::ByteMemoryModel& m) {
            m.calibrationTable = table;
            m.board.counts = [](double, bool, uint32_t) { return 300u; };
        });
        if (c.capture) {
            window->STARTSTOP->click();
            Tick();
            window->STARTSTOP->click();
            ASSERT_EQ(Text(window->MIDVALGK), "300");
            QTest::keyClicks(window->PHVALGK, "3");
            window->ADDGK->click();
        }
        {
            DialogScript user({Press("Button1")});
            EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
            EXPECT_EQ(user.messages, std::vector<std::string>{});
        }
        EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);
        EXPECT_EQ(port->sim().WithModel([](devsim::Model& m) {
            return static_cast<devsim::ByteMemoryModel&>(m).calibrationTable;
        }),
                  c.want);
        window.reset();
        port.reset();
    }
}

// The instrument's table a few bytes short of full, its gamma record last: a
// gamma point captured here goes in while the table has room for it; past
// that the write is refused before a byte goes, naming ГК and the bytes
// missing, and the instrument reads back the table it had. The window keeps
// its series, the new point included.
TEST_F(GammaWindow, AWriteThatDoesNotFitIsRefusedBeforeAByteGoes) {
    std::vector<DeviceTableSource> roomy = tablefill::GammaSeries();
    roomy[4] = tablefill::Pressure(30, 13);  // 3 bytes fewer: 5 left
    const struct {
        const char* what;
        std::vector<DeviceTableSource> held;
        const char* refusal;  // none: written
    } cases[] = {
        {"room for the point", roomy, nullptr},
        {"two bytes short", tablefill::GammaSeries(),
         "Калибровку \"ГК\" нельзя записать в прибор: в таблице прибора не хватает 2 байт"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceTableBuild held = BuildDeviceTable(c.held, GammaTableOrder(), false);
        ASSERT_TRUE(held.ok()) << held.error;
        Open([&](devsim::ByteMemoryModel& m) {
            m.calibrationTable = held.table;
            m.board.counts = [](double, bool, uint32_t) { return 800u; };
        });
        window->STARTSTOP->click();
        Tick();
        window->STARTSTOP->click();
        ASSERT_EQ(Text(window->MIDVALGK), "800");
        QTest::keyClicks(window->PHVALGK, "7");
        window->ADDGK->click();
        ASSERT_EQ(CalibrationPointsOf("ГК&KOLIBR").size(), 8u);

        port->sim().ClearReceived();
        {
            DialogScript user({Press("Button1")});
            EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
            // The refusal in a message box, whole.
            EXPECT_EQ(user.messages,
                      c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
        }
        const std::optional<std::array<uint8_t, 256>> back =
            window->PollSession()->Exclusive([] { return ReadDeviceCalibrationTable(); });
        ASSERT_TRUE(back);
        if (c.refusal) {
            EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErrorText);
            EXPECT_EQ(port->sim().Received(), Bytes{17});  // the read back alone
            EXPECT_EQ(*back, held.table);
        } else {
            EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);
            const DeviceTableContent written = ParseDeviceTable(*back, kKolibrSuffix);
            EXPECT_EQ(written.end, 255u);
            ASSERT_EQ(written.series.size(), c.held.size());
            EXPECT_EQ(written.series.back().points.size(), 8u);
        }
        EXPECT_EQ(CalibrationPointsOf("ГК&KOLIBR").size(), 8u);
        EXPECT_EQ(CalibrationPointsOf("Давление20.00&KOLIBR").size(), 15u);
        window.reset();
        port.reset();
    }
}

// The instrument holds a temperature of 15 points, a dielectric of 31 and a
// gamma calibration; the user loads a file holding the gamma alone and
// writes. The load replaces the gamma only; the write gives back the
// temperature and dielectric records byte for byte with the file's gamma
// after them while the table holds them (253 bytes), and refuses a gamma one
// point longer (257 bytes) before a byte goes, in a message box.
TEST_F(GammaWindow, AGammaFileLoadedAndWrittenKeepsTheOtherCalibrations) {
    testsupport::Restore<std::filesystem::path> klbBase{KlbBaseFolder, dir.path()};
    testsupport::Restore<std::filesystem::path> klbPath{KlbFilePath};
    const DeviceTableSource temperature = tablefill::Evenly("Температура&KOLIBR", 15, 1000, 5);
    const DeviceTableSource dielectric = tablefill::Evenly("Диэлькометр&KOLIBR", 31, 100, 1);
    const DeviceTableBuild held =
        BuildDeviceTable({temperature, dielectric, tablefill::Evenly("ГК&KOLIBR", 2, 100, 1)},
                         GammaTableOrder(), false);
    ASSERT_TRUE(held.ok()) << held.error;
    const std::filesystem::path folder = dir / "Колибровки" / "ПЕЛ-32М";
    std::filesystem::create_directories(folder);
    const struct {
        int points;  // of the file's gamma
        const char* refusal;
    } cases[] = {
        {16, nullptr},
        {17, "Калибровку \"ГК\" нельзя записать в прибор: в таблице прибора не хватает 1 байта"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        const DeviceTableSource gamma = tablefill::Evenly("ГК&KOLIBR", c.points, 100, 2);
        std::string klb = "################c################\r\n[ГК]\r\n";
        for (const CalibrationPoint& p : gamma.points) {
            char line[64];
            std::snprintf(line, sizeof line, "%.3f %.0f\r\n", double(p.Value), double(p.Code));
            klb += line;
        }
        testsupport::WriteFileBytes(folder / "gamma.klb", grafon::ToCp1251(klb));
        Open([&](devsim::ByteMemoryModel& m) { m.calibrationTable = held.table; });
        {
            DialogScript user({Fill({{"DEVICENAME", "ПЕЛ-32М"}, {"KLBNAME", "gamma"}}, "OKBtn")});
            window->LOADTAR->click();
        }
        EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 15u);
        EXPECT_EQ(CalibrationPointsOf("Диэлькометр&KOLIBR").size(), 31u);
        EXPECT_EQ(CalibrationPointsOf("ГК&KOLIBR").size(), size_t(c.points));

        port->sim().ClearReceived();
        {
            DialogScript user({Press("Button1")});
            EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
            EXPECT_EQ(user.messages,
                      c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
        }
        const std::array<uint8_t, 256> table = port->sim().WithModel([](devsim::Model& m) {
            return static_cast<devsim::ByteMemoryModel&>(m).calibrationTable;
        });
        if (c.refusal) {
            EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErrorText);
            EXPECT_EQ(port->sim().Received(), Bytes{});
            EXPECT_EQ(table, held.table);
        } else {
            EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);
            const DeviceTableBuild want =
                BuildDeviceTable({temperature, dielectric, gamma}, GammaTableOrder(), false);
            ASSERT_TRUE(want.ok()) << want.error;
            EXPECT_EQ(table, want.table);
            // The two records the instrument held, byte for byte.
            EXPECT_TRUE(std::equal(table.begin(), table.begin() + 61 + 126, held.table.begin()));
            EXPECT_EQ(ParseDeviceTable(table, kKolibrSuffix).end, 253u);
        }
        window.reset();
        port.reset();
    }
}

TEST_F(GammaWindow, ACountThatDidNotComeIsNoCount) {
    for (const char* options : {"", "/modbus"}) {
        SCOPED_TRACE(options);
        CommandLineOptions = options;
        Open([](devsim::ByteMemoryModel& m) {
            m.board.counts = [](double, bool, uint32_t k) { return 100 + 10 * k; };
        });
        window->STARTSTOP->click();
        Tick();  // 100
        // A count cut to two bytes, or a frame cut short.
        devsim::Fault cut{.kind = devsim::FaultKind::ShortReply, .keepBytes = 2};
        if (*options)
            cut.frame = "03";
        else
            cut.code = kFeuReadCounts;
        port->sim().AddFault(cut);
        Tick();
        EXPECT_EQ(Text(window->VALGK), "Ошибка");
        Tick();  // 120
        EXPECT_EQ(Text(window->ACCNUM), "3");
        EXPECT_EQ(Text(window->MIDVALGK), "110");
        EXPECT_EQ(Points("GK", window->Plot()), 2u);
        EXPECT_EQ(Points("TIME", window->Plot()), 4u);  // (0, 0) and the three ticks
        window.reset();
        port.reset();
    }
}

// The plot's first scale holds the first counts and starts at zero, as a
// count is never negative: counts of 10 to 12, none at all, and counts
// near the top of the 24-bit range.
TEST_F(GammaWindow, FirstScaleHoldsTheCountsFromZero) {
    const struct {
        const char* what;
        std::vector<uint32_t> counts;
    } cases[] = {
        {"10 to 12", {10, 12, 11, 10, 12}},
        {"zero", {0, 0, 0}},
        {"large", {16000000, 16700000, 16500000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> counts = c.counts;
        Open([&](devsim::ByteMemoryModel& m) {
            m.board.counts = [counts](double, bool, uint32_t k) {
                return counts[std::min<size_t>(k, counts.size() - 1)];
            };
        });
        // Each tick paints what came before it.
        for (size_t i = 0; i <= counts.size(); ++i) Tick();
        const LEGENDFLT* legend = window->Plot()->Series("GK")->LegendFlt();
        ASSERT_NE(legend, nullptr);
        // Pulses counted, not the codes of an ADC.
        EXPECT_EQ(window->Plot()->Series("GK")->LegParam().TITLEO, "ГК, имп");
        const auto [lo, hi] = std::minmax_element(counts.begin(), counts.end());
        EXPECT_GE(legend->LowerValue, 0.0f);
        EXPECT_LE(legend->LowerValue, float(*lo));
        EXPECT_GE(legend->UpperValue, float(*hi));
        EXPECT_GT(legend->UpperValue, legend->LowerValue);
        window.reset();
        port.reset();
    }
}

TEST_F(GammaWindow, SwitchGoesBetweenPollsAndOnlyOnAnOpenPort) {
    Open();
    window->TIMEPRT->setInterval(1);  // ticks as fast as they come
    window->TIMEPRT->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->TicksApplied() >= 3; }, 30000));
    EXPECT_EQ(window->FEUONOFF->text(), "Включить ФЭУ");
    window->FEUONOFF->click();
    EXPECT_EQ(window->FEUONOFF->text(), "Выключить ФЭУ");
    EXPECT_FALSE(window->PhotomultiplierOnNext());
    const uint32_t at = window->TicksApplied();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->TicksApplied() >= at + 3; }, 30000));
    window->FEUONOFF->click();
    EXPECT_EQ(window->FEUONOFF->text(), "Включить ФЭУ");
    window->TIMEPRT->stop();
    EXPECT_EQ(Board([](devsim::FeuBoard& b) { return b.switches; }),
              (std::vector<bool>{true, false}));
    // Each switch byte comes after a whole poll, and the polls go on after it.
    const Bytes sent = port->sim().Received();
    for (uint8_t command : {kFeuOn, kFeuOff}) {
        const auto it = std::find(sent.begin(), sent.end(), command);
        ASSERT_NE(it, sent.end());
        ASSERT_GE(it - sent.begin(), 3);
        EXPECT_EQ(Bytes(it - 3, it), (Bytes{19, 1, 5}));
        if (it + 1 != sent.end()) {
            EXPECT_EQ(it[1], 19);
        }
    }

    // With the port gone the button stays as it was.
    window->TIMEPRT->stop();
    const std::string path = PortName;
    PortName = dir.path() / "none";
    PortClose();
    window->FEUONOFF->click();
    window->TIMEPRT->stop();
    EXPECT_EQ(window->FEUONOFF->text(), "Включить ФЭУ");
    EXPECT_TRUE(window->PhotomultiplierOnNext());
    PortName = path;
}

TEST_F(GammaWindow, ClosingLeavesThePhotomultiplierOff) {
    Open();
    window->FEUONOFF->click();
    window->TIMEPRT->stop();
    Tick();
    window->close();
    EXPECT_FALSE(window->PollSession()->Running());
    EXPECT_EQ(Board([](devsim::FeuBoard& b) { return b.switches; }),
              (std::vector<bool>{true, false}));
    EXPECT_EQ(port->sim().Received().back(), kFeuOff);
    EXPECT_FALSE(PortHandle.IsOpen());
}

TEST_F(GammaWindow, CountingCharacteristicLeavesTheTestWhereItWas) {
    Open();
    window->FEUONOFF->click();
    window->TIMEPRT->stop();
    EXPECT_EQ(window->FEUONOFF->text(), "Выключить ФЭУ");
    Tick();
    const size_t series = window->Plot()->Series("GK")->NumbElements();
    const uint32_t applied = window->TicksApplied();
    port->sim().ClearReceived();
    window->FEU->click();
    ASSERT_TRUE(window->CountingOpen());
    TCNTRFEU* counting = window->CountingWindow();
    ASSERT_NE(counting, nullptr);
    // While the counting window is open this one is hidden and a tick
    // asked for waits.
    EXPECT_TRUE(counting->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->PollSuspended());
    window->TIMEPRTTimer();
    counting->reject();
    // The tick is served once the counting window has switched the
    // photomultiplier off and closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->TicksApplied() > applied; }, 30000));
    window->TIMEPRT->stop();
    EXPECT_FALSE(window->CountingOpen());
    const Bytes sent = port->sim().Received();
    const auto off = std::find(sent.rbegin(), sent.rend(), kFeuOff);
    ASSERT_NE(off, sent.rend());
    EXPECT_EQ(std::find(sent.begin(), off.base(), uint8_t(19)), off.base());
    EXPECT_NE(std::find(off.base(), sent.end(), uint8_t(19)), sent.end());
    EXPECT_TRUE(window->isVisible());
    // The counting window leaves the photomultiplier off.
    EXPECT_EQ(window->FEUONOFF->text(), "Включить ФЭУ");
    EXPECT_TRUE(window->PhotomultiplierOnNext());
    // The test goes on with its plot.
    Tick();
    EXPECT_EQ(window->Plot()->Series("GK")->NumbElements(), series + 2);
}

// The device action's path: the gamma window in its modal run, the counting
// window opened from it and closed by its close box. The modal run goes on
// with the window shown and polling again, a second press while the counting
// window is open opens nothing, and once the gamma window closes nothing
// modal is left over the main window.
TEST_F(GammaWindow, CountingWindowClosedByItsCloseBoxBringsTheModalTestBack) {
    Open();
    window->hide();
    QPushButton mainButton("Прибор");
    mainButton.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainButton));
    QSignalSpy taken(&mainButton, &QPushButton::clicked);
    // As the user clicks: through the window system, where a modal window
    // blocks the others.
    const auto clickMain = [&] {
        QTest::mouseClick(mainButton.windowHandle(), Qt::LeftButton, {},
                          mainButton.rect().center());
    };

    bool closedByUs = false;
    QTimer::singleShot(0, window.get(), [&] {
        window->FEU->click();
        TCNTRFEU* counting = window->CountingWindow();
        ASSERT_NE(counting, nullptr);
        EXPECT_TRUE(counting->isVisible());
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(window->PollSuspended());
        EXPECT_FALSE(window->TIMEPRT->isActive());
        for (QWidget* b : std::initializer_list<QWidget*>{window->FEU, window->FEUONOFF,
                                                          window->STARTSTOP, window->SpeedButton1})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // A second press opens no second counting window.
        window->FEU->click();
        window->FEUClick();
        EXPECT_EQ(window->CountingWindow(), counting);
        size_t countingWindows = 0;
        for (QWidget* w : qApp->topLevelWidgets())
            if (qobject_cast<TCNTRFEU*>(w)) ++countingWindows;
        EXPECT_EQ(countingWindows, 1u);
        clickMain();
        EXPECT_EQ(taken.count(), 0);

        // The close box.
        QPointer<TCNTRFEU> gone(counting);
        EXPECT_TRUE(counting->close());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->CountingOpen() && !gone; }, 30000));
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->PollSuspended());
        EXPECT_TRUE(window->TIMEPRT->isActive());
        EXPECT_TRUE(window->FEU->isEnabled());
        // Polling again.
        window->TIMEPRT->stop();
        const uint32_t applied = window->TicksApplied();
        window->TIMEPRTTimer();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->TicksApplied() > applied; }, 30000));
        // Still in its modal run: a later event of the run closes it.
        QTimer::singleShot(0, window.get(), [&] {
            closedByUs = true;
            window->reject();
        });
    });
    window->exec();
    EXPECT_TRUE(closedByUs);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    clickMain();
    EXPECT_EQ(taken.count(), 1);
}

TEST_F(GammaWindow, StartingTheInstrumentClearsAndOpensTheGammaSchedule) {
    ProgramSetupWindowsInstalled setups;
    for (const char* options : {"", "/modbus"}) {
        SCOPED_TRACE(options);
        CommandLineOptions = options;
        Open();
        Tick();
        port->sim().ClearReceived();
        std::vector<std::string> status;
        SetStatusWriter([&](const std::string& text) { status.push_back(text); });
        uint32_t record = 0;
        {
            DialogScript user({Press("OKBtn"), [&](QDialog& d) {
                                   record = DeviceRecordSize;
                                   d.reject();
                               }});
            window->SpeedButton1->click();
            EXPECT_EQ(user.shown,
                      (std::vector<std::string>{"Очистка памяти", "Настройка прибора"}));
        }
        SetStatusWriter({});
        EXPECT_EQ(record, 5u);
        ASSERT_GE(status.size(), 2u);
        EXPECT_EQ(status[1], "Память очищена");
        const Bytes sent = port->sim().Received();
        // Off first in the frame dialect only, then the clear, then the three schedule reads.
        const Bytes head = *options ? Bytes{kFeuOff, 2, 2} : Bytes{2, 2};
        ASSERT_GE(sent.size(), head.size());
        EXPECT_EQ(Bytes(sent.begin(), sent.begin() + ptrdiff_t(head.size())), head);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), uint8_t(9)), 3);
        EXPECT_FALSE(window->PollSession()->Running());
        EXPECT_EQ(DeleteCalibrationSeries(), 0u);
        window.reset();
        port.reset();
    }
}

}  // namespace

namespace {

// A ".klb" file of the gamma window's instrument, as the load dialog finds it.
std::filesystem::path WriteGammaKlb(const std::filesystem::path& base, const std::string& text) {
    const std::filesystem::path folder = base / "Колибровки" / "ПЕЛ-32М";
    std::filesystem::create_directories(folder);
    testsupport::WriteFileBytes(folder / "gamma.klb", grafon::ToCp1251(text));
    return folder / "gamma.klb";
}

DialogScript::Step ChooseGammaKlb() {
    return Fill({{"DEVICENAME", "ПЕЛ-32М"}, {"KLBNAME", "gamma"}}, "OKBtn");
}

}  // namespace

// A gamma point captured at the count 25 and not saved: a file holding the
// gamma asks first, naming it; "Нет" keeps the point (and the close question
// still counts it), "Да" loads the file's. A file without the gamma asks
// nothing.
TEST_F(GammaWindow, ALoadAsksBeforeItReplacesCapturedPoints) {
    testsupport::Restore<std::filesystem::path> klbBase{KlbBaseFolder, dir.path()};
    testsupport::Restore<std::filesystem::path> klbPath{KlbFilePath};
    const struct {
        const char* what;
        const char* file;
        std::deque<bool> answers;  // to the question, when asked
        size_t unsavedAfter;
        std::vector<std::pair<float, float>> gammaAfter;  // {code, value}
    } cases[] = {
        {"Нет", "[ГК]\r\n1.000 100\r\n2.000 200\r\n", {false}, 1, {{25, 1250}}},
        {"Да", "[ГК]\r\n1.000 100\r\n2.000 200\r\n", {true}, 0, {{100, 1}, {200, 2}}},
        {"no gamma in the file",
         "[Температура]\r\n0.000 1000\r\n100.000 2000\r\n",
         {},
         1,
         {{25, 1250}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = WriteGammaKlb(
            dir.path(), std::string("################c################\r\n") + c.file);
        Open([](devsim::ByteMemoryModel& m) {
            m.calibrationTable = {};
            m.board.counts = [](double, bool, uint32_t) { return 25u; };
        });
        window->STARTSTOP->click();
        Tick();
        window->STARTSTOP->click();
        ASSERT_EQ(Text(window->MIDVALGK), "25");
        QTest::keyClicks(window->PHVALGK, "1250");
        window->ADDGK->click();
        ASSERT_EQ(window->UnsavedPoints(), 1u);
        {
            DialogScript user({ChooseGammaKlb()}, c.answers);
            window->LOADTAR->click();
            if (c.answers.empty()) {
                EXPECT_TRUE(user.questions.empty());
            } else {
                EXPECT_EQ(user.questions,
                          std::vector<std::string>{
                              "Предупреждение: Калибровки из файла " + file.string() +
                              " заменят точки, снятые в окне и не сохранённые ни в файл, ни в "
                              "прибор: ГК (1 точка). Загрузить ?"});
            }
            EXPECT_EQ(user.messages.size(), c.answers == std::deque<bool>{false} ? 0u : 1u);
        }
        EXPECT_EQ(window->UnsavedPoints(), c.unsavedAfter);
        std::vector<std::pair<float, float>> gamma;
        for (const CalibrationPoint& p : CalibrationPointsOf("ГК&KOLIBR"))
            gamma.emplace_back(p.Code, p.Value);
        EXPECT_EQ(gamma, c.gammaAfter);
        // The close question counts what is left unsaved.
        DialogScript user({}, std::deque<bool>(c.unsavedAfter, true));
        window->close();
        window.reset();
        port.reset();
    }
}

// A file whose two chapters both hold the gamma: the newer chapter (the
// last, as a save puts it) is the one the window converts with and the one
// it writes into the instrument, and the load says which it took.
TEST_F(GammaWindow, TheChapterTakenIsTheOneConvertedAndWritten) {
    testsupport::Restore<std::filesystem::path> klbBase{KlbBaseFolder, dir.path()};
    testsupport::Restore<std::filesystem::path> klbPath{KlbFilePath};
    const std::filesystem::path file =
        WriteGammaKlb(dir.path(),
                      "################1дек2026 10_0_0################\r\n"
                      "[ГК]\r\n0.000 0\r\n3.750 350\r\n[Температура]\r\n0.000 1000\r\n"
                      "100.000 2000\r\n"
                      "################2дек2026 10_0_0################\r\n"
                      "[ГК]\r\n0.000 0\r\n7.500 350\r\n");
    Open([](devsim::ByteMemoryModel& m) {
        m.calibrationTable = {};
        m.board.counts = [](double, bool, uint32_t) { return 350u; };
    });
    {
        DialogScript user({ChooseGammaKlb()});
        window->LOADTAR->click();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0], "Загружены калибровки из файла " + file.string() +
                                        ": ГК (из раздела \"2дек2026 10_0_0\"), Температура");
    }
    Tick();
    EXPECT_EQ(Text(window->PHGK), " 7.500");
    {
        DialogScript user({Press("Button1")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
    }
    ASSERT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);
    const std::array<uint8_t, 256> table = port->sim().WithModel(
        [](devsim::Model& m) { return static_cast<devsim::ByteMemoryModel&>(m).calibrationTable; });
    const DeviceTableContent written = ParseDeviceTable(table, kKolibrSuffix);
    const auto gamma =
        std::find_if(written.series.begin(), written.series.end(),
                     [](const DeviceTableSeries& s) { return s.name == "ГК&KOLIBR"; });
    ASSERT_NE(gamma, written.series.end());
    EXPECT_EQ(ConvertByCalibration(gamma->points, 350.0f), 7.5f);
}

// Lines of the file that do not read as "value code" are named in the
// load's message; blank lines are passed over in silence; a decimal comma
// reads as a point; a sensor none of whose lines read keeps the window's
// calibration (the instrument's temperature here) and is named.
TEST_F(GammaWindow, ALoadNamesTheLinesItCouldNotRead) {
    testsupport::Restore<std::filesystem::path> klbBase{KlbBaseFolder, dir.path()};
    testsupport::Restore<std::filesystem::path> klbPath{KlbFilePath};
    const std::filesystem::path file =
        WriteGammaKlb(dir.path(),
                      "################c################\r\n"
                      "[ГК]\r\n0,5 100\r\n\r\nабв где\r\n   \r\n3.000 300\r\n"
                      "[Температура]\r\nнет чисел\r\n");
    Open([](devsim::ByteMemoryModel& m) {
        m.calibrationTable =
            devsim::DeviceTable({devsim::TablePoints(1, {{1000, 0}, {2000, 1000}})});
    });
    const CalibrationPoints temperature = CalibrationPointsOf("Температура&KOLIBR");
    ASSERT_EQ(temperature.size(), 2u);
    {
        DialogScript user({ChooseGammaKlb()});
        window->LOADTAR->click();
        EXPECT_EQ(user.messageCaptions, std::vector<std::string>{"Предупреждение"});
        EXPECT_EQ(user.messages,
                  std::vector<std::string>{
                      "Загружены калибровки из файла " + file.string() +
                      ": ГК\nНе загружены, ни одна строка не прочитана (в окне оставлены "
                      "прежние): Температура\nПропущены строки, не прочитанные как \"значение "
                      "код\":\nГК: \"абв где\"\nТемпература: \"нет чисел\""});
    }
    std::vector<std::pair<float, float>> gamma;
    for (const CalibrationPoint& p : CalibrationPointsOf("ГК&KOLIBR"))
        gamma.emplace_back(p.Code, p.Value);
    EXPECT_EQ(gamma, (std::vector<std::pair<float, float>>{{100, 0.5f}, {300, 3.0f}}));
    const CalibrationPoints kept = CalibrationPointsOf("Температура&KOLIBR");
    ASSERT_EQ(kept.size(), temperature.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].Code, temperature[i].Code);
        EXPECT_EQ(kept[i].Value, temperature[i].Value);
    }
}

// What the instrument's table holds past its records (headers of no point
// that end its reading) stays there through the window's writes: the
// untouched window writes back the table it read, and writing twice gives
// the same bytes, a captured gamma point or not.
TEST_F(GammaWindow, AWriteKeepsWhatLayPastTheRecords) {
    using devsim::TablePoints;
    const Bytes gamma = TablePoints(4, {{100, 10}, {200, 20}});
    const struct {
        const char* what;
        Bytes tail;
    } tails[] = {
        {"a temperature header", {0x01}},
        {"a temperature and a pressure header", {0x01, 0x00, 0x02}},
        {"a length of 0", {0x04, 0x00, 0x01, 0x02}},
    };
    for (const auto& t : tails) {
        for (const bool capture : {false, true}) {
            SCOPED_TRACE(std::string(t.what) + (capture ? ", a point captured" : ""));
            std::array<uint8_t, 256> table{};
            size_t at = 0;
            for (const Bytes* part : {&gamma, &t.tail})
                for (uint8_t b : *part) table[at++] = b;
            Open([&](devsim::ByteMemoryModel& m) {
                m.calibrationTable = table;
                m.board.counts = [](double, bool, uint32_t) { return 300u; };
            });
            if (capture) {
                window->STARTSTOP->click();
                Tick();
                window->STARTSTOP->click();
                QTest::keyClicks(window->PHVALGK, "3");
                window->ADDGK->click();
            }
            const auto held = [&] {
                return port->sim().WithModel([](devsim::Model& m) {
                    return static_cast<devsim::ByteMemoryModel&>(m).calibrationTable;
                });
            };
            std::vector<std::array<uint8_t, 256>> written;
            for (int write = 0; write < 2; ++write) {
                DialogScript user({Press("Button1")});
                EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
                EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);
                written.push_back(held());
            }
            EXPECT_EQ(written[0], written[1]);
            const Bytes want = capture ? TablePoints(4, {{100, 10}, {200, 20}, {300, 30}}) : gamma;
            EXPECT_TRUE(std::equal(want.begin(), want.end(), written[0].begin()));
            EXPECT_TRUE(
                std::equal(t.tail.begin(), t.tail.end(), written[0].begin() + long(want.size())));
            window.reset();
            port.reset();
        }
    }
}
