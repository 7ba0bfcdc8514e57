/*
 * Keeps headwords and user-dictionary files in memory and answers engine calls from them,
 * recording what was asked so that tests can check it. A look-up builds new entries that point
 * back to their dictionary and returns them through an iterator with its own list. The entries
 * hold that dictionary by plain pointer, so a test must keep a handle to it while it uses them.
 * The two service fakes work apart from this: they pass on COM objects supplied by the test and
 * add a reference for the caller.
 */
#pragma once
// Stand-ins for the neighbouring layers, for tests of code written against
// the contracts in engine/base.

#include <map>
#include <string>
#include <vector>

#include "engine/base/dictionary_browsing_services.h"
#include "engine/base/dictionary_services.h"
#include "engine/base/shared_rep_handle.h"
#include "engine/base/user_dictionary_services.h"
#include "platform/win32/errors.h"

namespace mv::testing {

// Declared early because entries name their dictionary and the dictionary creates entries.
class StandInDictionaryRep;
using StandInDictionary = SharedRepHandle<StandInDictionaryRep>;

struct StandInCapability {
    virtual ~StandInCapability() = default;
};
// Counts the calls instead of setting a flag, so a test can tell one signal from several.
struct StandInLongerCallback {
    int signals = 0;
    void MaybeAnyLonger() { ++signals; }
};

// An entry: a headword of a dictionary, kept in place or only by copy.
class StandInEntryRep : public DESharedRep {
public:
    StandInEntryRep(StandInDictionaryRep* dictionary, std::string key, bool keyInPlace)
        : dictionary_(dictionary), key_(std::move(key)), keyInPlace_(keyInPlace) {}
    StandInDictionary GetDictionary() const;
    // Null sends the caller to CopyKey, so both ways of reading a key can be tried with one class.
    const char* KeyPointer() const { return keyInPlace_ ? key_.c_str() : nullptr; }
    // Writes no terminator and at most size bytes: a key of 3 with size 255 writes three bytes and
    // leaves the rest of the buffer as it was.
    void CopyKey(char* buffer, int size) const { key_.copy(buffer, std::min<std::size_t>(key_.size(), size)); }
    // Hands the argument back, so a test can see which code reached the entry.
    int POSCode(int finePOS) const { return finePOS; }

private:
    StandInDictionaryRep* dictionary_;
    std::string key_;
    bool keyInPlace_;
};
using StandInEntry = SharedRepHandle<StandInEntryRep>;

// Iterates a copied list of entries.
class StandInEntryIteratorRep : public ForwardIteratorRep_<StandInEntry> {
public:
    explicit StandInEntryIteratorRep(std::vector<StandInEntry> entries) : entries_(std::move(entries)) {}
    // Copies the position and the list of handles, so the clone moves independently of its source.
    ForwardIteratorRep_* Clone() const override { return new StandInEntryIteratorRep(*this); }
    StandInEntry Current() const override { return entries_[position_]; }
    void Next() override { ++position_; }
    // Only the object itself counts as the same. A clone on the same entry is different, so
    // compare iterators only while they share one rep.
    bool IsSame(const ForwardIteratorRep_& other) const override { return &other == this; }
    bool AtEnd() const override { return position_ >= entries_.size(); }

private:
    std::vector<StandInEntry> entries_;
    std::size_t position_ = 0;
};

// A dictionary of headwords matched exactly; longer headwords that begin with
// the text raise the callback. Records every text that reached it.
class StandInDictionaryRep : public DESharedRep {
public:
    explicit StandInDictionaryRep(std::vector<std::string> headwords, std::uint16_t number = 100)
        : headwords_(std::move(headwords)), number_(number) {}

