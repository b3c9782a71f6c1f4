// File, Open with the real open dialog: its filters, the filter and folder it starts
// with, a name field that starts empty every time, and a file name completion list
// that goes away with the dialog.
#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

#include "application.h"
#include "debug/console_dlg.h"
#include "desktop_fixture.h"
#include "qt_files.h"

using marlin::machine;
using namespace marlin::testing;

namespace {

// What the open dialog showed when it appeared.
struct DialogSeen {
    QString folder;
    QStringList filters;
    QString selectedFilter;
    QString nameField;
};

QLineEdit* nameField(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>("fileNameEdit"); }
QPushButton* openButton(QFileDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
}

// Answers each appearance of the open dialog once: notes what it shows, then runs
// `answer` on it. A dialog the answer left open is cancelled, and any other modal box
// is noted and closed, so that a test cannot hang on either.
class DialogAnswerer {
public:
    std::vector<DialogSeen> seen;
    QStringList otherBoxes;

    explicit DialogAnswerer(std::function<void(QFileDialog&)> answer) : answer_(std::move(answer)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
        poll_.start(5);
    }

private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            answered_ = nullptr;
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            otherBoxes << (box ? box->text() : modal->windowTitle());
            modal->close();
            return;
        }
        if (dialog == answered_) {
            dialog->reject();
            return;
        }
        answered_ = dialog;
        QLineEdit* name = nameField(*dialog);
        seen.push_back({dialog->directory().absolutePath(), dialog->nameFilters(), dialog->selectedNameFilter(),
                        name ? name->text() : QString("<no name field>")});
        answer_(*dialog);
    }

    std::function<void(QFileDialog&)> answer_;
    QPointer<QFileDialog> answered_;
    QTimer poll_;
};

}  // namespace

class OpenDialogTest : public QObject, DesktopFixture {
    Q_OBJECT

private slots:
    void init() {
        start();
        showIdle();  // the start-up handler points the dialog at the program's folder
    }
    void cleanup() { finish(); }

    // The second open starts afresh: the name field is empty, so a bare file name typed
    // there names a file in the remembered folder, and the ROM filter is selected again
    // although the first open switched to all files.
    void eachOpenStartsEmptyInTheRememberedFolderWithTheRomFilter() {
        const QString first = writeRom(dir_, "tiny.gb", kSpin);
        writeRom(dir_, "black.gb", kSpin);
        int opens = 0;
        DialogAnswerer answerer([&](QFileDialog& dialog) {
            if (++opens == 1) {
                // Chosen in the file list, with all files shown.
                dialog.selectNameFilter(dialog.nameFilters().constLast());
                dialog.selectFile(first);
            } else {
                // Typed: a name in the folder the dialog starts in.
                QTest::keyClicks(nameField(dialog), "black.gb");
            }
            openButton(dialog)->click();
            after(50, [] { Form1->Exit1->trigger(); });
        });
        Watchdog watchdog(20000);
        Form1->Open1->trigger();
        QCOMPARE(Form1->windowTitle(), QString("Kestrel - tiny.gb"));
        Form1->Open1->trigger();
        QCOMPARE(Form1->windowTitle(), QString("Kestrel - black.gb"));
        QCOMPARE(ConsoleDlg->windowTitle(), QString("Console@black.gb"));

        QCOMPARE(answerer.otherBoxes, QStringList());
        QCOMPARE(answerer.seen.size(), std::size_t{2});
        const QStringList filters{"GameBoy Files (*.gb *.bin)", "All files (*)"};
        const QString programFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath();
        const QString romFolder = dir_.absolutePath();
        for (const auto& [seen, folder] : {std::pair{answerer.seen[0], programFolder}, {answerer.seen[1], romFolder}}) {
            QCOMPARE(seen.folder, folder);
            QCOMPARE(seen.filters, filters);
            QCOMPARE(seen.selectedFilter, filters.constFirst());
            QCOMPARE(seen.nameField, QString());
        }
        QVERIFY(!Form1->OpenROM1);  // only while it is open
    }

    // The file chosen while the completion list is open: once the dialog has gone, no
    // list is left on screen to take the keys meant for the main window.
    void completionListGoesWithTheDialog() {
        Form1->OpenROM1CanClose(writeRom(dir_, "tiny.gb", kSpin));  // the dialog starts in its folder
        QPointer<QWidget> list;
        bool listShownWhileRomRuns = true;
        DialogAnswerer answerer([&](QFileDialog& dialog) {
            // The folder is read in the background; the list completes from what has been read.
            auto* files = dialog.findChild<QListView*>("listView");
            QVERIFY(files);
            QTRY_VERIFY_WITH_TIMEOUT(files->model()->rowCount(files->rootIndex()) > 0, 20000);
            QTest::keyClicks(nameField(dialog), "ti");
            QCompleter* completer = nameField(dialog)->completer();
            QVERIFY(completer);
            list = completer->popup();
            QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 20000);
            QTest::keyClicks(nameField(dialog), "ny.gb");
            openButton(dialog)->click();
            after(50, [&] {
                listShownWhileRomRuns = list && list->isVisible();
                Form1->Exit1->trigger();
            });
        });
        Watchdog watchdog(20000);
        Form1->Open1->trigger();

        QCOMPARE(answerer.otherBoxes, QStringList());
        QCOMPARE(Form1->windowTitle(), QString("Kestrel - tiny.gb"));
        QVERIFY(!listShownWhileRomRuns);
        QVERIFY(!QApplication::activePopupWidget());
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    OpenDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "open_dialog_test.moc"
