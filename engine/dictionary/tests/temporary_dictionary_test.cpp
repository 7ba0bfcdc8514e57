// The in-memory dictionary: ordering and look-up, every attribute of its
// entries, base forms, learning weights and removal.

#include "engine/dictionary/temporary_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dictionary/sjis_compare.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv::testing {
namespace {

// Counts its calls, so that a test can tell whether a look-up reports to the callback it was
// given.
struct CountingCallback : MaybeAnyLongerCallback {
    void MaybeAnyLonger() override { ++calls; }
    int calls = 0;
};

std::vector<std::string> AllHeadwords(const Dictionary_EX& dictionary) {
    std::vector<std::string> words;
    for (BidirectionalIterator<Entry_EX> it = dictionary.AllEntries(); !it.AtEnd(); it.Next()) {
        words.push_back(it.Current().KeyText());
    }
    return words;
}

// A word with one reading and one translation.
struct Word {
    Entry_EX entry;
    FinePOS_EX fp;
    Paraphrase_EX pp;
};

// Builds the word from the outside in, since a reading is added through its entry and a
// translation through its reading. The text is set last, on the entry's representation, with the
// translation's id as the key. The result holds handles to all three levels, so a test can change
// or remove each of them later.
Word AddWord(const Dictionary_EX& dictionary, const std::string& headword, const std::string& translation = "x") {
    Entry_EX entry = dictionary->AddEntry(headword);
    FinePOS_EX fp = entry.AddFinePOS();
    Paraphrase_EX pp = fp.AddParaphrase();
    pp.EntryRep()->SetStoredTranslation(pp.Id(), translation);
    return {entry, fp, pp};
}

// Takes the iterator by value and walks it to its end, so the texts come out in the order in which
// the dictionary hands them over. Tests of that order depend on nothing being sorted here.
std::vector<std::string> Translations(ForwardIterator<Paraphrase_EX> it) {
    std::vector<std::string> texts;
    for (; !it.AtEnd(); it.Next()) texts.push_back(it.Current().StoredTranslation());
    return texts;
}

// An id is passed to the methods of one entry's representation, so a reading is identified by the
// representation and the id together.
bool SameFinePOS(const FinePOS_EX& a, const FinePOS_EX& b) { return a.EntryRep() == b.EntryRep() && a.Id() == b.Id(); }

TEST(TemporaryDictionary, StartsEmptyAndModifiable) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    EXPECT_EQ(dictionary.DictionaryNumber(), 30001);
    EXPECT_TRUE(dictionary->SubjectDomains().IsEmpty());
    EXPECT_TRUE(dictionary->IsModifiable());
    EXPECT_TRUE(dictionary.AllEntries().AtEnd());
    // The starting number is only a default; a new one is visible through the dictionary handle at
    // once.
    dictionary->SetDictionaryNumber(30003);
    EXPECT_EQ(dictionary.DictionaryNumber(), 30003);
}

TEST(TemporaryDictionary, LookupIgnoresAsciiCaseAndKeepsInsertionOrder) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    dictionary->AddEntry("Apple");
    dictionary->AddEntry("apple");
    dictionary->AddEntry("pear");
    // The two spellings are equal for the look-up, so both are found, and the one added first
    // comes first.
    EXPECT_EQ(Headwords(dictionary.Lookup("APPLE")), (std::vector<std::string>{"Apple", "apple"}));
    EXPECT_EQ(Headwords(dictionary.Lookup("apples")), std::vector<std::string>{});
    // A headword has to match in full: a text one letter too long or one too short finds nothing.
    EXPECT_EQ(Headwords(dictionary.Lookup("appl")), std::vector<std::string>{});
    EXPECT_EQ(Headwords(dictionary.Lookup("Pear")), std::vector<std::string>{"pear"});
}

TEST(TemporaryDictionary, DoubleByteCharactersNeverFoldCase) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    dictionary->AddEntry("\x82\x60\x82\x61");  // full-width AB
    dictionary->AddEntry("\x83\x41");          // a trail byte that looks like "A"
    EXPECT_EQ(Headwords(dictionary.Lookup("AB")), std::vector<std::string>{});
    // The trail bytes 0x61 and 0x41 differ just as "a" and "A" do, so folding byte by byte would
    // find the second entry here.
    EXPECT_EQ(Headwords(dictionary.Lookup("\x83\x61")), std::vector<std::string>{});
    EXPECT_EQ(Headwords(dictionary.Lookup("\x83\x41")), std::vector<std::string>{"\x83\x41"});
}

