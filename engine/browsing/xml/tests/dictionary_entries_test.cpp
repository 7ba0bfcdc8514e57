/*
 * Checks how entries become export text and how such text becomes entries again, with in-memory
 * entry, schema and manager objects behind both directions. The exporter is compared with literal
 * text; the importer is judged by the objects ManagerDouble keeps in made, which also shows
 * entries that were created but not committed. Walk() and kWalkEntry describe one entry from both
 * sides, so a change to one needs the matching change to the other, and the read-back test starts
 * from Walk() as well. Failures arrive as thrown HRESULT values.
 */
#include <gtest/gtest.h>

#include "engine/browsing/xml/dictionary_entries_exporter.h"
#include "engine/browsing/xml/dictionary_entries_importer.h"
#include "engine/browsing/xml/tests/entry_doubles.h"
#include "platform/win32/errors.h"
#include "platform/xml/xml_document.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

using testing::EntryDouble;
using testing::ManagerDouble;
using testing::SchemaDouble;

class CountingExporter : public DictionaryEntriesExporter {
public:
    using DictionaryEntriesExporter::DictionaryEntriesExporter;
    // Gets the count after an array element has been dealt with, skipped ones included: three
    // elements of which one is an entry give 1, 2, 3.
    void ReportProgress(std::size_t handled) override { progress.push_back(handled); }
    std::vector<std::size_t> progress;
};

class KeepingImporter : public DictionaryEntriesImporter {
public:
    using DictionaryEntriesImporter::DictionaryEntriesImporter;
    // Holds a shared pointer, so a committed entry stays alive after the importer has let go of
    // it.
    void CommitEntry(const std::shared_ptr<EntryObjectView>& entry) override { committed.push_back(entry); }
    void ReportProgress(std::size_t handled) override { progress.push_back(handled); }
    std::vector<std::shared_ptr<EntryObjectView>> committed;
    std::vector<std::size_t> progress;
};

std::u16string U(const std::string& utf8) { return xml::FromUtf8(utf8); }

// "walk" as a verb, with fields the writer leaves out.
std::shared_ptr<EntryDouble> Walk() {
    auto entry = std::make_shared<EntryDouble>();
    entry->fields[{EntrySide::kSource, SideField::kPartOfSpeech}] = u"Verb";
    entry->fields[{EntrySide::kSource, SideField::kSubPartOfSpeech}] = u"VT";
    // Set but empty, which the writer treats like an absent field. An empty part of speech is
    // different: its POS element is still written.
    entry->fields[{EntrySide::kSource, SideField::kGender}] = u"";
    entry->fields[{EntrySide::kTranslation, SideField::kPartOfSpeech}] = u"Verb";
    entry->fields[{EntrySide::kTranslation, SideField::kInflectionPattern}] = u"a<b & c";
    entry->inflections[{EntrySide::kSource, u"Infinitive"}] = u"walk";
    entry->inflections[{EntrySide::kSource, u"3rd Person"}] = u"walks";
    entry->inflections[{EntrySide::kSource, u"Past"}] = u"";
    entry->inflections[{EntrySide::kTranslation, u"Verb Base Form"}] = u"\u6b69\u304f";
    // Slot 2 is not given, yet the schema lists it for a verb, so the writer puts out an empty
    // Slot element for it. Slot 3 has one atom that is empty and is written as an I-0 element,
    // which keeps "no atoms" and "one empty atom" distinct.
    entry->slots[u"1"] = {u"human", u"animal"};
    entry->slots[u"3"] = {u""};
    entry->counts[u"Past"] = 0.25f;
    entry->counts[u"Infinitive"] = 0.0f;  // the default: not written
    // With 2 here the PreferredPOS element still comes out empty.
    entry->preferredPOS = 2;
    return entry;
}

