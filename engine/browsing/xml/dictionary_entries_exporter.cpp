/*
 * Builds one XML text from a list of entry objects, asking the schema which inflections and
 * semantic slots belong to a part of speech. ExportEntries writes the frame and passes entries to
 * ExportEntry, whose body joins the sections for both languages, learning counts, semantics and
 * the preferred mark. Section methods return finished text and share no state but the schema. A
 * throwing view ends the export and loses the text built so far, except where a single inflection
 * or slot is being read.
 */
#include "engine/browsing/xml/dictionary_entries_exporter.h"

#include "engine/browsing/xml/c_number_text.h"
#include "platform/win32/errors.h"

namespace mv {

namespace {

// Paired by index with kOptionalFieldElements, and ExportLanguageFields walks both with a literal
// 4, so a new field must go into both arrays and that count. The importer's table needs the same
// element names, or the field is ignored on reading.
constexpr SideField kOptionalFields[] = {SideField::kSubPartOfSpeech, SideField::kInflectionPattern,
                                         SideField::kGender, SideField::kDialect};
constexpr const char16_t* kOptionalFieldElements[] = {u"SubPOS", u"InflectionPattern", u"Gender", u"Dialect"};

EntrySide SideOf(bool source) { return source ? EntrySide::kSource : EntrySide::kTranslation; }

}  // namespace

DictionaryEntriesExporter::DictionaryEntriesExporter(std::shared_ptr<BrowsingSchemaView> schema)
    : schema_(std::move(schema)) {}

// The constructor accepts a null schema; it is refused only here, on use, so a list with no
// writable entries still exports.
BrowsingSchemaView& DictionaryEntriesExporter::Schema() {
    if (!schema_) throw E_NOINTERFACE;
    return *schema_;
}

LookupResultEntryView& DictionaryEntriesExporter::LookupResultOf(EntryObjectView& entry) {
    LookupResultEntryView* view = entry.LookupResult();
    if (view == nullptr) throw E_NOINTERFACE;
    return *view;
}

std::u16string DictionaryEntriesExporter::ExportEntries(const std::vector<EntryObjectView*>& entries) {
    std::u16string text = u"<?xml version=\"1.0\"?>";
    text += kXmlLineEnd;
    text += StartTagWithAttribute(kExportRootElement, u"version", u"1.0") + kXmlLineEnd;
    std::size_t position = 0;
    for (EntryObjectView* entry : entries) {
        // LookupResultOf throws for an entry without this facet, which would end the whole
        // document, so such entries are filtered out first.
        if (entry != nullptr && entry->LookupResult() != nullptr) {
            // Keeps 1000 characters spare and at least doubles when short, to avoid frequent
            // recopying: at size 3000 and capacity 3500, 3500 < 4000, so 8000 is reserved.
            if (text.capacity() < text.size() + 1000) text.reserve(2 * (text.size() + 1000));
            text += ExportEntry(*entry, 1);
        }
        ReportProgress(++position);
    }
    text += Tag(kXmlEndTagMark + std::u16string(kExportRootElement)) + kXmlLineEnd;
    return text;
}

std::u16string DictionaryEntriesExporter::ExportEntry(EntryObjectView& entry, unsigned level) {
    return Indent(level) + Tag(u"Entry") + kXmlLineEnd + ExportEntryBody(entry, level + 1) + Indent(level) +
           Tag(u"/Entry") + kXmlLineEnd;
}

// The source language must come before learning data and semantics: the importer looks up their
// names by the part of speech already set on the new entry.
std::u16string DictionaryEntriesExporter::ExportEntryBody(EntryObjectView& entry, unsigned level) {
    std::u16string body = ExportLanguage(entry, true, level);
    body += ExportLanguage(entry, false, level);
    body += ExportLearningData(entry, level);
    body += ExportSemantics(entry, level);
    body += ExportPreferredPOS(entry, level);
    return body;
}

std::u16string DictionaryEntriesExporter::ExportLanguage(EntryObjectView& entry, bool source, unsigned level) {
    const std::u16string language = source ? Schema().SourceLanguage() : Schema().TranslationLanguage();
    return Indent(level) + StartTagWithAttribute(u"Language", u"Name", language) + kXmlLineEnd +
           ExportLanguageFields(entry, source, level + 1) + Indent(level) + Tag(u"/Language") + kXmlLineEnd;
}

// The part of speech is written even when empty or "Unknown", and ahead of Inflections, because
// the importer needs it to recognise the names there. The four optional fields are dropped in
// those cases. Inflections appears even with nothing in it.
std::u16string DictionaryEntriesExporter::ExportLanguageFields(EntryObjectView& entry, bool source, unsigned level) {
    LookupResultEntryView& view = LookupResultOf(entry);
    const EntrySide side = SideOf(source);
    const std::u16string partOfSpeech = view.Field(side, SideField::kPartOfSpeech);
    std::u16string optional[4];
    for (int i = 0; i < 4; ++i) optional[i] = view.Field(side, kOptionalFields[i]);

    std::u16string text = Indent(level) + TextElement(u"POS", partOfSpeech) + kXmlLineEnd;
    for (int i = 0; i < 4; ++i)
        if (!optional[i].empty() && optional[i] != u"Unknown")
            text += Indent(level) + TextElement(kOptionalFieldElements[i], optional[i]) + kXmlLineEnd;
    text += Indent(level) + Tag(u"Inflections") + kXmlLineEnd;
    for (const auto& [name, inflected] : CollectInflections(entry, source))
        if (!inflected.empty()) text += Indent(level + 1) + TextElement(name, inflected) + kXmlLineEnd;
    text += Indent(level) + Tag(u"/Inflections") + kXmlLineEnd;
    return text;
}

// Only the first text of an inflection is kept. One with no text stays in the map as an empty
// string: ExportLanguageFields leaves it out, but ExportLearningData still checks its count. One
// that throws is missing from both. The map sorts the names, so schema order is not kept.
DictionaryEntriesExporter::InflectionMap DictionaryEntriesExporter::CollectInflections(EntryObjectView& entry,
                                                                                     bool source) {
    LookupResultEntryView& view = LookupResultOf(entry);
    const EntrySide side = SideOf(source);
    const std::u16string partOfSpeech = view.Field(side, SideField::kPartOfSpeech);
    const std::vector<std::u16string> names =
        source ? SourceInflectionNames(partOfSpeech) : TranslationInflectionNames(partOfSpeech);
    InflectionMap inflections;
    for (const std::u16string& name : names) {
        try {
            const std::vector<std::u16string> texts = view.Inflection(side, name);
            inflections.emplace(name, texts.empty() ? std::u16string() : texts.front());
        } catch (...) {
            // One inflection that cannot be read is left out.
        }
    }
    return inflections;
}

// Writes only counts that differ from their default: with a default of 1, a count of 1 gives no
// line and 2.5 gives "2.500000". Lines are gathered first so that the enclosing element can be
// omitted when there are none.
std::u16string DictionaryEntriesExporter::ExportLearningData(EntryObjectView& entry, unsigned level) {
    LearningDataView* learning = entry.LearningData();
    if (learning == nullptr) return {};
    std::u16string lines;
    for (const auto& [name, inflected] : CollectInflections(entry, true)) {
        const float count = learning->LearningCount(name);
        const float defaultCount = learning->DefaultLearningCount(name);
        if (count == defaultCount) continue;
        lines += Indent(level + 1) + TextElement(name, FormatFixedSix(count)) + kXmlLineEnd;
    }
    if (lines.empty()) return {};
    return Indent(level) + Tag(u"LearningData") + kXmlLineEnd + lines + Indent(level) + Tag(u"/LearningData") +
           kXmlLineEnd;
}

std::u16string DictionaryEntriesExporter::ExportItems(const std::vector<std::u16string>& items, unsigned level) {
    std::u16string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The digits are ASCII, so widening them one by one is exact. Numbering starts at 0: two
        // items become I-0 and I-1.
        const std::string number = std::to_string(i);
        text += Indent(level) + TextElement(u"I-" + std::u16string(number.begin(), number.end()), items[i]) +
                kXmlLineEnd;
    }
    return text;
}