// Adding right after a look-up uses the look-up's position as a hint; the
// order must be the one a plain insertion gives, whatever the hint.
TEST(TemporaryDictionary, AddingAfterLookupsKeepsDictionaryOrder) {
    // The list mixes spellings that are equal without case, an exact duplicate, a double-byte word
    // and words that are prefixes of others, because ties and neighbours are where a wrong hint
    // would show.
    const std::vector<std::string> words = {"mango", "Apple", "zebra", "apple", "kiwi", "APPLE", "banana",
                                            "Zebra", "aardvark", "kiwi", "\x83\x41", "lime", "a", "zz"};
    // An empty probe stands for looking up the very word about to be added, which gives a fitting
    // hint. The others leave the hint at one fixed word, whatever is added next: "a" near the
    // front, "kiwi" in the middle, "zzz" behind the other ASCII words.
    for (const std::string& probe : {std::string(), std::string("a"), std::string("kiwi"), std::string("zzz")}) {
        Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
        std::vector<std::string> expected;
        for (const std::string& word : words) {
            // The result is dropped; the call is made for the position it leaves behind.
            dictionary.Lookup(probe.empty() ? word : probe);
            dictionary->AddEntry(word);
            expected.push_back(word);
        }
        // The sort has to be stable, because words that compare equal keep the order in which they
        // were added: "Apple", "apple", "APPLE". An unstable sort could swap them and make the
        // expected list wrong.
        std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return StrICmpSJIS(a.c_str(), b.c_str()) < 0;
        });
        EXPECT_EQ(AllHeadwords(dictionary), expected) << "probe " << probe;
    }
}

TEST(TemporaryDictionary, LookupCallsTheCallbackAndCutsLongTexts) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    CountingCallback callback;
    // The dictionary is still empty, so the callback is called even when there is nothing to find.
    dictionary->Lookup("word", 4, &callback);
    EXPECT_EQ(callback.calls, 1);

    dictionary->AddEntry(std::string(1023, 'a'));
    std::string longText(5000, 'a');
    // The 5000 letters find the headword of 1023, so the text is cut to that length before it is
    // compared.
    EXPECT_EQ(Collect(dictionary->Lookup(longText.c_str(), 5000, nullptr)).size(), 1u);
    // The length given, not the terminator, ends the text; a NUL ends it early.
    EXPECT_EQ(Collect(dictionary->Lookup("apple pie", 5, nullptr)).size(), 0u);
    dictionary->AddEntry("apple");
    // Five bytes of "apple pie" are "apple". The same look-up found nothing before that entry was
    // added, so the long entry of "a" letters is no match for it.
    EXPECT_EQ(Collect(dictionary->Lookup("apple pie", 5, nullptr)).size(), 1u);
    // The given length of 9 reaches past the NUL, yet the text ends at byte 5 and again finds
    // "apple".
    EXPECT_EQ(Collect(dictionary->Lookup("apple\0pie", 9, nullptr)).size(), 1u);
}

TEST(TemporaryDictionary, PrefixLookupWalksEveryMatchingEntryInOrder) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    for (const char* word : {"pear", "Apple", "apricot", "apple", "banana"}) dictionary->AddEntry(word);
    // Case is ignored in the prefix too. "Apple" and "apple" tie and stay in the order of adding;
    // "apricot" follows because "r" sorts after "p".
    EXPECT_EQ(Headwords(dictionary.LookupPrefix("AP")), (std::vector<std::string>{"Apple", "apple", "apricot"}));
    // Every headword starts with the empty prefix, so this look-up walks the whole dictionary.
    EXPECT_EQ(Headwords(dictionary.LookupPrefix("")), AllHeadwords(dictionary));
    EXPECT_EQ(Headwords(dictionary.LookupPrefix("cherry")), std::vector<std::string>{});
}

