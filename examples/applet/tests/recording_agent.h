#pragma once
// A speech agent for the example programs' tests: it records each command
// with its text ("(null)" for none).

#include <string>
#include <utility>
#include <vector>

#include "interfaces/applet.h"
#include "interfaces/applet_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"

namespace mv::applet::testing {

class RecordingAgent final : public atl::DispatchObject<atl::DispatchImpl<IAppletInterface>> {
public:
    HRESULT GetVersion(BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT Show() override { return S_OK; }
    HRESULT PanelCommand(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT Command(LONG command, BSTR text) override {
        commands.emplace_back(command, text ? std::u16string(text, SysStringLen(text)) : u"(null)");
        return S_OK;
    }
    std::vector<std::pair<LONG, std::u16string>> commands;
};

}  // namespace mv::applet::testing
