// The I/O register window: the names of the Game Boy's I/O registers laid out in
// columns, with no values and no behaviour yet; nothing shows it.
#pragma once

#include <QLabel>
#include <QList>
#include <QWidget>

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QList<QLabel*> staticTexts;  // StaticText1 to StaticText42
};

extern TForm2* Form2;
