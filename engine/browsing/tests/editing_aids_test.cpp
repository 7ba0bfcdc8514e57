// The editor's aids and the learning facet through the manager: menus by
// name, Japanese inflection choices, English inflections and guesses, and
// the reset of a dictionary's learnt weights with its watchers told.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/string_conversions.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/tests/browsing_fixture.h"
#include "engine/server/decore_prefs_access.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::testing {
namespace {

using Names = std::vector<std::u16string>;

// Both facets are queried once from a single manager, which is built over preferences that add no
// dictionary.
class EditingAidsTest : public BrowsingFixture {
protected:
    EditingAidsTest() : prefs(Preferences({})), manager(Manager(prefs.Get())) {
        editor = As<IDictionaryBrowsing_EJUDEditorHelper>(manager.Get());
        inflection = As<IDictionaryBrowsing_InflectionHelper>(manager.Get());
    }

    // Hands back the call's own HRESULT instead of asserting on it, because the tests use it for
    // accepted and refused names alike. The four Bstr locals keep the arguments alive until the
    // call is over.
    HRESULT Menu(std::u16string_view pos, std::u16string_view verb, std::u16string_view preposition,
                 std::u16string_view adjective, Variant& items) {
        Bstr p{pos}, v{verb}, r{preposition}, a{adjective};
        return editor->GetKanaPostpositionMenuForPOS(p.Get(), v.Get(), r.Get(), a.Get(), &items);
    }

