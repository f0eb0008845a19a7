// "Прибор" and the live tests' "Запуск прибора" clear every instrument that
// has a memory length read and confirm its final 0 by that read, against the
// whole simulated instrument: a sound clear is told and leaves the memory
// empty; a final 0 the line forges on a full memory is told not confirmed,
// changes nothing, and none of the memory the read set streaming is left for
// the next exchange.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/statusline.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "devsim/guide.h"
#include "devsim/linefaults.h"
#include "devsim/memoryclear.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/simulated_port.h"
#include "livetest/startinstrument.h"
#include "mainwindow/deviceactions.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kNotConfirmed =
    "Прибор не подтвердил, что память пуста: состояние памяти прибора неизвестно";

// How the program reaches the clear of a model.
enum class Path { Question, Dialog, LiveTest };

struct Family {
    const char* model;
    const char* simulated;
    Path path;
    uint8_t command;  // the clear's
    uint8_t read;     // the memory read's first command
    const char* cleared;
};

const Family kFamilies[] = {
    {"ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ", "ir-reader-memory", Path::Question, 'E', 'r', "Память стерта"},
    {"ДИЭЛЬКОМЕТР", "dielectric-actions", Path::Question, 2, 4, "Память стерта"},
    {"ФЕЛ-А", "fel-a-memory", Path::Dialog, 2, 4, "Память очищена"},
    {"ФЕЛ-НМ-АД", "fel-nm-ad-memory", Path::Dialog, 2, 4, "Память очищена"},
    {"ФЕЛ-ОРП1", "fel-orp1-memory", Path::Dialog, 2, 4, "Память очищена"},
    {"ФЕЛ-НМ-АС", "fel-nm-as-memory", Path::Dialog, 2, 4, "Память очищена"},
    {"КЕБ3", "keb3-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"КЕБ3-150", "keb3-150-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"КЕБ4", "keb4-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"ЛОФ-И", "lof-i-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"ЛОФ-И2", "lof-i2-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"ДОНК-3", "donk3-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"ДОНК-5", "donk5-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"ДОНК-5.2", "donk52-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"ГОЗ", "goz-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"РАСХОДОМЕР", "flowmeter-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"ТЕВО-42", "tevo42-live", Path::LiveTest, 2, 4, "Память очищена"},
    {"ГК", "gk-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"ПЕЛ-32", "pel32-memory", Path::LiveTest, 2, 4, "Память очищена"},
    {"ПЕЛ-32М", "pel32m-memory", Path::LiveTest, 2, 4, "Память очищена"},
};

class ConfirmedClears : public ::testing::Test {
  protected:
    void SetUp() override {
        devsim::RegisterEveryModel();
        ActionTimeouts().simpleClearFinalMs = 5000;
        ActionTimeouts().defectoscopeClearFinalMs = 5000;
        ctx.status = [this](const std::string& s) { status.push_back(s); };
        SetStatusWriter([this](const std::string& s) { status.push_back(s); });
        ActionWindows().felaSetup = [] {};
        ActionWindows().scenarioEditor = [] {};
    }
    void TearDown() override {
        SetStatusWriter({});
        ResetActionWindows();
        PortClose();
        DeviceModelName.clear();
    }

    // Runs the clear of family the way the program reaches it, the user
    // agreeing; what the status line said last.
    std::string Clear(const Family& f) {
        status.clear();
        CommandLineOptions.clear();
        switch (f.path) {
            case Path::Question: {
                DialogScript user({}, {true});
                RunDeviceAction(ctx, f.model);
                break;
            }
            case Path::Dialog: {
                DialogScript user({Press("OKBtn")});
                RunDeviceAction(ctx, f.model);
                break;
            }
            case Path::LiveTest: {
                DeviceModelName = f.model;
                DialogScript user({Press("OKBtn")});
                ClearMemoryAndShowSchedule(5000);
                break;
            }
        }
        // The live tests' status line is blanked a moment later: the last
        // text that is not blank.
        for (auto s = status.rbegin(); s != status.rend(); ++s)
            if (s->find_first_not_of(' ') != std::string::npos) return *s;
        return {};
    }

    DeviceActionContext ctx;
    std::vector<std::string> status;

  private:
    testsupport::Restore<DeviceActionTimeouts> timeouts_{ActionTimeouts()};
    testsupport::Restore<std::string> options_{CommandLineOptions};
};

TEST_F(ConfirmedClears, ASoundClearIsConfirmedByTheFamilysLengthRead) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.model);
        SimulatedPort port(devsim::MakeModel(f.simulated), kLineFormat8N1, 1);
        devsim::Simulator& sim = port.sim();
        ASSERT_FALSE(sim.WithModel([](devsim::Model& m) { return m.memory.empty(); }));
        EXPECT_EQ(Clear(f), f.cleared);
        EXPECT_EQ(sim.Received(), (Bytes{f.command, f.command, f.read}));
        EXPECT_TRUE(sim.WithModel([](devsim::Model& m) {
            return m.memory.empty() || m.memory == Bytes(m.memory.size(), 0xFF);
        }));
    }
}

TEST_F(ConfirmedClears, AFinalZeroTheLineForgesOnAFullMemoryIsToldNotConfirmed) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.model);
        SimulatedPort port(devsim::MakeModel(f.simulated), kLineFormat8N1, 1);
        devsim::Simulator& sim = port.sim();
        // The erase fails and leaves the memory as it was; the line makes
        // its final answer (to the second byte) a 0.
        sim.WithModel([](devsim::Model& m) {
            dynamic_cast<devsim::TwoStepClear&>(m).clearResult = 7;
            return 0;
        });
        const Bytes held = sim.WithModel([](devsim::Model& m) { return m.memory; });
        sim.SetLineFaults({{.kind = devsim::LineFaultKind::SpoilByte, .exchange = 1, .becomes = 0}});
        EXPECT_EQ(Clear(f), kNotConfirmed);
        EXPECT_EQ(sim.WithModel([](devsim::Model& m) { return m.memory; }), held);
        const Bytes sent = sim.Received();
        ASSERT_EQ(sent.size(), 3u) << sim.LineFaultReport();
        EXPECT_EQ(sent.back(), f.read);
        // Everything the read set going was taken before the clear ended:
        // the instrument has nothing more to send into the next exchange.
        EXPECT_TRUE(sim.Line().answered);
    }
}

}  // namespace