    std::uint16_t DictionaryNumber() const { return number_; }
    void SetDictionaryNumber(std::uint16_t number) { number_ = number; }
    StandInCapability* GetInterfaceByName(const std::string& name) {
        // Searches with find because indexing would add the name, and each capability asked for
        // would then seem to exist.
        auto found = capabilities_.find(name);
        return found == capabilities_.end() ? nullptr : &found->second;
    }
    ForwardIterator<StandInEntry> Lookup(const char* text, unsigned length, StandInLongerCallback* callback) {
        // Built from the length, so a NUL inside the text is part of the word.
        std::string word(text, length);
        asked.push_back(word);
        std::vector<StandInEntry> found;
        // With headwords "cat", "cats" and "catalog" the text "cat" gives one entry and two
        // signals. An equal headword is never reported as longer, and a null callback skips the
        // prefix test.
        for (const std::string& headword : headwords_) {
            if (headword == word) found.emplace_back(new StandInEntryRep(this, headword, true));
            else if (callback && headword.starts_with(word)) callback->MaybeAnyLonger();
        }
        return ForwardIterator<StandInEntry>(new StandInEntryIteratorRep(std::move(found)));
    }
    ForwardIterator<StandInEntry> LookupByPrefix(const std::string& prefix) {
        asked.push_back(prefix);
        std::vector<StandInEntry> found;
        for (const std::string& headword : headwords_)
            if (headword.starts_with(prefix)) found.emplace_back(new StandInEntryRep(this, headword, true));
        return ForwardIterator<StandInEntry>(new StandInEntryIteratorRep(std::move(found)));
    }
    // Indexing alone creates the entry. Adding a name twice changes nothing, and pointers already
    // handed out stay valid because a map does not move its elements.
    void AddCapability(const std::string& name) { capabilities_[name]; }

    // Filled by both kinds of look-up in the order of the calls, before any matching, so texts
    // without a match are listed too.
    std::vector<std::string> asked;

private:
    std::vector<std::string> headwords_;
    std::uint16_t number_;
    std::map<std::string, StandInCapability> capabilities_;
};

// Stands after the dictionary class, which is only declared where the entry is defined. It must be
// inline because the header may be included by several source files.
inline StandInDictionary StandInEntryRep::GetDictionary() const { return StandInDictionary(dictionary_); }

static_assert(EngineDictionaryRepresentation<StandInDictionaryRep, StandInEntry, StandInLongerCallback,
                                             StandInCapability>);
static_assert(EngineEntryRepresentation<StandInEntryRep, StandInDictionary, int>);

// User-dictionary files by path; the list and archive tests read a plain map
// of preference values instead of a preferences object.
class FakeUserDictionaryServices : public UserDictionaryServices {
public:
    IDispatch* OpenUserDictionaryDispatch(const std::u16string& path, int mode) override {
        // Recorded before the search, so attempts to open a missing file are listed as well.
        opened.emplace_back(path, mode);
        auto found = files.find(path);
        // The failure is thrown as a bare HRESULT, so a caller has to catch that type and not an
        // exception class.
        if (found == files.end()) throw static_cast<HRESULT>(STG_E_FILENOTFOUND);
        // The caller gets a reference of its own and must release it; the map keeps its pointer
        // for later opens.
        found->second->AddRef();
        return found->second;
    }
    std::vector<std::string> GetDictionaryListFromPreferences(IUnknown*) override {
        std::vector<std::string> list;
        for (int i = 0;; ++i) {
            auto found = preferences.find("Dictionary_" + std::to_string(i));
            // The first missing or empty number ends the list: with Dictionary_0 and Dictionary_2
            // set, only the first is returned.
            if (found == preferences.end() || found->second.empty()) break;
            list.push_back(found->second);
        }
        return list;
    }
    bool IsTMADictionaryItem(IUnknown*, const std::string& item) override {
        // The length is tested first because size() - 4 would wrap round for shorter names and
        // make substr throw. The name ".tma" alone is accepted.
        return item.size() >= 4 && AsciiSuffixIsTma(item.substr(item.size() - 4));
    }

    std::map<std::u16string, IDispatch*> files;
    std::map<std::string, std::string> preferences;
    std::vector<std::pair<std::u16string, int>> opened;

private:
    static bool AsciiSuffixIsTma(const std::string& suffix) {
        std::string upper;
        // Changes only a to z, whatever the locale; other bytes pass through as they are.
        for (char c : suffix) upper.push_back(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return upper == ".TMA";
    }
};

// Hands out one given object as the browsing manager.
class FakeDictionaryBrowsingServices : public DictionaryBrowsingServices {
public:
    // Takes no reference, so the test must keep the object alive as long as this fake is used.
    explicit FakeDictionaryBrowsingServices(IDispatch* manager) : manager_(manager) {}
    HRESULT CreateDictionaryBrowsingManager(IDispatch* preferences, IDispatch** manager) override {
        lastPreferences = preferences;
        // Passing null to the constructor lets a test play a failed creation. The output pointer
        // is then not written, but the preferences are already recorded.
        if (!manager_) return E_OUTOFMEMORY;
        manager_->AddRef();
        *manager = manager_;
        return S_OK;
    }
    // Meant for comparing addresses: no reference is held, so the object may be gone by the time a
    // test looks.
    IDispatch* lastPreferences = nullptr;

private:
    IDispatch* manager_;
};

}  // namespace mv::testing
