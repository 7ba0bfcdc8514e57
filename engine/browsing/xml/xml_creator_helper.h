#pragma once
// Pieces of the XML text the engine writes: element names made safe, the five
// entities, tab indentation, start, end and text elements. Every operation
// returns a new string; the writers join the pieces into lines themselves
// (indentation + piece + CR LF).

#include <map>
#include <string>

namespace mv {

inline constexpr char16_t kXmlLineEnd[] = u"\r\n";
inline constexpr char16_t kXmlIndentUnit[] = u"\t";
inline constexpr char16_t kXmlEndTagMark[] = u"/";

class XMLCreatorHelper {
public:
    // Attributes come out in ascending order of their names' code units.
    using AttributeMap = std::map<std::u16string, std::u16string>;

    virtual ~XMLCreatorHelper() = default;

    // A leading "/" stays; the first character of the name proper becomes "X"
    // unless it is a letter, every later one "-" unless it is a letter or a
    // decimal digit. Letters and digits are Unicode's, whatever the process
    // locale. The length never changes.
    virtual std::u16string MakeElementName(const std::u16string& text) const;
    virtual std::u16string EscapeAttributeValue(const std::u16string& text) const;
    virtual std::u16string EscapeText(const std::u16string& text) const;
    virtual std::u16string Indent(unsigned count) const;
    virtual std::u16string StartTagWithAttributes(const std::u16string& element, const AttributeMap& attributes) const;
    virtual std::u16string StartTagWithAttribute(const std::u16string& element, const std::u16string& attribute,
                                                 const std::u16string& value) const;
    // "<name>"; pass "/" + name for the end tag.
    virtual std::u16string Tag(const std::u16string& element) const;
    // Start tag, escaped text, end tag; never an empty-element tag.
    virtual std::u16string TextElement(const std::u16string& element, const std::u16string& text) const;
};

}  // namespace mv
