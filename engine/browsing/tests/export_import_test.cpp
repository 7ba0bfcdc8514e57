// Export and import through the manager: the array argument, the document
// with postpositions and preferred POS, progress, and an import into a user
// dictionary with its completion and its reports. The round trip runs on
// real look-up results of real user dictionaries.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/base/string_conversions.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/lookup_matching.h"
#include "engine/browsing/tests/browsing_fixture.h"
#include "engine/browsing/ud_entry_access.h"
#include "engine/userdict/com/ud_file_object.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/win32/codepage.h"

namespace mv::testing {
namespace {

// Keeps every result of a look-up.
class CollectingCallback final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowsingLookupResultCallback>> {
public:
    // A null item marks the end of the look-up. The lock is needed because results may arrive on
    // another thread than the one in Wait, and the ComPtr keeps an item alive after the call
    // returns.
    HRESULT LookupResult(IDispatch* nextItem) override {
        std::lock_guard hold(lock_);
        if (nextItem) {
            results_.emplace_back(nextItem);
        } else {
            ended_ = true;
            done_.notify_all();
        }
        return S_OK;
    }
    std::vector<ComPtr<IDispatch>> Wait() {
        std::unique_lock hold(lock_);
        // The predicate also covers an end that came before the wait began. After 30 seconds
        // without one the test is marked as failed and what has arrived so far is returned.
        EXPECT_TRUE(done_.wait_for(hold, std::chrono::seconds(30), [&] { return ended_; }));
        return results_;
    }

private:
    std::mutex lock_;
    std::condition_variable done_;
    std::vector<ComPtr<IDispatch>> results_;
    bool ended_ = false;
};

// Records what it is told, so that tests can check the running counts and the single closing call.
class RecordingProgress final : public atl::DispatchObject<atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    HRESULT get_NotificationFrequency(float* frequency) override {
        *frequency = 1.0f;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(int count) override {
        counts.push_back(count);
        return E_FAIL;  // cancels nothing
    }
    HRESULT Done(LONG terminatedNormally) override {
        done.push_back(terminatedNormally);
        return S_OK;
    }
    IDispatch* AsDispatch() { return static_cast<DefaultDispatch*>(this); }
    std::vector<int> counts;
    std::vector<LONG> done;
};

IDispatch* Dispatch(RecordingTranslationError* errors) {
    return static_cast<RecordingTranslationError::DefaultDispatch*>(errors);
}

// A one-dimensional array of the elements as VT_DISPATCH.
Variant DispatchArray(const std::vector<IDispatch*>& elements) {
    Variant value;
    SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(elements.size()));
    // For VT_DISPATCH the element pointer itself is passed, not its address, and the array adds
    // its own reference. A null element is allowed, which one export test relies on.
    for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) SafeArrayPutElement(array, &i, elements[i]);
    V_VT(&value) = VT_ARRAY | VT_DISPATCH;
    // From here on the array belongs to the variant, and clearing the variant destroys it and
    // releases the elements.
    V_ARRAY(&value) = array;
    return value;
}

// The user entries among look-up results with that infinitive.
std::vector<ComPtr<IDispatch>> WithInfinitive(const std::vector<ComPtr<IDispatch>>& results, std::u16string_view word) {
    std::vector<ComPtr<IDispatch>> found;
    for (const auto& result : results) {
        // The facet check has to come first: results of the built-in dictionary are no user
        // entries, and the second condition reads through the user-entry access.
        if (As<IDictionaryLookupResultEntry_UDEntry>(result.Get()) &&
            UDEntryAccess(result.Get()).SourceInflection(u"Infinitive") == word) {
            found.push_back(result);
        }
    }
    return found;
}

// Part of speech 4 with subtype 1 is a transitive verb. The translation and its inflected form are
// given together so that the entry is complete.
UDEntryInOSS_EX Verb(const std::u16string& infinitive, const std::u16string& postposition) {
    UDEntryInOSS_EX verb;
    verb.SetGrossPOS(4);
    verb.SetVerbSubtype(1);
    verb.SetSourceInflection(0, infinitive);
    verb.SetTranslation(u"\u305f\u3079\u308b");
    verb.SetTranslationInflectionPattern(u"\u305f\u3079\u305f");
    verb.SetPostposition(0, postposition);
    verb.SetAlwaysUse(1);
    return verb;
}


std::u16string U(const std::string& text) { return ToWide(text); }