// The 3rd Person form stands before Infinitive although the schema lists it later. Sorting by the
// raw names gives this order ("3" comes before "I"); sorting by the rewritten names would not,
// since "X" comes after "I".
const char* const kWalkEntry =
    "\t<Entry>\r\n"
    "\t\t<Language Name=\"English\">\r\n"
    "\t\t\t<POS>Verb</POS>\r\n"
    "\t\t\t<SubPOS>VT</SubPOS>\r\n"
    "\t\t\t<Inflections>\r\n"
    "\t\t\t\t<Xrd-Person>walks</Xrd-Person>\r\n"
    "\t\t\t\t<Infinitive>walk</Infinitive>\r\n"
    "\t\t\t</Inflections>\r\n"
    "\t\t</Language>\r\n"
    "\t\t<Language Name=\"Japanese\">\r\n"
    "\t\t\t<POS>Verb</POS>\r\n"
    "\t\t\t<InflectionPattern>a&lt;b &amp; c</InflectionPattern>\r\n"
    "\t\t\t<Inflections>\r\n"
    "\t\t\t\t<Verb-Base-Form>\xe6\xad\xa9\xe3\x81\x8f</Verb-Base-Form>\r\n"
    "\t\t\t</Inflections>\r\n"
    "\t\t</Language>\r\n"
    "\t\t<LearningData>\r\n"
    "\t\t\t<Past>0.250000</Past>\r\n"
    "\t\t</LearningData>\r\n"
    "\t\t<Semantics>\r\n"
    "\t\t\t<Slot Name=\"1\">\r\n"
    "\t\t\t\t<I-0>human</I-0>\r\n"
    "\t\t\t\t<I-1>animal</I-1>\r\n"
    "\t\t\t</Slot>\r\n"
    "\t\t\t<Slot Name=\"2\">\r\n"
    "\t\t\t</Slot>\r\n"
    "\t\t\t<Slot Name=\"3\">\r\n"
    "\t\t\t\t<I-0></I-0>\r\n"
    "\t\t\t</Slot>\r\n"
    "\t\t</Semantics>\r\n"
    "\t\t<PreferredPOS></PreferredPOS>\r\n"
    "\t</Entry>\r\n";

const char* const kHead = "<?xml version=\"1.0\"?>\r\n<DictEntryExportData version=\"1.0\">\r\n";
const char* const kTail = "</DictEntryExportData>\r\n";

TEST(DictionaryEntriesExporter, AnEmptyArrayGivesThreeLines) {
    CountingExporter exporter(std::make_shared<SchemaDouble>());
    EXPECT_EQ(U(std::string(kHead) + kTail), exporter.ExportEntries({}));
}

TEST(DictionaryEntriesExporter, WritesEachEntryOnceAndSkipsWhatIsNoEntry) {
    auto walk = Walk();
    // A non-null object without a LookupResult view. It is skipped just as the null pointer is,
    // and both still count as progress.
    struct NotAnEntry : EntryDouble {
        LookupResultEntryView* LookupResult() override { return nullptr; }
    } notAnEntry;
    CountingExporter exporter(std::make_shared<SchemaDouble>());
    EXPECT_EQ(U(std::string(kHead) + kWalkEntry + kTail), exporter.ExportEntries({nullptr, walk.get(), &notAnEntry}));
    EXPECT_EQ(std::vector<std::size_t>({1, 2, 3}), exporter.progress);

    // The same object is exported again with parts switched off. Without a part of speech the
    // schema names no slots, so Semantics stays out although walk still holds some; the null
    // LearningData and Editable views drop the LearningData and PreferredPOS elements.
    walk->hasLearning = false;
    walk->editable = false;
    walk->fields[{EntrySide::kSource, SideField::kPartOfSpeech}] = u"";  // no slots, no inflections
    const std::u16string text = exporter.ExportEntries({walk.get()});
    EXPECT_NE(std::u16string::npos, text.find(u"<POS></POS>"));
    EXPECT_EQ(std::u16string::npos, text.find(u"LearningData"));
    EXPECT_EQ(std::u16string::npos, text.find(u"Semantics"));
    EXPECT_EQ(std::u16string::npos, text.find(u"PreferredPOS"));
}

TEST(DictionaryEntriesExporter, AFailingEntryCallEndsTheExport) {
    struct Failing : EntryDouble {
        // The HRESULT thrown here must leave ExportEntries with its value unchanged.
        std::u16string Field(EntrySide, SideField) override { throw E_OUTOFMEMORY; }
    } failing;
    CountingExporter exporter(std::make_shared<SchemaDouble>());
    try {
        exporter.ExportEntries({&failing});
        ADD_FAILURE() << "no failure";
    } catch (HRESULT result) {
        EXPECT_EQ(E_OUTOFMEMORY, result);
    }
}