    // Members are initialised in the order of their declaration, so prefs has to stay above
    // manager: the constructor passes prefs.Get() to Manager.
    ComPtr<TranslationPreferences> prefs;
    ComPtr<IDispatch> manager;
    ComPtr<IDictionaryBrowsing_EJUDEditorHelper> editor;
    ComPtr<IDictionaryBrowsing_InflectionHelper> inflection;
};

TEST_F(EditingAidsTest, PostpositionMenus) {
    struct Case {
        std::u16string pos, verb, preposition, adjective;
        std::size_t items;
    };
    // The count hangs on the detail name that goes with the part of speech: under Verb, VT gives
    // 10 items, VReporting 3 and VI 0; under Adjective, Adj_prep gives 10 and Adj_plain 0. Fields
    // that do not apply hold "?", which the call accepts. An empty menu is still S_OK.
    const Case cases[] = {
        {u"Verb", u"VT", u"?", u"?", 10},
        {u"Verb", u"VReporting", u"?", u"?", 3},
        {u"Verb", u"VI", u"?", u"?", 0},
        {u"Noun", u"?", u"?", u"?", 0},
        {u"Adjective", u"?", u"?", u"Adj_prep", 10},
        {u"Adjective", u"?", u"?", u"Adj_plain", 0},
    };
    for (const Case& c : cases) {
        // A new Variant per row, so a count cannot come from the array of the row before.
        Variant items;
        ASSERT_EQ(S_OK, Menu(c.pos, c.verb, c.preposition, c.adjective, items));
        // The label is the verb name narrowed character by character, which loses nothing because
        // the names are ASCII. The noun and adjective rows show up as "?".
        EXPECT_EQ(c.items, Texts(items).size()) << std::string(c.verb.begin(), c.verb.end());
    }
    Variant general;
    // Empty strings are accepted in the unused places as well as "?".
    ASSERT_EQ(S_OK, Menu(u"Verb", u"VT", u"", u"", general));
    EXPECT_EQ(u"\u3092", Texts(general).front());
    // The triples depart from the accepted spellings: an adjective name stands where the part of
    // speech belongs, "vt" replaces "VT", and "Adj_Prep" replaces "Adj_prep". They must be
    // refused, not answered with an empty menu and S_OK.
    for (auto [pos, verb, adjective] : {std::tuple{u"Adj_Prep", u"VT", u"x"}, std::tuple{u"Verb", u"vt", u"x"},
                                        std::tuple{u"Adjective", u"VT", u"Adj_Prep"}}) {
        Variant items;
        EXPECT_EQ(E_INVALIDARG, Menu(pos, verb, u"", adjective, items));
    }
}

TEST_F(EditingAidsTest, JapaneseInflectionChoices) {
    Bstr noun{std::u16string_view(u"Noun")}, nonsense{std::u16string_view(u"nonsense")},
        na{std::u16string_view(u"PrepositionType_NotApplicable")}, adjNA{std::u16string_view(u"Adj_NotApplicable")},
        taberu{std::u16string_view(u"\u305f\u3079\u308b")};
    // 77 is a marker that the refused call must leave alone. The same variable is reused below,
    // where it has to change to 1.
    LONG choice = 77;
    Variant buffer;
    // The last three names are the same as in the accepted call further down, so the refusal comes
    // from the pair "Noun" and "nonsense".
    EXPECT_EQ(E_INVALIDARG, editor->GetJPOSMenu(noun.Get(), nonsense.Get(), na.Get(), adjNA.Get(), taberu.Get(), &choice, &buffer));
    EXPECT_EQ(77, choice) << "untouched";
    // The buffer stays empty on failure, so it can be handed to the next call as it is.
    EXPECT_EQ(VT_EMPTY, V_VT(&buffer));

    Bstr verb{std::u16string_view(u"Verb")}, vt{std::u16string_view(u"VT")};
    ASSERT_EQ(S_OK, editor->GetJPOSMenu(verb.Get(), vt.Get(), na.Get(), adjNA.Get(), taberu.Get(), &choice, &buffer));
    EXPECT_EQ(1, choice);
    const Names forms = Texts(buffer);
    // The candidates differ by the small U+3063 before the ending. Comparing whole vectors also
    // fixes their order and rules out a third form.
    EXPECT_EQ((Names{u"\u305f\u3079\u305f", u"\u305f\u3079\u3063\u305f"}), forms);
}

TEST_F(EditingAidsTest, EnglishInflectionsAndGuesses) {
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a lambda
    // that returns a Bstr.
    const auto inflect = [&](std::u16string_view word, std::u16string_view name) {
        Bstr w{word}, n{name}, out;
        EXPECT_EQ(S_OK, inflection->CreateInflection(w.Get(), n.Get(), out.ReleaseAndGetAddressOf()));
        return out;
    };
    // An empty word is no error: the call succeeds and leaves a null string, hence the check on
    // the pointer and not on the text.
    EXPECT_EQ(nullptr, inflect(u"", u"Plural").Get());
    EXPECT_EQ(u"books", inflect(u"book", u"Plural").Str());
    // An unknown inflection name is answered like "Singular". Comparing two calls keeps the
    // expectation free of what that form is.
    EXPECT_EQ(inflect(u"book", u"Singular").Str(), inflect(u"book", u"No Such Name").Str());
    EXPECT_EQ(u"walked", inflect(u"walk", u"Past").Str());

    const auto guess = [&](std::u16string_view word) {
        Bstr w{word}, pos, base;
        EXPECT_EQ(S_OK, inflection->POSGuess(w.Get(), pos.ReleaseAndGetAddressOf(), base.ReleaseAndGetAddressOf()));
        // A null base form is turned into "(none)", which keeps "no base form" apart from an empty
        // text.
        return std::pair{pos.Str(), base.Get() ? base.Str() : u"(none)"};
    };
    // A word that cannot be recognised is still answered with S_OK: the guess falls back to Noun
    // and gives no base form.
    EXPECT_EQ((std::pair<std::u16string, std::u16string>{u"Noun", u"(none)"}), guess(u"zzzq"));
    EXPECT_EQ(u"Verb", guess(u"realized").first);
}

TEST_F(BrowsingFixture, LearningResetOfConfiguredDictionaries) {
    const std::string user = UserDictionary("learnt.mvuej", {NounRecord(u"pen", u"pen")});
    ComPtr<TranslationPreferences> prefs = Preferences({user});
    ComPtr<IDispatch> manager = Manager(prefs.Get());
    // The watcher hangs on this second manager while the reset goes through the first, so a notice
    // would have to pass from one manager to the other.
    ComPtr<IDispatch> other = Manager(prefs.Get());
    const auto learning = As<IDictionaryBrowsing_Learning>(manager.Get());
    ComPtr<RecordingWatcher> watcher = MakeComObject<RecordingWatcher>();
    const auto watch = As<IDictionaryBrowsing_DictionaryWatcher>(other.Get());
    ASSERT_EQ(S_OK, watch->AddDictionaryWatcher(watcher->AsDispatch()));
    // Adding the same watcher again succeeds too; the second add is not reported as an error.
    ASSERT_EQ(S_OK, watch->AddDictionaryWatcher(watcher->AsDispatch()));

    struct Case {
        std::u16string name;
        LONG available;
    };
    // The query answers 0 with S_OK for configured dictionaries, for another kind of file and for
    // a name that is not configured. It does not tell these cases apart; ResetAllWeights below
    // does.
    const Case cases[] = {{u"builtin://Merovance E to J Dictionary.sdej", 0},
                          {u"archive.tma", 0},
                          {ToWide("file:///" + user), 0},
                          {u"never.mvuej", 0}};
    for (const Case& c : cases) {
        Bstr name{std::u16string_view(c.name)};
        // Starts at 9 so that a 0 afterwards proves the call has written it.
        LONG available = 9;
        EXPECT_EQ(S_OK, learning->get_ResetAllWeightsAvailable(name.Get(), &available));
        EXPECT_EQ(c.available, available);
    }
    // Configured and open, but without a weights file: nothing to do, no one told.
    Bstr system{std::u16string_view(u"builtin://Merovance E to J Dictionary.sdej")};
    EXPECT_EQ(S_OK, learning->ResetAllWeights(system.Get()));
    EXPECT_TRUE(watcher->calls.empty());
    Bstr unknown{std::u16string_view(u"never.mvuej")};
    // Unlike the availability query, the reset refuses a name that is not among the configured
    // dictionaries.
    EXPECT_EQ(E_INVALIDARG, learning->ResetAllWeights(unknown.Get()));
}

}  // namespace
}  // namespace mv::testing