// Two user dictionaries stand in one set of preferences: source with a verb and a noun, and
// target, which starts empty. A look-up through the manager therefore sees imported entries next
// to the original ones.
class ExportImportTest : public BrowsingFixture {
protected:
    ExportImportTest() {
        source = UserDictionary("source.mvuej", {Verb(u"devour", u"\u3092"), NounRecord(u"pen", u"pen")});
        target = UserDictionary("target.mvuej", {});
        prefs = Preferences({"file:///" + source, "file:///" + target});
        manager = Manager(prefs.Get());
        faces = As<IDictionaryBrowsing_ExportImport>(manager.Get());
        targetName = Bstr(std::u16string_view(U("file:///" + target)));
    }
    // Runs before the members are destroyed, so no look-up request is still working when the
    // manager and the preferences go.
    ~ExportImportTest() override { WaitForLookupRequests(); }

    // An empty text with "AllEntries" lists the entries of a part of speech without a search word.
    // The request reports through the callback, and the function blocks until its end mark.
    std::vector<ComPtr<IDispatch>> AllEntriesOf(std::u16string_view pos = u"AnyPOS") {
        ComPtr<CollectingCallback> callback = MakeComObject<CollectingCallback>();
        Bstr t{std::u16string_view(u"")}, o{std::u16string_view(u"SourceText")}, m{std::u16string_view(u"AllEntries")},
            p{pos};
        EXPECT_EQ(S_OK, As<IDictionaryBrowsing_Lookup>(manager.Get())
                            ->Lookup(t.Get(), o.Get(), m.Get(), p.Get(), static_cast<IDispatch*>(
                                                                              static_cast<CollectingCallback::DefaultDispatch*>(callback.Get()))));
        return callback->Wait();
    }

    std::u16string Export(const std::vector<ComPtr<IDispatch>>& entries, IDispatch* progress = nullptr) {
        // Borrowed pointers: the caller's vector keeps the entries alive while the array is built.
        // A null entry is passed on as null.
        std::vector<IDispatch*> raw;
        for (const auto& entry : entries) raw.push_back(entry.Get());
        Bstr text;
        EXPECT_EQ(S_OK, faces->Export(DispatchArray(raw), progress, text.ReleaseAndGetAddressOf()));
        return std::u16string(BstrView(text.Get()));
    }

    // Returns the HRESULT for the caller to judge, since some tests expect a refusal. Both
    // callbacks are optional and go to the engine as null when absent.
    HRESULT Import(const std::u16string& text, RecordingTranslationError* errors = nullptr, IDispatch* progress = nullptr) {
        Bstr t{std::u16string_view(text)};
        return faces->Import(targetName.Get(), t.Get(), progress, errors ? Dispatch(errors) : nullptr);
    }

    std::string source, target;
    ComPtr<TranslationPreferences> prefs;
    ComPtr<IDispatch> manager;
    ComPtr<IDictionaryBrowsing_ExportImport> faces;
    Bstr targetName;
};

TEST_F(ExportImportTest, ExportTakesOneDimensionalArraysOfObjects) {
    Bstr suffix;
    ASSERT_EQ(S_OK, faces->get_FileSuffix(suffix.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u".xml", suffix.Str());

    Bstr text;
    Variant bstr(std::u16string_view(u"x"));
    EXPECT_EQ(E_INVALIDARG, faces->Export(bstr, nullptr, text.ReleaseAndGetAddressOf()));
    // A refused export must leave the text null, so that the caller has nothing to free.
    EXPECT_EQ(nullptr, text.Get());
    // Two elements from lower bound 0 in both dimensions. The element type is an accepted one, so
    // the number of dimensions is what gets this array refused.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    Variant square;
    V_VT(&square) = VT_ARRAY | VT_DISPATCH;
    V_ARRAY(&square) = SafeArrayCreate(VT_DISPATCH, 2, bounds);
    EXPECT_EQ(E_INVALIDARG, faces->Export(square, nullptr, text.ReleaseAndGetAddressOf()));
    // The reverse case: one dimension, but elements that are neither objects nor variants.
    for (VARTYPE type : {VT_I4, VT_BSTR}) {
        Variant other;
        V_VT(&other) = VT_ARRAY | type;
        V_ARRAY(&other) = SafeArrayCreateVector(type, 0, 2);
        EXPECT_EQ(E_INVALIDARG, faces->Export(other, nullptr, text.ReleaseAndGetAddressOf()));
    }

    ComPtr<RecordingProgress> progress = MakeComObject<RecordingProgress>();
    // An empty array is valid: the export writes the bare document and still reports its end once.
    const std::u16string empty = Export({}, progress->AsDispatch());
    EXPECT_EQ(U("<?xml version=\"1.0\"?>\r\n<DictEntryExportData version=\"1.0\">\r\n</DictEntryExportData>\r\n"), empty);
    EXPECT_EQ(std::vector<LONG>{1}, progress->done);

    // A null element is skipped but counted; VARIANT elements are taken too.
    const std::vector<ComPtr<IDispatch>> results = AllEntriesOf(u"Noun");
    ASSERT_FALSE(results.empty());
    progress = MakeComObject<RecordingProgress>();
    const std::u16string one = Export({nullptr, results.front()}, progress->AsDispatch());
    EXPECT_NE(std::u16string::npos, one.find(u"<Entry>"));
    // The counts are running numbers of elements, not bytes: the null gives 1 and the entry after
    // it gives 2.
    EXPECT_EQ((std::vector<int>{1, 2}), progress->counts);
    Variant variants;
    V_VT(&variants) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&variants) = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    LONG first = 0;
    Variant element(static_cast<IDispatch*>(results.front().Get()));
    // For VT_VARIANT the address of the element is passed and the array stores its own copy.
    SafeArrayPutElement(V_ARRAY(&variants), &first, &element);
    ASSERT_EQ(S_OK, faces->Export(variants, nullptr, text.ReleaseAndGetAddressOf()));
    // Equal to the export that had a null in front: the skipped element leaves no trace in the
    // text.
    EXPECT_EQ(one, std::u16string(BstrView(text.Get())));
}

