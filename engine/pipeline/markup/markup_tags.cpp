/*
 * Answers questions about markup by joining two sources: ParseMarkup of the concrete class, which
 * splits a text into a name and a kind, and tables filled from a scheme. Tag names are upper-cased
 * on the way in and on lookup, so their case does not matter. Questions about a token first fetch
 * its text from the text store and get an empty or false answer without one. Copies share one set
 * of tables, and each change goes through WritableTables, which gives the object a set of its own
 * first.
 */
#include "engine/pipeline/markup/markup_tags.h"

#include <algorithm>

#include "engine/pipeline/token_text_store.h"

namespace mv {
namespace {

// Folds only a to z, by the ASCII distance: "a" (0x61) becomes "A" (0x41), while an accented
// letter stays as it is.
char16_t UpperUnit(char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit; }

// A reference's text without its "&" and a final ";" or line feed.
std::u16string_view ReferenceName(std::u16string_view reference) {
    if (!reference.empty() && reference.front() == u'&') {
        reference.remove_prefix(1);
    }
    // At most one terminator goes: "&copy;" is looked up as "copy", and a reference without a
    // terminator keeps its last letter.
    if (!reference.empty() && (reference.back() == u';' || reference.back() == u'\n')) {
        reference.remove_suffix(1);
    }
    return reference;
}

}  // namespace

std::u16string UpperAscii(std::u16string_view text) {
    std::u16string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperUnit);
    return upper;
}

bool EqualNoCaseAscii(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return UpperUnit(x) == UpperUnit(y); });
}

// Copying costs one shared pointer whatever the table's size. The copy needs SetTextStore before
// it can answer questions about tokens.
MarkupTags::MarkupTags(const MarkupTags& other)
    : MarkupTagQueries(other), textStore_(nullptr), tables_(other.tables_) {}

MarkupTags::Tables& MarkupTags::WritableTables() {
    // A count of 1 means that nobody else sees this set, so it can be changed in place; otherwise
    // the change would show in every copy. Use the returned reference before the table is copied
    // again, since a later write through it would reach the new sharer too.
    if (tables_.use_count() != 1) tables_ = std::make_shared<const Tables>(*tables_);
    return const_cast<Tables&>(*tables_);
}

MarkupTags& MarkupTags::operator=(const MarkupTags& other) {
    if (this == &other) {
        return *this;
    }
    textStore_ = other.textStore_;
    // An empty table can simply share the other's set. The merge below is needed only when there
    // are entries to keep.
    if (tables_->Empty()) {
        tables_ = other.tables_;
        return *this;
    }
    const Tables& from = *other.tables_;
    // If both tables share one set, this call detaches ours, and `from` still refers to the set
    // that `other` holds.
    Tables& into = WritableTables();
    into.tags.insert(from.tags.begin(), from.tags.end());
    // AddCharacter keeps the reverse map in step with the characters. The set is ours alone by
    // now, so its own WritableTables call copies nothing and `into` stays valid.
    for (const auto& [code, name] : from.characters) {
        AddCharacter(code, name);
    }
    into.preserved.insert(from.preserved.begin(), from.preserved.end());
    into.globalTranslate.insert(from.globalTranslate.begin(), from.globalTranslate.end());
    return *this;
}

// The view points at the store's characters, not at a copy, so it must not outlive them there.
bool MarkupTags::TokenText(Token token, std::u16string_view* text) const {
    const char16_t* stored = nullptr;
    std::size_t length = 0;
    if (textStore_ == nullptr || !textStore_->GetTextAndLength(token, &stored, &length)) {
        return false;
    }
    *text = std::u16string_view(stored, length);
    return true;
}

std::u16string MarkupTags::EndTagFor(Token token) const {
    std::u16string_view text;
    int kind = -1;
    // The order counts: TokenText fills the text that ParseMarkup reads, and ParseMarkup sets the
    // kind. IsEmptyElement is virtual, so what a derived class adds to the empty elements gets no
    // end tag either.
    if (IsMarkupToken(token) && TokenText(token, &text) && ParseMarkup(text, nullptr, &kind) && kind == kStartTag &&
        !IsEmptyElement(text)) {
        return MakeEndTag(text);
    }
    return {};
}

std::u16string MarkupTags::StartTagFor(Token token) const {
    std::u16string_view text;
    int kind = -1;
    if (IsMarkupToken(token) && TokenText(token, &text) && ParseMarkup(text, nullptr, &kind) && kind == kEndTag) {
        return MakeStartTag(text);
    }
    return {};
}

bool MarkupTags::IsDeclarationToken(Token token) const {
    std::u16string_view text;
    return IsMarkupToken(token) && TokenText(token, &text) && IsDeclarationOrPI(text);
}

bool MarkupTags::IsEmptyElement(std::u16string_view text) const {
    int kind = -1;
    if (!ParseMarkup(text, nullptr, &kind)) {
        return false;
    }
    if (kind == kReference) {
        return true;
    }
    if (kind == kEndTag) {
        return false;
    }
    // A start tag missing from the table counts as not empty, so EndTagFor still makes an end tag
    // for it.
    const MarkupSchemeTagSets* entry = FindTagEntry(text);
    return entry != nullptr && entry->Empty;
}

