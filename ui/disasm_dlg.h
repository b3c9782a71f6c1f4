// The disassembler window: an empty layout with no behaviour yet; nothing shows it.
#pragma once

#include <QWidget>

class TDisasmDlg : public QWidget {
    Q_OBJECT
public:
    explicit TDisasmDlg(QWidget* parent = nullptr);
};

extern TDisasmDlg* DisasmDlg;