TEST(TemporaryDictionary, InOrderIteratorsWalkBothWays) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    for (const char* word : {"b", "a", "c"}) dictionary->AddEntry(word);
    // The iterator starts behind the last entry, so it has to step back once before there is a
    // current entry to read.
    BidirectionalIterator<Entry_EX> it = dictionary->AllEntriesAtEnd();
    EXPECT_TRUE(it.AtEnd());
    it.Previous();
    EXPECT_EQ(it.Current().KeyText(), "c");
    it.Previous();
    it.Previous();
    // Two more steps go from "c" over "b" to "a". At the start means on the first entry, not in
    // front of it, so the current entry can still be read.
    EXPECT_TRUE(it.AtStart());
    EXPECT_EQ(it.Current().KeyText(), "a");

    Entry_EX b = Collect(dictionary.Lookup("b")).at(0);
    BidirectionalIterator<Entry_EX> at = dictionary->IteratorAtEntry(b);
    EXPECT_TRUE(at.Current().IsSameEntry(b));
    Dictionary_EX other = Dictionary_EX::CreateTemporaryDictionary();
    // The headword "b" exists in both dictionaries, but this entry belongs to the other one, so
    // the answer is the end position. Entries are found by identity, not by text.
    EXPECT_TRUE(dictionary->IteratorAtEntry(other->AddEntry("b")).AtEnd());
}

TEST(TemporaryDictionary, RemovingEntries) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    for (const char* word : {"b", "d", "f"}) dictionary->AddEntry(word);
    Dictionary_EX other = Dictionary_EX::CreateTemporaryDictionary();
    // An entry of another dictionary is ignored, even though this dictionary has an entry with the
    // same headword.
    dictionary->RemoveEntry(other->AddEntry("d"));
    EXPECT_EQ(AllHeadwords(dictionary), (std::vector<std::string>{"b", "d", "f"}));

    // The look-up lands on d; removing d must not leave the next add a stale hint.
    Entry_EX d = Collect(dictionary.Lookup("d")).at(0);
    dictionary->RemoveEntry(d);
    // One new word belongs before the place where "d" was and the next one behind it, so a
    // position left over from the removed entry would be tried from both sides.
    dictionary->AddEntry("a");
    dictionary->AddEntry("e");
    EXPECT_EQ(AllHeadwords(dictionary), (std::vector<std::string>{"a", "b", "e", "f"}));
    // The removed entry lives on in its handle.
    EXPECT_EQ(d.KeyText(), "d");
}

TEST(TemporaryDictionary, NumbersReadBackAsTheirStoredWidths) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Word w = AddWord(dictionary, "word");
    EntryRep_EX& rep = *w.entry.Get();
    // The field name picks the setter and getter in the loop below, where a name that matches none
    // of the first three branches is taken as the POS code.
    struct Case {
        const char* field;
        int stored;
        int readBack;
    };
    // Each value is cut to its field's width and read back as a signed number. The class has 10
    // bits, so 600 becomes 600 - 1024 = -424 while 511, the largest that fits, is kept. The
    // priority has 4 bits (9 - 16 = -7), the condition 3 bits (5 - 8 = -3) and the POS code 16
    // bits (40000 - 65536 = -25536).
    const Case cases[] = {
        {"conjugation class", 600, -424}, {"conjugation class", 511, 511}, {"priority", 9, -7},
        {"priority", 7, 7},               {"usage condition", 5, -3},      {"usage condition", 3, 3},
        {"POS code", 40000, -25536},      {"POS code", 1306, 1306},
    };
    for (const Case& c : cases) {
        std::string field = c.field;
        if (field == "conjugation class") {
            // The class and the usage condition belong to a translation and take its id; the
            // priority and the POS code belong to the reading.
            rep.SetConjugationClass(w.pp.Id(), c.stored);
            EXPECT_EQ(rep.ConjugationClass(w.pp.Id()), c.readBack) << c.stored;
        } else if (field == "priority") {
            rep.SetPriority(w.fp.Id(), c.stored);
            EXPECT_EQ(rep.Priority(w.fp.Id()), c.readBack) << c.stored;
        } else if (field == "usage condition") {
            rep.SetUsageCondition(w.pp.Id(), c.stored);
            EXPECT_EQ(rep.UsageCondition(w.pp.Id()), c.readBack) << c.stored;
        } else {
            rep.SetPOSCode(w.fp.Id(), c.stored);
            EXPECT_EQ(rep.POSCode(w.fp.Id()), c.readBack) << c.stored;
        }
    }
    // Class and condition share one word without touching each other.
    rep.SetConjugationClass(w.pp.Id(), -1);
    // The class is -1 at this point, which sets all of its bits. Writing the condition afterwards
    // would show in one of the two values if their bits overlapped.
    rep.SetUsageCondition(w.pp.Id(), 2);
    EXPECT_EQ(rep.ConjugationClass(w.pp.Id()), -1);
    EXPECT_EQ(rep.UsageCondition(w.pp.Id()), 2);
}

