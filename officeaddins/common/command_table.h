#pragma once
// The command table of the word-processor, presentation and spreadsheet
// add-ins (frmResource): the twelve toolbar controls in toolbar order, the
// keys of the previous version's controls, the toolbar's name and the
// output-mode choice.

#include <cstdint>
#include <string_view>

namespace mv::officeaddins {

inline constexpr int kControlTypeButton = 1;    // msoControlButton
inline constexpr int kControlTypeDropdown = 3;  // msoControlDropdown
inline constexpr int kControlCount = 12;
inline constexpr int kOldControlCount = 12;

struct CommandRow {
    std::int32_t type;
    const char16_t* caption;
    const char16_t* key;  // the control's tag
    std::int32_t style;
    const char16_t* param;
    bool beginGroup;
    std::int32_t state;
    const char16_t* eventMember;  // the designer's member that gets the control
};

extern const CommandRow kCommandRows[kControlCount];
extern const char16_t* const kOldControlKeys[kOldControlCount];

inline constexpr std::u16string_view kToolbarName = u"テンゾ英和！ルリズ翻訳";
inline constexpr std::u16string_view kPopupMenuName = u"テンゾ英和！ルリズ翻訳(&X)";
inline constexpr std::u16string_view kBilingualText = u"対訳";
inline constexpr std::u16string_view kTranslationOnlyText = u"訳のみ";
// What reading an absent output-mode setting gives.
inline constexpr std::u16string_view kOutputModeUnset = u"##";

// Rows by their number in the table.
enum ControlRow : int {
    kRowOutputMode = 0,
    kRowEJTrans = 1,
    kRowJETrans = 2,
    kRowPanelCommand10 = 3,
    kRowPanelCommand70 = 9,
    kRowPanelCommandPref = 10,
    kRowAddinHelp = 11,
};

class CommandTable {
public:
    static std::u16string_view GetToolbarName() { return kToolbarName; }
    static std::u16string_view GetPopupMenuName() { return kPopupMenuName; }
    static int ControlCount() { return kControlCount; }
    static int OldControlCount() { return kOldControlCount; }
    // Throws std::out_of_range for an index outside the table.
    static const CommandRow& Row(int index);
    static std::u16string_view ControlKeys(int index) { return Row(index).key; }
    static std::u16string_view ControlCaptions(int index) { return Row(index).caption; }
    static std::int32_t ControlTypes(int index) { return Row(index).type; }
    static std::int32_t ControlStyles(int index) { return Row(index).style; }
    static std::u16string_view ControlParams(int index) { return Row(index).param; }
    static bool ControlBeginGroups(int index) { return Row(index).beginGroup; }
    static bool ControlState(int index) { return Row(index).state != 0; }
    // Rows 1 to 11 have a face; the drop-down has none.
    static bool HasFace(int index) { return index > 0 && index < kControlCount; }
    static std::u16string_view OldControlKeys(int index);
    // The row that carries this key, or -1.
    static int RowOfKey(std::u16string_view key);
    static bool IsOldKey(std::u16string_view key);
};

// The drop-down's list position for a stored text: 1 for "対訳" (case
// ignored), 2 for anything else.
int OutputModeListIndex(std::u16string_view outputModeText);
// The text a first start works with: "対訳" when the setting gave "##".
std::u16string_view LoadedOutputModeText(std::u16string_view stored);
// Only the exact item text "対訳" is bilingual.
bool IsBilingualText(std::u16string_view outputModeText);

}  // namespace mv::officeaddins
