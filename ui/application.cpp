#include "application.h"

#include <QMessageBox>

#include <exception>

void prepareDisplayEnvironment() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Message boxes carry the application title; window captions stay exactly as the program sets them.
    setApplicationName("Kestrel");
    // Closing the main window ends the program by itself, whatever else is open.
    setQuitOnLastWindowClosed(false);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showException(QString());
    }
    return false;
}

void TApplication::showException(const QString& message) {
    QMessageBox box(QMessageBox::Critical, applicationDisplayName(), message, QMessageBox::Ok);
    box.exec();
}
