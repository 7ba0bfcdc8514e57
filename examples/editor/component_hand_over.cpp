/*
 * Makes a component from its ProgID for a single Command call, and sends the speech agent its stop
 * and its text.
 */
#include "examples/editor/component_hand_over.h"

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace mv::examples {

void ComComponentHandOver::Deliver(const std::string& progId, LONG command, const std::u16string& text) {
    CLSID clsid;
    const std::u16string name = Bstr(std::string_view(progId)).Str();
    // An empty or unregistered ProgID ends the hand-over here, before anything is made.
    if (name.empty() || FAILED(CLSIDFromProgID(name.c_str(), &clsid))) return;
    ComPtr<IAppletInterface> component;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                IID_IAppletInterface, component.ReleaseAndGetVoidAddressOf())) ||
        !component) {
        return;
    }
    // The string stays owned here and is freed after Command has returned.
    Bstr argument{std::u16string_view(text)};
    component->Command(command, argument.Get());
}

void SpeakText(IAppletInterface* agent, const std::u16string& text) {
    if (!agent) return;
    // The stop carries no text.
    agent->Command(kSpeakStop, nullptr);
    Bstr argument{std::u16string_view(text)};
    agent->Command(kSpeakText, argument.Get());
}

}  // namespace mv::examples
