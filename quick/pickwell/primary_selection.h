#pragma once
// The text the user last selected in any program of the X display: the
// primary selection, asked of its owner as UTF-8 (or Latin-1 from owners
// that offer nothing else), large texts in increments.

#include <chrono>
#include <optional>
#include <string>

namespace mv::pickwell {

// The selected text; none when the display cannot be opened, nothing is
// selected, the selection is empty, its owner refuses text or does not
// answer within `limit`, or it exceeds kLargestSelection bytes. An empty
// display name means $DISPLAY.
std::optional<std::u16string> ReadPrimarySelection(const std::string& display, std::chrono::milliseconds limit);

inline constexpr std::size_t kLargestSelection = 64u << 20;

}  // namespace mv::pickwell
