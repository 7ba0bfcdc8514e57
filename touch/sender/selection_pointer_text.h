#pragma once
// The fallback source: the display's primary selection, with the pointer at
// its start.

#include "touch/sender/pointer_text.h"

namespace mv::touch::sender {

class SelectionPointerText final : public PointerText {
public:
    std::optional<PointedText> Read() override;
};

}  // namespace mv::touch::sender
