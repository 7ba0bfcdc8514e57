#pragma once
// The speech agent "TenzoAgent.TenzoSpeech" as this system has it: a small
// program that reads texts aloud with espeak-ng (Japanese or English voice by
// the text) at the rate its settings window keeps, and stops on request.

#include <string>
#include <vector>

#include "interfaces/applet_dispatch.h"
#include "interfaces/speechagent.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/com_ptr.h"

namespace mv::addinsetup {

inline constexpr LONG kSpeechSettings = 9;
inline constexpr LONG kSpeechStop = 56;
inline constexpr LONG kSpeechSpeak = 13592;

// Words a minute, as the settings keep them (HKCU Software\Merovance\TenzoAgent "Rate").
int SpeechRate();
void SetSpeechRate(int rate);

// The speaker's command line for `text` (UTF-8): the rate, the voice, the text.
std::vector<std::string> SpeechCommand(const std::string& text, int rate);

class TenzoSpeech final : public atl::DispatchObject<atl::DispatchImpl<IAppletInterface>> {
public:
    HRESULT GetVersion(BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT Show() override;
    HRESULT PanelCommand(LONG command, BSTR text) override { return Command(command, text); }
    HRESULT Command(LONG command, BSTR text) override;

private:
    atl::ServerLock serverLock_;
};

ComPtr<IClassFactory> MakeTenzoSpeechFactory();

}  // namespace mv::addinsetup