TEST(DictionaryEntriesImporter, AnExportReadBackGivesTheSameEntry) {
    auto walk = Walk();
    const std::u16string text = CountingExporter(std::make_shared<SchemaDouble>()).ExportEntries({walk.get()});
    auto manager = std::make_shared<ManagerDouble>();
    // Must differ from the count in the text: a number equal to the default is passed over, so
    // with 0.25 here nothing would be stored under Past.
    manager->defaultCount = 0.5f;
    KeepingImporter importer(manager);
    importer.LoadFromText(text);
    ASSERT_EQ(1u, importer.committed.size());
    const EntryDouble& read = *manager->made.at(0);
    // Compares just what the text can carry. The gender is empty and was not written, so the entry
    // read has no such key and at(key) would throw for it.
    for (const auto& [key, value] : walk->fields) {
        if (value != u"Unknown" && !value.empty()) {
            EXPECT_EQ(value, read.fields.at(key));
        }
    }
    // Walk() sets no source pattern, so its Field answered "Unknown" and the writer left the
    // element out; the entry read gives the same answer. The cast is needed because Field is not
    // const.
    EXPECT_EQ(u"Unknown", const_cast<EntryDouble&>(read).Field(EntrySide::kSource, SideField::kInflectionPattern));
    auto expectedInflections = walk->inflections;
    expectedInflections.erase({EntrySide::kSource, u"Past"});  // empty: not written
    EXPECT_EQ(expectedInflections, read.inflections);
    // The empty Slot element written for slot 2 is read back as a slot with no atoms, so the
    // expected map needs that key too.
    walk->slots[u"2"] = {};
    EXPECT_EQ(walk->slots, read.slots);
    EXPECT_EQ(0.0625f, read.counts.at(u"Past"));  // 0.25 x |0.25|
    EXPECT_EQ(0, read.preferredPOS);                // the manager's importer reads that mark
    EXPECT_FALSE(importer.progress.empty());
    EXPECT_LE(importer.progress.back(), text.size());
}

// One Entry under the root, its body given.
std::u16string Document(const std::string& body, const std::string& root = "DictEntryExportData") {
    // Uses the same root name in both tags, so a test can vary the root and keep the text well
    // formed. The body goes in unescaped.
    return U("<" + root + " version=\"1.0\"><Entry>" + body + "</Entry></" + root + ">");
}

// A part of speech has to be set first, since the schema gives inflection and slot names by it;
// for Noun these include Plural and the slots 1 and 2.
const std::string kEnglishNoun = "<Language Name=\"English\"><POS>Noun</POS></Language>";

TEST(DictionaryEntriesImporter, ReadsLearningCountsAsTheSquareWithTheSign) {
    struct Case {
        const char* text;
        std::optional<float> count;
    };
    // 0.5 becomes 0.5 x |0.5| = 0.25. In " 1xyz" the leading blank is skipped and the scan stops
    // at x, giving 1. The last row shows that the default is compared with the number as scanned:
    // 0.1 equals it and is dropped, while its square, 0.01, would not be.
    const Case cases[] = {{"0.500000", 0.25f}, {"-0.500000", -0.25f}, {" 1xyz", 1.0f}, {"abc", std::nullopt},
                          {"0.100000", std::nullopt}};  // equal to the default
    for (const Case& c : cases) {
        auto manager = std::make_shared<ManagerDouble>();
        manager->defaultCount = 0.1f;
        KeepingImporter importer(manager);
        // Other is no inflection name of a noun, so its 0.5 must not be stored; the rows without a
        // count check this by expecting an empty map.
        importer.LoadFromText(Document(kEnglishNoun + "<LearningData><Plural>" + c.text + "</Plural><Other>0.5</Other>"
                                                      "</LearningData>"));
        const auto& counts = manager->made.at(0)->counts;
        if (c.count) {
            EXPECT_EQ(*c.count, counts.at(u"Plural")) << c.text;
        } else {
            EXPECT_TRUE(counts.empty()) << c.text;
        }
    }
}