TEST(TemporaryDictionary, FlagsAreIndependentBits) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Word w = AddWord(dictionary, "word");
    EntryRep_EX& rep = *w.entry.Get();
    FinePOSId fp = w.fp.Id();
    using Setter = void (EntryRep_EX::*)(FinePOSId, bool);
    using Getter = bool (EntryRep_EX::*)(FinePOSId);
    // Pairs each setter with its getter as member pointers, so that one loop can test every flag
    // against all the others. The order matters only in that both loops use the same index.
    const std::pair<Setter, Getter> flags[] = {
        {&EntryRep_EX::SetFinePOSFlagA, &EntryRep_EX::FinePOSFlagA},
        {&EntryRep_EX::SetFinePOSFlagB, &EntryRep_EX::FinePOSFlagB},
        {&EntryRep_EX::SetFinePOSDomainOnly, &EntryRep_EX::FinePOSDomainOnly},
        {&EntryRep_EX::SetHiddenForm, &EntryRep_EX::IsHiddenForm},
        {&EntryRep_EX::SetCannotBeginSentence, &EntryRep_EX::CannotBeginSentence},
        {&EntryRep_EX::SetCannotEndSentence, &EntryRep_EX::CannotEndSentence},
        {&EntryRep_EX::SetCannotBeginAndEndSentence, &EntryRep_EX::CannotBeginAndEndSentence},
    };
    for (std::size_t on = 0; on < std::size(flags); ++on) {
        // Clears all the flags first, so that nothing set in the round before can be taken for a
        // side effect of this one.
        for (const auto& [set, get] : flags) (rep.*set)(fp, false);
        (rep.*flags[on].first)(fp, true);
        // Exactly one getter may answer true, the one at the index just set. Two flags sharing a
        // bit would fail here, and the message prints both indices.
        for (std::size_t k = 0; k < std::size(flags); ++k) EXPECT_EQ((rep.*flags[k].second)(fp), k == on) << on << k;
    }
    rep.SetParaphraseDomainOnly(w.pp.Id(), true);
    // Set through the representation and read through the handle, which has to see the same
    // record.
    EXPECT_TRUE(w.pp.ParaphraseDomainOnly());
}

TEST(TemporaryDictionary, TextsAndOptionalFieldsOfAParaphrase) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Word w = AddWord(dictionary, "word", "");
    EntryRep_EX& rep = *w.entry.Get();
    ParaphraseId pp = w.pp.Id();

    // A translation without domains has no stored set, which the pointer form reports as null.
    EXPECT_EQ(rep.ParaphraseDomainsPointer(pp), nullptr);
    DomainSet domains;
    domains.Add(7);
    rep.SetParaphraseDomains(pp, domains);
    ASSERT_NE(rep.ParaphraseDomainsPointer(pp), nullptr);
    EXPECT_EQ(*rep.ParaphraseDomainsPointer(pp), domains);
    rep.SetParaphraseDomains(pp, DomainSet{});
    // Storing an empty set is the same as having none: the pointer is null again, while the value
    // form still returns an empty set. Callers of the pointer form have to check for null.
    EXPECT_EQ(rep.ParaphraseDomainsPointer(pp), nullptr);
    EXPECT_TRUE(rep.ParaphraseDomains(pp).IsEmpty());

    rep.SetCaseFrameRules(pp, "rule");
    // An empty text replaces the earlier rule instead of being skipped as nothing to store.
    rep.SetCaseFrameRules(pp, "");
    EXPECT_EQ(rep.CaseFrameRules(pp), "");

    rep.SetStoredTranslation(pp, "\x96\x7B");
    EXPECT_EQ(w.pp.StoredTranslation(), "\x96\x7B");
    // This setter leaves the stored translation of a temporary dictionary alone; only
    // SetStoredTranslation changes it.
    rep.SetTranslation(pp, "ignored");
    EXPECT_EQ(w.pp.StoredTranslation(), "\x96\x7B");

    // Slot 0 stays zero and the other two are marked in different members, so the checks show that
    // the whole array is copied and that no slot lands in another's place.
    SemanticSlot slots[3] = {};
    slots[1].flags = 0x04;
    slots[1].atoms[0] = 174;
    std::strcpy(slots[2].words[0], "lit");
    rep.SetSemanticSlots(pp, slots);
    SemanticSlot read[3] = {};
    w.pp.SemanticSlots(read);
    EXPECT_EQ(read[1].flags, 0x04);
    EXPECT_EQ(read[1].atoms[0], 174);
    EXPECT_STREQ(read[2].words[0], "lit");
    // The pointer leads to the first of the slots, so the others are reached by index.
    EXPECT_EQ(rep.SemanticSlotsPointer(pp)[1].atoms[0], 174);
}

