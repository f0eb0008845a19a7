// Shared entry of every test program: an offscreen QApplication and the "C"
// numeric locale the program itself runs with.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// Windows still alive when every test has run: each one leaked, since every
// window has an owner that deletes it (a window the program shows without
// waiting for it deletes itself when closed). The leak checker cannot tell:
// Qt's reused event queues keep stale pointers to every widget that ever got
// an event, so a leaked window always looks reachable.
int WindowsLeftAlive() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int alive = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        std::fprintf(stderr, "window left alive: %s \"%s\"%s\n", w->metaObject()->className(),
                     qPrintable(w->windowTitle()), w->isVisible() ? "" : " (hidden)");
        ++alive;
    }
    return alive;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int failed = RUN_ALL_TESTS();
    return WindowsLeftAlive() > 0 ? 1 : failed;
}
