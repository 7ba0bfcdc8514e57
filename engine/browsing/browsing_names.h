#pragma once
// The browsing vocabulary: the fixed English names clients see for parts of
// speech, sub-parts of speech, inflections and semantic slots, and the
// user-dictionary fields each stands for. Names compare exactly.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

inline constexpr std::u16string_view kUnknownName = u"Unknown";
inline constexpr std::u16string_view kAutomaticPattern = u"Automatic";

// The eight part-of-speech names, "Special" last.
std::vector<std::u16string> BrowsingPOSNameList();
// The user-dictionary gross part of speech of a name; none for "Special" and
// unknown names.
std::optional<int> GrossPOSOfName(std::u16string_view posName);
// The name of a gross part of speech 1-7; none for other numbers.
std::optional<std::u16string> POSNameOfGrossPOS(int grossPOS);

// Base form first; empty for an unknown part of speech.
std::vector<std::u16string> SourceInflectionNameList(std::u16string_view posName);
std::vector<std::u16string> TranslationInflectionNameList(std::u16string_view posName);
bool TranslationInflectionNamePreferredShown(std::u16string_view inflectionName);
std::vector<std::u16string> SemanticSlotNameList(std::u16string_view posName);

// The sub-POS name of a subtype of the gross part of speech (4 verb, 1
// adjective, 6 preposition); none for a subtype without a name.
std::optional<std::u16string> SubPOSName(int grossPOS, int subtype);
// The subtype a sub-POS name stands for under the gross part of speech.
std::optional<int> SubtypeOfSubPOSName(int grossPOS, std::u16string_view subPOSName);

// The sub-POS names of dictionary verb and adjective codes ("VT07e",
// "ADJ04"); none for a code without one.
std::optional<std::u16string> VerbCodeSubPOSName(std::string_view code);
std::optional<std::u16string> AdjectiveCodeSubPOSName(std::string_view code);

// The conjugation form a Japanese inflection name asks of a dictionary
// translation ("Verb Negative": "Neg"); none for other names.
std::optional<std::string> TranslationInflectionForm(std::u16string_view inflectionName);

// The codes of the entry editor's names ("Verb" 4, "VT" 1, "Plural" 3) in
// one of its tables: "pos", "verb subtype", "preposition type", "adjective
// subtype", "english inflection"; none for a name not in the table.
std::optional<int> EditorCodeOfName(std::u16string_view table, std::u16string_view name);

}  // namespace mv
