/*
 * Answers a client's questions about one dictionary hit and lets the client tune how strongly that
 * hit counts. Naming answers are worked out per call from finePOS_ and paraphrase_, turned into
 * browsing names and returned as a text or an array of texts. The learning part picks the
 * inflected form that belongs to the given name, derives a default from the form's and the
 * paraphrase's weights, and bends it by the weight held in the dictionary's learning interface.
 * Setting or resetting that weight is followed by a notification that carries the dictionary's
 * name.
 */
#include "engine/browsing/dictionary_browsing_single_entry.h"

#include <cmath>
#include <new>

#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/browsing_names.h"
#include "engine/browsing/browsing_pos_names.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/result_entry_inflections.h"
#include "engine/userdict/semantic_labels.h"
#include "platform/com/bstr.h"

namespace mv {

namespace {

HRESULT ReturnUnknown(BSTR* out) { return ReturnText(kUnknownName, out); }

// The sub part of speech depends on the first two grammar code fields as well as on the POS code
// name, so all three go into the lookup.
BrowsingPOS POSOf(const FinePOS_EX& finePOS) {
    GrammarCodeFields codes;
    finePOS.GrammarCodes(codes);
    return BrowsingPOSNames(POSCodeName(finePOS), codes[0], codes[1]);
}

// Whether the part of speech shows English forms under that name.
bool SourceInflectionAllowed(std::u16string_view pos, std::u16string_view inflection) {
    for (const std::u16string& name : SourceInflectionNameList(pos)) {
        if (name == inflection) return true;
    }
    return false;
}

}  // namespace

// The arguments are taken by value and moved in, so the entry holds its own context and readings
// for as long as it lives.
DictionaryBrowsingSingleEntry::DictionaryBrowsingSingleEntry(LookupResultContext context,
                                                             std::uint16_t dictionaryNumber, FinePOS_EX finePOS,
                                                             Paraphrase_EX paraphrase)
    : context_(std::move(context)),
      finePOS_(std::move(finePOS)),
      paraphrase_(std::move(paraphrase)),
      dictionaryNumber_(dictionaryNumber) {}

HRESULT DictionaryBrowsingSingleEntry::get_dictionaryName(BSTR* name) {
    if (!name) return E_POINTER;
    return EntryProperty([&]() -> HRESULT {
        std::u16string text;
        // Without a context, or when no number matches, the text stays empty and the client gets
        // an empty name rather than an error.
        if (context_) {
            std::vector<std::string> names;
            std::vector<std::uint32_t> numbers;
            context_->GetDictionaryNames(names, numbers);
            // Names and numbers are parallel lists: names[i] belongs to numbers[i]. The loop stops
            // at the shorter one so that neither is read past its end.
            for (std::size_t i = 0; i < numbers.size() && i < names.size(); ++i) {
                if (numbers[i] == dictionaryNumber_) {
                    text = NarrowStringToWideString(names[i]);
                    break;
                }
            }
        }
        return ReturnText(text, name);
    });
}

HRESULT DictionaryBrowsingSingleEntry::get_SourcePartOfSpeech(BSTR* pos) {
    if (!pos) return E_POINTER;
    return EntryProperty([&]() -> HRESULT { return ReturnText(BrowsingPOSName(POSCodeName(finePOS_)), pos); });
}

HRESULT DictionaryBrowsingSingleEntry::get_SourceSubPartOfSpeech(BSTR* subPos) {
    if (!subPos) return E_POINTER;
    return EntryProperty([&]() -> HRESULT { return ReturnText(POSOf(finePOS_).subPOS, subPos); });
}

HRESULT DictionaryBrowsingSingleEntry::get_SourceInflection(BSTR inflection, VARIANT* texts) {
    if (!texts) return E_POINTER;
    return EntryProperty([&]() -> HRESULT {
        const std::u16string_view name = BstrView(inflection);
        // The forms are taken from the paraphrase's own reading, not from finePOS_, and the check
        // of allowed names uses that same reading.
        const FinePOS_EX base = paraphrase_.FinePOSOfParaphrase();
        std::vector<std::u16string> found;
        // "Match Any Inflection" is not checked against the name list. Any other name the part of
        // speech does not list leaves found empty, which gives an empty array, not a failure.
        if (name == u"Match Any Inflection" || SourceInflectionAllowed(BrowsingPOSName(POSCodeName(base)), name)) {
            found = SourceInflectionTexts(base, name);
        }
        return ReturnTextArray(found, texts);
    });
}
HRESULT DictionaryBrowsingSingleEntry::get_SourceInflectionPattern(BSTR* pattern) { return ReturnUnknown(pattern); }
HRESULT DictionaryBrowsingSingleEntry::get_SourceGender(BSTR* gender) { return ReturnUnknown(gender); }
HRESULT DictionaryBrowsingSingleEntry::get_SourceDialect(BSTR* dialect) { return ReturnUnknown(dialect); }

// The qualified call binds to this class's version, so a derived class that overrides the source
// property does not change the translation's answer. The sub part of speech below works the same
// way.
HRESULT DictionaryBrowsingSingleEntry::get_TranslationPartOfSpeech(BSTR* pos) {
    return DictionaryBrowsingSingleEntry::get_SourcePartOfSpeech(pos);
}

HRESULT DictionaryBrowsingSingleEntry::get_TranslationSubPartOfSpeech(BSTR* subPos) {
    return DictionaryBrowsingSingleEntry::get_SourceSubPartOfSpeech(subPos);
}

HRESULT DictionaryBrowsingSingleEntry::get_TranslationInflection(BSTR inflection, VARIANT* texts) {
    if (!texts) return E_POINTER;
    return EntryProperty([&]() -> HRESULT {
        // A name with no matching form falls back to the uninflected translation, so the array
        // holds one text either way.
        const std::optional<std::string> form = TranslationInflectionForm(BstrView(inflection));
        const std::u16string text = form ? InflectedTranslationText(paraphrase_, *form)
                                         : MultiByteToWideString(paraphrase_.Translation().c_str());
        return ReturnTextArray({text}, texts);
    });
}

HRESULT DictionaryBrowsingSingleEntry::get_TranslationInflectionPattern(BSTR* pattern) {
    if (!pattern) return E_POINTER;
    return EntryProperty([&]() -> HRESULT {
        const std::u16string pos = BrowsingPOSName(POSCodeName(finePOS_));
        // Verbs and adjectives answer with the translation's past form; other parts of speech get
        // the unknown name.
        if (pos == u"Verb" || pos == u"Adjective") return ReturnText(InflectedTranslationText(paraphrase_, "Past"), pattern);
        return ReturnText(kUnknownName, pattern);
    });
}
HRESULT DictionaryBrowsingSingleEntry::get_TranslationGender(BSTR* gender) { return ReturnUnknown(gender); }
HRESULT DictionaryBrowsingSingleEntry::get_TranslationDialect(BSTR* dialect) { return ReturnUnknown(dialect); }

std::vector<std::u16string> DictionaryBrowsingSingleEntry::SlotLabels(std::u16string_view slotName) const {
    // Slot names count from 1 and records from 0, so "3" reads records[2], and only if records[0]
    // and records[1] are both filled.
    int slot = -1;
    if (slotName == u"1") slot = 0;
    if (slotName == u"2") slot = 1;
    if (slotName == u"3") slot = 2;
    if (slot < 0) return {};
    SemanticSlot records[3];
    paraphrase_.SemanticSlots(records);
    // A slot counts only when every slot before it holds something.
    for (int earlier = 0; earlier < slot; ++earlier) {
        if (records[earlier].IsEmpty()) return {};
    }
    std::vector<std::int16_t> codes;
    // A zero atom ends the list; the count check comes first so that a completely filled slot is
    // not read past its last atom.
    for (int i = 0; i < SemanticSlot::kAtomCount && records[slot].atoms[i] != 0; ++i) {
        codes.push_back(records[slot].atoms[i]);
    }
    return SemanticCodesToLabels(codes);
}

HRESULT DictionaryBrowsingSingleEntry::get_SemanticSlot(BSTR slotName, VARIANT* atoms) {
    if (!atoms) return E_POINTER;
    return EntryProperty([&]() -> HRESULT { return ReturnTextArray(SlotLabels(BstrView(slotName)), atoms); });
}

HRESULT DictionaryBrowsingSingleEntry::get_MiscelaneousAttribute(BSTR, BSTR* value) { return ReturnText(u"", value); }

// ---------------------------------------------------------------- learning counts
// Counts are shown on a square-root scale of the linear value u in [-1, 1].

namespace {

long double Squared(long double count) { return count < 0 ? -count * count : count * count; }

// Values at or beyond either end are clamped before the root is taken, so the result stays within
// [-1, 1]. The root is taken of the magnitude, as a negative argument would give NaN.
float CountOf(long double u) {
    if (u >= 1) return 1.0f;
    if (u <= -1) return -1.0f;
    return static_cast<float>(u < 0 ? -std::sqrt(-u) : std::sqrt(u));
}

}  // namespace

// The search starts from the base form, so the result does not depend on which inflected form was
// looked up. If the name yields no form, the entry's own reading stands in, and callers always
// have a reading to work with.
FinePOS_EX DictionaryBrowsingSingleEntry::FinePOSForInflection(std::u16string_view inflection) const {
    const std::vector<FinePOS_EX> forms = InflectedFormsForName(finePOS_.BaseForm(), inflection);
    return forms.empty() ? finePOS_ : forms.front();
}

// Averages the two weights after scaling each by 32768: weights 16384 and 0 give (0.5 + 0) / 2 =
// 0.25, shown as count 0.5. Passing through the float count matters for put_LearningCount: a
// client that writes back the default it read gets exactly this value again, hence a weight of 0.
long double DictionaryBrowsingSingleEntry::DefaultLinear(std::u16string_view inflection) const {
    const FinePOS_EX fp = FinePOSForInflection(inflection);
    const long double u = (static_cast<long double>(fp.FinePOSWeight()) / 32768.0L +
                           static_cast<long double>(paraphrase_.ParaphraseWeight()) / 32768.0L) /
                          2.0L;
    // The default is read back from its count, as clients see it.
    return Squared(CountOf(u));
}

// The pointer may be null, and callers test it before use. It belongs to the dictionary of the
// given form, so the same form has to be used in the weight calls that follow.
Dictionary_EX::LearningInterface* DictionaryBrowsingSingleEntry::LearningOf(const FinePOS_EX& finePOS) {
    return finePOS.Entry().GetDictionary().GetLearningInterface(true);
}

// Called after the weight has been changed, so that a listener reading the count again sees the
// new value. If the name can't be had, the notification is dropped and the change stands.
void DictionaryBrowsingSingleEntry::NotifyChanged() {
    Bstr name;
    if (SUCCEEDED(get_dictionaryName(name.ReleaseAndGetAddressOf()))) {
        DictionaryBrowsingManager::NotifyDictionaryChanged(name.Str(), nullptr, nullptr);
    }
}

HRESULT DictionaryBrowsingSingleEntry::get_DefaultLearningCount(BSTR inflectionName, FLOAT* count) {
    if (!count) return E_POINTER;
    return EntryProperty([&]() -> HRESULT {
        *count = CountOf(DefaultLinear(BstrView(inflectionName)));
        return S_OK;
    });
}

// Starts from the default d and lets the first matching case decide: disabled, a stored weight,
// then the reading's own flags. If none applies, the default itself is shown.
HRESULT DictionaryBrowsingSingleEntry::get_LearningCount(BSTR inflectionName, FLOAT* count) {
    if (!count) return E_POINTER;
    return EntryProperty([&]() -> HRESULT {
        const std::u16string_view name = BstrView(inflectionName);
        const long double d = DefaultLinear(name);
        const FinePOS_EX fp = FinePOSForInflection(name);
        const bool off = paraphrase_.ParaphraseDomainOnly() || fp.FinePOSDomainOnly();
        const bool preferred = fp.Priority() == 4;
        long double u = d;
        if (Dictionary_EX::LearningInterface* learning = LearningOf(fp)) {
            float w = 0.0f;
            if (learning->IsDisabled(fp, paraphrase_)) {
                u = -1;
            } else if (learning->GetWeight(fp, paraphrase_, w)) {
                // A stored weight is the share of the way from d to an end of the scale: to 1 when
                // positive, to -1 when negative. With d = 0.25, w = 0.5 gives 0.625 and w = -0.5
                // gives -0.375; w = 0 leaves d.
                u = w >= 0 ? d + w * (1 - d) : d + w * (d + 1);
            } else if (off) {
                u = -1;
            } else if (preferred) {
                u = 1;
            }
        } else if (preferred) {
            u = 1;
        } else if (off) {
            u = -1;
        }
        *count = CountOf(u);
        return S_OK;
    });
}

HRESULT DictionaryBrowsingSingleEntry::put_LearningCount(BSTR inflectionName, FLOAT count) {
    if (!(count >= -1.0f && count <= 1.0f)) return E_INVALIDARG;  // NaN included
    return EntryProperty([&]() -> HRESULT {
        const std::u16string_view name = BstrView(inflectionName);
        const long double d = DefaultLinear(name);
        const FinePOS_EX fp = FinePOSForInflection(name);
        Dictionary_EX::LearningInterface* learning = LearningOf(fp);
        // With nowhere to keep a weight the call succeeds without effect, and no notification goes
        // out.
        if (!learning) return S_OK;
        const long double m = Squared(count);
        long double w = 0;
        if (m >= d) {
            // When d is 1, m can only be 1 as well, and the test avoids 0 / 0. The other branch
            // needs no such test: m < d with m at least -1 means d + 1 is above 0.
            w = 1 - d == 0 ? 0 : (m - d) / (1 - d);
        } else {
            w = (m - d) / (d + 1);
        }
        learning->SetWeight(fp, paraphrase_, static_cast<float>(w));
        NotifyChanged();
        return S_OK;
    });
}

// Drops the stored weight instead of writing 0, so get_LearningCount can fall through to the
// reading's flags again.
HRESULT DictionaryBrowsingSingleEntry::ResetLearningCount(BSTR inflectionName) {
    return EntryProperty([&]() -> HRESULT {
        const FinePOS_EX fp = FinePOSForInflection(BstrView(inflectionName));
        Dictionary_EX::LearningInterface* learning = LearningOf(fp);
        if (!learning) return S_OK;
        learning->ResetWeight(fp, paraphrase_);
        NotifyChanged();
        return S_OK;
    });
}

}  // namespace mv
