/*
 * Lets a list of dictionaries answer as one. A look-up returns an iterator that carries its own
 * copy of the member handles and the text, and turns to the next member when the current one runs
 * out. Word-list requests are passed to a lone provider or answered by a list built on the whole
 * stack. The rewriting variant also switches source tracking in its members and traces a derived
 * entry back through the member that made it.
 */
#include "engine/dictionary/composite_dictionary.h"

#include <optional>

#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/rewriting_dictionary.h"

namespace mv {

namespace {

// Flattens the members' answers: a member is asked only when the answers of
// the members before it are used up.
class CompositeIteratorRep final : public ForwardIteratorRep_<Entry_EX> {
public:
    // Members and text are copied in, but the callback is kept as a bare pointer and must outlive
    // the iterator and its clones.
    CompositeIteratorRep(std::vector<Dictionary_EX> members, std::string text, MaybeAnyLongerCallback* callback)
        : members_(std::move(members)), text_(std::move(text)), callback_(callback) {
        // Settling here makes AtEnd and Current valid at once. It also means the look-up itself
        // asks members until one has an entry: if the first two have none, the third is asked too.
        Settle();
    }
    ForwardIteratorRep_* Clone() const override { return new CompositeIteratorRep(*this); }
    // Call this only while AtEnd is false; at the end current_ is empty and must not be
    // dereferenced.
    Entry_EX Current() const override { return current_->Current(); }
    void Next() override {
        if (!current_) return;
        current_->Next();
        Settle();
    }
    // False for every pair, a clone and its original included, so positions cannot be compared
    // this way.
    bool IsSame(const ForwardIteratorRep_&) const override { return false; }
    bool AtEnd() const override { return !current_.has_value(); }

private:
    // Keeps the rule the other methods rely on: afterwards current_ either stands on an entry or
    // is empty because no member is left.
    void Settle() {
        while (true) {
            if (current_ && !current_->AtEnd()) return;
            current_.reset();
            if (position_ >= members_.size()) return;
            // position_ moves on before the answer is examined, so a member with no entries is
            // passed over on the next turn and is not asked twice.
            current_ = members_[position_++].Lookup(text_, callback_);
        }
    }

