// The main window: its windows at start-up, the menu bar, the Option switches, the
// About box, the picture, and errors escaping a handler.
#include <QDesktopServices>
#include <QLabel>
#include <QtTest>

#include <memory>
#include <stdexcept>

#include "about_box.h"
#include "application.h"
#include "core/palette.h"
#include "debug/console_dlg.h"
#include "debug/memory_dlg.h"
#include "debug/register_dlg.h"
#include "debug/tilemap_dlg.h"
#include "desktop_fixture.h"
#include "disasm_dlg.h"
#include "io_register_form.h"
#include "modal_dismisser.h"

using namespace marlin::testing;

namespace {

// One line per menu item, depth-first: name, caption, and its state in brackets.
void describe(const QMenu* menu, const QString& path, QStringList& out) {
    // Walks this menu's actions in order and adds one line for each. Separators get only their
    // object name and a dash. Items that can be checked add their checked state after on or off. A
    // submenu is walked at once, below its own line, with the item's name and a slash added to the
    // path, so "Size1/x1" follows "Size1".
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out << path + action->objectName() + " -";
            continue;
        }
        QString state = action->isEnabled() ? "on" : "off";
        if (action->isCheckable()) state += action->isChecked() ? ",checked" : ",unchecked";
        out << path + action->objectName() + " " + action->text() + " [" + state + "]";
        if (action->menu()) describe(action->menu(), path + action->objectName() + "/", out);
    }
}

}  // namespace

// QDesktopServices hands each https link to the slot named "open" by its name, so open must stay a
// slot under that name.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed over, in order, so a test can check that a click opened exactly one page
    // and no browser started.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Each test gets a fresh Desktop from init and loses it in cleanup, so menu switches and window
// states never carry over from one test to the next.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Desktop> desktop_;

