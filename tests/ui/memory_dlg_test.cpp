// The memory dump viewer: the capped text of its box, the dump rows and the inert controls.
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>
#include <string>

#include "core/machine.h"
#include "debug/memory_dlg.h"

using marlin::Machine;

namespace {

// Five spaces and sixteen labels of three characters each, with no trailing space, make 52
// characters, the same width as each dump row.
const char* const kHeader = "     +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F";

// Every byte holds the low byte of its own address, so each row reads as its column labels.
const char* const kFirstRows[] = {
    "0000 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", "0010 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F",
    "0020 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F", "0030 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F",
    "0040 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F", "0050 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F",
    "0060 60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F", "0070 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F",
    "0080 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F", "0090 90 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E 9F",
};

}  // namespace

class MemoryDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Machine> machine_;
    // dlg_ is declared after machine_, so it is destroyed first; it was built on a reference to
    // the machine.
    std::unique_ptr<TSMemory> dlg_;

private slots:
    void init() {
        machine_ = std::make_unique<Machine>();
        // The cast keeps only the low byte, so addresses 0x0100 and 0x0000 both hold 00, and the
        // rows repeat every 256 bytes.
        for (std::size_t address = 0; address < machine_->memory.size(); ++address) {
            machine_->memory[address] = static_cast<uint8_t>(address);
        }
        dlg_ = std::make_unique<TSMemory>(*machine_);
    }
    // Only the dialog goes here. The next init's make_unique then replaces the machine, which is
    // safe because no dialog refers to it any more.
    void cleanup() { dlg_.reset(); }

    void layoutFollowsTheForm() {
        QCOMPARE(dlg_->objectName(), QString("SMemory"));
        QCOMPARE(dlg_->windowTitle(), QString("Memory"));
        QVERIFY(dlg_->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(dlg_->pos(), QPoint(348, 235));
        QCOMPARE(dlg_->size(), QSize(425, 175));
        auto* memor = dlg_->findChild<QTextEdit*>("Memor");
        QCOMPARE(memor->geometry(), QRect(0, 0, 425, 153));
        QVERIFY(memor->isReadOnly());
        QCOMPARE(memor->lineWrapMode(), QTextEdit::NoWrap);
        QVERIFY(QFontInfo(memor->font()).fixedPitch());
        QCOMPARE(dlg_->findChild<QLineEdit*>("MAddress")->text(), QString("0000"));
        QCOMPARE(dlg_->findChild<QLineEdit*>("MSize")->text(), QString("0100"));
        QCOMPARE(dlg_->findChild<QPushButton*>("MUpdate")->text(), QString("Dump"));
        QVERIFY(!dlg_->isVisible());
    }

    // Header and ten rows are 572 characters and eleven breaks: the last break does not fit.
    void firstDumpFillsTheBoxExactly() {
        uint16_t address = 0x0000;
        dlg_->dump(address);
        QVERIFY(dlg_->isVisible());
        // The dump advances the address past what it showed: ten rows of sixteen bytes make 0xA0.
        QCOMPARE(address, uint16_t{0x00A0});

        std::string expected = kHeader;
        for (const char* row : kFirstRows) expected += std::string("\r\n") + row;
        // Eleven lines of 52 characters make 572, and the ten breaks between them add 20, for 592.
        QCOMPARE(expected.size(), std::size_t{592});
        QCOMPARE(dlg_->memorText(), expected);

        QStringList shown{kHeader};
        for (const char* row : kFirstRows) shown << row;
        // The text box turns each "\r\n" into a line break, so its plain text joins the lines with
        // '\n' alone.
        QCOMPARE(dlg_->findChild<QTextEdit*>("Memor")->toPlainText(), shown.join('\n'));
    }

    void laterDumpsStoreNothingButStillAdvance() {
        uint16_t address = 0x0000;
        dlg_->dump(address);
        const std::string first = dlg_->memorText();
        dlg_->hide();
        // The second dump starts at 0x00A0 and stores nothing more, but it still shows the dialog
        // and moves the address on by another 0xA0.
        dlg_->dump(address);
        QVERIFY(dlg_->isVisible());
        QCOMPARE(dlg_->memorText(), first);
        QCOMPARE(address, uint16_t{0x0140});
    }

    // Rows read across the top of memory into 0x0000; bytes and addresses are upper case.
    void wrapsFromFFFF() {
        machine_->memory[0xFFFF] = 0xAF;
        uint16_t address = 0xFFF8;
        dlg_->dump(address);
        // 0xFFF8 plus 0xA0 is 0x10098, and 16-bit arithmetic leaves 0x0098.
        QCOMPARE(address, uint16_t{0x0098});
        const QStringList lines = QString::fromStdString(dlg_->memorText()).split("\r\n");
        QCOMPARE(lines.size(), 11);
        // The eighth byte is the 0xAF stored at 0xFFFF; the bytes after it come from 0x0000
        // onward.
        QCOMPARE(lines[1], QString("FFF8 F8 F9 FA FB FC FD FE AF 00 01 02 03 04 05 06 07"));
        QCOMPARE(lines[2], QString("0008 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17"));
        QCOMPARE(lines[10], QString("0088 88 89 8A 8B 8C 8D 8E 8F 90 91 92 93 94 95 96 97"));
    }

    void cappedLinesKeepOnlyWhatFits_data() {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QStringList>("appends");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<bool>>("stored");
        // append adds the line and a "\r\n" break, then cuts everything at the capacity. It
        // returns true whenever the stored text was still shorter than the capacity before the
        // call, even if only part of the line fits.
        QTest::newRow("room to spare") << 20 << QStringList{"ab", "cd"} << "ab\r\ncd\r\n" << QList<bool>{true, true};
        // The third append starts with the text already 8 characters long, at the capacity, so
        // nothing is stored and it returns false.
        QTest::newRow("exactly full") << 8 << QStringList{"ab", "cd", "ef"} << "ab\r\ncd\r\n"
                                      << QList<bool>{true, true, false};
        QTest::newRow("cut inside a line")
            << 6 << QStringList{"ab", "cdef", "g"} << "ab\r\ncd" << QList<bool>{true, true, false};
        QTest::newRow("cut inside the break")
            << 7 << QStringList{"abcdef", "g"} << "abcdef\r" << QList<bool>{true, false};
        // With a capacity of 3, the second empty line still stores its "\r" and counts as stored.
        // Only the third, which starts at the capacity, returns false.
        QTest::newRow("empty line") << 3 << QStringList{"", "", ""} << "\r\n\r" << QList<bool>{true, true, false};
    }
    void cappedLinesKeepOnlyWhatFits() {
        QFETCH(int, capacity);
        QFETCH(QStringList, appends);
        QFETCH(QString, text);
        QFETCH(QList<bool>, stored);
        CappedLines lines(static_cast<std::size_t>(capacity));
        for (qsizetype i = 0; i < appends.size(); ++i) QCOMPARE(lines.append(appends[i].toStdString()), stored[i]);
        QCOMPARE(QString::fromStdString(lines.text()), text);
    }

    // Typed letters come out lower case; the fields and the button reach nothing.
    void startSizeAndDumpAreInert() {
        uint16_t address = 0x0000;
        dlg_->dump(address);
        const std::string before = dlg_->memorText();

        auto* start = dlg_->findChild<QLineEdit*>("MAddress");
        start->selectAll();
        QTest::keyClicks(start, "C0Fe");
        // The field turns typed letters into lower case, and the mixed-case input shows this.
        QCOMPARE(start->text(), QString("c0fe"));
        auto* size = dlg_->findChild<QLineEdit*>("MSize");
        size->selectAll();
        QTest::keyClicks(size, "AB");
        // Neither Return in the size field nor the Dump button below changes memorText, so the
        // first dump's text stays exactly as it was.
        QTest::keyClick(size, Qt::Key_Return);
        QCOMPARE(size->text(), QString("ab"));
        QTest::mouseClick(dlg_->findChild<QPushButton*>("MUpdate"), Qt::LeftButton);

        QVERIFY(dlg_->isVisible());
        QCOMPARE(dlg_->memorText(), before);
    }
};

QTEST_MAIN(MemoryDlgTest)
#include "memory_dlg_test.moc"
