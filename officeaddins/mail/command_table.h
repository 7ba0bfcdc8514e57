#pragma once
// The mail add-in's command table, generated from the add-ins' one toolbar
// table: 24 rows (0-11 for the message list, 12-23 for the message display),
// the keys of the previous version's entries, the toolbar name and the
// output-mode choice. Japanese texts are UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace mv::officeaddins::mail {

inline constexpr int kControlTypeButton = 1;    // msoControlButton
inline constexpr int kControlTypeDropdown = 3;  // msoControlDropdown
inline constexpr int kCommandTableSize = 24;
inline constexpr int kExplorerRows = 12;
inline constexpr int kOldTableSize = 22;

struct CommandRow {
    bool m_shown;
    int m_type;
    const char* m_caption;
    const char* m_key;
    int m_style;
    const char* m_parameter;
    bool m_beginGroup;
    int m_face;
};

extern const CommandRow kCommandRows[kCommandTableSize];
extern const char* const kOldControlKeys[kOldTableSize];

inline constexpr std::string_view kToolbarName = "テンゾ英和！ルリズ翻訳";
inline constexpr std::string_view kBilingualText = "対訳";
inline constexpr std::string_view kTranslationOnlyText = "訳のみ";

class CommandTable {
public:
    static std::string_view GetToolbarName() { return kToolbarName; }
    static int TableSize() { return kCommandTableSize; }
    static int OldTableSize() { return kOldTableSize; }
    // Null for an index outside the table.
    static const CommandRow* Row(int index);
    static const char* OldControlKey(int index);
    // The row a clicked entry's id names; none for a key not in the table.
    static std::optional<int> RowOfKey(std::string_view key);
    static bool IsOldKey(std::string_view key);
    static bool IsExplorerRow(int index) { return index >= 0 && index < kExplorerRows; }
};

// Direction of a translation command: 0 English-to-Japanese, 1 the reverse.
struct Direction {
    int m_code;
    std::string_view m_caption;  // also the translation window's title
    std::string_view m_marker;   // put before the copy's subject
};
// The direction of a row's key ("…TQTrans" or "…TWTrans"); none for other rows.
std::optional<Direction> DirectionOfKey(std::string_view key);

// The list position of the output-mode choice for a stored text: 1 for
// "対訳" (ASCII case ignored), 2 for anything else.
int OutputModeListIndex(std::string_view outputModeText);
// The stored text of a first start ("##" read back) is "対訳".
std::string_view LoadedOutputModeText(std::string_view stored);
// Bilingual only when the choice reads exactly "対訳".
bool IsBilingualOutput(std::string_view outputModeText);
// The generate mode handed to the translation window: 3 bilingual, 2 translation only.
int GenerateMode(bool bilingual);

}  // namespace mv::officeaddins::mail
