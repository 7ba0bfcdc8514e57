/*
 * Picks and spells the forms of a reading from its grammar codes, and conjugates its Japanese
 * translation. On the English side the visible forms are filtered by single letters at fixed
 * positions of their first code, and each one kept is then spelled like a headword, with its
 * particle words added. The Japanese side is a separate path that strips the stored markers and
 * conjugates what remains. Nothing is kept between calls.
 */
#include "engine/browsing/result_entry_inflections.h"

#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_pos_names.h"
#include "engine/dictionary/grammar_categories.h"
#include "engine/dictionary/japanese_inflection.h"

namespace mv {

namespace {

// The length is tested first, so a code too short for the position answers false instead of being
// read past its end.
bool HasAt(std::string_view code, std::size_t position, char letter) {
    return code.size() > position && code[position] == letter;
}

// Whether a form whose first grammar code is this serves the inflection.
bool Serves(std::u16string_view inflection, std::string_view code) {
    // Singular is recognised by the absence of a leading 'P', so an empty code serves it, and so
    // does "S", which serves "3rd Person" as well.
    if (inflection == u"Singular") return code.empty() || code[0] != 'P';
    if (inflection == u"Plural") return HasAt(code, 0, 'P');
    if (inflection == u"Infinitive") return HasAt(code, 2, 'I');
    if (inflection == u"Past") return HasAt(code, 1, '2');
    if (inflection == u"Past Participle") return HasAt(code, 3, 'D');
    if (inflection == u"3rd Person") return HasAt(code, 0, 'S');
    if (inflection == u"Present Participle") return HasAt(code, 2, 'G');
    // These names put no condition on the code, so each form that is not hidden serves them. They
    // must match letter for letter as spelled here; an unknown name serves nothing and gives an
    // empty list.
    for (std::u16string_view every :
         {u"Adjective Base Form", u"Adjective Comparitive", u"Adjective Superlative", u"Adverb Base Form",
          u"Conjunction Base Form", u"Preposition Base Form", u"Prepositional Phrase Base Form", u"Special POS",
          u"Match Any Inflection"}) {
        if (inflection == every) return true;
    }
    return false;
}

}  // namespace

std::vector<FinePOS_EX> InflectedFormsForName(const FinePOS_EX& finePOS, std::u16string_view inflection) {
    std::vector<FinePOS_EX> forms;
    for (ForwardIterator<FinePOS_EX> it = finePOS.InflectedForms(); !it.AtEnd(); it.Next()) {
        const FinePOS_EX form = it.Current();
        if (form.IsHiddenForm()) continue;
        GrammarCodeFields codes;
        form.GrammarCodes(codes);
        if (Serves(inflection, codes[0])) forms.push_back(form);
    }
    return forms;
}

std::vector<std::u16string> SourceInflectionTexts(const FinePOS_EX& finePOS, std::u16string_view inflection) {
    std::vector<std::u16string> texts;
    for (const FinePOS_EX& form : InflectedFormsForName(finePOS, inflection)) texts.push_back(SourceTextOfFinePOS(form));
    return texts;
}

std::u16string SourceTextOfFinePOS(const FinePOS_EX& finePOS) {
    std::u16string text = ToWideString(finePOS.Entry().KeyText().c_str());
    const std::string name = POSCodeName(finePOS);
    if (name.empty() || !(name[0] == 'V' || name == "ADJ04" || name == "ADJ05" || name == "ADJ06")) return text;
    GrammarCodeFields codes;
    finePOS.GrammarCodes(codes);
    // For the headword "put", a second code "up_with" gives "put up with". The blank required
    // before a matching ending keeps "what" with the code "at" from passing as complete: it
    // becomes "what at".
    for (int i = 1; i <= 2; ++i) {
        if (codes[i][0] == '\0') continue;
        std::u16string words = ToWideString(codes[i]);
        for (char16_t& c : words) {
            if (c == u'_') c = u' ';
        }
        // A headword stored as the whole phrase ("look at") already reads so.
        if (text.size() > words.size() && text.ends_with(words) && text[text.size() - words.size() - 1] == u' ')
            continue;
        text += u' ';
        text += words;
    }
    return text;
}

// The markers are stripped before conjugation, so that the inflection works on the bare word and
// they do not end up in the text shown.
std::u16string InflectedTranslationText(const Paraphrase_EX& paraphrase, std::string_view form) {
    const int gross = GrossPOSOfCategory(paraphrase.FinePOSOfParaphrase().POSCode());
    const int kind = gross < 0 ? 255 : gross;
    const std::string word = StripJapaneseMorphologyMarkers(paraphrase.StoredTranslation());
    return ToWideString(InflectJapaneseWord(word, paraphrase.ConjugationClass(), kind, form).c_str());
}

}  // namespace mv
