// labels: thread
// The read-out on a worker thread under the progress window: the window
// shows what has come, and "Прервать" stops the read within one block.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "base/progressform.h"
#include "common/support.h"
#include "devsim/models_memory.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "records/memoryreadout.h"

namespace {

TProgressForm* VisibleProgressForm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TProgressForm*>(w); f && f->isVisible()) return f;
    return nullptr;
}

TEST(MemoryReadoutProgress, BreakStopsWithinOneBlock) {
    const std::vector<uint8_t> image = devsim::SignalImage(128 * 1024);
    SimulatedPort port(devsim::MakeMemoryModel("lof3t-memory", image));
    port.sim().SetPacing(460800, 11);  // about four seconds for the whole image
    const ReadoutProfile& profile = *FindReadoutProfile("ЛОФ3-Т");
    ASSERT_TRUE(OpenReadoutPort(profile));

    QString textSeen;
    size_t servedAtClick = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        TProgressForm* f = VisibleProgressForm();
        if (!f || !f->TextProgBar->text().startsWith("Принято ") ||
            f->TextProgBar->text() == "Принято 0 байт")
            return;
        timer.stop();
        textSeen = f->TextProgBar->text();
        QTest::mouseClick(f->ButtonBreak, Qt::LeftButton);
        // Counted once the break is set: the worker may still finish the one
        // block it had asked for, never another, however late this thread runs.
        servedAtClick = port.sim().WithModel(
            [](devsim::Model& m) { return static_cast<devsim::MemoryModel&>(m).blocksServed; });
    });
    timer.start(2);

    MemoryReadout r;
    const bool interrupted = RunWithProgress(
        nullptr, "Чтение данных из прибора",
        [&](ProgressChannel& ch) { r = ReadInstrumentMemory(profile, ChannelReadoutStep(ch)); });
    EXPECT_TRUE(interrupted);
    // The text follows every 12,800 bytes while the bar, measured against the
    // whole memory the instrument could hold, still stands at 0.
    const QStringList words = textSeen.split(' ');
    ASSERT_EQ(words.size(), 3) << textSeen.toStdString();
    EXPECT_EQ(words[2], "байт");
    EXPECT_EQ(words[1].toUInt() % 12800, 0u) << textSeen.toStdString();
    EXPECT_EQ(r.status, ReadoutStatus::Stopped);
    ASSERT_GE(r.dump.size(), 12800u);
    EXPECT_LT(r.dump.size(), image.size());
    EXPECT_EQ(r.dump.size() % 128, 0u);
    EXPECT_TRUE(std::equal(r.dump.begin(), r.dump.end(), image.begin()));
    // The block on its way when the break came is the last one read.
    EXPECT_LE(r.dump.size(), (servedAtClick + 1) * 128);
}

// A silent instrument: the tries go on, and the window says that the
// instrument does not answer and which try it is, so the user knows to stop.
TEST(MemoryReadoutProgress, SilentInstrumentShowsTheTryUntilBreak) {
    testsupport::Restore timeout(ModbusReplyTimeoutMs, 20);
    SimulatedPort port(devsim::MakeModel("modbus"));
    // Each try waits out its time-out, as against a real silent line.
    port.DetachFarEnd();
    devsim::Fault silence;
    silence.times = -1;
    port.sim().AddFault(silence);
    const ReadoutProfile& profile = *FindReadoutProfile("ЛОФ3-Т");
    ASSERT_TRUE(OpenReadoutPort(profile));

    QStringList texts;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        TProgressForm* f = VisibleProgressForm();
        if (!f) return;
        if (texts.isEmpty() || texts.back() != f->TextProgBar->text())
            texts << f->TextProgBar->text();
        // The window shows the latest text when it paints: not every try.
        const QRegularExpressionMatch m =
            QRegularExpression("^Прибор не отвечает: попытка (\\d+) из 300. Принято 0 байт$")
                .match(texts.back());
        if (!m.hasMatch() || m.captured(1).toInt() < 3) return;
        timer.stop();
        QTest::mouseClick(f->ButtonBreak, Qt::LeftButton);
    });
    timer.start(2);

    MemoryReadout r;
    EXPECT_TRUE(RunWithProgress(nullptr, "Чтение данных из прибора", [&](ProgressChannel& ch) {
        r = ReadInstrumentMemory(profile, ChannelReadoutStep(ch));
    }));
    EXPECT_EQ(r.status, ReadoutStatus::Stopped) << texts.join('|').toStdString();
}

}  // namespace
