// The CPU register viewer: what it shows, and that every refresh replaces what was typed.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

#include "core/machine.h"
#include "debug/register_dlg.h"

using marlin::Machine;

class RegisterDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Machine> machine_;
    std::unique_ptr<TRegisterDlg> dlg_;

    QString field(const char* name) { return dlg_->findChild<QLineEdit*>(name)->text(); }
    bool flag(const char* name) { return dlg_->findChild<QCheckBox*>(name)->isChecked(); }

private slots:
    void init() {
        machine_ = std::make_unique<Machine>();
        dlg_ = std::make_unique<TRegisterDlg>(*machine_);
    }
    void cleanup() { dlg_.reset(); }

    void layoutFollowsTheForm() {
        QCOMPARE(dlg_->objectName(), QString("RegisterDlg"));
        QCOMPARE(dlg_->windowTitle(), QString("CPU Registers"));
        QVERIFY(dlg_->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(dlg_->size(), QSize(150, 152));
        QCOMPARE(dlg_->findChild<QLineEdit*>("PCr")->geometry(), QRect(32, 12, 33, 19));
        QCOMPARE(dlg_->findChild<QLineEdit*>("HLr")->geometry(), QRect(32, 122, 33, 19));
        auto* flags = dlg_->findChild<QGroupBox*>("Flags");
        QCOMPARE(flags->geometry(), QRect(80, 10, 57, 121));
        QCOMPARE(flags->title(), QString("Flags"));
        auto* carry = dlg_->findChild<QCheckBox*>("FCr");
        QCOMPARE(carry->text(), QString("C"));
        QCOMPARE(carry->mapTo(dlg_.get(), QPoint(0, 0)), QPoint(96, 101));
        QVERIFY(!dlg_->isVisible());
    }

    // As drawn: the frame's top line runs through the title, and the four boxes sit
    // between its top and bottom lines.
    void flagsTitleSitsOnTheFrameWithTheBoxesInside() {
        dlg_->showRegisters();
        auto* flags = dlg_->findChild<QGroupBox*>("Flags");
        const QImage picture = flags->grab().toImage();
        // The frame's lines where they cross a column near the right edge, clear of the
        // title: the first and the last rows that differ from the window above the frame.
        const int column = picture.width() - 4;
        const QRgb background = picture.pixel(column, 0);
        int topLine = -1, bottomLine = -1;
        for (int y = 0; y < picture.height(); ++y) {
            if (picture.pixel(column, y) == background) continue;
            if (topLine < 0) topLine = y;
            bottomLine = y;
        }
        // The title: the rows holding dark text above the first box.
        const int firstBox = dlg_->findChild<QCheckBox*>("FZr")->y();
        int titleTop = -1, titleBottom = -1;
        for (int y = 0; y < firstBox; ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qGray(picture.pixel(x, y)) >= 100) continue;
                if (titleTop < 0) titleTop = y;
                titleBottom = y;
                break;
            }
        }
        QVERIFY2(titleTop >= 0 && topLine >= 0, "no title or no frame drawn");
        QVERIFY2(titleTop < topLine && topLine < titleBottom,
                 qPrintable(QString("title rows %1-%2, frame line at %3").arg(titleTop).arg(titleBottom).arg(topLine)));
        for (const char* name : {"FZr", "FNr", "FHr", "FCr"}) {
            const QRect box = dlg_->findChild<QCheckBox*>(name)->geometry();
            QVERIFY2(box.top() > topLine && box.bottom() < bottomLine,
                     qPrintable(QString("%1 at rows %2-%3, frame lines at %4 and %5")
                                    .arg(name)
                                    .arg(box.top())
                                    .arg(box.bottom())
                                    .arg(topLine)
                                    .arg(bottomLine)));
        }
    }

    void afterRegisterResetShowsBootValues() {
        marlin::cpuRegisterReset(*machine_);
        dlg_->showRegisters();
        QVERIFY(dlg_->isVisible());
        QCOMPARE(field("PCr"), QString("0100"));
        QCOMPARE(field("SPr"), QString("FFFE"));
        QCOMPARE(field("AFr"), QString("01B0"));
        QCOMPARE(field("BCr"), QString("0013"));
        QCOMPARE(field("DEr"), QString("00D8"));
        QCOMPARE(field("HLr"), QString("014D"));
        QVERIFY(flag("FZr"));
        QVERIFY(!flag("FNr"));
        QVERIFY(flag("FHr"));
        QVERIFY(flag("FCr"));
    }

    // Leading zeros stay, and F's low nibble shows only inside AF.
    void smallValuesAndTheLowNibble() {
        machine_->SP = 0x00FF;
        machine_->PC = 0x000A;
        machine_->A = 0x00;
        machine_->F = 0x4F;
        marlin::setHL(*machine_, 0xBEEF);
        dlg_->showRegisters();
        QCOMPARE(field("SPr"), QString("00FF"));
        QCOMPARE(field("PCr"), QString("000A"));
        QCOMPARE(field("AFr"), QString("004F"));
        QCOMPARE(field("HLr"), QString("BEEF"));
        QVERIFY(!flag("FZr"));
        QVERIFY(flag("FNr"));
        QVERIFY(!flag("FHr"));
        QVERIFY(!flag("FCr"));
    }

    // A click on the bare window refreshes it; a click on a control does not.
    void clickOnTheBackgroundPutsTheRegistersBack() {
        marlin::cpuRegisterReset(*machine_);
        dlg_->showRegisters();
        auto* sp = dlg_->findChild<QLineEdit*>("SPr");
        sp->selectAll();
        QTest::keyClicks(sp, "1234");
        dlg_->findChild<QCheckBox*>("FNr")->setChecked(true);
        QCOMPARE(sp->text(), QString("1234"));

        auto* pcLabel = qobject_cast<QLabel*>(dlg_->childAt(18, 20));
        QVERIFY(pcLabel && pcLabel->text() == "PC");
        for (QWidget* control : {static_cast<QWidget*>(pcLabel), dlg_->childAt(82, 50)}) {
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
            QCOMPARE(sp->text(), QString("1234"));
        }

        machine_->PC = 0x0150;
        QTest::mouseClick(dlg_.get(), Qt::LeftButton, {}, QPoint(70, 140));
        QCOMPARE(sp->text(), QString("FFFE"));
        QCOMPARE(field("PCr"), QString("0150"));
        QVERIFY(!flag("FNr"));
    }

    // Showing activates the window and activation refreshes it: this must settle, and a
    // later activation must read the registers afresh.
    void activationRefreshes() {
        dlg_->showRegisters();
        QVERIFY(QTest::qWaitForWindowActive(dlg_.get()));
        QTest::qWait(50);

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        machine_->SP = 0xC0DE;
        dlg_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg_.get()));
        QCOMPARE(field("SPr"), QString("C0DE"));
    }
};

QTEST_MAIN(RegisterDlgTest)
#include "register_dlg_test.moc"
