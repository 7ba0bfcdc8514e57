#pragma once
// The line format of the example files (code page 932, one record a line,
// fields separated by TAB). Files are read and written in text mode: CR LF
// on disk, LF in memory. Texts inside records keep their CR LF line breaks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mv::examples {

// Tab numbers of the category rows; 0 is no tab.
enum TabNumber : std::int32_t {
    kNoTab = 0,
    kTemplateTab = 1,
    kSceneTab = 2,
    kExpressionTab = 3,
    kMailTab = 4,
    kKeyWordTab = 5,
    kUserTab = 6,
};

inline constexpr std::int32_t kSystemData = 0;
inline constexpr std::int32_t kUserData = 1;

// The code page 932 names of the tabs ("ひな形" … "ユーザ"); empty outside 1 to 6.
const std::string& TabNumberToName(std::int32_t tab);
// The mapping of the files: 0 for a name not in the table.
std::int32_t FileTabNumber(std::string_view name);
// The mapping of interface arguments: 6 for an empty or unknown name.
std::int32_t TabNameToNumber(std::string_view name);

struct ExampleRecord {
    std::string id;
    std::string titleE;
    std::string titleJ;
    std::string textE;
    std::string textJ;
    std::string memo;
    std::int32_t dataType = kSystemData;
};

struct CategoryRow {
    std::int32_t tab = kNoTab;
    std::string mainCategory;
    std::string subCategory;
    std::string titleE;
    std::string titleJ;
    std::string id;
};

enum class LineKind { kOther, kExample, kCategory };

// The kind of a line's first field, with one double quote at either end removed.
LineKind KindOfField(std::string_view field);

// CR LF as "<CRLF>", TAB as "<TAB>", and back.
std::string EscapeText(std::string_view text);
std::string UnescapeText(std::string_view text);

// True when a stored text would not come back whole through its line:
// a literal "<TAB>" or "<CRLF>".
bool HoldsEscapeMarker(std::string_view text);
// True when a name or title would break its line: TAB, CR or LF.
bool HoldsLineBreaker(std::string_view text);

// One line of the system or user file (without its line end). Nothing for a
// line of another kind or with fewer than seven fields.
struct ParsedLine {
    LineKind kind = LineKind::kOther;
    ExampleRecord example;
    CategoryRow row;
};
std::optional<ParsedLine> ParseDataLine(std::string_view line);

// One line of the memo file: the ID and the unescaped memo; nothing without a TAB.
std::optional<std::pair<std::string, std::string>> ParseMemoLine(std::string_view line);

// The lines as the store writes them, without the line end.
std::string FormatUserExampleLine(const ExampleRecord& example);
std::string FormatCategoryLine(const CategoryRow& row);
std::string FormatMemoLine(const ExampleRecord& example);

// Text mode: CR LF to LF when reading, LF to CR LF when writing.
std::string FromDiskText(std::string_view bytes);
std::string ToDiskText(std::string_view text);

}  // namespace mv::examples
