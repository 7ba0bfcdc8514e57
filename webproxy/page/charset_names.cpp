/*
 * Works out a page's code page, either from a declared character-set name or from its bytes. The
 * declaration routes (Content-Type text, META content, CHARSET attribute) all end in the lookup of
 * CodePageForCharsetName, and FindMetaCharset drives them over the complete tags of a growing
 * buffer. DetectCodePage is the separate route for raw bytes: marks, then language, then Japanese
 * sniffing. The lookup writes 0 for an unknown name, while the functions built on it change the
 * caller's codePage only on success.
 */
#include "webproxy/page/charset_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "webproxy/page/charset_name_table.h"
#include "webproxy/page/code_pages.h"
#include "webproxy/page/sniff_japanese_code_type.h"
#include "webproxy/page/tag_attributes.h"

namespace mv::page {
namespace {

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

// Tags this short cannot hold a charset declaration worth reading.
constexpr std::size_t kShortestMetaTag = 51;

}  // namespace

bool CodePageForCharsetName(std::string_view name, int& codePage) {
    const std::string lower = LowerAscii(name);
    const auto table = CharsetNameTable();
    // The binary search relies on the table being in strcmp order with lower-case names, hence the
    // lowered key.
    const auto it = std::lower_bound(table.begin(), table.end(), lower, [](const CharsetName& entry, const std::string& key) {
        return std::strcmp(entry.name, key.c_str()) < 0;
    });
    // lower_bound yields the first entry not below the key, which may be another name, so equality
    // is still tested.
    const bool found = it != table.end() && lower == it->name && lower.find('\0') == std::string::npos;
    codePage = found ? it->codePage : 0;
    return codePage != 0;
}

bool CharsetNameForCodePage(int codePage, std::string& name) {
    name.clear();
    // The table is sorted by name, not by number, so this is a linear scan that stops at the first
    // match.
    for (const CharsetName& entry : CharsetNameTable()) {
        if (entry.codePage == codePage) {
            name = entry.name;
            break;
        }
    }
    return !name.empty();
}

bool CharsetNameForCodePageW(int codePage, std::u16string& name) {
    std::string narrow;
    if (!CharsetNameForCodePage(codePage, narrow)) return false;
    // The names are ASCII, so widening through 1252 keeps each byte.
    name.assign(narrow.begin(), narrow.end());
    return true;
}

bool CodePageFromContentType(std::string_view text, int& codePage) {
    static constexpr std::string_view kCharset = "charset=";
    const std::string lower = LowerAscii(text);
    const std::size_t at = lower.find(kCharset);
    if (at == std::string::npos) return false;
    const std::size_t start = at + kCharset.size();
    // "text/html; charset=EUC-JP; x" gives "euc-jp". A quote directly after "=" gives an empty
    // name.
    std::size_t end = lower.find_first_of(" ;'\"\t", start);
    if (end == std::string::npos) end = lower.size();
    int found = 0;
    // Looked up into a local, since a failed lookup writes 0 and the caller's value has to
    // survive.
    if (!CodePageForCharsetName(std::string_view(lower).substr(start, end - start), found)) return false;
    codePage = found;
    return true;
}

bool FindMetaCharset(std::string_view pending, std::size_t& scanEnd, int& codePage) {
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = pending.find('<', pos);
        if (open == std::string_view::npos) {
            scanEnd = pending.size();
            return false;
        }
        const std::size_t close = pending.find('>', open + 1);
        if (close == std::string_view::npos) {
            // The unfinished tag is kept from its "<": for "<p><meta ch" scanEnd is 3, so a later
            // call can see the tag whole.
            scanEnd = open;
            return false;
        }
        const std::string_view tag = pending.substr(open, close - open + 1);
        if (tag.size() > 5 && EqualsNoCaseAscii(tag.substr(1, 4), "meta")) {
            int found = 0;
            // The length test guards only the Content-Type form. <meta charset="utf-8"> has 22
            // characters and is still read through its CHARSET attribute.
            if ((tag.size() >= kShortestMetaTag && CodePageOfMetaTag(tag, found)) || CodePageOfCharsetAttribute(tag, found)) {
                codePage = found;
                return true;
            }
        }
        // A META tag without a known name does not end the search; a later one may still match.
        pos = close + 1;
    }
}

std::string MetaContentTypeValue(std::string_view tag) {
    const TagAttributes attributes(tag);
    const std::string* equiv = attributes.Find("HTTP-EQUIV");
    if (equiv == nullptr) return {};
    std::string_view value = *equiv;
    // The value can still carry its double quotes, which would defeat the comparison.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!EqualsNoCaseAscii(value, "Content-Type")) return {};
    const std::string* content = attributes.Find("CONTENT");
    // Returned with any quotes left on: CodePageFromContentType searches inside the text and ends
    // the name at a quote.
    return content != nullptr ? *content : std::string();
}

bool CodePageOfCharsetAttribute(std::string_view tag, int& codePage) {
    const TagAttributes attributes(tag);
    const std::string* charset = attributes.Find("CHARSET");
    if (charset == nullptr) return false;
    std::string_view name = *charset;
    // A bare value of the last attribute keeps the end of the tag.
    while (!name.empty() && (name.back() == '>' || name.back() == '/')) name.remove_suffix(1);
    // Runs after the tag's end is trimmed, because a trailing ">" would hide the closing quote:
    // '"utf-8"/>' becomes '"utf-8"', then 'utf-8'. Single quotes work too, but both ends must
    // match.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    int found = 0;
    if (!CodePageForCharsetName(name, found)) return false;
    codePage = found;
    return true;
}

bool CodePageOfMetaTag(std::string_view tag, int& codePage) {
    const std::string value = MetaContentTypeValue(tag);
    return !value.empty() && CodePageFromContentType(value, codePage);
}

int DetectCodePage(const void* data, std::size_t length, std::string_view languageName) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (length >= 2) {
        // Two bytes decide each mark: UTF-16 little-endian, UTF-16 big-endian, then the start of
        // the UTF-8 mark.
        if (bytes[0] == 0xFF && bytes[1] == 0xFE) return 1200;
        if (bytes[0] == 0xFE && bytes[1] == 0xFF) return 1201;
        if (bytes[0] == 0xEF && bytes[1] == 0xBB) return 65001;
    }
    // No language, or English, means the system's ANSI code page; a name without an entry ends up
    // as 1252.
    int codePage = languageName.empty() || languageName == "English" ? static_cast<int>(GetACP())
                                                                     : CodePageForLanguageName(languageName);
    // With an empty name the sniffing runs whatever the ANSI page is, so EUC-JP bytes turn even
    // 1252 into 51932. Verdicts other than the three tested here leave the code page as it was.
    if (codePage == 932 || languageName.empty()) {
        const JapaneseCodeType type = SniffJapaneseCodeType(bytes, length);
        if (type == Euc) {
            codePage = 51932;
        } else if (type == NewJis || type == OldJis) {
            codePage = 50220;
        }
    }
    if (!IsCodePageInstalled(codePage)) throw CodePageNotInstalledException{codePage};
    return codePage;
}

}  // namespace mv::page
