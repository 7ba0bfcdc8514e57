/*
 * Builds pieces of XML text by rewriting names to a narrow character set and escaping values.
 * Start and end tags pass their names through MakeElementName, so both halves of an element come
 * out alike without the caller preparing them. The character tests use a locale object of their
 * own, created at first use and kept for the life of the process.
 */
#include "engine/browsing/xml/xml_creator_helper.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "platform/xml/xml_document.h"

namespace mv {

namespace {

// Character classes of a fixed Unicode locale, so that the names written do
// not depend on the locale the process runs under.
locale_t UnicodeClasses() {
    static const locale_t classes = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        // Where C.UTF-8 is not installed, the plain C classes are used, under which ideographs and
        // accented letters no longer count as letters.
        return made != static_cast<locale_t>(nullptr) ? made : newlocale(LC_CTYPE_MASK, "C", nullptr);
    }();
    return classes;
}

// A surrogate is no letter: characters are judged one code unit at a time.
bool IsLetter(char16_t c) { return (c < 0xD800 || c > 0xDFFF) && iswalpha_l(c, UnicodeClasses()); }
bool IsDigit(char16_t c) { return iswdigit_l(c, UnicodeClasses()); }

}  // namespace

// Replaces characters in place: "/3rd Person" keeps its slash, the 3 becomes X and the blank
// becomes a hyphen, giving "/Xrd-Person". Different texts can end up with the same name.
std::u16string XMLCreatorHelper::MakeElementName(const std::u16string& text) const {
    std::u16string name = text;
    std::size_t first = 0;
    if (!name.empty() && name[0] == u'/') first = 1;
    for (std::size_t i = first; i < name.size(); ++i) {
        if (i == first) {
            if (!IsLetter(name[i])) name[i] = u'X';
        } else if (!IsLetter(name[i]) && !IsDigit(name[i])) {
            name[i] = u'-';
        }
    }
    return name;
}

std::u16string XMLCreatorHelper::EscapeAttributeValue(const std::u16string& text) const {
    return xml::EscapeMarkup(text);
}

// Goes through the virtual attribute escape, so overriding that one changes element text too.
std::u16string XMLCreatorHelper::EscapeText(const std::u16string& text) const { return EscapeAttributeValue(text); }

std::u16string XMLCreatorHelper::Indent(unsigned count) const { return std::u16string(count, kXmlIndentUnit[0]); }

std::u16string XMLCreatorHelper::StartTagWithAttributes(const std::u16string& element,
                                                        const AttributeMap& attributes) const {
    std::u16string tag = u"<" + MakeElementName(element);
    for (const auto& [name, value] : attributes) tag += u" " + MakeElementName(name) + u"=\"" + EscapeAttributeValue(value) + u"\"";
    return tag + u">";
}

std::u16string XMLCreatorHelper::StartTagWithAttribute(const std::u16string& element, const std::u16string& attribute,
                                                       const std::u16string& value) const {
    return u"<" + MakeElementName(element) + u" " + MakeElementName(attribute) + u"=\"" + EscapeAttributeValue(value) +
           u"\">";
}

std::u16string XMLCreatorHelper::Tag(const std::u16string& element) const { return u"<" + MakeElementName(element) + u">"; }

std::u16string XMLCreatorHelper::TextElement(const std::u16string& element, const std::u16string& text) const {
    // The slash survives the name rewriting and the rest is treated as in the start tag, so the
    // two tags match.
    return Tag(element) + EscapeText(text) + Tag(kXmlEndTagMark + element);
}

}  // namespace mv
