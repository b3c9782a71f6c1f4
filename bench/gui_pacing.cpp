// Measures the desktop program's pacing with its real windows: the frame rate and
// the CPU it costs with Vsync on, the instruction rate with Vsync off, and how soon
// a key press or a menu command posted from outside is handled while a ROM runs.
//
//   gui_pacing [--seconds N] [ROM]
//
// Without a ROM it runs a built-in CPU-bound loop. Run it under xvfb-run for a real
// X11 window, or with QT_QPA_PLATFORM=offscreen.
#include <sys/resource.h>

#include <QFile>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "app_windows.h"
#include "application.h"
#include "debug/console_dlg.h"
#include "main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Increments every byte of work RAM in turn, forever: loads, stores, arithmetic, branches.
QByteArray cpuBoundRom() {
    QByteArray rom(0x8000, '\0');
    const uint8_t code[] = {
        0x21, 0x00, 0xC0,  // 0100 LD HL,C000
        0x7E,              // 0103 LD A,(HL)
        0x3C,              // 0104 INC A
        0x22,              // 0105 LD (HL+),A
        0x7C,              // 0106 LD A,H
        0xFE, 0xE0,        // 0107 CP E0
        0x20, 0xF8,        // 0109 JR NZ,0103
        0x18, 0xF3,        // 010B JR 0100
    };
    std::copy(std::begin(code), std::end(code), rom.begin() + 0x100);
    return rom;
}

// Runs the ROM through File, Open for `seconds`, calling `during` once a second.
Clock::duration runFor(const QString& rom, double seconds, const std::function<void()>& during = {}) {
    Form1->chooseRomFile = [rom](const QString&) { return rom; };
    QTimer tick;
    if (during) {
        QObject::connect(&tick, &QTimer::timeout, during);
        tick.start(1000);
    }
    QTimer::singleShot(static_cast<int>(seconds * 1000), Form1, [] { Form1->Exit1->trigger(); });
    const Clock::time_point start = Clock::now();
    Form1->Open1->trigger();
    return Clock::now() - start;
}

// A hundred HALTs and a jump back: the CPU notes every HALT in the console, so this
// logs about a million lines a second at full speed.
QByteArray haltFloodRom() {
    QByteArray rom(0x8000, '\0');
    for (int i = 0; i < 100; ++i) rom[0x100 + i] = '\x76';
    rom[0x164] = '\x18';  // JR 0100
    rom[0x165] = '\x9A';
    return rom;
}

bool writeRom(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// CPU time and instruction rate of one run, and the captions it showed.
void measurePaced(const char* title, const QString& rom, double seconds) {
    std::vector<QString> captions;
    const double cpuBefore = cpuSeconds();
    const Clock::duration paced = runFor(rom, seconds, [&] { captions.push_back(Form1->windowTitle()); });
    const double cpuUsed = cpuSeconds() - cpuBefore;
    std::printf("%s:\n  captions:", title);
    for (const QString& caption : captions) std::printf(" \"%s\"", qPrintable(caption));
    std::printf("\n  %.2f M instructions/s, CPU %.1f%% of one core\n",
                Form1->session().lastRun().passes / secondsOf(paced) / 1e6, 100 * cpuUsed / secondsOf(paced));
}

struct Latencies {
    std::vector<double> ms;
    void print(const char* what) {
        if (ms.empty()) return;
        std::sort(ms.begin(), ms.end());
        const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
        std::printf("  %-34s n=%zu  mean %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ms.size(), mean,
                    ms[ms.size() * 99 / 100], ms.back());
    }
};

// A thread outside the GUI posts one event at a time at irregular moments, the way
// the window system delivers input; the GUI thread notes how long each one waited.
class InputPoster {
public:
    Latencies keys, menus;

    InputPoster() {
        QInputDevice::primaryKeyboard();  // created here, in the GUI thread, before any key event needs it
        ConsoleDlg->Edit1->installEventFilter(&filter_);
        filter_.onKey = [this] { handled(keys); };
    }
    ~InputPoster() { join(); }
    InputPoster(const InputPoster&) = delete;
    InputPoster& operator=(const InputPoster&) = delete;

    void start(double seconds) {
        stop_ = false;
        thread_.reset(QThread::create([this, seconds] { post(seconds); }));
        thread_->start();
    }
    void join() {
        stop_ = true;
        if (thread_) thread_->wait();
    }

private:
    struct KeyFilter : QObject {
        std::function<void()> onKey;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress) onKey();
            return false;
        }
    };

    void handled(Latencies& into) {
        into.ms.push_back(secondsOf(Clock::now() - postedAt_.load()) * 1000);
        outstanding_ = false;
    }

    void post(double seconds) {
        const Clock::time_point end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        unsigned n = 0;
        while (!stop_ && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::microseconds(3000 + (n * 7919) % 9000));
            outstanding_ = true;
            postedAt_ = Clock::now();
            if (n++ % 2 == 0) {
                QCoreApplication::postEvent(ConsoleDlg->Edit1,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b"));
            } else {
                // Addressed to an object of the poster's own, so that a call still queued
                // when the poster is gone is dropped with it.
                QMetaObject::invokeMethod(
                    &filter_,
                    [this] {
                        handled(menus);
                        Form1->x1->trigger();
                    },
                    Qt::QueuedConnection);
            }
            while (outstanding_ && !stop_) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    KeyFilter filter_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> outstanding_{false};
    std::atomic<Clock::time_point> postedAt_{Clock::now()};
};

}  // namespace

int main(int argc, char** argv) {
    prepareDisplayEnvironment();
    TApplication app(argc, argv);
    double seconds = 10;
    QString rom;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            rom = QString::fromLocal8Bit(argv[i]);
        }
    }
    QTemporaryDir scratch;
    if (rom.isEmpty()) {
        rom = scratch.filePath("cpu_bound.gb");
        if (!writeRom(rom, cpuBoundRom())) return 1;
    }
    const QString haltFlood = scratch.filePath("halt_flood.gb");
    if (!writeRom(haltFlood, haltFloodRom())) return 1;

    createWindows();
    Form1->terminateApplication = [] {};
    Form1->show();
    QCoreApplication::processEvents();
    std::printf("gui_pacing: %s, platform %s, %.0f s per phase\n", qPrintable(rom),
                qPrintable(QGuiApplication::platformName()), seconds);

    // Vsync on: the caption's frame rate, once a second, and the CPU it costs.
    Form1->Vsync1->setChecked(true);
    measurePaced("Vsync on", rom, seconds);

    // Vsync off: as fast as the host allows, with the window open.
    Form1->Vsync1->setChecked(false);
    const Clock::duration unpaced = runFor(rom, seconds);
    std::printf("Vsync off:\n  %.1f M instructions/s\n", Form1->session().lastRun().passes / secondsOf(unpaced) / 1e6);

    // Posted input while the ROM runs, unthrottled and paced.
    for (const bool vsync : {false, true}) {
        Form1->Vsync1->setChecked(vsync);
        InputPoster poster;
        poster.start(seconds / 2);
        runFor(rom, seconds / 2 + 0.2);
        poster.join();
        std::printf("Posted input, Vsync %s:\n", vsync ? "on" : "off");
        poster.keys.print("key press in the console field");
        poster.menus.print("menu command");
    }

    // A ROM that logs on every instruction, with the console open.
    Form1->Vsync1->setChecked(true);
    Form1->Console1->trigger();
    measurePaced("HALT flood, Vsync on, console shown", haltFlood, seconds / 2);
    std::printf("  console: %lld lines kept\n", static_cast<long long>(ConsoleDlg->lines().size()));

    destroyWindows();
    return 0;
}
