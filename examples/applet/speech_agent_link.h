#pragma once
// The speech agent "TenzoAgent.TenzoSpeech" that the suite's programs create
// for reading texts aloud: asked for the applet protocol, and always a
// program of its own (it has a window and a voice of its own).

#include "interfaces/applet.h"
#include "platform/com/com_ptr.h"

namespace mv::applet {

inline constexpr char16_t kSpeechAgentProgId[] = u"TenzoAgent.TenzoSpeech";

// The agent in `agent`; a failure (REGDB_E_CLASSNOTREG when none is
// installed) leaves it null.
HRESULT CreateSpeechAgent(ComPtr<IAppletInterface>& agent);

}  // namespace mv::applet
