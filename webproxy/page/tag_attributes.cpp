/*
 * Splits the text of one tag into an upper-cased name and a sorted map of attributes, and joins
 * them again. The constructor does the whole parse in one forward pass with a single position;
 * Find and ToText then work on the stored name and map. Since the map is sorted, ToText may give
 * the attributes in another order than the page had.
 */
#include "webproxy/page/tag_attributes.h"

#include <cctype>

#include "platform/win32/text.h"

namespace mv::page {
namespace {

// The C library's white space below 128; nothing above counts.
template <class Char>
bool IsWhite(Char c) {
    // A negative char turns into a huge unsigned number and fails the first test, so isspace is
    // not called with a value outside its range.
    return static_cast<unsigned>(c) < 128 && std::isspace(static_cast<int>(c)) != 0;
}

template <class Char>
bool IsBlank(Char c) {
    return c == Char(' ') || c == Char('\t');
}

template <class Char>
bool IsQuote(Char c) {
    return c == Char('"') || c == Char('\'');
}

}  // namespace

std::string UpperTagText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::u16string UpperTagText(std::u16string_view text) {
    std::u16string upper(text);
    if (!upper.empty()) {
        // Upper-casing may be done in place because it keeps the length. The call rejects a length
        // of zero, hence the check for empty text.
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, upper.data(), static_cast<int>(upper.size()), upper.data(),
                     static_cast<int>(upper.size()));
    }
    return upper;
}

template <class Char>
BasicTagAttributes<Char>::BasicTagAttributes(std::basic_string_view<Char> tag) {
    const std::size_t size = tag.size();
    std::size_t pos = 0;
    const auto skipWhite = [&] {
        while (pos < size && IsWhite(tag[pos])) ++pos;
    };
    const auto skipBlanks = [&] {
        while (pos < size && IsBlank(tag[pos])) ++pos;
    };
    skipWhite();
    if (pos < size && tag[pos] == Char('<')) ++pos;
    const std::size_t nameStart = pos;
    while (pos < size && !IsWhite(tag[pos])) ++pos;
    name_ = UpperTagText(tag.substr(nameStart, pos - nameStart));
    skipWhite();
    while (pos < size) {
        // In "<A HREF=x>" this stops at "=" with the name HREF, the value then ends before ">",
        // and the next round finds the lone ">" and leaves the loop.
        std::size_t stop = pos;
        while (stop < size && tag[stop] != Char('=') && !IsBlank(tag[stop])) ++stop;
        if (stop == size) {
            if (size - pos < 2) break;
            // The last character is taken to be the closing ">" and cut off: "CHECKED>" is stored
            // as CHECKED with an empty value.
            const std::basic_string_view<Char> last = tag.substr(pos, size - pos - 1);
            if (last.front() == Char('>')) break;
            attributes_.emplace(UpperTagText(last), String());
            break;
        }
        const String name = UpperTagText(tag.substr(pos, stop - pos));
        pos = stop;
        skipBlanks();
        if (pos < size && tag[pos] == Char('=')) ++pos;
        skipBlanks();
        String value;
        if (pos < size) {
            const std::size_t valueStart = pos;
            // A quoted value runs to the matching mark and may hold blanks and ">"; without a
            // matching mark it takes the rest of the tag.
            if (IsQuote(tag[pos])) {
                const std::size_t close = tag.find(tag[pos], pos + 1);
                pos = close == std::basic_string_view<Char>::npos ? size : close + 1;
            } else {
                while (pos < size && !IsBlank(tag[pos]) && tag[pos] != Char('>')) ++pos;
            }
            value.assign(tag.substr(valueStart, pos - valueStart));
        }
        skipWhite();
        attributes_.emplace(name, std::move(value));
    }
}

template <class Char>
typename BasicTagAttributes<Char>::String BasicTagAttributes<Char>::ToText() const {
    String text(1, Char('<'));
    text += name_;
    for (const auto& [name, value] : attributes_) {
        text += Char(' ');
        text += name;
        text += Char('=');
        text += value;
    }
    text += Char('>');
    return text;
}

template <class Char>
const typename BasicTagAttributes<Char>::String* BasicTagAttributes<Char>::Find(const String& name) const {
    const auto it = attributes_.find(name);
    return it == attributes_.end() ? nullptr : &it->second;
}

// The member bodies are visible in this file alone, so another character type needs its own line
// here and its own UpperTagText.
template class BasicTagAttributes<char>;
template class BasicTagAttributes<char16_t>;

}  // namespace mv::page