TEST_F(ExportImportTest, RoundTripThroughTheEngine) {
    const std::vector<ComPtr<IDispatch>> devour = WithInfinitive(AllEntriesOf(u"Verb"), u"devour");
    ASSERT_EQ(1u, devour.size());
    const std::u16string text = Export(devour);
    // One postposition line, the last of the entry, and the preferred POS mark.
    const std::size_t postposition = text.find(u"<Postposition1>\u3092</Postposition1>");
    ASSERT_NE(std::u16string::npos, postposition);
    EXPECT_EQ(std::u16string::npos, text.find(u"Postposition2"));
    // The next line break after the postposition, plus its two characters, is where the following
    // line begins. That line must be the closing tag of the entry.
    EXPECT_EQ(text.find(u"\t</Entry>"), text.find(u"\r\n", postposition) + 2);
    EXPECT_NE(std::u16string::npos, text.find(u"<PreferredPOS"));

    ComPtr<RecordingProgress> progress = MakeComObject<RecordingProgress>();
    ASSERT_EQ(S_OK, Import(text, nullptr, progress->AsDispatch()));
    EXPECT_EQ(std::vector<LONG>{1}, progress->done);
    EXPECT_FALSE(progress->counts.empty());
    EXPECT_EQ(1u, UserEntryCount(target));

    // The imported entry reads as the exported one.
    const std::vector<ComPtr<IDispatch>> again = WithInfinitive(AllEntriesOf(u"Verb"), u"devour");
    // One from source and one from target. Their order does not affect the checks below, because
    // the original too was made with the particle U+3092 and the preferred mark.
    ASSERT_EQ(2u, again.size());
    const UDEntryAccess original(again[0].Get()), copy(again[1].Get());
    EXPECT_EQ(original.SourceSubPartOfSpeech(), copy.SourceSubPartOfSpeech());
    EXPECT_EQ(original.TranslationInflection(u"Verb Base Form"), copy.TranslationInflection(u"Verb Base Form"));
    EXPECT_EQ(u"\u3092", copy.Postposition(0));
    EXPECT_EQ(1, copy.PreferredPOS());

    // Again: the entry exists, reported and skipped; the import succeeds.
    ComPtr<RecordingTranslationError> errors = MakeComObject<RecordingTranslationError>();
    // A duplicate does not fail the import. It shows up as one report, and the count of the target
    // stays at 1.
    EXPECT_EQ(S_OK, Import(text, errors.Get()));
    ASSERT_EQ(1u, errors->entries.size());
    EXPECT_EQ(152, errors->entries[0].code);
    EXPECT_EQ(1u, UserEntryCount(target));
}

// Has no XML declaration, unlike the exported text; the import accepts both.
std::u16string Document(const std::string& entries) {
    return U("<DictEntryExportData version=\"1.0\">" + entries + "</DictEntryExportData>");
}

// Both languages get the same part of speech, and the subtype goes to English alone. pattern is
// placed before the Japanese inflections and more after both languages. The parts are inserted as
// they are, so callers pass finished markup.
std::string EntryOf(const std::string& pos, const std::string& subPOS, const std::string& english,
                    const std::string& japanese, const std::string& more = "", const std::string& pattern = "") {
    return "<Entry><Language Name=\"English\"><POS>" + pos + "</POS><SubPOS>" + subPOS + "</SubPOS><Inflections>" +
           english + "</Inflections></Language><Language Name=\"Japanese\"><POS>" + pos + "</POS>" + pattern +
           "<Inflections>" + japanese + "</Inflections></Language>" + more + "</Entry>";
}

