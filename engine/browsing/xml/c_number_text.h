#pragma once
// Numbers in the engine's XML documents as the C format "%f" writes and reads
// them in the C locale, whatever locale the process runs under.

#include <string>
#include <string_view>

namespace mv {

// "%f" of the value: six digits after a full stop ("0.250000", "-1.000000").
std::u16string FormatFixedSix(double value);

// "%f" scanning into a float: leading white space skipped, one number, the
// rest ignored. False when the text holds no number.
bool ScanFloat(std::u16string_view text, float& value);

}  // namespace mv
