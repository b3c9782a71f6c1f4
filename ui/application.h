// The application object: its title, and the display of errors that escape a handler.
#pragma once

#include <QApplication>
#include <QString>

// Settings the window system integration reads when the application object is made.
// The picture is repainted up to 125 times a second; through X11 shared memory every
// repaint would first wait for the X server to finish reading the last one, so the
// small images go through the connection instead.
void prepareDisplayEnvironment();

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // Any exception that escapes an event handler is shown in a message box with
    // its message (an empty one when it carries none), and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    // The message box in which an escaping exception is shown.
    static void showException(const QString& message);
};