private slots:
    void init() { desktop_ = std::make_unique<Desktop>(); }
    void cleanup() { desktop_.reset(); }

    void eightWindowsExistHiddenWithTheirCaptions() {
        // The windows and the captions pair up by index: keep both lists in the same order.
        const QList<QWidget*> windows{Form1, AboutBox, ConsoleDlg, RegisterDlg, DisasmDlg, Form2, SMemory, TilemapDlg};
        const QStringList captions{"Marlin",       "About",        "Console@null", "CPU Registers",
                                   "Disassembler", "I/O Register", "Memory",       "Tile view"};
        for (int i = 0; i < windows.size(); ++i) {
            QVERIFY(windows[i]);
            QCOMPARE(windows[i]->windowTitle(), captions[i]);
            QVERIFY(!windows[i]->isVisible());
        }
        // Form1 shows its LCD as the central widget at the screen's 160 by 144 size.
        QCOMPARE(Form1->pos(), QPoint(208, 175));
        QCOMPARE(Form1->LCD->size(), QSize(160, 144));
        QCOMPARE(Form1->centralWidget(), Form1->LCD);
        QVERIFY(!Form1->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        Form1->show();
        // Equal minimum and maximum sizes once shown mean the user cannot resize the main window.
        QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
        QCOMPARE(Form2->findChildren<QLabel*>().size(), 42);
        QCOMPARE(Form2->findChild<QLabel*>("StaticText42")->text(), QString("IE"));
    }

    void menuBarHasEveryItemWithItsState() {
        QStringList menus;
        // Top-level menus are listed without a state bracket; describe adds their items below
        // them.
        for (const QAction* top : Form1->MainMenu1->actions()) {
            menus << top->objectName() + " " + top->text();
            describe(top->menu(), top->objectName() + "/", menus);
        }
        const QStringList expected{
            "File1 &File",
            "File1/Open1 &Open... [on]",
            "File1/Reset &Reset [off]",
            "File1/N1 -",
            "File1/Exit1 E&xit [on]",
            "Option1 &Option",
            "Option1/Size1 &Size [on]",
            "Option1/Size1/x1 x&1 [on,checked]",
            "Option1/Size1/x2 x&2 [off]",
            "Option1/Size1/x3 x&3 [off]",
            "Option1/Size1/x4 x&4 [off]",
            "Option1/Size1/FullScreen &Full Screen (320x240) [off]",
            "Option1/Size1/FullScreen1 F&ull Screen (640x480) [off]",
            "Option1/FPS1 &FPS [on,checked]",
            "Option1/Vsync1 &Vsync [on,checked]",
            "Option1/Console1 &Console [on]",
            "Option1/Debug &Debug [on]",
            "Option1/Debug/Register1 CPU &Registers... [on]",
            "Option1/Debug/Memory1 &Memory... [on]",
            "Option1/Debug/Tilemap1 &Tiles... [on]",
            "Option1/Debug/IOReg &I/O Registers... [off]",
            "Option1/Debug/Disassembler1 &Disassembly... [off]",
            "Help1 &Help",
            "Help1/About1 &About... [on]",
        };
        QCOMPARE(menus, expected);
    }

    void optionSwitchesToggleWithTheirLinesAndCaption() {
        // The caption checks follow from what the test expects: turning FPS off leaves only the
        // program's name in the caption.
        Form1->FPS1->trigger();  // off: the caption says only the program's name
        QVERIFY(!Form1->FPS1->isChecked());
        QCOMPARE(Form1->windowTitle(), QString("Kestrel"));
        Form1->Vsync1->trigger();  // off: no line, no caption
        QVERIFY(!Form1->Vsync1->isChecked());
        // Turning Vsync off adds nothing to the log, so its last two lines are still the banner.
        QCOMPARE(consoleTail(2), (QStringList{"Kestrel Console:", ""}));

        Form1->FPS1->trigger();
        Form1->Vsync1->trigger();
        QVERIFY(Form1->FPS1->isChecked() && Form1->Vsync1->isChecked());
        // Turning each switch back on logs one line, in the order of the triggers.
        QCOMPARE(consoleTail(2), (QStringList{"Enable show FPS", "Enable vsync"}));
        QCOMPARE(Form1->windowTitle(), QString("Kestrel"));

        // Triggering the checked x1 again leaves it checked, so the chosen size cannot be switched
        // off by clicking it a second time.
        Form1->x1->trigger();
        Form1->x1->trigger();
        QVERIFY(Form1->x1->isChecked());
    }

    void aboutBoxIsModalOnTopAndOpensTheWebPage() {
        UrlCatcher catcher;
        // With this handler in place, the link's click is caught here instead of opening a
        // browser. It is removed right after, so later tests are not affected.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        ModalDismisser dismisser;
        // The About box runs modally inside trigger, so the click has to happen in whileOpen,
        // while the box is still open.
        dismisser.whileOpen = [](QWidget* window) {
            QCOMPARE(window, static_cast<QWidget*>(AboutBox));
            QTest::mouseClick(AboutBox->URL, Qt::LeftButton);
        };
        Form1->About1->trigger();
        QDesktopServices::unsetUrlHandler("https");

        // trigger returns only once the dismisser has closed the box, so exactly one modal window
        // was seen.
        QCOMPARE(dismisser.seen.size(), std::size_t{1});
        QVERIFY(AboutBox->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(AboutBox->Name->text(), QString("Marlin for Windows"));
        QCOMPARE(AboutBox->Version->text(), QString("v0.06"));
        QCOMPARE(AboutBox->URL->text(), QString("https://marlin.example/"));
        QCOMPARE(AboutBox->URL->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://marlin.example/")});
    }

    // The name and the version share a line; whatever the font, they keep their places,
    // stay apart and, like the other texts, inside the box.
    void aboutBoxTextsHaveTheirRoom() {
        QCOMPARE(AboutBox->size(), QSize(183, 76));
        QCOMPARE(AboutBox->Name->pos(), QPoint(24, 16));
        QCOMPARE(AboutBox->Version->pos(), QPoint(144, 16));
        // The gap is measured from the name's right edge to the version's left edge, so a wider
        // font that grows the name shrinks the gap.
        const int gap = AboutBox->Version->x() - (AboutBox->Name->x() + AboutBox->Name->width());
        QVERIFY2(gap >= 8, qPrintable(QString("only %1 pixels between the name and the version").arg(gap)));
        for (const QLabel* label : {AboutBox->Name, AboutBox->Version, AboutBox->StaticText3, AboutBox->URL}) {
            QVERIFY2(AboutBox->rect().contains(label->geometry()), qPrintable(label->objectName()));
            QCOMPARE(label->width(), label->sizeHint().width());  // the whole text shows
        }
    }

    // Option, Console opens the console with the command field focused, each time,
    // so that what the user types goes to a command.
    void consoleOpensWithTheCommandFieldFocused() {
        Form1->show();
        // The loop runs twice because the focus has to reach the command field again when the
        // console is reopened, not only the first time.
        for (int opening = 1; opening <= 2; ++opening) {
            Form1->Console1->trigger();
            QVERIFY(QTest::qWaitForWindowActive(ConsoleDlg));
            QVERIFY2(QApplication::focusWidget() == ConsoleDlg->Edit1,
                     qPrintable(QString("opening %1: the focus is on %2")
                                    .arg(opening)
                                    .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                     : "nothing")));
            // The keys go to the window, not to the field, so they reach whatever holds the focus.
            // The help line then appears only if the focus is on Edit1.
            for (char key : std::string("help")) QTest::keyClick(ConsoleDlg->windowHandle(), key);
            QTest::keyClick(ConsoleDlg->windowHandle(), Qt::Key_Return);
            QCOMPARE(consoleTail(1), QStringList{"Command: clear, save, help"});

            // The user moves to the log and closes the window.
            ConsoleDlg->Console->setFocus();
            ConsoleDlg->close();
            QTRY_VERIFY(!ConsoleDlg->isVisible());
        }
    }

    void framesReachTheWindowInThePalettesGreys() {
        Form1->show();
        // The LCD is grabbed afresh for each pixel, so a check sees the latest frame drawn.
        auto pixel = [](int x, int y) { return QColor(Form1->LCD->grab().toImage().pixel(x, y)); };
        QCOMPARE(pixel(80, 72), QColor(Qt::black));  // no frame yet

        // Every other pixel keeps colour 0, which is why pixel (1,0) shows shade 0 under 0xE4.
        std::array<uint8_t, 160 * 144> shades{};
        shades[0] = 3;
        shades[160 * 144 - 1] = 1;
        Form1->host().presentFrame(shades.data(), 0xE4);  // colour n shows shade n
        auto grey = [](int shade) {
            const marlin::Rgb c = marlin::kPalette[shade];
            return QColor(c.red, c.green, c.blue);
        };
        QCOMPARE(pixel(0, 0), grey(3));
        QCOMPARE(pixel(1, 0), grey(0));
        QCOMPARE(pixel(159, 143), grey(1));

        shades[0] = 0;
        // Reading 0x1B two bits at a time from the low end gives colour 0 shade 3 and colour 1
        // shade 2. So the colour-0 corner shows grey(3), and the colour-1 corner now shows
        // grey(2).
        Form1->host().presentFrame(shades.data(), 0x1B);  // reversed: colour 0 shows shade 3
        QCOMPARE(pixel(0, 0), grey(3));
        QCOMPARE(pixel(159, 143), grey(2));
    }

    void escapingExceptionsAreShownAndTheProgramGoesOn() {
        ModalDismisser dismisser;
        // The lambdas throw from inside event handling. The test expects the box that results to
        // carry the exception's message, and the program to go on working afterwards.
        QTimer::singleShot(0, [] { throw std::runtime_error("the disk is full"); });
        QTRY_COMPARE(dismisser.seen.size(), std::size_t{1});
        QTimer::singleShot(0, [] { throw 42; });
        QTRY_COMPARE(dismisser.seen.size(), std::size_t{2});
        QCOMPARE(dismisser.seen[0].title, QString("Kestrel"));
        QCOMPARE(dismisser.seen[0].text, QString("the disk is full"));
        // A thrown value that is not a std::exception still brings a box, but with empty text.
        QCOMPARE(dismisser.seen[1].text, QString());
    }
};

int main(int argc, char** argv) {
    // TApplication is built before the test object, so the windows and the handling of escaping
    // exceptions exist when qExec runs the slots.
    TApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