TEST_F(ExportImportTest, ImportCompletesChecksAndReports) {
    // The UTF-8 bytes of U+305F U+3079 U+308B, the same verb that Verb() uses.
    const std::string taberu = "\xe3\x81\x9f\xe3\x81\xb9\xe3\x82\x8b";
    // Carries a Postposition3 element but no Postposition1, so the import has to choose the first
    // postposition by itself.
    const std::string verb = EntryOf("Verb", "Transitive", "<Infinitive>gobble</Infinitive>",
                                     "<Verb-Base-Form>" + taberu + "</Verb-Base-Form>", "<Postposition3>x</Postposition3>",
                                     "<InflectionPattern>\xe3\x81\x9f\xe3\x81\xb9\xe3\x81\x9f</InflectionPattern>");
    const std::string special = EntryOf("Special", "Unknown", "", "");
    const std::string noun = EntryOf("Noun", "Unknown", "<Singular>cup</Singular>",
                                     "<Noun-Base-Form>\xe3\x82\xb3\xe3\x83\x83\xe3\x83\x97</Noun-Base-Form>",
                                     "<PreferredPOS>0</PreferredPOS>");
    ComPtr<RecordingTranslationError> errors = MakeComObject<RecordingTranslationError>();
    // The call returns S_OK although one of the three entries is left out. What went wrong is told
    // through the reports alone.
    ASSERT_EQ(S_OK, Import(Document(verb + special + noun), errors.Get()));
    ASSERT_EQ(2u, errors->entries.size());
    EXPECT_EQ(151, errors->entries[0].code);
    EXPECT_EQ(2, errors->entries[0].severity);
    EXPECT_TRUE(As<IUDValidationErrorDetails>(V_DISPATCH(&errors->entries[0].arg1)));
    EXPECT_EQ(154, errors->entries[1].code);
    EXPECT_EQ(3, errors->entries[1].severity);
    // The verb "gobble" and the noun "cup" are stored; the entry marked Special is not.
    EXPECT_EQ(2u, UserEntryCount(target));

    std::u16string postposition;
    bool preferred = false;
    for (const auto& result : AllEntriesOf()) {
        // The look-up also brings entries of the built-in dictionary, which UDEntryAccess is not
        // meant to read here.
        if (!As<IDictionaryLookupResultEntry_UDEntry>(result.Get())) continue;
        const UDEntryAccess entry(result.Get());
        if (entry.SourceInflection(u"Infinitive") == u"gobble") postposition = entry.Postposition(0);
        if (entry.SourceInflection(u"Singular") == u"cup") preferred = entry.PreferredPOS() == 1;
    }
    EXPECT_EQ(u"\u3092", postposition) << "the first general choice";
    EXPECT_TRUE(preferred) << "the element's presence is the mark";

    // The text is the noun entry that was imported above, so the refusal can come from the unknown
    // dictionary name alone.
    Bstr unknown{std::u16string_view(u"file:///nowhere.mvuej")}, text{std::u16string_view(Document(noun))};
    EXPECT_EQ(E_INVALIDARG, faces->Import(unknown.Get(), text.Get(), nullptr, nullptr));
    // The document breaks off with both elements open. It is refused as a whole, and the count
    // below shows that the target is unchanged.
    EXPECT_EQ(E_INVALIDARG, Import(u"<DictEntryExportData><Entry>"));
    EXPECT_EQ(2u, UserEntryCount(target));
}

TEST_F(ExportImportTest, TwoImportsIntoOneDictionaryAtOnce) {
    std::string first, second;
    // Odd numbers go to first and even ones to second, ten words each. No word occurs twice, so no
    // import skips a duplicate and the target must end with exactly 20.
    for (int i = 0; i < 20; ++i) {
        const std::string word = "word" + std::to_string(i);
        const std::string entry = EntryOf("Noun", "Unknown", "<Singular>" + word + "</Singular>",
                                          "<Noun-Base-Form>\xe3\x81\x82</Noun-Base-Form>");
        (i % 2 ? first : second) += entry;
    }
    // Each thread writes its own result. Starting from E_FAIL, a thread that never got to its
    // import would be noticed.
    HRESULT a = E_FAIL, b = E_FAIL;
    std::thread one([&] {
        // COM is entered per thread, so both threads need a scope of their own around the call.
        ApartmentScope mta;
        a = Import(Document(first));
    });
    std::thread two([&] {
        ApartmentScope mta;
        b = Import(Document(second));
    });
    // Both joins have to come before the results are read: they end the threads' use of the two
    // strings and make their writes visible here.
    one.join();
    two.join();
    EXPECT_EQ(S_OK, a);
    EXPECT_EQ(S_OK, b);
    EXPECT_EQ(20u, UserEntryCount(target));
}

}  // namespace
}  // namespace mv::testing
