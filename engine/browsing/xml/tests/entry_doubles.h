/*
 * Supplies in-memory versions of the views that the entry exporter and importer work through.
 * ManagerDouble creates EntryDouble objects and shares their ownership through made, so a test can
 * inspect an entry after the import whether or not it was committed. One EntryDouble serves as all
 * its views over the same maps, so what is set through the editing view shows at once through the
 * reading ones. SchemaDouble decides which names exist for a part of speech.
 */
#pragma once
// A schema with a few names per part of speech, and entry objects that keep
// what is put on them, for the entry writer's and reader's tests.

#include <map>
#include <optional>

#include "engine/browsing/xml/browsing_entry_views.h"

namespace mv::testing {

class SchemaDouble : public BrowsingSchemaView {
public:
    std::u16string SourceLanguage() override { return u"English"; }
    std::u16string TranslationLanguage() override { return u"Japanese"; }
    // The match is exact, and an empty or unlisted part of speech has no names. Callers rely on
    // this: an entry without a part of speech gets no inflections or slots.
    std::vector<std::u16string> SourceInflectionNames(const std::u16string& pos) override {
        if (pos == u"Noun") return {u"Singular", u"Plural"};
        if (pos == u"Verb") return {u"Infinitive", u"Past", u"Past Participle", u"3rd Person", u"Present Participle"};
        if (pos == u"Adverb") return {u"Adverb Base Form"};
        return {};
    }
    std::vector<std::u16string> TranslationInflectionNames(const std::u16string& pos) override {
        if (pos == u"Noun") return {u"Noun Base Form"};
        if (pos == u"Verb") return {u"Verb Base Form", u"Verb TE Form"};
        return {};
    }
    std::vector<std::u16string> SemanticSlotNames(const std::u16string& pos) override {
        if (pos == u"Noun") return {u"1", u"2"};
        if (pos == u"Verb") return {u"1", u"2", u"3"};
        return {};
    }
};

class EntryDouble : public EntryObjectView,
                    public LookupResultEntryView,
                    public LearningDataView,
                    public EditableEntryView {
public:
    // Clearing this or the next flag makes the matching accessor return null, as for an entry that
    // lacks the view; the stored values stay.
    bool hasLearning = true;
    bool editable = true;
    float defaultCount = 0.0f;
    long preferredPOS = 0;
    std::map<std::pair<EntrySide, SideField>, std::u16string> fields;
    std::map<std::pair<EntrySide, std::u16string>, std::u16string> inflections;
    std::map<std::u16string, std::vector<std::u16string>> slots;
    std::map<std::u16string, float> counts;

    LookupResultEntryView* LookupResult() override { return this; }
    LearningDataView* LearningData() override { return hasLearning ? this : nullptr; }
    EditableEntryView* Editable() override { return editable ? this : nullptr; }

    // A stored text is returned even when it is empty. For a missing key the part of speech is ""
    // and the other fields are "Unknown", which the writer leaves out.
    std::u16string Field(EntrySide side, SideField field) override {
        auto found = fields.find({side, field});
        if (found != fields.end()) return found->second;
        return field == SideField::kPartOfSpeech ? u"" : u"Unknown";
    }
    // A missing inflection gives an empty list, a stored one a list of one text, even if that text
    // is empty.
    std::vector<std::u16string> Inflection(EntrySide side, const std::u16string& name) override {
        auto found = inflections.find({side, name});
        if (found == inflections.end()) return {};
        return {found->second};
    }
    std::vector<std::u16string> SemanticSlot(const std::u16string& slot) override {
        auto found = slots.find(slot);
        return found == slots.end() ? std::vector<std::u16string>{} : found->second;
    }
    float DefaultLearningCount(const std::u16string&) override { return defaultCount; }
    // The default is looked up at the time of the call, so counts shows which names were really
    // set.
    float LearningCount(const std::u16string& name) override {
        auto found = counts.find(name);
        return found == counts.end() ? defaultCount : found->second;
    }
    void SetLearningCount(const std::u16string& name, float count) override { counts[name] = count; }
    long PreferredPOS() override { return preferredPOS; }
    void SetPreferredPOS(long value) override { preferredPOS = value; }
    std::u16string PartOfSpeech(EntrySide side) override { return Field(side, SideField::kPartOfSpeech); }
    void SetField(EntrySide side, SideField field, const std::u16string& text) override { fields[{side, field}] = text; }
    void SetInflection(EntrySide side, const std::u16string& name, const std::u16string& text) override {
        inflections[{side, name}] = text;
    }
    void SetSemanticSlot(const std::u16string& slot, const std::vector<std::u16string>& atoms) override {
        slots[slot] = atoms;
    }
};

// A manager whose new entries are kept, with a default count of its choice.
class ManagerDouble : public BrowsingManagerView {
public:
    float defaultCount = 0.0f;
    std::vector<std::shared_ptr<EntryDouble>> made;

    std::shared_ptr<EntryObjectView> NewEntry() override {
        made.push_back(std::make_shared<EntryDouble>());
        // Copied once at creation: a test has to set the manager's default before loading a text.
        made.back()->defaultCount = defaultCount;
        return made.back();
    }
    // A new object per call is enough, since the schema keeps no state.
    std::shared_ptr<BrowsingSchemaView> Schema() override { return std::make_shared<SchemaDouble>(); }
};

}  // namespace mv::testing
