#include "native_window_watch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QWindow>

NativeWindowWatch::NativeWindowWatch(QWidget& window, std::function<void()> destroyed)
    : window_(&window), destroyed_(std::move(destroyed)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

NativeWindowWatch::~NativeWindowWatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool NativeWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !window_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Compared whole, so that a copy sent by another client (SendEvent sets the high
    // bit) is not taken for the server's own notice.
    if (event->response_type != XCB_DESTROY_NOTIFY) return false;
    const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
    // Only a window that has its X window can be the one destroyed; asking winId() of
    // any other would make one.
    const QWindow* handle = window_->windowHandle();
    if (!handle || !handle->handle() || destroy->window != handle->winId()) return false;
    // Not one of Qt's own: the widget removes this watch before it destroys its window,
    // and a window Qt makes anew has a new id by the time the old one's notice arrives.
    destroyed_();
    return false;
}
