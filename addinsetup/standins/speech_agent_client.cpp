/*
 * Adapts the COM speech agent to the SpeechAgent interface: the factory creates the COM object and
 * wraps it, and the wrapper converts each UTF-8 text to a BSTR and turns a failed call into a
 * message. A null result from the factory means there is no agent to use.
 */
#include "addinsetup/standins/speech_agent_client.h"

#include "examples/applet/applet_reporter.h"
#include "examples/applet/com_error_message.h"
#include "examples/applet/speech_agent_link.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/codepage.h"

namespace mv::addinsetup {

namespace {

class AppletSpeechAgent final : public SpeechAgent {
public:
    explicit AppletSpeechAgent(ComPtr<IAppletInterface> agent) : agent_(std::move(agent)) {}

    HRESULT Command(LONG command, const std::string& text, std::string& failure) override {
        // The caller keeps ownership of an input BSTR, so it is freed here whether or not the call
        // succeeded.
        BSTR wide = SysAllocString(ToWide(text, CP_UTF8).c_str());
        const HRESULT hr = agent_->Command(command, wide);
        SysFreeString(wide);
        if (FAILED(hr)) {
            mv::applet::FormatComErrorMessage(agent_.Get(), &IID_IAppletInterface, hr, "CTAKernel::taCommand() #1",
                                              failure);
        }
        return hr;
    }

private:
    ComPtr<IAppletInterface> agent_;
};

}  // namespace

SpeechAgentFactory AppletSpeechAgentFactory() {
    return []() -> std::unique_ptr<SpeechAgent> {
        ComPtr<IAppletInterface> agent;
        if (FAILED(mv::applet::CreateSpeechAgent(agent))) return nullptr;
        // Creation can report success and still deliver no object; only this case shows a message
        // here, while a failed HRESULT returns null directly.
        if (!agent) {
            mv::applet::ShowAppletMessage("CoCreateInstance CTAKernel Error2", mv::applet::kClientErrorCaption,
                                          mv::applet::MB_SYSTEMMODAL | mv::applet::MB_ICONERROR);
            return nullptr;
        }
        return std::make_unique<AppletSpeechAgent>(std::move(agent));
    };
}

}  // namespace mv::addinsetup