TEST(TemporaryDictionary, GrammarCodesAndHeadwordCopiesAreBounded) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Word w = AddWord(dictionary, "headword");
    GrammarCodeFields codes = {};
    std::string longCode(150, 'c');
    // Copies 100 of the 150 letters without a terminator; the end of the text comes from the array
    // having been zeroed.
    std::memcpy(codes[0], longCode.data(), 100);
    std::strcpy(codes[1], "second");
    w.entry->SetGrammarCodes(w.fp.Id(), codes);
    GrammarCodeFields out;
    // Filled with a letter beforehand, so that a field left unwritten, or written without its
    // terminator, cannot pass for an empty or correct one.
    std::memset(out, 'x', sizeof out);
    w.fp.GrammarCodes(out);
    EXPECT_EQ(std::string(out[0]), std::string(100, 'c'));
    EXPECT_STREQ(out[1], "second");
    EXPECT_STREQ(out[2], "");
    // The fields lie one after another at a fixed distance, so the second one starts one field
    // size behind the pointer.
    EXPECT_STREQ(w.entry->GrammarCodesPointer(w.fp.Id()) + kGrammarCodeFieldSize, "second");

    char buffer[12];
    // The filler shows how far a copy has written.
    std::memset(buffer, '#', sizeof buffer);
    w.entry->CopyKey(buffer, 4);
    EXPECT_EQ(std::string(buffer, 5), "head#");  // no terminator when it does not fit
    // The eight letters and the terminator fit into 12 bytes, so this time the copy is a proper C
    // string.
    w.entry->CopyKey(buffer, 12);
    EXPECT_STREQ(buffer, "headword");
}

TEST(TemporaryDictionary, ReadingsAndTranslationsComeNewestFirst) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Entry_EX entry = dictionary->AddEntry("word");
    FinePOS_EX first = entry.AddFinePOS();
    FinePOS_EX second = entry.AddFinePOS();
    std::vector<FinePOS_EX> readings = Collect(entry.FinePOSes());
    ASSERT_EQ(readings.size(), 2u);
    // A new reading goes to the front, so the second one added is listed first.
    EXPECT_TRUE(SameFinePOS(readings[0], second));
    EXPECT_TRUE(SameFinePOS(readings[1], first));

    for (const char* text : {"one", "two", "three"}) {
        Paraphrase_EX pp = first.AddParaphrase();
        entry->SetStoredTranslation(pp.Id(), text);
    }
    EXPECT_EQ(Translations(first.Paraphrases()), (std::vector<std::string>{"three", "two", "one"}));
    // A translation leads back to the reading it was added to, not to the newest reading of the
    // entry.
    EXPECT_TRUE(SameFinePOS(Collect(first.Paraphrases()).at(0).FinePOSOfParaphrase(), first));

    entry->RemoveFinePOS(second);
    EXPECT_EQ(Collect(entry.FinePOSes()).size(), 1u);
    // The record is gone; its id names nothing any more.
    EXPECT_THROW(entry->POSCode(second.Id()), std::out_of_range);
}

