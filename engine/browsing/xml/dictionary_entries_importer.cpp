/*
 * Turns export XML back into dictionary entries. ImportAll gives each Entry element under the root
 * to ImportEntry, which gets a new object from the manager, fills it through ImportEntryField and
 * passes it to the derived class's CommitEntry. Document order counts: inflection, count and slot
 * names are looked up by the part of speech the entry holds at that moment, so POS has to be set
 * first. These steps share one schema, and a failure thrown in them ends the import.
 */
#include "engine/browsing/xml/dictionary_entries_importer.h"

#include <algorithm>
#include <cmath>

#include "engine/browsing/xml/c_number_text.h"
#include "engine/browsing/xml/dictionary_entries_exporter.h"
#include "engine/browsing/xml/xml_creator_helper.h"
#include "platform/win32/errors.h"

namespace mv {

namespace {

// One table serves both language sides; its names have to match the elements the exporter writes.
struct FieldElement {
    const char16_t* name;
    SideField field;
};
constexpr FieldElement kFieldElements[] = {{u"POS", SideField::kPartOfSpeech},
                                           {u"SubPOS", SideField::kSubPartOfSpeech},
                                           {u"InflectionPattern", SideField::kInflectionPattern},
                                           {u"Gender", SideField::kGender},
                                           {u"Dialect", SideField::kDialect}};

}  // namespace

DictionaryEntriesImporter::DictionaryEntriesImporter(std::shared_ptr<BrowsingManagerView> manager)
    : manager_(std::move(manager)) {}

// The schema is fetched on first need and then reused. If the manager gives none, schema_ stays
// null and a later call asks again.
BrowsingSchemaView& DictionaryEntriesImporter::Schema() {
    if (!schema_) {
        if (!manager_) throw E_NOINTERFACE;
        schema_ = manager_->Schema();
        if (!schema_) throw E_NOINTERFACE;
    }
    return *schema_;
}

EditableEntryView& DictionaryEntriesImporter::EditableOf(EntryObjectView& entry) {
    EditableEntryView* editable = entry.Editable();
    if (editable == nullptr) throw E_NOINTERFACE;
    return *editable;
}

bool DictionaryEntriesImporter::LoadFromText(std::u16string_view text) {
    // Set before the base class reads, because ImportAll limits its progress figures by this
    // length.
    textLength_ = text.size();
    if (!XMLReaderHelper::LoadFromText(text)) throw E_INVALIDARG;
    return true;
}

// Another root is passed over without an error, so LoadFromText can return true with no entry
// made.
void DictionaryEntriesImporter::HandleDocumentElement(const xml::XmlNode& element) {
    if (element.NodeName() == kExportRootElement) ImportAll(element);
}

void DictionaryEntriesImporter::ImportAll(const xml::XmlNode& root) {
    std::size_t handled = 0;
    for (xml::XmlNode child = root.FirstChild(); child; child = child.NextSibling()) {
        if (child.NodeName() == u"Entry") ImportEntry(child);
        // The sizes of the children's XML need not add up to the input's length, hence the cap:
        // children of 600 and 500 characters in a text of 1000 report 600, then 1000.
        handled += child.Xml().size();
        ReportProgress(std::min(handled, textLength_));
    }
}

void DictionaryEntriesImporter::ImportEntry(const xml::XmlNode& entry) {
    if (!manager_) throw E_NOINTERFACE;
    const std::shared_ptr<EntryObjectView> made = manager_->NewEntry();
    if (!made) throw E_NOINTERFACE;
    for (xml::XmlNode child = entry.FirstChild(); child; child = child.NextSibling()) ImportEntryField(*made, child);
    // Reached only when no child threw, so a half-filled entry is not handed over. Entries
    // committed earlier are not taken back.
    CommitEntry(made);
}

void DictionaryEntriesImporter::ImportEntryField(EntryObjectView& entry, const xml::XmlNode& child) {
    const std::u16string name = child.NodeName();
    if (name == u"Language") {
        ImportLanguage(entry, child);
    } else if (name == u"LearningData") {
        ImportLearningData(entry, child);
    } else if (name == u"Semantics") {
        EditableEntryView& editable = EditableOf(entry);
        for (const auto& [slot, atoms] : ReadSemanticSlots(editable.PartOfSpeech(EntrySide::kSource), child))
            editable.SetSemanticSlot(slot, atoms);
    }
}

void DictionaryEntriesImporter::ImportLanguage(EntryObjectView& entry, const xml::XmlNode& language) {
    const std::optional<std::u16string> name = language.Attribute(u"Name");
    if (!name) return;  // no side to set
    // Two separate tests, since a schema may name the same language for both sides; one element
    // then sets both. A name matching neither is ignored.
    const bool source = *name == Schema().SourceLanguage();
    const bool translation = *name == Schema().TranslationLanguage();
    if (!source && !translation) return;
    EditableEntryView& editable = EditableOf(entry);
    for (xml::XmlNode child = language.FirstChild(); child; child = child.NextSibling()) {
        const std::u16string childName = child.NodeName();
        for (const FieldElement& element : kFieldElements) {
            if (childName != element.name) continue;
            const std::u16string text = child.Text();
            if (source) editable.SetField(EntrySide::kSource, element.field, text);
            if (translation) editable.SetField(EntrySide::kTranslation, element.field, text);
        }
        if (childName != u"Inflections") continue;
        // The part of speech is read back from the entry here, so a POS element placed after
        // Inflections has no effect on which names are recognised.
        if (source)
            for (const auto& [inflection, text] :
                 ReadInflections(true, editable.PartOfSpeech(EntrySide::kSource), child))
                editable.SetInflection(EntrySide::kSource, inflection, text);
        if (translation)
            for (const auto& [inflection, text] :
                 ReadInflections(false, editable.PartOfSpeech(EntrySide::kTranslation), child))
                editable.SetInflection(EntrySide::kTranslation, inflection, text);
    }
}

// Compares the element form of each schema name with the child's name, so element names need no
// converting back. Unmatched elements are dropped. emplace keeps the first of repeated elements:
// "ran" then "runs" under one name leaves "ran".
DictionaryEntriesImporter::InflectionMap DictionaryEntriesImporter::ReadInflections(
    bool source, const std::u16string& partOfSpeech, const xml::XmlNode& inflections) {
    const std::vector<std::u16string> names =
        source ? Schema().SourceInflectionNames(partOfSpeech) : Schema().TranslationInflectionNames(partOfSpeech);
    const XMLCreatorHelper names_as_elements;
    InflectionMap read;
    for (xml::XmlNode child = inflections.FirstChild(); child; child = child.NextSibling()) {
        const std::u16string childName = child.NodeName();
        for (const std::u16string& name : names)
            if (names_as_elements.MakeElementName(name) == childName) read.emplace(name, child.Text());
    }
    return read;
}

// An entry without the learning facet is left as it is. Text that holds no number, or a number
// equal to the default, sets nothing.
void DictionaryEntriesImporter::ImportLearningData(EntryObjectView& entry, const xml::XmlNode& learningData) {
    LearningDataView* learning = entry.LearningData();
    if (learning == nullptr) return;
    const std::vector<std::u16string> names = Schema().SourceInflectionNames(EditableOf(entry).PartOfSpeech(EntrySide::kSource));
    const XMLCreatorHelper names_as_elements;
    for (xml::XmlNode child = learningData.FirstChild(); child; child = child.NextSibling()) {
        const std::u16string childName = child.NodeName();
        for (const std::u16string& name : names) {
            if (names_as_elements.MakeElementName(name) != childName) continue;
            const std::u16string text = child.Text();
            const float defaultCount = learning->DefaultLearningCount(name);
            float value = 0.0f;
            // The count set is v x |v|, as the format has it.
            if (ScanFloat(text, value) && value != defaultCount) learning->SetLearningCount(name, value * std::fabs(value));
        }
    }
}

// Keeps the slots whose Name the schema lists for this part of speech. Atoms are the children's
// texts in document order; their element names are not checked, so the I-0, I-1 numbering plays no
// part. The first of two elements for one slot wins, and a slot without children yields an empty
// list, which the caller still sets.
DictionaryEntriesImporter::SlotMap DictionaryEntriesImporter::ReadSemanticSlots(const std::u16string& partOfSpeech,
                                                                                const xml::XmlNode& semantics) {
    const std::vector<std::u16string> slots = Schema().SemanticSlotNames(partOfSpeech);
    SlotMap read;
    for (xml::XmlNode child = semantics.FirstChild(); child; child = child.NextSibling()) {
        const std::optional<std::u16string> name = child.Attribute(u"Name");
        if (!name) continue;
        for (const std::u16string& slot : slots) {
            if (slot != *name) continue;
            std::vector<std::u16string> atoms;
            for (xml::XmlNode atom = child.FirstChild(); atom; atom = atom.NextSibling()) atoms.push_back(atom.Text());
            read.emplace(slot, std::move(atoms));
        }
    }
    return read;
}

void DictionaryEntriesImporter::ReportProgress(std::size_t) {}

}  // namespace mv
