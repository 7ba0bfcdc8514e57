#pragma once
// Handing a selection over to another program of the suite (the popup
// translator, a dictionary, the grammar help): the component named by its
// ProgID is made, local or in-process, told a command number and a text
// through the applet protocol, and released. Nothing comes back; failures
// stay silent.

#include <string>

#include "interfaces/applet.h"

namespace mv::examples {

class ComponentHandOver {
public:
    virtual ~ComponentHandOver() = default;
    virtual void Deliver(const std::string& progId, LONG command, const std::u16string& text) = 0;
};

class ComComponentHandOver final : public ComponentHandOver {
public:
    void Deliver(const std::string& progId, LONG command, const std::u16string& text) override;
};

// The speech agent's two steps: stop what it says, then say the text.
inline constexpr LONG kSpeakStop = 56;
inline constexpr LONG kSpeakText = 13592;
inline constexpr LONG kSpeakSettings = 9;
void SpeakText(IAppletInterface* agent, const std::u16string& text);

}  // namespace mv::examples
