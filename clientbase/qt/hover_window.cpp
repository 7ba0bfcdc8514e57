/*
 * Shows a popup with extra text near the cursor and takes it away again. The owner's idle work
 * calls OnIdleTick, which checks delay and position and hands over to UpdateHoverWnd; that asks
 * GetHoverText for the content and creates, moves or hides the popup. hoverRect_ is the area the
 * current text belongs to, and lastChange_ the time of the last show or hide. The Dismisser is
 * installed on the application when a popup is created and removed in HideHoverWnd.
 */
#include "clientbase/qt/hover_window.h"

#include <chrono>

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "clientbase/qt/window_utilities.h"

namespace mv::client {

namespace {

constexpr int kMargin = 6;

QRect ScreenRectOf(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

}  // namespace

// While the window is up, a key, a context menu or a mouse button anywhere
// in the program sends it away; the event then goes on to its target.
class HoverWndOwner::Dismisser : public QObject {
public:
    explicit Dismisser(HoverWndOwner& owner) : owner_(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::NonClientAreaMouseButtonDblClick:
                // Events sent to the popup widget itself are left to its own mouse handlers, which
                // hide it and forward the click.
                if (owner_.Window() && owner_.Window()->isVisible() && watched != owner_.Window()) {
                    owner_.HideHoverWnd();
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    HoverWndOwner& owner_;
};

HoverWnd::HoverWnd(HoverWndOwner& owner, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), owner_(owner) {
    // Showing the popup must not take the keyboard focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void HoverWnd::SetLines(std::vector<QString> lines) {
    lines_ = std::move(lines);
    update();
}

void HoverWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kHoverColour));
    painter.setFont(owner_.HoverFont());
    painter.setPen(Qt::black);
    QString text;
    for (const QString& line : lines_) text += line + "\n";
    // Half the margin goes to the left and top; UpdateHoverWnd added the full margin to the size,
    // which leaves 3 pixels on the far sides too. Tabs are expanded here as in MeasureLine, so the
    // measured width fits.
    painter.drawText(rect().adjusted(kMargin / 2, kMargin / 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
                     text);
}

void HoverWnd::mousePressEvent(QMouseEvent* event) { PassOn(event); }

void HoverWnd::mouseDoubleClickEvent(QMouseEvent* event) { PassOn(event); }

void HoverWnd::PassOn(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    const QEvent::Type type = event->type();
    const Qt::MouseButton button = event->button();
    const Qt::MouseButtons buttons = event->buttons();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    event->accept();
    // Hiding comes first so that widgetAt finds what lies under the popup. Deletion is deferred,
    // so `this` remains valid while the handler finishes.
    owner_.HideHoverWnd();  // deletes this window later
    QWidget* beneath = QApplication::widgetAt(global);
    if (!beneath || beneath == this) return;
    // The event is rebuilt because its local position must be relative to the widget that receives
    // it.
    QMouseEvent passed(type, beneath->mapFromGlobal(global), global, button, buttons, modifiers);
    QApplication::sendEvent(beneath, &passed);
}

HoverWndOwner::HoverWndOwner(QWidget* ownerWindow)
    : owner_(ownerWindow), lastChange_(0), dismisser_(std::make_unique<Dismisser>(*this)) {}

HoverWndOwner::~HoverWndOwner() {
    // The application object may already be gone when an owner is destroyed late.
    if (qApp) qApp->removeEventFilter(dismisser_.get());
    // Deleted at once, since the popup holds a reference to this owner. If its Qt parent has
    // destroyed it already, the QPointer is null and nothing happens.
    delete window_.data();
}

std::uint32_t HoverWndOwner::TickCount() const {
    using namespace std::chrono;
    // Cutting to 32 bits makes the count wrap after about 49.7 days.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::optional<QPoint> HoverWndOwner::CursorPosition() const { return QCursor::pos(); }

QSize HoverWndOwner::MeasureLine(const QFont& font, const QString& line) const {
    return QFontMetrics(font).size(Qt::TextSingleLine | Qt::TextExpandTabs, line);
}

QRect HoverWndOwner::VisibleRect() const {
    // The empty rectangle contains no point, so OnIdleTick shows nothing once the owner widget is
    // gone.
    if (!owner_) return {};
    QRect visible = ScreenRectOf(owner_);
    for (QWidget* ancestor = owner_->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        visible &= ScreenRectOf(ancestor);
    }
    return visible;
}

int HoverWndOwner::OnIdleTick() {
    if (!IsHoverEnabled()) {
        HideHoverWnd();
        return 0;
    }
    const std::optional<QPoint> cursor = CursorPosition();
    // The comparison is strict: after a change at 1000 with a delay of 200, the popup can appear
    // from 1201 on.
    const bool show = HoverDelay() + lastChange_ < TickCount() && cursor && VisibleRect().contains(*cursor);
    UpdateHoverWnd(show);
    return 0;
}

void HoverWndOwner::UpdateHoverWnd(bool show) {
    if (!IsHoverEnabled()) return;
    const std::optional<QPoint> cursor = CursorPosition();
    // While the cursor stays inside the rectangle the popup is left alone, even when `show` is
    // false.
    if (!cursor || hoverRect_.contains(*cursor)) return;
    QRect rect;
    std::vector<QString> lines;
    if (show && GetHoverText(*cursor, rect, font_, lines)) {
        hoverRect_ = rect;
        if (!window_) {
            window_ = new HoverWnd(*this, TopLevelParent(owner_));
            qApp->installEventFilter(dismisser_.get());
        }
        // The widest line sets the width and the heights add up: lines of 80x15 and 120x15 give
        // 126x36 with the margin.
        int width = 0, height = 0;
        for (const QString& line : lines) {
            const QSize size = MeasureLine(font_, line);
            width = std::max(width, size.width());
            height += size.height();
        }
        if (!lines.empty()) {
            width += kMargin;
            height += kMargin;
        }
        window_->SetLines(std::move(lines));
        window_->setGeometry(QRect(*cursor, QSize(width, height)));
        MoveWindowIntoWorkArea(window_);
        window_->show();
        lastChange_ = TickCount();
    } else if (hoverRect_.width() > 0) {
        HideHoverWnd();
    }
}

void HoverWndOwner::HideHoverWnd() {
    lastChange_ = TickCount();
    hoverRect_ = QRect();
    if (qApp) qApp->removeEventFilter(dismisser_.get());
    if (window_) {
        window_->hide();
        // PassOn calls this from the popup's own mouse handler, so immediate deletion would
        // destroy an object still in use. Clearing the pointer makes the next show create a new
        // popup.
        window_->deleteLater();
        window_.clear();
    }
}

QWidget* TopLevelParent(QWidget* widget) { return widget ? widget->window() : nullptr; }

}  // namespace mv::client
