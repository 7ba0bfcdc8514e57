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
    CompositeIteratorRep(std::vector<Dictionary_EX> members, std::string text, MaybeAnyLongerCallback* callback)
        : members_(std::move(members)), text_(std::move(text)), callback_(callback) {
        Settle();
    }
    ForwardIteratorRep_* Clone() const override { return new CompositeIteratorRep(*this); }
    Entry_EX Current() const override { return current_->Current(); }
    void Next() override {
        if (!current_) return;
        current_->Next();
        Settle();
    }
    bool IsSame(const ForwardIteratorRep_&) const override { return false; }
    bool AtEnd() const override { return !current_.has_value(); }

private:
    void Settle() {
        while (true) {
            if (current_ && !current_->AtEnd()) return;
            current_.reset();
            if (position_ >= members_.size()) return;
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
    return ForwardIterator<Entry_EX>(new CompositeIteratorRep(members_, std::string(text, length), callback));
}

template <class Interface, class ListLookup>
DictionaryInterface_* CompositeDictionaryRep_EX::WordList(const std::string& name, std::unique_ptr<ListLookup>& slot) {
    if (slot) return slot.get();
    DictionaryInterface_* single = nullptr;
    int answering = 0;
    for (const auto& member : members_) {
        if (auto* found = member.GetInterfaceByName(name)) {
            single = found;
            ++answering;
        }
    }
    if (answering <= 1) return single;
    slot.reset(new (std::nothrow) ListLookup(this));
    return slot.get();
}

DictionaryInterface_* CompositeDictionaryRep_EX::GetInterfaceByName(const std::string& name) {
    namespace names = interface_names;
    if (name == names::kGrammaticalFormWords)
        return WordList<GrammaticalFormWordsInterface_>(name, grammaticalForms_);
    if (name == names::kLowerCaseWords) return WordList<LowerCaseWordsInterface_>(name, lowerCase_);
    if (name == names::kCannotBeginSent) return WordList<CannotBeginSentInterface_>(name, cannotBegin_);
    if (name == names::kCannotEndSent) return WordList<CannotEndSentInterface_>(name, cannotEnd_);
    if (name == names::kCannotBeginAndEndSent)
        return WordList<CannotBeginAndEndSentInterface_>(name, cannotBeginAndEnd_);
    if (name == names::kCanUseUpPeriod) return WordList<CanUseUpPeriodInterface_>(name, canUseUpPeriod_);
    if (name == names::kSingleWordsWithPeriods)
        return WordList<SingleWordsWithPeriodsInterface_>(name, singleWordsWithPeriods_);
    for (const auto& member : members_)
        if (auto* found = member.GetInterfaceByName(name)) return found;
    return nullptr;
}

Dictionary_EX Dictionary_EX::MakeComposite(std::vector<Dictionary_EX> members) {
    return Dictionary_EX(new CompositeDictionaryRep_EX(std::move(members)));
}

Dictionary_EX Dictionary_EX::MakeRewritingComposite(const std::vector<Dictionary_EX>& dictionaries) {
    std::vector<Dictionary_EX> members;
    for (const auto& dictionary : dictionaries) members.push_back(MakeRewritingDictionary(dictionary));
    return MakeComposite(std::move(members));
}

}  // namespace mv
