/*
 * Answers look-ups for word forms by rewriting the text through a chain of rule sets and searching
 * the wrapped dictionary with each result. EntryResultIteratorRep walks the combinations lazily,
 * one entry at a time. Lookup either hands out that iterator or, over an unchanging dictionary,
 * runs it to the end and remembers the answer by text. Keeping entry sources turns the remembering
 * off, because pairs are recorded only while an iterator runs.
 */
#include "engine/dictionary/rewriting_dictionary.h"

#include <optional>

#include "engine/dictionary/affix_rules.h"
#include "engine/dictionary/case_matching.h"
#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/english_source_morphology.h"
#include "engine/dictionary/hyphen_rewriters.h"
#include "engine/dictionary/iterator_reps.h"

namespace mv {

namespace {

bool IsDictionaryId100To997(unsigned number) { return number >= 100 && number <= 997; }

using Candidates = ForwardIterator<RuleApplicationResult<Entry_EX>>;
using SharedRuleSets = std::shared_ptr<const std::vector<RuleSet<Entry_EX>>>;

// A depth-first walk held as a stack: each level iterates over the candidates one rule set made
// from the current candidate of the level below, and leaf_ runs over the entries found for a fully
// rewritten text.
class EntryResultIteratorRep final : public ForwardIteratorRep_<Entry_EX> {
public:
    EntryResultIteratorRep(Dictionary_EX wrapped, Dictionary_EX temporary, SharedRuleSets ruleSets,
                           std::shared_ptr<EntrySourceMap> sources, const std::string& text,
                           MaybeAnyLongerCallback* callback)
        : wrapped_(std::move(wrapped)), temporary_(std::move(temporary)), ruleSets_(std::move(ruleSets)),
          callback_(callback), sources_(std::move(sources)) {
        // Level 0 holds just the original text with an acceptor that stands for no rule, so the
        // walk needs no special case for its start.
        levels_.emplace_back(new SingleEltForwardIteratorRep_<RuleApplicationResult<Entry_EX>>(
            MakeRuleApplicationResult(text, TrivialEntryAcceptor<Entry_EX>::Make())));
        // Moves to the first accepted entry, so Current and AtEnd are valid as soon as the
        // iterator exists.
        Advance();
    }

    ForwardIteratorRep_* Clone() const override { return new EntryResultIteratorRep(*this); }
    Entry_EX Current() const override { return *current_; }
    void Next() override {
        // Cleared first, so that AtEnd turns true if Advance finds nothing more.
        current_.reset();
        Advance();
    }
    bool IsSame(const ForwardIteratorRep_&) const override { return false; }
    bool AtEnd() const override { return !current_.has_value(); }

private:
    void Advance();