std::u16string DictionaryEntriesExporter::ExportSemantics(EntryObjectView& entry, unsigned level) {
    LookupResultEntryView* view = entry.LookupResult();
    if (view == nullptr) return {};
    const std::vector<std::u16string> slots = SemanticSlotNames(view->Field(EntrySide::kSource, SideField::kPartOfSpeech));
    if (slots.empty()) return {};
    std::u16string text = Indent(level) + Tag(u"Semantics") + kXmlLineEnd;
    for (const std::u16string& slot : slots) {
        text += Indent(level + 1) + StartTagWithAttribute(u"Slot", u"Name", slot) + kXmlLineEnd;
        std::vector<std::u16string> atoms;
        // atoms is assigned only if the read succeeds, so after a throw it is still empty and the
        // slot's start and end tags stay paired.
        try {
            atoms = view->SemanticSlot(slot);
        } catch (...) {
            // A slot that cannot be read is written empty.
        }
        text += ExportItems(atoms, level + 2);
        text += Indent(level + 1) + Tag(u"/Slot") + kXmlLineEnd;
    }
    return text + Indent(level) + Tag(u"/Semantics") + kXmlLineEnd;
}

// The element carries no text; its presence alone stands for a nonzero value.
std::u16string DictionaryEntriesExporter::ExportPreferredPOS(EntryObjectView& entry, unsigned level) {
    EditableEntryView* editable = entry.Editable();
    if (editable == nullptr || editable->PreferredPOS() == 0) return {};
    return Indent(level) + TextElement(u"PreferredPOS", u"") + kXmlLineEnd;
}

// This lookup and the two after it are virtual, so a derived writer can change which names are
// exported without touching the formatting.
std::vector<std::u16string> DictionaryEntriesExporter::SourceInflectionNames(const std::u16string& partOfSpeech) {
    return Schema().SourceInflectionNames(partOfSpeech);
}

std::vector<std::u16string> DictionaryEntriesExporter::TranslationInflectionNames(const std::u16string& partOfSpeech) {
    return Schema().TranslationInflectionNames(partOfSpeech);
}

std::vector<std::u16string> DictionaryEntriesExporter::SemanticSlotNames(const std::u16string& partOfSpeech) {
    return Schema().SemanticSlotNames(partOfSpeech);
}

void DictionaryEntriesExporter::ReportProgress(std::size_t) {}

}  // namespace mv
