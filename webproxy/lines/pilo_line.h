#pragma once
// The add-in line's web proxy (PiloWebProxy): its COM identity.

#include "interfaces/webserver.h"
#include "interfaces/webserver_dispatch.h"

namespace mv::webproxy::line {

inline constexpr const char* kProgramName = "PiloWebProxy";
// The interface that carries Running, the one that carries ServerPort, and
// the page cache's.
using RunningInterface = IPiloWebProxy;
using PortInterface = IPiloWebProxy2;
using PageCacheInterface = ITQWebPageCache;
inline const CLSID& AppClassId() { return CLSID_PiloWebProxyApp; }
inline const auto& TypeLibrary() { return interfaces::kWebServerLib; }

}  // namespace mv::webproxy::line
