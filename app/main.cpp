// Entry of orvik: keeps the command line, makes the main window, runs the loop.

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

#include "base/buttonkeys.h"
#include "base/globals.h"
#include "base/qttranslation.h"
#include "base/userio.h"
#include "grafon/memory.h"
#include "link/systemerrors.h"
#include "mainwindow/setupwindows.h"
#include "mainwindow/zultmain.h"
#include "surveycalibration/register.h"
#include "toolviewers/defectoscopewindow.h"
#include "toolviewers/flowmakers.h"
#include "toolviewers/flowviewer.h"
#include "viewers/datadevvis.h"
#include "viewers/depthvis.h"
#include "viewers/visform.h"

namespace {

// An exception escaping an event handler is shown to the user instead of
// ending the program.
class OrvikApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ShowError(nullptr, ExceptionText(e));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    std::string options;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) options += ' ';
        options += argv[i];
    }
    CommandLineOptions = options;
    KeepFreedMemory();

    OrvikApplication app(argc, argv);
    // The user's locale would write and read numbers with ','; files use '.'.
    std::setlocale(LC_NUMERIC, "C");
    // Qt's buttons and file dialogs speak Russian as the program does.
    if (const std::string problem = InstallQtRussian(app); !problem.empty())
        std::fprintf(stderr, "orvik: %s\n", problem.c_str());
    // Enter presses the button that has the focus, in every window.
    InstallButtonKeys();
    // The windows converted records open in.
    RegisterDeviceDataViewer();
    RegisterDepthRecorderViewer();
    RegisterConvertedCurvesViewer();
    RegisterFlowmeterViewers();
    RegisterDefectoscopeViewer();
    // The windows that preparing a tool for a run ends in.
    RegisterToolSetupWindows();
    // The survey window's calibration commands.
    RegisterSurveyCalibration();

    TZULTMAIN window;
    window.show();
    return app.exec();
}
