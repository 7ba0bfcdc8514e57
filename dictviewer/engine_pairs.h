#pragma once
// The language pairs as the dictionary viewer names and chooses them: the
// source and target words of a pair, the Japanese display names of the menu,
// the short text and picture name of the engine button, and the choice of an
// installed pair for a requested one.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mv::dictviewer {

// The text before the first blank (the whole pair without one).
std::string SourceWordOf(const std::string& pair);
// The text after the last blank (the whole pair without one).
std::string TargetWordOf(const std::string& pair);
// An installed pair's (source, target), cut at its first " to "; none without one.
std::optional<std::pair<std::string, std::string>> SplitListEntry(const std::string& entry);

// "英語" for "English" and the other names of the table; any other word as it is.
std::string DisplayNameOf(const std::string& word);
// The pair menu's item text: "英語\t⇒　日本語".
std::string MenuItemTextOf(const std::string& pair);
// "E->J" for "English to Japanese"; "?->?" for an empty pair.
std::string ShortTextForPair(const std::string& pair);
// "LanguagePickerBM_EnglishJapanese"; "LanguagePickerBM_Unknown" for an empty pair.
std::string BitmapNameForPair(const std::string& pair);

// The installed pair a validated request becomes, none when it is not
// installed. The request is kept when it is installed itself; otherwise
// source, " to " and the first language that the installed pairs lead to
// from the source and that lead on to the target (A→C becomes A→B with A→B
// and B→C installed), when that pair is installed.
std::optional<std::string> ChooseEnginePair(const std::string& requested, const std::vector<std::string>& installed);

}  // namespace mv::dictviewer
