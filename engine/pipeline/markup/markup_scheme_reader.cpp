/*
 * Parses the text of a markup scheme into a tag table. ReadScheme pulls items from the tokenizer
 * and hands each tag, character reference or global attribute list to its own parse method. These
 * methods share a single push-back slot: whichever meets an item it cannot use puts it back for
 * its caller to read next. When the input ends, or reading breaks off, the table is copied into
 * the cache and then given the chain's text store.
 */
#include "engine/pipeline/markup/markup_scheme_reader.h"

#include <utility>

#include "engine/pipeline/markup/markup_error_sink.h"
#include "engine/pipeline/markup/markup_scheme_cache.h"
#include "engine/pipeline/markup/markup_tags.h"
#include "platform/win32/codepage.h"

namespace mv {
namespace {

constexpr long kWarning = 2;

bool IsWordSeparator(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\f';
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

void Report(MarkupErrorSink* errors, long code, std::u16string_view argument) {
    if (errors != nullptr) {
        errors->Report(kWarning, code, argument);
    }
}

}  // namespace

// The first word is the element's keyword and is dropped, and scanning stops at the closing
// bracket. A definition made of TAG, NAME="B" and BREAKING gives the two words NAME="B" and
// BREAKING, quotes and case kept.
std::vector<std::u16string> SplitSchemeWords(std::u16string_view definition) {
    std::vector<std::u16string> words;
    std::size_t at = 0;
    bool keyword = true;
    while (at < definition.size()) {
        while (at < definition.size() && IsWordSeparator(definition[at])) {
            ++at;
        }
        std::size_t start = at;
        while (at < definition.size() && !IsWordSeparator(definition[at]) && definition[at] != u'>') {
            ++at;
        }
        if (at > start) {
            if (!keyword) {
                words.emplace_back(definition.substr(start, at - start));
            }
            keyword = false;
        }
        if (at < definition.size() && definition[at] == u'>') {
            break;
        }
    }
    return words;
}

// Quotes are optional on either side. For NAME="amp" the "=" is at 4, start moves to 6 and end
// from 10 to 9, which leaves amp.
std::u16string SchemeAttributeValue(std::u16string_view word) {
    std::size_t equals = word.find(u'=');
    if (equals == std::u16string_view::npos || equals + 1 == word.size()) {
        return {};
    }
    std::size_t start = equals + 1;
    if (word[start] == u'"') {
        ++start;
    }
    std::size_t end = word.size();
    if (word.back() == u'"') {
        --end;
    }
    // With a lone quote, as in NAME=", start is 6 and end is 5; without this test the length would
    // wrap round.
    return start < end ? std::u16string(word.substr(start, end - start)) : std::u16string();
}

// Accepts an optional leading x, so UNICODEHEX="xA0" gives 10 * 16 + 0 = 160. On a character that
// is not a hex digit it fails and leaves the output as it was.
bool ParseSchemeHex(std::u16string_view word, std::uint32_t* value) {
    std::u16string text = SchemeAttributeValue(word);
    std::u16string_view digits = text;
    if (!digits.empty() && (digits[0] == u'x' || digits[0] == u'X')) {
        digits.remove_prefix(1);
    }
    std::uint32_t result = 0;
    for (char16_t unit : digits) {
        std::uint32_t digit;
        if (unit >= u'0' && unit <= u'9') {
            digit = unit - u'0';
        } else if (unit >= u'A' && unit <= u'F') {
            digit = unit - u'A' + 10;
        } else if (unit >= u'a' && unit <= u'f') {
            digit = unit - u'a' + 10;
        } else {
            return false;
        }
        result = result * 16 + digit;
    }
    *value = result;
    return true;
}

MarkupSchemeItem MarkupSchemeReader::NextItem(std::u16string& text) {
    // A kind of None marks the push-back slot as empty. A pushed item must come out before the
    // tokenizer is asked again, or items would arrive out of order.
    if (pushedKind_ != MarkupSchemeItem::None) {
        MarkupSchemeItem kind = pushedKind_;
        text = std::move(pushedText_);
        pushedKind_ = MarkupSchemeItem::None;
        pushedText_.clear();
        return kind;
    }
    return tokenizer_.NextItem(text);
}

// There is room for one item, and a second push would overwrite the first. Callers push only an
// item they have just taken from NextItem, when the slot is empty.
void MarkupSchemeReader::PushBack(MarkupSchemeItem kind, std::u16string text) {
    pushedKind_ = kind;
    pushedText_ = std::move(text);
}

void MarkupSchemeReader::ReadScheme(MarkupTags& tags, const std::string& key, bool checkTime, std::istream& input,
                                    TokenTextStore* store, MarkupErrorSink* errors) {
    tokenizer_.SetInput(&input);
    // Drops an item that an earlier read may have left behind, so that it cannot leak into this
    // scheme.
    pushedKind_ = MarkupSchemeItem::None;
    pushedText_.clear();
    try {
        std::u16string text;
        for (;;) {
            MarkupSchemeItem kind = NextItem(text);
            if (kind == MarkupSchemeItem::EndOfInput) {
                break;
            }
            switch (kind) {
            case MarkupSchemeItem::Comment:
            case MarkupSchemeItem::WhiteSpace:
            case MarkupSchemeItem::SchemeHeader:
                break;
            case MarkupSchemeItem::TagStart:
                ParseTagElement(tags, text, errors);
                break;
            // At the top level this list applies to all tags; inside a tag element the same item
            // fills only that tag's record.
            case MarkupSchemeItem::TranslateAttributesStart:
                ParseTranslateAttributes(tags);
                break;
            case MarkupSchemeItem::CharRef:
                ParseCharRef(tags, text);
                break;
            // Stray words, end elements and lists outside a tag are reported and skipped, and
            // reading goes on.
            default:
                Report(errors, markup_error::kUnrecognisedInput, text);
                break;
            }
        }
    } catch (...) {
        // What was read before the break stays in the table.
        Report(errors, markup_error::kSchemeNotReadWhole, ToWide(key));
    }
    // The stream belongs to the caller and may be gone after this call, so the tokenizer must not
    // keep it.
    tokenizer_.SetInput(nullptr);
    // The cached copy is taken before this chain's text store is attached. For a file that does
    // not exist, Store throws and the line after it is not reached.
    MarkupSchemeCache::Instance().Store(key, checkTime, tags);
    tags.SetTextStore(store);
}

// Collects everything up to the end of the tag in a local record and adds it to the table once,
// even when the end element is missing. A list that occurs twice adds to the same set.
void MarkupSchemeReader::ParseTagElement(MarkupTags& tags, const std::u16string& definition, MarkupErrorSink* errors) {
    MarkupSchemeTagSets record;
    std::u16string name;
    ParseTagDefinition(name, record, definition, errors);
    std::u16string text;
    for (bool more = true; more;) {
        MarkupSchemeItem kind = NextItem(text);
        switch (kind) {
        case MarkupSchemeItem::EndOfInput:
        case MarkupSchemeItem::TagEnd:
            more = false;
            break;
        case MarkupSchemeItem::CanContainStart:
            ReadNameList(record.CanContain);
            break;
        case MarkupSchemeItem::RequiredContainersStart:
            ReadNameList(record.RequiredContainers);
            break;
        case MarkupSchemeItem::DontCopyAttributesStart:
            ReadNameList(record.DontCopyAttributes);
            break;
        case MarkupSchemeItem::TranslateAttributesStart:
            ReadNameList(record.TranslateAttributes);
            break;
        case MarkupSchemeItem::Comment:
        case MarkupSchemeItem::WhiteSpace:
        // ReadNameList puts back the item that ended its list, so a list's end element arrives
        // here and is simply passed over.
        case MarkupSchemeItem::CanContainEnd:
        case MarkupSchemeItem::RequiredContainersEnd:
        case MarkupSchemeItem::DontCopyAttributesEnd:
        case MarkupSchemeItem::TranslateAttributesEnd:
            break;
        default:
            // A word, the header, the next TAG or anything unknown ends the
            // definition and is read again at the top level.
            PushBack(kind, std::move(text));
            more = false;
            break;
        }
    }
    tags.AddTag(std::move(name), std::move(record));
}

void MarkupSchemeReader::ParseTagDefinition(std::u16string& name, MarkupSchemeTagSets& flags,
                                            const std::u16string& definition, MarkupErrorSink* errors) {
    flags.Empty = flags.TreatAsEmpty = flags.Breaking = flags.DontCopy = flags.DontTranslate = false;
    for (const std::u16string& word : SplitSchemeWords(definition)) {
        if (EqualNoCaseAscii(word, u"EMPTY")) {
            flags.Empty = true;
        } else if (EqualNoCaseAscii(word, u"TREATASEMPTY")) {
            flags.TreatAsEmpty = true;
        } else if (EqualNoCaseAscii(word, u"BREAKING")) {
            flags.Breaking = true;
        } else if (EqualNoCaseAscii(word, u"DONTCOPY")) {
            flags.DontCopy = true;
        } else if (EqualNoCaseAscii(word, u"DONTTRANSLATE")) {
            flags.DontTranslate = true;
        } else if (StartsWithNoCase(word, u"NAME=")) {
            std::u16string_view value = std::u16string_view(word).substr(5);
            if (!value.empty() && value.front() == u'"') {
                value.remove_prefix(1);
            }
            if (!value.empty() && value.back() == u'"') {
                value.remove_suffix(1);
            }
            name.assign(value);
        } else {
            Report(errors, markup_error::kUnrecognisedAttribute, word);
        }
    }
    // Checked after the loop so that the order of the words does not matter and the name is known
    // for the report. TREATASEMPTY wins.
    if (flags.Empty && flags.TreatAsEmpty) {
        Report(errors, markup_error::kEmptyAndAtomic, name);
        flags.Empty = false;
    }
}

// Words are matched by their beginning, and unknown ones are ignored without a report, unlike in a
// tag definition. NAME="amp" with UNICODEHEX="x26" maps the name to 2 * 16 + 6 = 38, the
// ampersand.
void MarkupSchemeReader::ParseCharRef(MarkupTags& tags, const std::u16string& definition) {
    std::u16string name;
    std::uint32_t code = 0;
    bool hasCode = false;
    bool validCode = true;
    bool preserve = false;
    for (const std::u16string& word : SplitSchemeWords(definition)) {
        if (StartsWithNoCase(word, u"NAME")) {
            name = SchemeAttributeValue(word);
        } else if (StartsWithNoCase(word, u"UNICODEHEX")) {
            hasCode = true;
            validCode = ParseSchemeHex(word, &code);
        } else if (StartsWithNoCase(word, u"PRESERVE")) {
            preserve = true;
        }
    }
    // Without a usable code the reference would stand for U+0000: leave it out.
    if (!hasCode || !validCode) {
        return;
    }
    tags.AddCharacter(static_cast<char16_t>(code), name);
    if (preserve) {
        tags.AddPreservedEntity(name);
    }
}

void MarkupSchemeReader::ParseTranslateAttributes(MarkupTags& tags) {
    std::set<std::u16string> names;
    ReadNameList(names);
    for (const std::u16string& name : names) {
        tags.AddGlobalTranslateAttribute(name);
    }
    std::u16string text;
    // ReadNameList has left the item that ended the list in the slot. The list's own end element
    // is consumed here, since the top level would report it as unrecognised; anything else goes
    // back.
    MarkupSchemeItem kind = NextItem(text);
    if (kind != MarkupSchemeItem::TranslateAttributesEnd) {
        PushBack(kind, std::move(text));
    }
}

void MarkupSchemeReader::ReadNameList(std::set<std::u16string>& names) {
    std::u16string text;
    for (;;) {
        MarkupSchemeItem kind = NextItem(text);
        if (kind == MarkupSchemeItem::Word) {
            // Stored in upper case, so alt and ALT become one entry in the set.
            names.insert(UpperAscii(text));
        } else if (kind != MarkupSchemeItem::Comment && kind != MarkupSchemeItem::WhiteSpace) {
            // The item that ends the list, end of input included, is left for the caller, which
            // decides whether it closes the list or starts something new.
            PushBack(kind, std::move(text));
            return;
        }
    }
}

}  // namespace mv
