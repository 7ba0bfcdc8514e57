#pragma once
// Entry filters of the rewriting look-up, and the candidates a rule set makes.

#include <string>

#include "engine/base/copy_on_write_handle.h"
#include "engine/base/forward_iterator.h"
#include "engine/dictionary/dictionary_ex.h"

namespace mv {

template <class E>
class EntryAcceptor;

template <>
class EntryAcceptor<Entry_EX> {
public:
    class EntryAcceptorRep_ {
    public:
        virtual ~EntryAcceptorRep_() = default;
        // Whether the entry passes; may put in its place an entry it derives
        // in the given temporary dictionary.
        virtual bool Accept(Entry_EX& entry, Dictionary_EX& temporaryDictionary) = 0;
        virtual EntryAcceptorRep_* Clone() const = 0;
        // Called once for each entry that every level of a look-up accepted.
        virtual void Finish() = 0;
    };

    // Takes ownership of the representation.
    explicit EntryAcceptor(EntryAcceptorRep_* rep) : handle_(rep, &CloneRep) {}

    bool Accept(Entry_EX& entry, Dictionary_EX& temporaryDictionary) {
        handle_.MakeUnique();
        return handle_->Accept(entry, temporaryDictionary);
    }
    void Finish() {
        handle_.MakeUnique();
        handle_->Finish();
    }
    EntryAcceptorRep_* Get() const { return handle_.Get(); }

private:
    static EntryAcceptorRep_* CloneRep(EntryAcceptorRep_* rep) { return rep->Clone(); }

    CopyOnWriteHandle<EntryAcceptorRep_> handle_;
};

// Accepts every entry unchanged.
template <class E>
class TrivialEntryAcceptor;

template <>
class TrivialEntryAcceptor<Entry_EX> {
public:
    class TrivialEntryAcceptorRep : public EntryAcceptor<Entry_EX>::EntryAcceptorRep_ {
    public:
        bool Accept(Entry_EX&, Dictionary_EX&) override { return true; }
        EntryAcceptorRep_* Clone() const override { return new TrivialEntryAcceptorRep; }
        void Finish() override {}
    };

    static EntryAcceptor<Entry_EX> Make() { return EntryAcceptor<Entry_EX>(new TrivialEntryAcceptorRep); }
};

template <class E>
struct RuleApplicationResult;

// One candidate text of a rule set with the filter its entries need.
template <>
struct RuleApplicationResult<Entry_EX> {
    static constexpr std::size_t kTextSize = 256;  // at most 255 bytes and a NUL

    char text[kTextSize] = {};
    EntryAcceptor<Entry_EX> acceptor = TrivialEntryAcceptor<Entry_EX>::Make();
};

template <class E>
class RuleSet;

template <>
class RuleSet<Entry_EX> {
public:
    class RuleSetRep_ {
    public:
        virtual ~RuleSetRep_() = default;
        // The rewritten texts with the acceptor each needs.
        virtual ForwardIterator<RuleApplicationResult<Entry_EX>> Apply(const char* text,
                                                                      MaybeAnyLongerCallback* callback) = 0;
        virtual RuleSetRep_* Clone() const = 0;
    };

    // Takes ownership of the representation.
    explicit RuleSet(RuleSetRep_* rep) : handle_(rep, &CloneRep) {}

    ForwardIterator<RuleApplicationResult<Entry_EX>> Apply(const char* text, MaybeAnyLongerCallback* callback) {
        handle_.MakeUnique();
        return handle_->Apply(text, callback);
    }
    RuleSetRep_* Get() const { return handle_.Get(); }

private:
    static RuleSetRep_* CloneRep(RuleSetRep_* rep) { return rep->Clone(); }

    CopyOnWriteHandle<RuleSetRep_> handle_;
};

}  // namespace mv
