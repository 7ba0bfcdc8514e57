// The manager's aids for entry editors: English inflections and a guess of a
// word's part of speech, and the Japanese editor's two menus (postpositions
// and inflection choices). Stateless; names are compared exactly.

#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/browsing_names.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/english_entry_inflection.h"
#include "engine/dictionary/generic_entries.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/dictionary_loading.h"
#include "engine/userdict/case_frame_rules.h"
#include "engine/userdict/japanese_inflection_rules.h"
#include "engine/userdict/ud_pos_templates.h"
#include "platform/com/bstr.h"

namespace mv {

namespace {

// The code of a name in an editor table; E_INVALIDARG for an unknown one.
int CodeOf(std::u16string_view table, BSTR name) {
    // EditorCodeOfName answers an optional, so a name missing from the table is told apart from a
    // name whose code is 0.
    const std::optional<int> code = EditorCodeOfName(table, BstrView(name));
    // Thrown instead of returned so that callers can use the code inline; the calls all sit in
    // lambdas run by MappingEntryPoint.
    if (!code) throw HRESULT{E_INVALIDARG};
    return *code;
}

// JPOSChoices.
constexpr LONG kJPOSBadEnding = 0;
// The one answer that comes with a filled choice array.
constexpr LONG kJPOSOk = 1;
// The rules applied and asked nothing, so the editor has no menu to show.
constexpr LONG kJPOSNoQuery = 2;
// The starting value in GetJPOSMenu, kept for a status that is neither 0 nor
// kNoJapaneseInflectionRule.
constexpr LONG kJPOSOther = 3;

// The engine's system dictionary, or an empty one when it cannot be opened
// (the rules then inflect alone).
Dictionary_EX InflectionDictionary() {
    try {
        return OpenDefaultSystemDictionary(nullptr);
    } catch (...) {
        return Dictionary_EX::CreateTemporaryDictionary();
    }
}

}  // namespace

// Inflects in narrow text and widens the result. An empty word succeeds with a null result, before
// any dictionary is opened.
HRESULT DictionaryBrowsingManager::CreateInflection(BSTR originalWord, BSTR inflection, BSTR* inflected) {
    if (!inflected) return E_POINTER;
    *inflected = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        const std::u16string_view word = BstrView(originalWord);
        if (word.empty()) return S_OK;
        // Unlike CodeOf, an unknown inflection name is no error here: it is taken as code 2.
        const int code = EditorCodeOfName(u"english inflection", BstrView(inflection)).value_or(2);
        const std::string narrow = WideToNarrowString(std::u16string(word).c_str());
        const std::string text = InflectEnglishEntryText(narrow, code, InflectionDictionary());
        return ReturnText(MultiByteToWideString(text.c_str()), inflected);
    });
}

// Turns the flag bits of the suffix rules into one part of speech by a fixed precedence. The base
// form stays null when the rules give none.
HRESULT DictionaryBrowsingManager::POSGuess(BSTR originalWord, BSTR* guessedPOS, BSTR* guessedBaseForm) {
    if (!guessedPOS || !guessedBaseForm) return E_POINTER;
    *guessedPOS = nullptr;
    *guessedBaseForm = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        const std::string word = WideToNarrowString(std::u16string(BstrView(originalWord)).c_str());
        std::uint16_t flags = 0;
        std::optional<std::string> base;
        GuessPOSFromSuffix(flags, base, word.c_str());
        // Verb survives only when bit 8 is set and bits 1, 2 and 4 are clear. Flags 8 give Verb,
        // 12 give Noun, 9 give Adjective, and 0 gives Noun.
        const char16_t* pos = u"Verb";
        if (flags & 1) {
            pos = u"Adjective";
        } else if (flags & 2) {
            pos = u"Adverb";
        } else if ((flags & 4) || !(flags & 8)) {
            pos = u"Noun";
        }
        // Built before either output is written, so that running out of memory here leaves both
        // outputs null.
        Bstr baseForm;
        if (base) {
            baseForm = Bstr(std::u16string_view(MultiByteToWideString(base->c_str())));
            if (!baseForm.Get()) return E_OUTOFMEMORY;
        }
        // After this succeeds only a Detach remains, which cannot fail, so the two outputs are set
        // together.
        const HRESULT result = ReturnText(pos, guessedPOS);
        if (FAILED(result)) return result;
        *guessedBaseForm = baseForm.Detach();
        return S_OK;
    });
}

// Builds a key from the names and lists its postpositions. A subtype name that the part of speech
// does not use may be unknown without causing an error.
HRESULT DictionaryBrowsingManager::GetKanaPostpositionMenuForPOS(BSTR pos, BSTR verbSubType, BSTR prepositionType,
                                                                 BSTR adjSubtype, VARIANT* menuItemName) {
    if (!menuItemName) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        UDPOSKey key;
        // Decoded first because its code decides which one of the subtype names is looked at.
        key.grossPOS = CodeOf(u"pos", pos);
        // Only the subtype the part of speech uses is read.
        if (key.grossPOS == 4) key.verbSubtype = CodeOf(u"verb subtype", verbSubType);
        if (key.grossPOS == 1) key.adjectiveSubtype = CodeOf(u"adjective subtype", adjSubtype);
        if (key.grossPOS == 6) key.prepositionSubtype = CodeOf(u"preposition type", prepositionType);
        std::vector<std::u16string> items;
        for (const std::string& item : PostpositionChoicesForEntry(key)) items.push_back(MultiByteToWideString(item.c_str()));
        return ReturnTextArray(items, menuItemName);
    });
}

// Classifies the Japanese text by the inflection rules. Both outputs are written at the very end,
// so an unknown name or another thrown failure leaves them untouched.
HRESULT DictionaryBrowsingManager::GetJPOSMenu(BSTR pos, BSTR verbSubType, BSTR prepositionType, BSTR adjSubtype,
                                               BSTR japanese, LONG* jposChoice, VARIANT* choiceBuf) {
    if (!jposChoice || !choiceBuf) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT {
        // Every name is checked, whatever the part of speech.
        const int adjective = CodeOf(u"adjective subtype", adjSubtype);
        const int preposition = CodeOf(u"preposition type", prepositionType);
        const int verb = CodeOf(u"verb subtype", verbSubType);
        const int gross = CodeOf(u"pos", pos);
        const std::int32_t code = LookupUDPOSCode(gross, verb, preposition, adjective);
        const std::string text = WideToNarrowString(std::u16string(BstrView(japanese)).c_str());
        int question = kNoQuestion;
        JapaneseInflectionCandidates forms;
        const int status = GetJapaneseInflectionForms(question, forms, code, text);
        Variant choices;
        LONG choice = kJPOSOther;
        // The order matters: a missing rule is a bad ending, status 0 without a question needs no
        // menu, and status 0 with a question brings the forms.
        if (status == kNoJapaneseInflectionRule) {
            choice = kJPOSBadEnding;
        } else if (status == 0 && question == kNoQuestion) {
            choice = kJPOSNoQuery;
        } else if (status == 0) {
            std::vector<std::u16string> texts;
            for (const std::string& form : forms) {
                // The first empty form ends the list: two filled forms followed by an empty one
                // give a menu of two.
                if (form.empty()) break;
                texts.push_back(MultiByteToWideString(form.c_str()));
            }
            choices = WideStringsToBSTRArrayVariant(texts);
            choice = kJPOSOk;
        }
        // VariantInit overwrites without releasing, so the caller must pass a variant that owns
        // nothing.
        VariantInit(choiceBuf);
        choices.Detach(choiceBuf);
        *jposChoice = choice;
        return S_OK;
    });
}

}  // namespace mv
