/*
 * Works on pairs written as plain text, such as "English to Japanese". The first and last words of
 * a pair feed the menu text, the button's short text and the picture name, while the choice of an
 * installed pair compares whole entries first and then their two sides. The functions share no
 * state beyond the constant name table.
 */
#include "dictviewer/engine_pairs.h"

#include <algorithm>

namespace mv::dictviewer {

namespace {

struct DisplayName {
    const char* name;
    const char* shown;
};

constexpr DisplayName kDisplayNames[] = {
    {"English", "英語"},         {"Japanese", "日本語"},     {"Spanish", "スペイン語"}, {"Korean", "韓国語"},
    {"Arabic", "アラビア語"},    {"French", "フランス語"},   {"German", "ドイツ語"},    {"PigLatin", "ピグラテン"},
    {"Chinese", "中国語"},       {"Russian", "ロシア語"},    {"Italian", "イタリア語"}, {"Portuguese", "ポルトガル語"},
};

}  // namespace

std::string SourceWordOf(const std::string& pair) {
    const std::size_t blank = pair.find(' ');
    return blank == std::string::npos ? pair : pair.substr(0, blank);
}

std::string TargetWordOf(const std::string& pair) {
    const std::size_t blank = pair.rfind(' ');
    return blank == std::string::npos ? pair : pair.substr(blank + 1);
}

std::optional<std::pair<std::string, std::string>> SplitListEntry(const std::string& entry) {
    const std::size_t to = entry.find(" to ");
    if (to == std::string::npos) return std::nullopt;
    // The separator is four characters long, so "English to Japanese" with its blank at 7 gives
    // "English" and the text from 11, "Japanese".
    return std::make_pair(entry.substr(0, to), entry.substr(to + 4));
}

std::string DisplayNameOf(const std::string& word) {
    for (const DisplayName& name : kDisplayNames) {
        if (word == name.name) return name.shown;
    }
    return word;
}

std::string MenuItemTextOf(const std::string& pair) {
    return DisplayNameOf(SourceWordOf(pair)) + "\t⇒　" + DisplayNameOf(TargetWordOf(pair));
}

std::string ShortTextForPair(const std::string& pair) {
    if (pair.empty()) return "?->?";
    const std::string source = SourceWordOf(pair);
    const std::string target = TargetWordOf(pair);
    // A side is empty when the pair begins or ends with a blank: " to Japanese" gives "?->J". A
    // pair of one word serves as both sides, so "English" gives "E->E".
    return std::string(source.empty() ? "?" : source.substr(0, 1)) + "->" + (target.empty() ? "?" : target.substr(0, 1));
}

std::string BitmapNameForPair(const std::string& pair) {
    if (pair.empty()) return "LanguagePickerBM_Unknown";
    return "LanguagePickerBM_" + SourceWordOf(pair) + TargetWordOf(pair);
}

std::optional<std::string> ChooseEnginePair(const std::string& requested, const std::vector<std::string>& installed) {
    const auto isInstalled = [&](const std::string& pair) {
        return std::find(installed.begin(), installed.end(), pair) != installed.end();
    };
    if (isInstalled(requested)) return requested;
    const std::string source = SourceWordOf(requested);
    const std::string target = TargetWordOf(requested);
    // For "German to Japanese" with "German to English" and "English to Japanese" installed, both
    // lists hold "English" and the result is "German to English". The order of the installed list
    // decides between several such languages.
    std::vector<std::string> fromSource;
    std::vector<std::string> toTarget;
    for (const std::string& entry : installed) {
        const auto split = SplitListEntry(entry);
        if (!split) continue;
        if (split->first == source) fromSource.push_back(split->second);
        if (split->second == target) toTarget.push_back(split->first);
    }
    for (const std::string& language : fromSource) {
        if (std::find(toTarget.begin(), toTarget.end(), language) == toTarget.end()) continue;
        const std::string substitute = source + " to " + language;
        if (isInstalled(substitute)) return substitute;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace mv::dictviewer
