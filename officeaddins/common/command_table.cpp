/*
 * Gives checked access to the command rows and old control keys, and interprets the stored
 * output-mode text.
 */
#include "officeaddins/common/command_table.h"

#include <stdexcept>

namespace mv::officeaddins {

namespace {

// Folds only A to Z, so the result does not depend on the locale and other characters must match
// exactly.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

}  // namespace

const CommandRow& CommandTable::Row(int index) {
    // The inline accessors in the class that read a row's fields go through here, so this one
    // check covers them.
    if (index < 0 || index >= kControlCount) throw std::out_of_range("command table row");
    return kCommandRows[index];
}

std::u16string_view CommandTable::OldControlKeys(int index) {
    if (index < 0 || index >= kOldControlCount) throw std::out_of_range("old control key");
    return kOldControlKeys[index];
}

int CommandTable::RowOfKey(std::u16string_view key) {
    for (int i = 0; i < kControlCount; ++i)
        if (key == kCommandRows[i].key) return i;
    return -1;
}

bool CommandTable::IsOldKey(std::u16string_view key) {
    // The view on the left makes this compare text, not addresses.
    for (const char16_t* old : kOldControlKeys)
        if (key == old) return true;
    return false;
}

// Positions count from 1, so 0 is never returned.
int OutputModeListIndex(std::u16string_view outputModeText) {
    return EqualsIgnoringCase(outputModeText, kBilingualText) ? 1 : 2;
}

// Only the "##" marker is replaced. Other text, even empty, passes unchanged as a view of the
// caller's string, which must outlive the result.
std::u16string_view LoadedOutputModeText(std::u16string_view stored) {
    return stored == kOutputModeUnset ? kBilingualText : stored;
}

bool IsBilingualText(std::u16string_view outputModeText) { return outputModeText == kBilingualText; }

}  // namespace mv::officeaddins
