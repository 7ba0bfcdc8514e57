#pragma once
// The components that the suite's programs announce in the component list
// (HKLM Software\Merovance\Tenzo\Component), as the editor files them: one
// entry per Info key of a component whose COM server is present, grouped by
// GroupID and ordered by Order within a group (equal orders keep reading
// order).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace mv::examples {

inline constexpr char kComponentListKey[] = "Software\\Merovance\\Tenzo\\Component";
inline constexpr WORD kPopupTranslationGroup = 10;
inline constexpr WORD kDictionaryGroup = 40;

struct ComponentEntry {
    std::string ProgID;
    std::string ServerPath;
    std::string Text;
    std::string Help;
    std::string Command;
    std::string LongText;
    LONG GroupID = 0;
    LONG Order = 0;
    LONG IconNo = 0;
    LONG Option = 0;
    LONG ShortCut = 0;
    LONG Accelerator = 0;
    LONG Invisible = 0;
    LONG Pickwell = 0;
    LONG Panel = 1;
    LONG Office = 1;
    LONG IE = 1;
};

class ComponentTable {
public:
    void Clear() { groups_.clear(); }
    // Before the first entry of a greater Order, else at the end.
    void Add(ComponentEntry entry);
    // The group's entries in order; empty for a group that is not there.
    const std::vector<ComponentEntry>& Group(WORD groupId) const;
    std::size_t GroupCount(WORD groupId) const { return Group(groupId).size(); }
    const std::map<WORD, std::vector<ComponentEntry>>& Groups() const { return groups_; }

private:
    std::map<WORD, std::vector<ComponentEntry>> groups_;
};

// One stored value: its type and bytes; false when it is not there.
using ValueSource = std::function<bool(const std::string& name, DWORD& type, std::vector<BYTE>& data)>;

// A string value as read into 260 bytes: the bytes up to the first NUL; a
// value that does not fit counts as missing.
bool DecodeStringValue(const std::vector<BYTE>& data, std::string& text);
// A number from the first four bytes of whatever is stored.
LONG DecodeNumberValue(const std::vector<BYTE>& data);
// One Info key's entry, missing values at their defaults.
ComponentEntry ReadComponentEntry(const ValueSource& values);

// Whether the ProgID's class has a server file: LocalServer32, else
// InprocServer32 when LocalServer32 cannot be read; the value names an
// existing file as it stands (a path with arguments names none).
bool IsComServerPresent(const std::string& progId, std::string& serverPath);

// Empties the table and fills it from the component list.
void ReadComponentTable(ComponentTable& table);

}  // namespace mv::examples
