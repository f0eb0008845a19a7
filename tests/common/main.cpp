// Shared entry of every test program: an offscreen QApplication and the "C"
// numeric locale the program itself runs with.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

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

// "--test-file=test_x.cpp": run only the tests written in that file of the
// program, in place of any --gtest_filter. ctest runs every file of a program
// as an entry of its own, so a crash in one file never hides the others.
// False when the program holds no test of that file.
bool SelectFile(int& argc, char** argv) {
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--test-file=", 12) != 0) continue;
        name = argv[i] + 12;
        for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    if (!name) return true;
    std::string filter;
    const auto& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite* suite = unit.GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const ::testing::TestInfo* test = suite->GetTestInfo(j);
            if (std::filesystem::path(test->file()).filename() != name) continue;
            if (!filter.empty()) filter += ':';
            filter += std::string(suite->name()) + '.' + test->name();
        }
    }
    if (filter.empty()) {
        std::fprintf(stderr, "no tests of %s in this program\n", name);
        return false;
    }
    GTEST_FLAG_SET(filter, filter);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    if (!SelectFile(argc, argv)) return 1;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int failed = RUN_ALL_TESTS();
    return WindowsLeftAlive() > 0 ? 1 : failed;
}
