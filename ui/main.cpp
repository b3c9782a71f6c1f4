// Marlin, the desktop program: the application, its eight windows, and the event loop.
#include <QString>

#include <exception>
#include <optional>
#include <string>

#include "app_windows.h"
#include "application.h"
#include "main_window.h"
#include "os/standard_streams.h"

int main(int argc, char** argv) {
    // Before Qt opens anything: a file or socket could otherwise take the place of a
    // closed standard stream and receive the warnings meant for it.
    if (!marlin::openClosedStandardStreams()) return 1;
    marlin::ignoreWriteSignals();  // save then reports a full FIFO's reader leaving, or ulimit -f
    prepareDisplayEnvironment();
    TApplication app(argc, argv);
    try {
        createWindows();
        // Qt has taken its own options out of argv, so the first one left names the ROM.
        if (argc > 1) Form1->setCommandLineRom(std::string(argv[1]));
        Form1->show();
        app.exec();
    } catch (const std::exception& error) {
        TApplication::showException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        TApplication::showException(QString());
    }
    destroyWindows();
    return 0;
}