    Dictionary_EX wrapped_;
    Dictionary_EX temporary_;
    SharedRuleSets ruleSets_;
    std::optional<ForwardIterator<Entry_EX>> leaf_;
    std::vector<Candidates> levels_;  // oldest first; depth = size - 1
    std::optional<Entry_EX> current_;
    MaybeAnyLongerCallback* callback_;
    // The dictionary's map when this look-up began; records go there even
    // if the dictionary has dropped it since. After the dictionaries, so
    // that its entries go first.
    std::shared_ptr<EntrySourceMap> sources_;
};

// Each turn does one step: test an entry of the leaf, drop a used-up level, or go one level
// deeper. With two rule sets the stack grows to three levels, and at depth 2 the text is looked
// up. It returns with current_ set, or with current_ empty when level 0 is used up.
void EntryResultIteratorRep::Advance() {
    while (true) {
        if (leaf_) {
            if (leaf_->AtEnd()) {
                leaf_.reset();
                // This text's entries are used up, so the deepest level moves to its next
                // candidate.
                levels_.back().Next();
                continue;
            }
            const Entry_EX found = leaf_->Current();
            Entry_EX entry = found;
            bool accepted = true;
            // The newest level is asked first, undoing the rewrites in reverse order. Each
            // acceptor may replace entry, and the next one sees the replacement; the first refusal
            // ends the loop.
            for (auto level = levels_.rbegin(); level != levels_.rend() && accepted; ++level) {
                RuleApplicationResult<Entry_EX> result = level->Current();
                accepted = result.acceptor.Accept(entry, temporary_);
            }
            if (accepted) {
                // Finish is held back until every level has accepted, so a refusal further down
                // the stack leaves no acceptor finished for this entry.
                for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
                    RuleApplicationResult<Entry_EX> result = level->Current();
                    result.acceptor.Finish();
                }
                current_ = entry;
                // An acceptor put a derived entry in the found one's place.
                if (sources_ && !entry.IsSameEntry(found)) sources_->Record(entry, found);
            }
            // Moved on before returning, so the next call starts at the following entry; current_
            // keeps its own handle.
            leaf_->Next();
            if (accepted) return;
            continue;
        }
        Candidates& newest = levels_.back();
        if (newest.AtEnd()) {
            // Level 0 is never popped, so levels_.back() stays valid and a further call ends here
            // again.
            if (levels_.size() == 1) return;
            levels_.pop_back();
            // The candidate below has had all its rewrites tried, so it gives way to the next one.
            levels_.back().Next();
            continue;
        }
        const RuleApplicationResult<Entry_EX> result = newest.Current();
        const std::size_t depth = levels_.size() - 1;
        if (depth == ruleSets_->size()) {
            leaf_ = wrapped_.LookupCString(result.text, callback_);
        } else {
            // Straight to the shared rule set: a copy of its handle would make
            // the rule set copy itself before applying.
            levels_.push_back((*ruleSets_)[depth].Get()->Apply(result.text, callback_));
        }
    }
}

}  // namespace

std::vector<RuleSet<Entry_EX>> RewriteRuleSetsForDictionary(const Dictionary_EX& dictionary, SharedDerivationMemo memo) {
    // One memo serves the affix and morphology sets made here, whichever caller supplied it.
    if (!memo) memo = std::make_shared<DerivationMemo>();
    std::vector<RuleSet<Entry_EX>> sets;
    const unsigned number = dictionary.DictionaryNumber();
    // At most one special set goes in front, and a user dictionary's number takes precedence over
    // the range, so the result has five or six sets.
    if (IsUserDictionaryNumber(number)) sets.push_back(ZXJRewriter_EX_RewriterRuleSetRep::MakeRuleSet());
    else if (IsDictionaryId100To997(number)) sets.push_back(FirstWordAffix_EX_RewriterRuleSetRep::MakeRules(memo));
    sets.push_back(HyphenRewriter_EX_RewriterRuleSetRep::MakeRuleSet());
    sets.push_back(Affix_EX_RewriterRuleSetRep::MakePrefixRules(memo));
    sets.push_back(Morphology_E_Source_RewriterRuleSetRep::MakeRuleSet(memo));
    sets.push_back(Affix_EX_RewriterRuleSetRep::MakeSuffixRules(memo));
    // As the last set it makes the deepest level, so its acceptors are the first to see a found
    // entry.
    sets.push_back(CaseMatchingAcceptor_EX_RewriterRuleSetRep::MakeRuleSet());
    return sets;
}

RewritingDictionary_EX_Rep::RewritingDictionary_EX_Rep(Dictionary_EX wrapped, std::vector<RuleSet<Entry_EX>> ruleSets)
    : wrapped_(std::move(wrapped)), temporary_(Dictionary_EX::CreateTemporaryDictionary()),
      ruleSets_(std::make_shared<const std::vector<RuleSet<Entry_EX>>>(std::move(ruleSets))) {
    temporary_->SetDictionaryNumber(wrapped_.DictionaryNumber());
    // A user dictionary can change while it is read (editing, learning),
    // whatever its own answer.
    remember_ = !wrapped_->IsModifiable() && !IsUserDictionaryNumber(wrapped_.DictionaryNumber());
}

void RewritingDictionary_EX_Rep::Refuse() { throw NotSupportedOnDictionary<Dictionary_EX>(Dictionary_EX(this)); }

