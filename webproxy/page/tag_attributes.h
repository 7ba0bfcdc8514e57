#pragma once
// A tag split into its upper-cased name and its attributes, and written
// back. Attribute names are upper-cased; values stay exactly as written,
// quotation marks included. The narrow form reads raw page bytes, the wide
// form token texts.
//
// The parse is forgiving and never fails: a name not followed by "=" takes
// the next word as its value, and a tag without attributes keeps its ">" in
// its name.

#include <map>
#include <string>
#include <string_view>

namespace mv::page {

template <class Char>
class BasicTagAttributes {
public:
    using String = std::basic_string<Char>;

    explicit BasicTagAttributes(std::basic_string_view<Char> tag);

    // "<" + name, then " NAME=value" for each attribute in name order, ">".
    String ToText() const;

    const String& Name() const { return name_; }
    // Ordered by name; a later attribute of the same name is not kept.
    std::map<String, String>& Attributes() { return attributes_; }
    const std::map<String, String>& Attributes() const { return attributes_; }
    // The value of an attribute (upper-case name); null when absent.
    const String* Find(const String& name) const;

private:
    String name_;
    std::map<String, String> attributes_;
};

using TagAttributes = BasicTagAttributes<char>;
using WideTagAttributes = BasicTagAttributes<char16_t>;

// Upper-casing as the two forms do it: ASCII letters in narrow text, every
// letter in wide text.
std::string UpperTagText(std::string_view text);
std::u16string UpperTagText(std::u16string_view text);

}  // namespace mv::page
