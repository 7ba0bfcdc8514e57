#include "examples/applet/qt/input_refresh.h"

#include <QCoreApplication>
#include <QEvent>

namespace mv::applet {
namespace {

// What can change the state the refresh shows: input, focus, and calls
// served from the queue. Painting and timers cannot.
bool CanChangeState(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
        case QEvent::ApplicationStateChange:
        case QEvent::Drop:
        case QEvent::MetaCall:
            return true;
        default:
            return false;
    }
}

}  // namespace

InputRefresh::InputRefresh(std::function<void()> refresh, QObject* parent)
    : QObject(parent), refresh_(std::move(refresh)) {
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, [this] {
        ++runs_;
        refreshing_ = true;
        refresh_();
        refreshing_ = false;
    });
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

InputRefresh::~InputRefresh() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool InputRefresh::eventFilter(QObject* watched, QEvent* event) {
    // The refresh's own changes are not news.
    if (!refreshing_ && watched != &pending_ && CanChangeState(event->type()) && !pending_.isActive()) pending_.start();
    return false;
}

}  // namespace mv::applet