namespace {

// Notes the signal during a full run, so that it can be passed on now and repeated whenever the
// remembered answer is used.
class RecordingCallback final : public MaybeAnyLongerCallback {
public:
    void MaybeAnyLonger() override { called = true; }
    bool called = false;
};

}  // namespace

ForwardIterator<Entry_EX> RewritingDictionary_EX_Rep::Lookup(const char* text, unsigned length,
                                                            MaybeAnyLongerCallback* callback) {
    std::string key(text, length);
    // While entry sources are recorded every look-up runs, so that each
    // derived entry delivered is recorded.
    if (!remember_ || sources_) {
        return ForwardIterator<Entry_EX>(
            new EntryResultIteratorRep(wrapped_, temporary_, ruleSets_, sources_, std::move(key), callback));
    }
    {
        // Held for the search and the reply only. The callback below runs under this lock, so it
        // must not start a look-up in this dictionary.
        std::lock_guard guard(answersLock_);
        const auto found = answers_.find(key);
        if (found != answers_.end()) {
            if (found->second.maybeAnyLonger && callback) callback->MaybeAnyLonger();
            return MakeForwardIterator(found->second.entries);
        }
    }
    Answer answer;
    RecordingCallback recording;
    // Runs without the lock, so other threads can look up meanwhile. Two threads may work out the
    // same text; emplace then keeps the answer stored first.
    for (ForwardIterator<Entry_EX> it(new EntryResultIteratorRep(wrapped_, temporary_, ruleSets_, nullptr, key,
                                                                 &recording));
         !it.AtEnd(); it.Next()) {
        answer.entries.push_back(it.Current());
    }
    answer.maybeAnyLonger = recording.called;
    if (answer.maybeAnyLonger && callback) callback->MaybeAnyLonger();
    // Made before answer is moved into the map, which would leave its entries empty.
    ForwardIterator<Entry_EX> result = MakeForwardIterator(answer.entries);
    std::lock_guard guard(answersLock_);
    // At 32768 texts the whole store is emptied and filling starts again with this answer.
    if (answers_.size() >= kRememberedTexts) answers_.clear();
    answers_.emplace(std::move(key), std::move(answer));
    return result;
}

void RewritingDictionary_EX_Rep::KeepEntrySources() {
    if (!sources_) sources_ = std::make_shared<EntrySourceMap>();
}

namespace {
template <class T>
DictionaryInterface_* Lazily(std::unique_ptr<T>& slot, DictionaryRep_EX* owner) {
    // If the allocation fails the slot stays empty: the caller gets null, and the next request
    // tries again. The slot keeps ownership of the object.
    if (!slot) slot.reset(new (std::nothrow) T(owner));
    return slot.get();
}
}  // namespace

DictionaryInterface_* RewritingDictionary_EX_Rep::GetInterfaceByName(const std::string& name) {
    namespace names = interface_names;
    // Refused here, since the last line would otherwise pass the request on to the wrapped
    // dictionary.
    if (name == names::kLearning) return nullptr;
    // The word-list interfaces are built over this dictionary, not the wrapped one, and live as
    // long as it does.
    if (name == names::kLowerCaseWords) return Lazily(lowerCase_, this);
    if (name == names::kCannotBeginSent) return Lazily(cannotBegin_, this);
    if (name == names::kCannotEndSent) return Lazily(cannotEnd_, this);
    if (name == names::kCanUseUpPeriod) return Lazily(canUseUpPeriod_, this);
    if (name == names::kSingleWordsWithPeriods) return Lazily(singleWordsWithPeriods_, this);
    return wrapped_.GetInterfaceByName(name);
}

Dictionary_EX Dictionary_EX::MakeRewritingDictionary(const Dictionary_EX& dictionary) {
    // No memo is passed, so each dictionary made here starts with its own.
    return Dictionary_EX(new RewritingDictionary_EX_Rep(dictionary, RewriteRuleSetsForDictionary(dictionary)));
}

}  // namespace mv
