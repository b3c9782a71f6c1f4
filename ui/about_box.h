// The About box: name, version, a notice and the address of the program's web page.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QUrl>

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    static const QUrl& webPage();

    QLabel* Name;
    QLabel* Version;
    QLabel* StaticText3;  // the notice line
    QLabel* URL;

    // Opens the web page with the desktop's default program; whether that worked is not reported.
    void URLClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

extern TAboutBox* AboutBox;
