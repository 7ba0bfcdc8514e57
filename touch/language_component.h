#pragma once
// The language component "PiloFELanguage.FELanguage" that proposes the words
// at a position of a Japanese text. Made on first use and kept; none is
// registered on a plain installation, and every failure gives no words.

#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

namespace mv::touch {

class LanguageComponent {
public:
    // Kinds 0 and 1; the touch window asks with 1.
    std::vector<std::u16string> WordCandidates(int kind, const std::u16string& text, int position);

private:
    ComPtr<IUnknown> component_;
};

}  // namespace mv::touch
