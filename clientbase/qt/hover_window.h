#pragma once
// A tooltip-like window that shows extra lines of text (say, the dictionary
// data of the word under the mouse) when the mouse rests over part of a
// window. The owning window says what the text is and which rectangle it
// belongs to; HoverWndOwner decides when to show, move and hide it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace mv::client {

class HoverWndOwner;

// The popup: paints its lines on the hover colour; a click on it goes to
// the window beneath after it has gone.
class HoverWnd : public QWidget {
    Q_OBJECT

public:
    HoverWnd(HoverWndOwner& owner, QWidget* parent);

    void SetLines(std::vector<QString> lines);
    const std::vector<QString>& Lines() const { return lines_; }

    static constexpr QRgb kHoverColour = 0xFFFFFFD0;  // RGB(255, 255, 208)

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void PassOn(QMouseEvent* event);

    HoverWndOwner& owner_;
    std::vector<QString> lines_;
};

// The base a window class inherits to get a hover window.
class HoverWndOwner {
public:
    explicit HoverWndOwner(QWidget* ownerWindow);
    virtual ~HoverWndOwner();
    HoverWndOwner(const HoverWndOwner&) = delete;
    HoverWndOwner& operator=(const HoverWndOwner&) = delete;

    // From the owner's idle work: shows the window once the mouse has rested
    // HoverDelay milliseconds since the last change inside the visible
    // area; hides it when hovering is off. Returns 0.
    int OnIdleTick();
    // Shows, moves or hides the window; nothing while the cursor is inside
    // the current hover rectangle.
    void UpdateHoverWnd(bool show);
    // Notes the time, empties the rectangle and destroys the window.
    void HideHoverWnd();

    virtual bool IsHoverEnabled() const { return enabled_; }
    void SetHoverEnabled(bool enabled) { enabled_ = enabled; }
    // Fills the rectangle (screen coordinates) the text belongs to, the font
    // and the lines for the cursor position; true when there is something.
    virtual bool GetHoverText(QPoint cursor, QRect& hoverRect, QFont& font, std::vector<QString>& lines) = 0;
    // 200 ms.
    virtual unsigned HoverDelay() const { return 200; }
    // The owner window's screen rectangle cut by those of its ancestors.
    virtual QRect VisibleRect() const;

    HoverWnd* Window() const { return window_; }
    const QRect& HoverRect() const { return hoverRect_; }
    const QFont& HoverFont() const { return font_; }
    QWidget* OwnerWindow() const { return owner_; }

    // Milliseconds of a monotonic clock (wraps like a tick count).
    virtual std::uint32_t TickCount() const;
    // The mouse position on the screen; nothing when it cannot be read.
    virtual std::optional<QPoint> CursorPosition() const;
    // The size of one unwrapped line in the font.
    virtual QSize MeasureLine(const QFont& font, const QString& line) const;

private:
    QPointer<QWidget> owner_;
    QRect hoverRect_;
    QPointer<HoverWnd> window_;
    std::uint32_t lastChange_ = 0;
    QFont font_;
    bool enabled_ = true;
    class Dismisser;
    std::unique_ptr<Dismisser> dismisser_;
};

// The top-level window that holds the widget (null for none).
QWidget* TopLevelParent(QWidget* widget);

}  // namespace mv::client
