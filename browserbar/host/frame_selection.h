#pragma once
// Which selection a show translates. The page reports every frame of its
// tab as {"path": [indexes from the top], "text": selection or null}; the
// top document's selection wins, else the first one found depth first
// through the frames. A frame the page could not reach has no selection.

#include <optional>
#include <string>

#include <json/value.h>

namespace mv::browserbar::host {

// The chosen selection; nullopt when no reported frame has one (or the
// tab may not be scripted and reports no frames at all). Entries that are
// not well formed count as frames without a selection.
std::optional<std::string> PickSelection(const Json::Value& frames);

}  // namespace mv::browserbar::host
