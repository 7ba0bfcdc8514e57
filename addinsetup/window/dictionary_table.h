#pragma once
// The SS dictionary product's dictionaries and groups as the dictionary page
// and menus offer them, and the choice stored under TenzoIP\SSDic.

#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace mv::addinsetup {

inline constexpr char kSSDictionaryKey[] = "SOFTWARE\\SystemSoft\\SSDictionary\\Dic";
inline constexpr char kSSGroupKey[] = "SOFTWARE\\SystemSoft\\SSDictionary\\Group";
inline constexpr char kSSDicChoiceKey[] = "Software\\Merovance\\TenzoIP\\SSDic";
inline constexpr char kDictionaryViewerProgID[] = "PiloSSDictionaryViewerExe.Application";
inline constexpr int kDictionaryKind = 1;
inline constexpr int kGroupKind = 2;
inline constexpr std::size_t kMaxDictionaryEntries = 128;
inline constexpr std::size_t kMaxDictionaryName = 80;

struct DictionaryEntry {
    int kind = kDictionaryKind;
    DWORD id = 0;
    std::string name;
};

struct DictionaryTable {
    std::vector<DictionaryEntry> entries;
};

// Reads the vendor's dictionaries, then groups (128 entries at most, so
// dictionaries fill it first), and orders them: dictionaries before groups,
// ids without the top bit first, ties in the reverse of the reading order.
// A name is at most 80 bytes: one stored without a terminator is taken whole,
// a longer one leaves its entry out.
void ReadDictionaryTable(DictionaryTable& table);
void OrderDictionaryTable(DictionaryTable& table);

// The name; a group's followed by "（グループ）".
std::string DictionaryEntryText(const DictionaryEntry& entry);
// Entry k's menu text: the entry's text with the access key 1 to 9, then A on.
std::string DictionaryMenuText(const DictionaryEntry& entry, int k);

// The index of the stored choice in the table; -1 when none matches.
int ReadEnglishChoice(const DictionaryTable& table);
int ReadJapaneseChoice(const DictionaryTable& table);
// Stores the entry at `index` of the table, or deletes the pair when `index`
// is negative. The kind is written only after the id was.
void WriteEnglishChoice(const DictionaryTable& table, int index);
void WriteJapaneseChoice(const DictionaryTable& table, int index);

}  // namespace mv::addinsetup
