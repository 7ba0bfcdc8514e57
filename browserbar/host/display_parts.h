#pragma once
// A display text longer than one frame may carry travels in parts: messages
// {"kind": <kind>, "part": <text>, "more": true|false}, which the page joins
// before one append. Parts end on code-point boundaries, and each message,
// escaped as JSON, stays within kMaxOutgoingFrame.

#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

namespace mv::browserbar::host {

// The messages for the UTF-8 text, at least one; `maxFrame` is for tests.
std::vector<Json::Value> DisplayParts(const std::string& kind, std::string_view text,
                                      std::size_t maxFrame = 0);

}  // namespace mv::browserbar::host
