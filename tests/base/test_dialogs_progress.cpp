// labels: thread
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/progressform.h"

using namespace std::chrono_literals;

namespace {

TProgressForm* VisibleProgressForm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TProgressForm*>(w); f && f->isVisible()) return f;
    return nullptr;
}

// Calls act(form) on the window's thread once the progress window is up and
// check(form) holds.
void WhenShown(std::function<bool(TProgressForm&)> check, std::function<void(TProgressForm&)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        TProgressForm* f = VisibleProgressForm();
        if (!f || !check(*f)) return;
        timer->stop();
        timer->deleteLater();
        act(*f);
    });
    timer->start(5);
}

}  // namespace

// A worker that only polls the flag between "probes" of a fixed length; the
// window shows what it reports while the window's thread stays free.
TEST(ProgressWithWorker, BreakStopsTheWorkerWithinOneStep) {
    constexpr auto kStep = 100ms;
    std::atomic<int> steps{0};
    int stepsAtClick = -1;
    QString textSeen;
    int barSeen = -1;
    bool modal = false;
    WhenShown([](TProgressForm& f) { return f.ProgressBar->value() >= 3; },
              [&](TProgressForm& f) {
                  textSeen = f.TextProgBar->text();
                  barSeen = f.ProgressBar->value();
                  modal = f.windowModality() == Qt::ApplicationModal;
                  QTest::mouseClick(f.ButtonBreak, Qt::LeftButton);
                  // Read once the break is set: the worker may end a step
                  // between a read before the click and the click itself.
                  stepsAtClick = steps;
              });
    const bool interrupted = RunWithProgress(nullptr, "Поиск прибора", [&](ProgressChannel& ch) {
        for (int i = 1; i <= 100 && !ch.BreakRequested(); ++i) {
            std::this_thread::sleep_for(kStep);
            ch.SetPosition(i);
            ch.SetText("Принято " + std::to_string(i * 256) + " байт");
            steps = i;
        }
    });
    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(modal);
    EXPECT_GE(barSeen, 3);
    EXPECT_TRUE(textSeen.startsWith("Принято ")) << textSeen.toStdString();
    // The step under way when the break came is the last one; without the
    // break the worker would run for ten seconds.
    EXPECT_GE(stepsAtClick, 0);
    EXPECT_LE(steps.load(), stepsAtClick + 1);
    EXPECT_EQ(VisibleProgressForm(), nullptr);
}

TEST(ProgressWithWorker, FinishedWorkClosesTheWindow) {
    bool sawCaption = false, sawButton = true;
    WhenShown([](TProgressForm&) { return true; },
              [&](TProgressForm& f) {
                  sawCaption = f.windowTitle() == "Чтение данных из прибора";
                  sawButton = f.ButtonBreak->isVisible();
              });
    int result = 0;
    const bool interrupted = RunWithProgress(
        nullptr, "Чтение данных из прибора",
        [&](ProgressChannel& ch) {
            for (int i = 0; i <= 100; i += 10) {
                ch.SetPosition(i);
                std::this_thread::sleep_for(20ms);
            }
            result = 42;
        },
        false);
    EXPECT_FALSE(interrupted);
    EXPECT_TRUE(sawCaption);
    EXPECT_FALSE(sawButton);  // work that cannot be stopped offers no "Прервать"
    EXPECT_EQ(result, 42);
    EXPECT_EQ(VisibleProgressForm(), nullptr);
}

TEST(ProgressWithWorker, InstantWorkAndThrownErrorsReachTheCaller) {
    EXPECT_FALSE(RunWithProgress(nullptr, "x", [](ProgressChannel&) {}));
    EXPECT_THROW(RunWithProgress(nullptr, "x",
                                 [](ProgressChannel&) { throw std::runtime_error("port lost"); }),
                 std::runtime_error);
    EXPECT_EQ(VisibleProgressForm(), nullptr);
}

// A worker hands its results to the window's thread piece by piece: each call
// runs there, in order, sees what the worker wrote and is seen by it after,
// and an exception it throws comes back to the worker.
TEST(ProgressWithWorker, CallsOnTheWindowsThreadRunThereInOrder) {
    const std::thread::id windowThread = std::this_thread::get_id();
    std::vector<int> handed;  // written on the window's thread only
    std::vector<int> pieces;  // written by the worker, read by the calls
    bool allOnWindowThread = true, thrownBack = false;
    RunWithProgress(nullptr, "Чтение данных", [&](WindowChannel& ch) {
        for (int i = 0; i < 50; ++i) {
            pieces.push_back(i);
            ch.OnWindowThread([&] {
                allOnWindowThread &= std::this_thread::get_id() == windowThread;
                handed.push_back(pieces.back());
            });
        }
        try {
            ch.OnWindowThread([] { throw std::runtime_error("no window"); });
        } catch (const std::runtime_error&) {
            thrownBack = true;
        }
    });
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[size_t(i)] = i;
    EXPECT_EQ(handed, expected);
    EXPECT_TRUE(allOnWindowThread);
    EXPECT_TRUE(thrownBack);
}
