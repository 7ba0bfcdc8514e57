/*
 * Looks up rows and keys in the command tables and interprets the output mode text. Lookups report
 * an unknown index or key with null or an empty optional, so callers must test the result.
 */
#include "officeaddins/mail/command_table.h"

#include "engine/base/narrow_string_utils.h"

namespace mv::officeaddins::mail {

const CommandRow* CommandTable::Row(int index) {
    if (index < 0 || index >= kCommandTableSize) return nullptr;
    return &kCommandRows[index];
}

const char* CommandTable::OldControlKey(int index) {
    if (index < 0 || index >= kOldTableSize) return nullptr;
    return kOldControlKeys[index];
}

std::optional<int> CommandTable::RowOfKey(std::string_view key) {
    for (int i = 0; i < kCommandTableSize; ++i) {
        if (key == kCommandRows[i].m_key) return i;
    }
    return std::nullopt;
}

bool CommandTable::IsOldKey(std::string_view key) {
    for (const char* old : kOldControlKeys) {
        if (key == old) return true;
    }
    return false;
}

std::optional<Direction> DirectionOfKey(std::string_view key) {
    // The key must be in the table first; a foreign key with the right ending gets no direction.
    if (!CommandTable::RowOfKey(key)) return std::nullopt;
    if (key.ends_with("TQTrans")) return Direction{0, "英和翻訳", "[J]"};
    if (key.ends_with("TWTrans")) return Direction{1, "和英翻訳", "[E]"};
    return std::nullopt;
}

int OutputModeListIndex(std::string_view outputModeText) {
    return mv::AsciiEqualNoCase(outputModeText, kBilingualText) ? 1 : 2;
}

std::string_view LoadedOutputModeText(std::string_view stored) {
    // The result views either the constant or the caller's own text, so that text must outlive it.
    return stored == "##" ? kBilingualText : stored;
}

bool IsBilingualOutput(std::string_view outputModeText) { return outputModeText == kBilingualText; }

int GenerateMode(bool bilingual) { return bilingual ? 3 : 2; }

}  // namespace mv::officeaddins::mail
