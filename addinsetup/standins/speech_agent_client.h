#pragma once
// The speech agent "TenzoAgent.TenzoSpeech" as the add-in manager reaches
// it: created for the applet protocol in a process of its own, and sent its
// commands early-bound.

#include "addinsetup/addin_operations.h"

namespace mv::addinsetup {

SpeechAgentFactory AppletSpeechAgentFactory();

}  // namespace mv::addinsetup
