#pragma once
// The element state of a marked-up text, recorded just before translation:
// every token in order with the element open around it, which end tag
// closed which start tag, and which markup must come out directly before
// which token. The annotator reads it back by token serial to put the
// markup around the translated words; the open elements at the end of a
// text can be saved as texts and primed into the next translation.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/pipeline/filter.h"
#include "engine/pipeline/token.h"

namespace mv {

class MarkupTags;
class TokenIdGenerator;
class TokenTextStore;

// The rules the element state follows: the multilingual product line's, or
// the add-in line's, under which a META tag that declares a character set or
// locale is not recorded, a start tag first closes the open elements that may
// not contain it, and an end tag that closes nothing is not recorded.
enum class MarkupLineRules { kMultilingual, kAddIn };

class HTMLStateRecord {
public:
    // Elements nested deeper than this are kept as text, as browsers keep
    // their trees, so that no nesting costs more than its length.
    static constexpr std::uint32_t kMaxOpenElements = 200;

    // Nothing is owned; the store may be null (markup then has no text).
    HTMLStateRecord(MarkupTags* tags, TokenTextStore* store, TokenIdGenerator* generator);

    void SetLineRules(MarkupLineRules rules) { rules_ = rules; }
    MarkupLineRules LineRules() const { return rules_; }

    void SetTextStore(TokenTextStore* store) { store_ = store; }
    void SetGenerator(TokenIdGenerator* generator) { generator_ = generator; }

    void Record(Token token);

    // The tokens of the elements around the token, outermost first (the
    // token itself excluded); false when the token was never recorded.
    bool OpenChain(Token token, std::vector<Token>& chain) const;
    bool EndTagOf(Token startTag, Token* endTag) const;
    // Names the elements around a recorded token: tokens with equal keys
    // have the same open chain. False when the token was never recorded.
    struct ChainKey {
        std::int64_t entry = -1;
        std::uint32_t serial = 0;
        bool operator==(const ChainKey&) const = default;
    };
    bool ChainOf(Token token, ChainKey* key) const;
    // The markup to emit before the token, in order; false when none.
    bool AttachedMarkup(Token token, std::vector<Token>& markup) const;
    // Drops every end tag with the start tag it closed.
    void RemoveMatchedPairs(std::vector<Token>& tokens) const;
    // The tokens recorded before the closing token back to the previous
    // EndOfSentence; empty when the closing token was not recorded.
    std::vector<Token> SentenceTokens(Token closing) const;

    // The open elements, outermost first, then an empty Word when no
    // markup is pending; empty when no element is open.
    std::vector<Token> Snapshot();
    std::vector<std::u16string> SnapshotTexts();
    // Starts afresh from saved texts.
    void LoadSnapshot(const std::vector<std::u16string>& texts);

    // Classification through the tag table.
    bool IsMarkup(Token token, std::u16string_view* text = nullptr) const;
    bool IsStartTag(Token token) const;
    bool IsEndTag(Token token) const;
    bool IsEmptyElement(Token token) const;
    bool IsBlank(Token token) const;
    bool IsRealText(Token token) const;

    std::size_t Size() const { return entries_.size(); }

    // Whether the record still refers to the token.
    bool Holds(Token token) const { return index_.count(TokenSerialOf(token)) != 0; }
    // Lets go of what the record keeps about the text up to the closing
    // token of a sentence the client has received, except what later text
    // may still reach: the elements open around it, their end tags, markup
    // attached to what is kept, and the tokens `held` (the output's open
    // elements). The tokens let go of are added to `dropped`. The work is
    // done only once the record has grown well past what it kept last time.
    void ForgetBefore(Token closing, const std::vector<Token>& held, std::vector<Token>& dropped);

private:
    static constexpr std::int64_t kNone = -1;
    static constexpr Token kNoPending = 0xFFFFFF00u;

    struct Entry {
        Token token;
        std::int64_t parent;
        // The entry's place among all ever recorded: stays when others go.
        std::int64_t id = 0;
        // Open elements around the token.
        std::uint32_t depth = 0;
        // Markup nested too deep, kept where it stands like text.
        bool asText = false;
    };

    bool Opens(Token token) const;
    std::int64_t Append(Token token, std::int64_t parent, bool asText = false);
    std::int64_t Find(Token token) const;
    void Attach(Token key, Token markup);
    void AddEndTag(Token endTag);
    void CloseElement(std::int64_t start);
    // Closes the open elements, innermost first, until one may contain the
    // start tag about to be opened.
    void CloseUncontainable(Token startTag);
    // Attaches the token at `at` to the first non-blank token after it, or
    // makes it pending when only blanks follow.
    void AttachOrHold(std::int64_t at);
    void Prune();
    std::u16string_view TextOf(Token token) const;

    MarkupTags* tags_;
    TokenTextStore* store_;
    TokenIdGenerator* generator_;
    std::vector<Entry> entries_;
    // Serial to the newest entry of that serial.
    std::unordered_map<std::uint32_t, std::int64_t> index_;
    std::map<std::uint32_t, Token> endTags_;
    std::map<std::uint32_t, Token> attached_;
    // The names of the start tags kept as text, innermost last, a run of
    // the same name as one: their end tags are text too. Only the name is
    // kept, since pages that never close an element pile up thousands.
    struct DeepRun {
        std::u16string name;
        std::uint64_t count = 0;
    };
    std::vector<DeepRun> tooDeep_;
    Token pending_ = kNoPending;
    std::int64_t current_ = kNone;
    std::int64_t nextId_ = 0;
    std::size_t keptLastTime_ = 0;
    MarkupLineRules rules_ = MarkupLineRules::kMultilingual;
};

// Shows every token to the record on its way to the translator. Markup
// that the scheme marks DONTCOPY is not recorded, so it never comes back;
// under the add-in line's rules neither is a META start tag that mentions
// "charset" or "ms.locale".
class HTMLStateRecorder : public Filter {
public:
    HTMLStateRecorder(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store,
                      HTMLStateRecord* record);

    Token NextToken() override;
    virtual bool IsRecordedTag(Token token) const;

private:
    MarkupTags* tags_;
    HTMLStateRecord* record_;
};

}  // namespace mv
