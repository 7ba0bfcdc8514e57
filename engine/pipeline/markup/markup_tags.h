#pragma once
// The tag table of one markup language, filled once from a markup scheme:
// which tags are empty, end sentences, hold raw content or are not to be
// translated, which tags may contain which, which attributes are translated
// or dropped, and the named character references. How a markup text is
// written (its parsing, end and start tags, which token types carry markup)
// comes from the concrete class.

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/pipeline/markup_tag_queries.h"
#include "engine/pipeline/token.h"

namespace mv {

class TokenTextStore;

// One tag's properties. A missing list and an empty one are the same.
struct MarkupSchemeTagSets {
    bool Empty = false;          // no content and no end tag
    bool TreatAsEmpty = false;   // raw content, taken whole into the start tag's token
    bool Breaking = false;       // ends a sentence
    bool DontCopy = false;       // left out of translated pages (read by the web proxies)
    bool DontTranslate = false;  // content passes untranslated
    std::set<std::u16string> CanContain;           // upper-cased tag names
    std::set<std::u16string> RequiredContainers;   // upper-cased tag names
    std::set<std::u16string> DontCopyAttributes;   // upper-cased attribute names
    std::set<std::u16string> TranslateAttributes;  // upper-cased attribute names

    bool operator==(const MarkupSchemeTagSets&) const = default;
};

class MarkupTags : public MarkupTagQueries {
public:
    using TagTable = std::map<std::u16string, MarkupSchemeTagSets>;
    using CharacterTable = std::map<char16_t, std::u16string>;

    virtual ~MarkupTags() = default;

    // Adds every entry of the other table that this one lacks (what this
    // table already holds stays) and takes its text store. Meant for fresh,
    // empty tables, which it then makes equal to `other`.
    MarkupTags& operator=(const MarkupTags& other);

    // --- How markup is written: the concrete class decides.

    // Whether the text is markup with a non-empty name; the name as written
    // and the kind (kReference, kStartTag, kEndTag).
    bool ParseMarkup(const char16_t* text, std::size_t length, std::u16string* name, int* kind) const override = 0;
    bool ParseMarkup(std::u16string_view text, std::u16string* name, int* kind) const {
        return ParseMarkup(text.data(), text.size(), name, kind);
    }
    virtual std::u16string MakeEndTag(std::u16string_view startTag) const = 0;
    virtual std::u16string MakeStartTag(std::u16string_view endTag) const = 0;
    bool IsMarkupToken(Token token) const override = 0;
    // A new table of the same class with the same tables and no text store.
    virtual std::unique_ptr<MarkupTags> Clone() const = 0;
    virtual bool IsDeclarationOrPI(std::u16string_view text) const = 0;
    bool IsSGMLKind() const override { return false; }

    // --- Questions about markup texts and tokens.

    // The end tag that closes a start-tag token; empty for anything else,
    // empty elements included.
    virtual std::u16string EndTagFor(Token token) const;
    // The start tag that an end-tag token closes; empty for anything else.
    virtual std::u16string StartTagFor(Token token) const;
    virtual bool IsDeclarationToken(Token token) const;
    // References are empty, end tags are not, start tags as the table says.
    virtual bool IsEmptyElement(std::u16string_view text) const;
    // Whether markup `container` may directly hold markup `contained`: a tag
    // the table does not know may stand anywhere, and an unknown container
    // holds anything.
    virtual bool CanContain(std::u16string_view container, std::u16string_view contained) const;

    // The entry of the tag a start or end tag names, whatever its case; null
    // for references and tags the table does not hold.
    const MarkupSchemeTagSets* FindTagEntry(std::u16string_view text) const;
    bool IsEndTagOf(std::u16string_view startTag, std::u16string_view endTag) const;
    bool IsSameMarkup(std::u16string_view a, std::u16string_view b) const;
    // Whether `container` is one of the tags that `contained` must stand in.
    bool IsRequiredContainerOf(std::u16string_view container, std::u16string_view contained) const;
    bool HasTagName(std::u16string_view text, std::u16string_view name) const;
    bool IsBreakingTag(std::u16string_view text) const;

    // --- Named character references. The name of a reference is its text
    // without the "&" and without a final ";" or line feed; names compare
    // exactly.
    bool FindNamedEntity(std::u16string_view reference, char16_t* code) const;
    bool IsPreservedEntity(std::u16string_view reference) const;
    // The entity name of a character; null when it has none.
    const std::u16string* FindEntityName(char16_t code) const;

    // --- Filling, as the scheme reader does.

    // Upper-cases the name; false, keeping the first definition, when the
    // table already holds the tag.
    bool AddTag(std::u16string name, MarkupSchemeTagSets sets);
    // A code that already has a name keeps it.
    void AddCharacter(char16_t code, std::u16string_view name);
    void AddPreservedEntity(std::u16string_view name);
    void AddGlobalTranslateAttribute(std::u16string name);

    const TagTable& Tags() const { return tables_->tags; }
    const CharacterTable& Characters() const { return tables_->characters; }
    const std::set<std::u16string>& PreservedEntities() const { return tables_->preserved; }
    const std::set<std::u16string>& GlobalTranslateAttributes() const { return tables_->globalTranslate; }

    // Needed by every question that starts from a token; not owned.
    void SetTextStore(TokenTextStore* store) { textStore_ = store; }
    TokenTextStore* GetTextStore() const { return textStore_; }

    // The token's text in the store; false when it has none (or there is
    // no store).
    bool TokenText(Token token, std::u16string_view* text) const;

protected:
    MarkupTags() = default;
    // Same tables, no text store.
    MarkupTags(const MarkupTags& other);

private:
    struct Tables {
        TagTable tags;
        CharacterTable characters;
        std::map<std::u16string, char16_t> codesByName;  // the reverse of characters
        std::set<std::u16string> preserved;
        std::set<std::u16string> globalTranslate;
        bool Empty() const {
            return tags.empty() && characters.empty() && preserved.empty() && globalTranslate.empty();
        }
    };
    // Copies share the tables until one of them is filled further: every
    // chain takes its own copy of a cached scheme.
    Tables& WritableTables();

    TokenTextStore* textStore_ = nullptr;
    std::shared_ptr<const Tables> tables_ = std::make_shared<const Tables>();
};

// ASCII-only case folding, as everywhere in markup names.
std::u16string UpperAscii(std::u16string_view text);
bool EqualNoCaseAscii(std::u16string_view a, std::u16string_view b);

}  // namespace mv
