#pragma once
// The multilingual line's web proxy (TenzoWebProxy): its COM identity.
// ServerPort's interface extends Running's.

#include "interfaces/webserver.h"
#include "interfaces/webserver_dispatch.h"

namespace mv::webproxy::line {

inline constexpr const char* kProgramName = "TenzoWebProxy";
using RunningInterface = IHTTPProxyTranslationApp;
using PortInterface = IHTTPProxyTranslationApp2;
using PageCacheInterface = IMVProxyPageCache;
inline const CLSID& AppClassId() { return CLSID_DodOzuzidevovApp; }
inline const auto& TypeLibrary() { return interfaces::kProxyServerLib; }

}  // namespace mv::webproxy::line