TEST(TemporaryDictionary, AnInflectedFormReadsItsBaseForm) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Word go = AddWord(dictionary, "go", "iku");
    Word went = AddWord(dictionary, "went", "own");
    // Set before the two words are linked, and only on "go", so whatever tags "went" shows later
    // must come from its base form.
    go.entry->SetDomainTags(go.fp.Id(), {{12, 3}});

    went.entry->SetBaseForm(went.fp.Id(), go.fp);
    EXPECT_TRUE(SameFinePOS(went.fp.BaseForm(), go.fp));
    // "went" has a translation of its own, "own", but once it has a base form the walk yields the
    // base form's translations instead.
    EXPECT_EQ(Translations(went.fp.Paraphrases()), std::vector<std::string>{"iku"});
    EXPECT_EQ(went.fp.DomainTags(), (std::vector<DomainTag>{{12, 3}}));
    EXPECT_EQ(went.fp.DomainTagCount(), 1);
    // The chain can be asked for from any of its members and comes out the same: the base form
    // first, then the form that refers to it.
    for (const FinePOS_EX& fp : {go.fp, went.fp}) {
        std::vector<FinePOS_EX> forms = Collect(fp.InflectedForms());
        ASSERT_EQ(forms.size(), 2u);
        EXPECT_TRUE(SameFinePOS(forms[0], go.fp));
        EXPECT_TRUE(SameFinePOS(forms[1], went.fp));
    }

    // What it shares with its base form cannot be changed through it.
    EXPECT_THROW(went.fp.AddParaphrase(), CannotSetThatOnCF);
    EXPECT_THROW(went.entry->SetDomainTags(went.fp.Id(), {}), CannotSetThatOnCF);
    EXPECT_THROW(went.entry->RemoveParaphrase(went.pp), CannotSetThatOnCF);
    // The refused calls must leave no trace, either in what "went" shows or in the base form that
    // owns the data.
    EXPECT_EQ(Translations(went.fp.Paraphrases()), std::vector<std::string>{"iku"});
    EXPECT_EQ(go.fp.DomainTags(), (std::vector<DomainTag>{{12, 3}}));
}

TEST(TemporaryDictionary, SettingBaseFormsRearrangesChains) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Entry_EX entry = dictionary->AddEntry("forms");
    FinePOS_EX a = entry.AddFinePOS();
    FinePOS_EX b = entry.AddFinePOS();
    FinePOS_EX c = entry.AddFinePOS();
    // Lists the whole chain a reading belongs to, itself included, so a reading with no relations
    // gives a size of 1.
    auto chain = [](const FinePOS_EX& fp) { return Collect(fp.InflectedForms()); };

    entry->SetBaseForm(a.Id(), a);  // naming itself changes nothing
    EXPECT_EQ(chain(a).size(), 1u);

    entry->SetBaseForm(b.Id(), c);
    // b is an inflected form of c; naming it as a base makes it a base form first.
    entry->SetBaseForm(a.Id(), b);
    EXPECT_TRUE(SameFinePOS(a.BaseForm(), b));
    EXPECT_TRUE(SameFinePOS(b.BaseForm(), b));
    // Making b a base form took it out of c's chain, so c is alone again.
    EXPECT_EQ(chain(c).size(), 1u);
    std::vector<FinePOS_EX> forms = chain(a);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_TRUE(SameFinePOS(forms[0], b));
    EXPECT_TRUE(SameFinePOS(forms[1], a));

    // Chain b, c, a. When b becomes inflected, c heads the rest (c, a); a,
    // being named as the base, then leaves c's chain.
    entry->SetBaseForm(c.Id(), b);
    // A new form goes in directly behind the base, which is why c stands before the older a in the
    // chain just described.
    entry->SetBaseForm(b.Id(), a);
    forms = chain(a);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_TRUE(SameFinePOS(forms[0], a));
    EXPECT_TRUE(SameFinePOS(forms[1], b));
    EXPECT_TRUE(SameFinePOS(c.BaseForm(), c));
    EXPECT_EQ(chain(c).size(), 1u);
}

TEST(TemporaryDictionary, RemovedBaseFormsLeaveNoDanglingForms) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    Word go = AddWord(dictionary, "go");
    Word went = AddWord(dictionary, "went");
    // Optional, so that the test can let go of its own handles to this word further down.
    std::optional<Word> gone = AddWord(dictionary, "gone");
    went.entry->SetBaseForm(went.fp.Id(), go.fp);
    gone->entry->SetBaseForm(gone->fp.Id(), go.fp);

    // The form after the removed base form heads the rest of its chain.
    go.entry->RemoveFinePOS(go.fp);
    // "gone" was linked last and so stands directly behind "go"; when "go" is removed it is the
    // next in line, and "went" now refers to it.
    EXPECT_TRUE(SameFinePOS(went.fp.BaseForm(), gone->fp));
    EXPECT_EQ(Collect(went.fp.InflectedForms()).size(), 2u);

    // An entry that goes takes its readings out of the chains of others.
    dictionary->RemoveEntry(gone->entry);
    // With the test's handles released too, "went" is checked after the removed entry has lost its
    // last holder here. It must be its own base form and must not refer to the reading that went
    // away.
    gone.reset();
    EXPECT_TRUE(SameFinePOS(went.fp.BaseForm(), went.fp));
    EXPECT_EQ(Collect(went.fp.InflectedForms()).size(), 1u);
}

