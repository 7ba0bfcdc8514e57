#pragma once
// The failure of every engine access of a page translation, in both proxies.

namespace mv::webproxy {

// No engine could be made ready for the page.
struct CannotStartEngineException {};

}  // namespace mv::webproxy
