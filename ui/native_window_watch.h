// Notices when another X client destroys one of the program's windows: a window
// manager's "kill window" that destroys the window rather than the connection, or
// `xdotool windowclose`, removes the main window's X window without any close
// request, and Qt carries on as if it were still there. (A killed connection ends
// the program in Qt itself.)
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <functional>

class NativeWindowWatch : public QAbstractNativeEventFilter {
public:
    // Calls `destroyed` once the X window of `window` has been destroyed by someone
    // else. Installs itself on the application for as long as it lives. On platforms
    // other than X11 it never calls.
    NativeWindowWatch(QWidget& window, std::function<void()> destroyed);
    ~NativeWindowWatch() override;
    NativeWindowWatch(const NativeWindowWatch&) = delete;
    NativeWindowWatch& operator=(const NativeWindowWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> window_;
    std::function<void()> destroyed_;
};
