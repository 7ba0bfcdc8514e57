#pragma once
// A small read-only XML document on UTF-16 text, parsed by libxml2.
//
// Parsing is safe whatever the text says: no DTD is read and a document that
// has a DOCTYPE is refused, so there are no entity declarations, no external
// entities, no network access and no entity expansion; only the five
// predefined entities and character references are resolved. The tree holds
// elements and text (CDATA sections become text); comments and processing
// instructions are left out, and so is text made only of white space.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mv::xml {

namespace detail {
struct NodeData;
struct Tree;
}  // namespace detail

// A node of a loaded document, or the null node. Nodes keep their document's
// tree alive; they never change.
class XmlNode {
public:
    XmlNode() = default;

    bool IsNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool IsElement() const;

    // An element's qualified name as written ("ns:Entry"); "#text" for text.
    std::u16string NodeName() const;
    XmlNode FirstChild() const;
    XmlNode NextSibling() const;
    // A text node's text; for an element, the text of all its descendants in
    // document order.
    std::u16string Text() const;
    // The node written back as XML (escaped text, attributes in double quotes).
    std::u16string Xml() const;
    // The value of the attribute of that qualified name (elements only).
    std::optional<std::u16string> Attribute(std::u16string_view name) const;

    friend bool operator==(const XmlNode& a, const XmlNode& b) { return a.node_ == b.node_; }

private:
    friend class XmlDocument;
    XmlNode(std::shared_ptr<const detail::Tree> tree, const detail::NodeData* node)
        : tree_(std::move(tree)), node_(node) {}

    std::shared_ptr<const detail::Tree> tree_;
    const detail::NodeData* node_ = nullptr;
};

class XmlDocument {
public:
    // Parses the text, replacing what the document held. False when the text
    // is refused (not well-formed, or with a DOCTYPE); the document is then
    // empty.
    bool LoadXML(std::u16string_view text);
    // The root element; the null node when nothing is loaded.
    XmlNode DocumentElement() const;

private:
    std::shared_ptr<const detail::Tree> tree_;
};

// The text with the five characters " & ' < > written as entities.
std::u16string EscapeMarkup(std::u16string_view text);

// UTF-16 to UTF-8 and back; a lone surrogate or an invalid sequence becomes
// U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

}  // namespace mv::xml