TEST(DictionaryEntriesImporter, PassesOverWhatItCannotPlace) {
    struct Case {
        const char* what;
        std::u16string text;
        std::size_t entries;
        std::size_t sourceFields;
    };
    // A wrong root or a root without Entry yields nothing, while an Entry with an unusable part is
    // still committed without that part. In the last row the noun's POS is the one field, and slot
    // 9 is dropped because the schema has just 1 and 2 for a noun.
    const Case cases[] = {
        {"root in another letter case", Document(kEnglishNoun, "dictEntryExportData"), 0, 0},
        {"no Entry", U("<DictEntryExportData><Other/></DictEntryExportData>"), 0, 0},
        {"a Language without Name", Document("<Language><POS>Noun</POS></Language>"), 1, 0},
        {"a Language of neither side", Document("<Language Name=\"French\"><POS>Noun</POS></Language>"), 1, 0},
        {"a Slot without Name",
         Document(kEnglishNoun + "<Semantics><Slot><I-0>a</I-0></Slot><Slot Name=\"9\"><I-0>b</I-0></Slot>"
                                 "</Semantics>"),
         1, 1},
    };
    for (const Case& c : cases) {
        auto manager = std::make_shared<ManagerDouble>();
        KeepingImporter importer(manager);
        importer.LoadFromText(c.text);
        EXPECT_EQ(c.entries, importer.committed.size()) << c.what;
        // made can be empty for the rows without an entry, and made[0] would then be out of range.
        if (!manager->made.empty()) {
            EXPECT_EQ(c.sourceFields, manager->made[0]->fields.size()) << c.what;
            EXPECT_TRUE(manager->made[0]->slots.empty()) << c.what;
        }
    }
}

TEST(DictionaryEntriesImporter, ResolvesInflectionsAgainstThePartOfSpeechAlreadySet) {
    auto manager = std::make_shared<ManagerDouble>();
    KeepingImporter importer(manager);
    // The first Plural comes before the POS, when the schema has no names to match it, and is
    // dropped. After Noun is set, "dogs" is taken and the later "cats" does not replace it; Past
    // and I-0 are no inflections of a noun.
    importer.LoadFromText(Document(
        "<Language Name=\"English\"><Inflections><Plural>early</Plural></Inflections><POS>Noun</POS>"
        "<Inflections><Plural>dogs</Plural><Plural>cats</Plural><Past>x</Past><I-0>y</I-0></Inflections>"
        "</Language>"));
    const auto& inflections = manager->made.at(0)->inflections;
    EXPECT_EQ((std::map<std::pair<EntrySide, std::u16string>, std::u16string>{{{EntrySide::kSource, u"Plural"}, u"dogs"}}),
              inflections);
}

TEST(DictionaryEntriesImporter, ARefusedTextFailsWithInvalidArgumentAndMakesNoEntry) {
    testing::TempDir dir;
    // The file exists, so a refusal cannot be put down to an entity that points nowhere.
    testing::WriteFile(dir / "secret.txt", "SECRET");
    const std::u16string texts[] = {
        U("<DictEntryExportData><Entry>"),
        U(""),
        U("<!DOCTYPE DictEntryExportData [<!ENTITY s SYSTEM \"file://" + (dir / "secret.txt").string() +
          "\">]><DictEntryExportData><Entry><Language Name=\"English\"><POS>&s;</POS></Language></Entry>"
          "</DictEntryExportData>"),
    };
    for (const std::u16string& text : texts) {
        auto manager = std::make_shared<ManagerDouble>();
        KeepingImporter importer(manager);
        try {
            importer.LoadFromText(text);
            ADD_FAILURE() << xml::ToUtf8(text);
        } catch (HRESULT result) {
            EXPECT_EQ(E_INVALIDARG, result);
        }
        // The whole text has to be accepted before an entry is created; otherwise the unclosed
        // text, which does open an Entry, could leave one behind.
        EXPECT_TRUE(manager->made.empty());
    }
}

TEST(DictionaryEntriesImporter, AnEntryWithoutEditingFailsWithNoInterface) {
    struct ReadOnlyManager : ManagerDouble {
        std::shared_ptr<EntryObjectView> NewEntry() override {
            auto entry = std::make_shared<EntryDouble>();
            // Makes Editable() return null, which the importer answers with E_NOINTERFACE before
            // any commit.
            entry->editable = false;
            return entry;
        }
    };
    KeepingImporter importer(std::make_shared<ReadOnlyManager>());
    try {
        importer.LoadFromText(Document(kEnglishNoun));
        ADD_FAILURE();
    } catch (HRESULT result) {
        EXPECT_EQ(E_NOINTERFACE, result);
    }
    EXPECT_TRUE(importer.committed.empty());
}

}  // namespace
}  // namespace mv
