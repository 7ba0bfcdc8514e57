#pragma once
// The proxy process's server module: it ends the main loop when the last
// lock goes (see LoopEndingModule).

#include "platform/atl/server/loop_ending_module.h"

namespace mv::webproxy {

using atl::MainLoop;
using atl::MessageLoop;

class CExeModule final : public atl::LoopEndingModule {
public:
    static CExeModule& Instance();

private:
    CExeModule() = default;
};

}  // namespace mv::webproxy
