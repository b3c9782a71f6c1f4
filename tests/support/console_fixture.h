// The console window on its own, and keys typed into its command field.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

#include "debug/console_dlg.h"

namespace marlin::testing {

// A console window for one test, which the program reaches as ConsoleDlg while it lives.
class ConsoleWindow : public TConsoleDlg {
public:
    ConsoleWindow() { ConsoleDlg = this; }
    ~ConsoleWindow() override { ConsoleDlg = nullptr; }
};

// Types `keys` into a field, one key press each: '\r' is the Enter key, '\b' Backspace.
inline void type(QLineEdit* field, const QString& keys) {
    for (QChar key : keys) {
        if (key == '\r') {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (key == '\b') {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClick(field, key.toLatin1());
        }
    }
}

}  // namespace marlin::testing