bool MarkupTags::CanContain(std::u16string_view container, std::u16string_view contained) const {
    int kind = -1;
    // An end tag holds nothing, so as a container it refuses nothing.
    if (ParseMarkup(container, nullptr, &kind) && kind == kEndTag) {
        return true;
    }
    std::u16string name;
    if (!ParseMarkup(contained, &name, &kind) || kind == kReference) {
        return true;
    }
    const MarkupSchemeTagSets* entry = FindTagEntry(container);
    if (entry == nullptr) {
        return true;
    }
    name = UpperAscii(name);
    // If UL lists only LI, then LI passes here, a P that has its own entry is refused below, and a
    // name without an entry passes. A container with an empty list therefore refuses every tag in
    // the table.
    if (entry->CanContain.count(name) != 0) {
        return true;
    }
    // A tag the table knows but the container does not list is refused.
    return tables_->tags.find(name) == tables_->tags.end();
}

// The pointer leads into the shared set of tables, so it is good only while some table still holds
// that set.
const MarkupSchemeTagSets* MarkupTags::FindTagEntry(std::u16string_view text) const {
    std::u16string name;
    int kind = -1;
    if (!ParseMarkup(text, &name, &kind) || (kind != kStartTag && kind != kEndTag)) {
        return nullptr;
    }
    auto found = tables_->tags.find(UpperAscii(name));
    return found != tables_->tags.end() ? &found->second : nullptr;
}

// Compares names alone and never asks the table, so it also works for tags the scheme does not
// define.
bool MarkupTags::IsEndTagOf(std::u16string_view startTag, std::u16string_view endTag) const {
    std::u16string startName;
    std::u16string endName;
    int startKind = -1;
    int endKind = -1;
    return ParseMarkup(startTag, &startName, &startKind) && startKind == kStartTag &&
           ParseMarkup(endTag, &endName, &endKind) && endKind == kEndTag && EqualNoCaseAscii(startName, endName);
}

bool MarkupTags::IsSameMarkup(std::u16string_view a, std::u16string_view b) const {
    std::u16string nameA;
    std::u16string nameB;
    int kindA = -1;
    int kindB = -1;
    return ParseMarkup(a, &nameA, &kindA) && ParseMarkup(b, &nameB, &kindB) && kindA == kindB &&
           EqualNoCaseAscii(nameA, nameB);
}

bool MarkupTags::IsRequiredContainerOf(std::u16string_view container, std::u16string_view contained) const {
    std::u16string containerName;
    int kind = -1;
    if (ParseMarkup(container, &containerName, &kind) && kind == kEndTag) {
        return false;
    }
    std::u16string name;
    if (!ParseMarkup(contained, &name, &kind) || (kind != kStartTag && kind != kEndTag)) {
        return false;
    }
    auto found = tables_->tags.find(UpperAscii(name));
    // A tag without required containers answers false, just like a wrong container. The caller
    // cannot tell the two apart from this result.
    if (found == tables_->tags.end() || found->second.RequiredContainers.empty()) {
        return false;
    }
    return found->second.RequiredContainers.count(UpperAscii(containerName)) != 0;
}

bool MarkupTags::HasTagName(std::u16string_view text, std::u16string_view name) const {
    std::u16string parsed;
    return ParseMarkup(text, &parsed, nullptr) && EqualNoCaseAscii(parsed, name);
}

bool MarkupTags::IsBreakingTag(std::u16string_view text) const {
    const MarkupSchemeTagSets* entry = FindTagEntry(text);
    return entry != nullptr && entry->Breaking;
}

bool MarkupTags::FindNamedEntity(std::u16string_view reference, char16_t* code) const {
    // The name is not upper-cased, unlike a tag's: "Eacute" and "eacute" are different characters.
    auto found = tables_->codesByName.find(std::u16string(ReferenceName(reference)));
    if (found == tables_->codesByName.end()) {
        return false;
    }
    if (code != nullptr) {
        *code = found->second;
    }
    return true;
}

bool MarkupTags::IsPreservedEntity(std::u16string_view reference) const {
    return tables_->preserved.count(std::u16string(ReferenceName(reference))) != 0;
}

const std::u16string* MarkupTags::FindEntityName(char16_t code) const {
    auto found = tables_->characters.find(code);
    return found != tables_->characters.end() ? &found->second : nullptr;
}

bool MarkupTags::AddTag(std::u16string name, MarkupSchemeTagSets sets) {
    // For a tag already present the new sets are dropped whole, not merged into the first
    // definition.
    return WritableTables().tags.emplace(UpperAscii(name), std::move(sets)).second;
}

void MarkupTags::AddCharacter(char16_t code, std::u16string_view name) {
    std::u16string key(name);
    Tables& tables = WritableTables();
    // A second name for the same code stops here, before the reverse map, so FindNamedEntity will
    // not find that name either.
    if (!tables.characters.emplace(code, key).second) {
        return;
    }
    // A name given to two codes finds the lower one, as a search of the
    // code-ordered table would.
    auto [at, added] = tables.codesByName.emplace(std::move(key), code);
    // With one name given to 200 and then to 100, the entry moves down to 100; in the opposite
    // order it stays at 100.
    if (!added && code < at->second) {
        at->second = code;
    }
}

void MarkupTags::AddPreservedEntity(std::u16string_view name) { WritableTables().preserved.emplace(name); }

void MarkupTags::AddGlobalTranslateAttribute(std::u16string name) { WritableTables().globalTranslate.insert(UpperAscii(name)); }

}  // namespace mv
