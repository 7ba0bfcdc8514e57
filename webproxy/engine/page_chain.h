#pragma once
// What the connection hands a translated page's chain: the browser's socket,
// the link texts, then the end of the text and the wait for the writer. Kept
// apart from the sink so that its users need none of the engine's interfaces.

#include "platform/com/bstr.h"
#include "platform/win32/types.h"

namespace mv::webproxy {

class PageChain {
public:
    virtual HRESULT SetSocket(int socket) = 0;
    // Start-of-body text, base address, page address, frame prefix and frame
    // marker, in this order (1 to 5).
    virtual HRESULT SetLinkText(int which, BSTR text) = 0;
    virtual HRESULT NoMoreText() = 0;
    virtual HRESULT WaitForWorker() = 0;
    virtual HRESULT SetTrailerText(BSTR text) = 0;

protected:
    ~PageChain() = default;
};

}  // namespace mv::webproxy