TEST(TemporaryDictionary, LearningInterfaceByExactNameOnly) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    // The name is compared exactly, so this all lower-case spelling finds no interface.
    EXPECT_EQ(dictionary.GetInterfaceByName("dictionarylearninginterface"), nullptr);
    // A temporary dictionary offers no such word list, and the answer is null, which callers have
    // to check for.
    EXPECT_EQ(dictionary.GetLowerCaseWordsInterface(), nullptr);
    Dictionary_EX::LearningInterface* learning = dictionary.GetLearningInterface(true);
    ASSERT_NE(learning, nullptr);
    // Both arguments lead to the same object, so weights set through one pointer are seen through
    // the other.
    EXPECT_EQ(dictionary.GetLearningInterface(false), learning);
    EXPECT_TRUE(learning->HasStatsFile());
}

TEST(TemporaryDictionary, LearningWeightsFollowTheirReadingsAndTranslations) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    // The cast reaches the temporary dictionary's own learning type and gives null for any other,
    // hence the check before its first use.
    auto* learning = dynamic_cast<TempDict_EX_DictionaryLearningInterface*>(dictionary.GetLearningInterface(false));
    ASSERT_NE(learning, nullptr);
    Word w = AddWord(dictionary, "word");
    Paraphrase_EX second = w.fp.AddParaphrase();
    Paraphrase_EX third = w.fp.AddParaphrase();

    // A value that no weight here has: it must still be there after the failed query, because
    // GetWeight writes its result only when it finds one.
    float weight = 7.0f;
    EXPECT_FALSE(learning->GetWeight(w.fp, w.pp, weight));
    EXPECT_EQ(weight, 7.0f);
    learning->SetWeight(w.fp, w.pp, 0.5f);
    // A second weight for the same pair replaces the first; the two are not added up.
    learning->SetWeight(w.fp, w.pp, 0.25f);
    EXPECT_TRUE(learning->GetWeight(w.fp, w.pp, weight));
    EXPECT_EQ(weight, 0.25f);

    learning->SetWeight(w.fp, second, 1.0f);
    learning->SetWeight(w.fp, third, -1.0f);
    // A weight of -1 marks the translation as disabled.
    EXPECT_TRUE(learning->IsDisabled(w.fp, third));
    w.entry->RemoveParaphrase(third);
    // Three pairs had a weight; removing the third translation takes its weight along and leaves
    // two.
    EXPECT_EQ(learning->WeightCount(), 2u);

    Word other = AddWord(dictionary, "other");
    learning->SetWeight(other.fp, other.pp, 2.0f);
    w.entry->RemoveFinePOS(w.fp);
    // Removing the reading drops the weights of both its remaining translations, so of three
    // weights only the one of "other" is left.
    EXPECT_EQ(learning->WeightCount(), 1u);
    EXPECT_TRUE(learning->GetWeight(other.fp, other.pp, weight));
    learning->ResetAllWeights();
    EXPECT_EQ(learning->WeightCount(), 0u);
}

TEST(TemporaryDictionary, EntriesOutlivingTheirDictionaryStillReadTheirOwnData) {
    // Declared outside the block below, so that the handles live longer than the dictionary they
    // came from.
    std::optional<Word> kept;
    {
        Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
        kept = AddWord(dictionary, "kept", "nokoru");
        // Gives the reading a weight, so that its removal after the dictionary's end is the case
        // where there would have been something to clear.
        dictionary.GetLearningInterface(false)->SetWeight(kept->fp, kept->pp, 1.0f);
    }
    EXPECT_EQ(kept->entry.KeyText(), "kept");
    EXPECT_EQ(kept->pp.StoredTranslation(), "nokoru");
    // The entry owns its texts but not its dictionary, so asking for the dictionary throws instead
    // of returning a handle to one that is gone.
    EXPECT_THROW(kept->entry.GetDictionary(), std::logic_error);
    kept->entry->RemoveFinePOS(kept->fp);  // there is no dictionary left to tell
    EXPECT_TRUE(kept->entry.FinePOSes().AtEnd());
}

}  // namespace
}  // namespace mv::testing
