/*
 * Turns the agent's ProgID into a class id and creates the object with the process-wide run-apart
 * setting switched on for that one call.
 */
#include "examples/applet/speech_agent_link.h"

#include "platform/com/activation.h"
#include "platform/com/remote/remote.h"

namespace mv::applet {

HRESULT CreateSpeechAgent(ComPtr<IAppletInterface>& agent) {
    agent.Reset();
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(kSpeechAgentProgId, &clsid);
    if (FAILED(hr)) return hr;
    // Other servers keep the process's own setting.
    const bool apart = com::LocalServersRunApart();
    com::SetLocalServersRunApart(true);
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_INPROC_SERVER,
                          IID_IAppletInterface, agent.ReleaseAndGetVoidAddressOf());
    // Put back before the result is looked at, so a failed creation restores it too.
    com::SetLocalServersRunApart(apart);
    if (FAILED(hr)) agent.Reset();
    return hr;
}

}  // namespace mv::applet
