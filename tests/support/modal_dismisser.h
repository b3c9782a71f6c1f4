// Closes every modal window that appears while it lives, so that no test can hang
// on one, and records what each of them said.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace marlin::testing {

class ModalDismisser {
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QWidget* window;
    };
    std::vector<Seen> seen;
    // Runs while the modal window is still open, before it is closed.
    std::function<void(QWidget*)> whileOpen;

    ModalDismisser() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { closeModal(); });
        timer_.start();
    }

private:
    void closeModal() {
        QWidget* window = QApplication::activeModalWidget();
        if (!window) return;
        auto* box = qobject_cast<QMessageBox*>(window);
        seen.push_back({window->windowTitle(), box ? box->text() : QString(),
                        box ? box->standardButtons() : QMessageBox::NoButton, window});
        if (whileOpen) whileOpen(window);
        if (box && box->button(QMessageBox::Ok)) {
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        } else {
            window->close();
        }
    }

    QTimer timer_;
};

}  // namespace marlin::testing
