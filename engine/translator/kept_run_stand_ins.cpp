#include "engine/translator/kept_run_stand_ins.h"

#include <algorithm>

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"

namespace mv {

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiLetterOrDigit(char16_t c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9'); }

// Letters no English word holds and a digit: read as an address, the text is
// written unchanged, and no translation holds it by chance.
std::u16string StandInText(std::size_t index) {
    // Digits go in at position 4, lowest first, each pushing the earlier ones right: index 11
    // makes n 12, which gives "qzxv2" and then "qzxv12".
    std::u16string text = u"qzxv";
    for (std::size_t n = index + 1; n > 0; n /= 10) text.insert(text.begin() + 4, static_cast<char16_t>(u'0' + n % 10));
    return text;
}

}  // namespace

KeptRunStandIns::~KeptRunStandIns() {
    if (generator_ == nullptr || store_ == nullptr || !generator_->Recycling()) return;
    for (const Run& run : runs_) ReleaseToken(run.standIn, *generator_, *store_);
}

bool KeptRunStandIns::StandIn(std::vector<Token>& tokens) {
    std::size_t words = 0;
    std::size_t plain = 0;
    bool kept = false;
    for (Token token : tokens) {
        if (TokenTypeOf(token) == tokentype::NoTranslate) {
            kept = true;
            ++words;
            continue;
        }
        const std::u16string_view text = IsTextTokenType(TokenTypeOf(token)) ? store_->TextOf(token) : u"";
        // A token that is not text has an empty text here, so it is skipped together with
        // punctuation and counts as no word.
        if (std::none_of(text.begin(), text.end(), IsAsciiLetterOrDigit)) continue;
        ++words;
        plain += std::all_of(text.begin(), text.end(),
                             [](char16_t c) { return IsAsciiLetter(c) || c == u'\'' || c == u'-'; });
    }
    if (!kept) return true;
    // Kept runs count as words but not as plain ones. Two plain words and two runs pass, as 4 < 4
    // is false; one plain word and two runs do not, as 2 < 3.
    if (plain * 2 < words) return false;
    for (Token& token : tokens) {
        if (TokenTypeOf(token) != tokentype::NoTranslate) continue;
        Run run{token, generator_->NewToken(tokentype::InternetName), StandInText(runs_.size())};
        store_->SetText(run.standIn, run.text.data(), run.text.size());
        token = run.standIn;
        runs_.push_back(std::move(run));
    }
    return true;
}

Token KeptRunStandIns::Original(Token token) const {
    const auto run = std::find_if(runs_.begin(), runs_.end(), [token](const Run& r) { return r.standIn == token; });
    return run == runs_.end() ? token : run->run;
}

// These tokens are not filed in runs_, so the destructor leaves them alone: they go out with the
// translation.
Token KeptRunStandIns::NewWord(std::u16string_view text) const {
    const Token token = generator_->NewToken(tokentype::Word);
    store_->SetText(token, text.data(), text.size());
    return token;
}

void KeptRunStandIns::Restore(std::vector<Token>& output, std::vector<WordCorrespondence>& correspondences) const {
    for (WordCorrespondence& c : correspondences) {
        for (Token& token : c.sourceTokens) token = Original(token);
    }
    for (const Run& run : runs_) {
        std::size_t at = 0;
        std::size_t found = std::u16string_view::npos;
        for (; at < output.size(); ++at) {
            if (TokenTypeOf(output[at]) != tokentype::Word) continue;
            found = store_->TextOf(output[at]).find(run.text);
            if (found != std::u16string_view::npos) break;
        }
        if (at == output.size()) {
            output.push_back(run.run);
            continue;
        }
        const Token written = output[at];
        // This is a copy, so the pieces cut from it do not depend on the store while NewWord
        // writes to it.
        const std::u16string text(store_->TextOf(written));
        std::vector<Token> replacement;
        if (found > 0) replacement.push_back(NewWord(std::u16string_view(text).substr(0, found)));
        replacement.push_back(run.run);
        if (found + run.text.size() < text.size()) {
            replacement.push_back(NewWord(std::u16string_view(text).substr(found + run.text.size())));
        }
        output.erase(output.begin() + static_cast<std::ptrdiff_t>(at));
        output.insert(output.begin() + static_cast<std::ptrdiff_t>(at), replacement.begin(), replacement.end());
        // The words the translation wrote for the stand-in are the run.
        for (WordCorrespondence& c : correspondences) {
            const auto target = std::find(c.targetTokens.begin(), c.targetTokens.end(), written);
            if (target == c.targetTokens.end()) continue;
            c.targetTokens.erase(target);
            c.targetTokens.insert(c.targetTokens.end(), replacement.begin(), replacement.end());
        }
    }
}

}  // namespace mv