    std::vector<Dictionary_EX> members_;
    std::string text_;
    MaybeAnyLongerCallback* callback_;
    std::size_t position_ = 0;
    std::optional<ForwardIterator<Entry_EX>> current_;
};

}  // namespace

void CompositeDictionaryRep_EX::Refuse() { throw NotSupportedOnDictionary<Dictionary_EX>(Dictionary_EX(this)); }

DomainSet CompositeDictionaryRep_EX::SubjectDomains() {
    DomainSet all;
    for (const auto& member : members_) all |= member->SubjectDomains();
    return all;
}

ForwardIterator<Entry_EX> CompositeDictionaryRep_EX::Lookup(const char* text, unsigned length,
                                                           MaybeAnyLongerCallback* callback) {
    // Built from pointer and length, so the text need not end in a NUL.
    return ForwardIterator<Entry_EX>(new CompositeIteratorRep(members_, std::string(text, length), callback));
}

template <class ListLookup>
DictionaryInterface_* CompositeDictionaryRep_EX::WordList(const std::string& name, std::unique_ptr<ListLookup>& slot) {
    // Once built, our own list is returned without asking the members again.
    if (slot) return slot.get();
    DictionaryInterface_* first = nullptr;
    for (const auto& member : members_) {
        DictionaryInterface_* found = member.GetInterfaceByName(name);
        if (!found) continue;
        // The first provider is only remembered, as a second one decides the outcome. With answers
        // null, A, B the loop builds our list at the third member; with null, A, null it ends and
        // returns A.
        if (!first) {
            first = found;
            continue;
        }
        // If memory runs out the slot stays empty and this call returns null; the next call tries
        // again.
        slot.reset(new (std::nothrow) ListLookup(this));
        return slot.get();
    }
    return first;
}

DictionaryInterface_* CompositeDictionaryRep_EX::GetInterfaceByName(const std::string& name) {
    namespace names = interface_names;
    if (name == names::kGrammaticalFormWords) return WordList(name, grammaticalForms_);
    if (name == names::kLowerCaseWords) return WordList(name, lowerCase_);
    if (name == names::kCannotBeginSent) return WordList(name, cannotBegin_);
    if (name == names::kCannotEndSent) return WordList(name, cannotEnd_);
    if (name == names::kCannotBeginAndEndSent) return WordList(name, cannotBeginAndEnd_);
    if (name == names::kCanUseUpPeriod) return WordList(name, canUseUpPeriod_);
    if (name == names::kSingleWordsWithPeriods) return WordList(name, singleWordsWithPeriods_);
    if (name == names::kAlmightyIdiom) {
        // Idioms are not merged: the first member in stack order that offers the interface answers
        // for all.
        for (const auto& member : members_)
            if (auto* found = member.GetInterfaceByName(name)) return found;
        return nullptr;
    }
    // Per-dictionary features (learning, file figures…) have no meaning for
    // the stack as a whole.
    return nullptr;
}

RewritingCompositeDictionaryRep_XX::RewritingCompositeDictionaryRep_XX(std::vector<Dictionary_EX> rewritingMembers)
    : CompositeDictionaryRep_EX(std::move(rewritingMembers)) {
    // Besides clearing any maps, this casts every member, so one that is not a rewriting
    // dictionary makes construction throw std::bad_cast.
    SetEntrySourceTracking(false);
}

RewritingDictionary_EX_Rep& RewritingCompositeDictionaryRep_XX::Member(std::size_t index) const {
    return dynamic_cast<RewritingDictionary_EX_Rep&>(*Members()[index].Get());
}

void RewritingCompositeDictionaryRep_XX::SetEntrySourceTracking(bool on) {
    tracking_ = on;
    for (std::size_t i = 0; i < Members().size(); ++i) {
        if (on) Member(i).KeepEntrySources();
        else Member(i).DropEntrySources();
    }
}

// Ownership is judged by comparing representation pointers. For each member in turn, an entry of
// the wrapped dictionary is its own source, and one from the temporary dictionary is looked up in
// that member's map.
Entry_EX RewritingCompositeDictionaryRep_XX::FindSourceEntry(const Entry_EX& entry) {
    const DictionaryRep_EX* owner = entry.GetDictionary().Get();
    for (std::size_t i = 0; i < Members().size(); ++i) {
        RewritingDictionary_EX_Rep& member = Member(i);
        if (owner == member.Wrapped().Get()) return entry;
        if (owner != member.Temporary().Get()) continue;
        if (const EntrySourceMap* sources = member.EntrySources())
            if (auto source = sources->Find(entry)) return *source;
        // The member that made the entry has been found but has no record of it, so the remaining
        // members are not tried.
        break;
    }
    Refuse();
}

Dictionary_EX Dictionary_EX::MakeComposite(std::vector<Dictionary_EX> members) {
    return Dictionary_EX(new CompositeDictionaryRep_EX(std::move(members)));
}

Dictionary_EX Dictionary_EX::MakeRewritingComposite(const std::vector<Dictionary_EX>& dictionaries) {
    std::vector<Dictionary_EX> members;
    // The order is kept, so earlier dictionaries still answer first.
    for (const auto& dictionary : dictionaries) members.push_back(MakeRewritingDictionary(dictionary));
    return Dictionary_EX(new RewritingCompositeDictionaryRep_XX(std::move(members)));
}

void Dictionary_EX::SetEntrySourceTracking(bool on) const {
    // Works only on a dictionary from MakeRewritingComposite; on another kind, a plain composite
    // included, the reference cast throws std::bad_cast.
    dynamic_cast<RewritingCompositeDictionaryRep_XX&>(*Get()).SetEntrySourceTracking(on);
}

Entry_EX Dictionary_EX::FindSourceEntry(const Entry_EX& entry) const {
    return dynamic_cast<RewritingCompositeDictionaryRep_XX&>(*Get()).FindSourceEntry(entry);
}

}  // namespace mv
