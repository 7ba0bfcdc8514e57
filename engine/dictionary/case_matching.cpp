#include "engine/dictionary/case_matching.h"

#include <cstring>

#include "engine/dictionary/hyphen_rewriters.h"
#include "engine/dictionary/iterator_reps.h"

namespace mv {

bool CaseMatches(const char* text, const char* headword) {
    if (std::strlen(text) != std::strlen(headword)) return false;
    for (; *text != '\0'; ++text, ++headword) {
        const auto t = static_cast<unsigned char>(*text);
        const auto h = static_cast<unsigned char>(*headword);
        if (t == h) {
            // The trail byte of a double-byte character is compared as is.
            if (((t >= 0x81 && t <= 0x9F) || (t >= 0xE0 && t <= 0xFC)) && text[1] != '\0') {
                ++text;
                ++headword;
                if (*text != *headword) return false;
            }
            continue;
        }
        if (t >= 'A' && t <= 'Z' && h == t + 32) continue;
        return false;
    }
    return true;
}

CaseMatchingAcceptor_EXRep::CaseMatchingAcceptor_EXRep(const char* word) {
    // Only the text: padding the rest of the buffer would cost more than the look-up.
    const std::size_t length = ::strnlen(word, sizeof word_ - 1);
    std::memcpy(word_, word, length);
    word_[length] = '\0';
}

bool CaseMatchingAcceptor_EXRep::Accept(Entry_EX& entry, Dictionary_EX&) {
    // A stored key need not end with a NUL, so the copy is compared.
    return CaseMatches(word_, entry.KeyText().c_str());
}

ForwardIterator<RuleApplicationResult<Entry_EX>> CaseMatchingAcceptor_EX_RewriterRuleSetRep::Apply(
    const char* text, MaybeAnyLongerCallback*) {
    return ForwardIterator<RuleApplicationResult<Entry_EX>>(new SingleEltForwardIteratorRep_<RuleApplicationResult<Entry_EX>>(
        MakeRuleApplicationResult(text, EntryAcceptor<Entry_EX>(new CaseMatchingAcceptor_EXRep(text)))));
}

}  // namespace mv
