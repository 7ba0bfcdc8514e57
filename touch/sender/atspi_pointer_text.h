#pragma once
// The text under the pointer through the desktop's accessibility interface
// (AT-SPI): the accessible object under the pointer, and its paragraph
// around the character there. Nothing without a display or a bus.

#include <QPoint>

#include <functional>

#include "touch/sender/pointer_text.h"

namespace mv::touch::sender {

class AtspiPointerText final : public PointerText {
public:
    // The pointer in screen coordinates.
    explicit AtspiPointerText(std::function<QPoint()> pointer) : pointer_(std::move(pointer)) {}
    std::optional<PointedText> Read() override;

private:
    std::function<QPoint()> pointer_;
};

}  // namespace mv::touch::sender
