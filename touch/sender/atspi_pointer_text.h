#pragma once
// The text under the pointer through the desktop's accessibility interface
// (AT-SPI): the accessible object under the pointer, and its paragraph
// around the character there. Nothing without a display or a bus.

#include <QPoint>

#include <chrono>
#include <functional>

#include "touch/sender/pointer_text.h"

namespace mv::touch::sender {

class AtspiPointerText final : public PointerText {
public:
    // The pointer in screen coordinates. Turns the desktop's accessibility
    // on when a display is there.
    explicit AtspiPointerText(std::function<QPoint()> pointer);
    std::optional<PointedText> Read() override;

private:
    std::optional<PointedText> ReadOnce();

    std::function<QPoint()> pointer_;
    // Until then programs may still be publishing their windows after the
    // switch was turned on.
    std::chrono::steady_clock::time_point publishingUntil_{};
};

}  // namespace mv::touch::sender