namespace mv::testing {
namespace {

// Stores one weight through the translation settings, resets it through a manager's learning
// facet, then checks three effects: the notices to the watcher, the weight gone from memory, and
// no record in the files. The inner block must close before the files are read, because releasing
// its objects is what writes the store back.
TEST_F(BrowsingFixture, LearningResetForgetsWeightsAndTellsEveryListingManager) {
    const std::filesystem::path folder = dir / "learning";
    std::filesystem::create_directories(folder);
    {
        ComPtr<TranslationPreferences> prefs = Preferences({});
        // Learning is switched on and pointed at the test's own folder before the managers and the
        // settings access are made from these preferences.
        for (auto [name, value] : {std::pair{u"UseLearning", ToWide("1")}, std::pair{u"LearningDirectory", ToWide(folder.string())}}) {
            Bstr n{std::u16string_view(name)}, v{std::u16string_view(value)};
            ASSERT_EQ(S_OK, prefs->put_Preference(n.Get(), v.Get()));
        }
        ComPtr<IDispatch> manager = Manager(prefs.Get());
        ComPtr<IDispatch> other = Manager(prefs.Get());
        ComPtr<RecordingWatcher> watcher = MakeComObject<RecordingWatcher>();
        // The list names other twice: three registrations on two managers, from which exactly two
        // notices are expected later.
        for (IDispatch* watching : {manager.Get(), other.Get(), other.Get()}) {
            ASSERT_EQ(S_OK, As<IDictionaryBrowsing_DictionaryWatcher>(watching)->AddDictionaryWatcher(watcher->AsDispatch()));
        }
        const DecorePrefsAccess access(prefs->AsDispatch(), nullptr, true);
        TranslationSettings settings;
        access.GetTranslationSettings(settings);
        // front() below needs at least one dictionary, hence ASSERT and not EXPECT.
        ASSERT_FALSE(settings.dictionaries.empty());
        Dictionary_EX::LearningInterface* learning = settings.dictionaries.front().GetLearningInterface(true);
        ASSERT_NE(nullptr, learning);
        // The reading and its first paraphrase form the key of the weight. They are kept so that
        // the same key can be asked again after the reset.
        const FinePOS_EX reading = settings.dictionaries.front().Lookup("book").Current().FinePOSes().Current();
        // This single weight is what turns the availability from 0, as in the test above, to 1.
        learning->SetWeight(reading, reading.Paraphrases().Current(), 0.5f);

        const std::u16string name = u"builtin://Merovance E to J Dictionary.sdej";
        Bstr n{std::u16string_view(name)}, bare{std::u16string_view(u"Merovance E to J Dictionary.sdej")};
        const auto facet = As<IDictionaryBrowsing_Learning>(manager.Get());
        LONG available = 0;
        ASSERT_EQ(S_OK, facet->get_ResetAllWeightsAvailable(bare.Get(), &available));
        EXPECT_EQ(1, available) << "a bare name matches its builtin:// listing";
        ASSERT_EQ(S_OK, facet->ResetAllWeights(n.Get()));
        ASSERT_EQ(2u, watcher->calls.size()) << "once per manager, whatever it was added twice";
        for (const auto& call : watcher->calls) {
            EXPECT_EQ(name, call.name);
            // A reset concerns the dictionary as a whole, so both entry pointers are null and the
            // name alone says what changed.
            EXPECT_EQ(nullptr, call.oldEntry);
            EXPECT_EQ(nullptr, call.newEntry);
        }
        float weight = 0.0f;
        // The return value is the proof here: false means that no weight is stored for the key,
        // whatever the out parameter holds.
        EXPECT_FALSE(learning->GetWeight(reading, reading.Paraphrases().Current(), weight));
    }
    // The released store is written back without records.
    bool written = false;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        // Binary mode keeps the bytes as stored; text mode on Windows would translate line ends
        // and could stop early.
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Without this flag an empty folder would skip the loop and the test would pass without
        // having looked at a file.
        written = true;
        // The nine bytes are "Entry" in UTF-16 little endian without the last zero byte. The
        // length has to be given, since a plain C string would end at the first zero and search
        // for "E" alone.
        EXPECT_EQ(std::string::npos, bytes.find(std::string("E\0n\0t\0r\0y", 9))) << file.path();
    }
    EXPECT_TRUE(written);
}

}  // namespace
}  // namespace mv::testing
