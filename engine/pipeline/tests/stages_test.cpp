// Stage wiring and ownership, compound tokens and the part-of-speech
// retriever.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/pos_retriever.h"
#include "engine/pipeline/stage_chain.h"
#include "engine/pipeline/tests/pipeline_test_support.h"

namespace mv {
namespace {

using testing::ScriptedSource;

// Holds back every Word until the next non-Word arrives, then hands the
// held words out first.
class HoldingFilter : public Filter {
public:
    // The log is held by reference and written in the destructor, so it has to outlive the filter.
    HoldingFilter(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    ~HoldingFilter() override { log_.push_back(name_); }
    // Reads on until a token is ready to go out. EOF is a non-Word too, so it flushes the held
    // words and ends the loop. For a, b and an EndOfSentence the first call reads all three,
    // returns a and leaves the other two queued.
    Token NextToken() override {
        while (ready_.empty()) {
            Token token = link_->NextToken();
            if (TokenTypeOf(token) == tokentype::Word) {
                held_.push_back(token);
                continue;
            }
            ready_.insert(ready_.end(), held_.begin(), held_.end());
            held_.clear();
            // The token that ended the wait goes in behind the held words, just as it came behind
            // them from the link.
            ready_.push_back(token);
        }
        Token token = ready_.front();
        ready_.pop_front();
        return token;
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
    std::deque<Token> held_;
    std::deque<Token> ready_;
};

class LoggedSource : public ScriptedSource {
public:
    LoggedSource(TokenIdGenerator& g, TokenTextStore& s, std::vector<std::string>& log) : ScriptedSource(g, s), log_(log) {}
    ~LoggedSource() override { log_.push_back("head"); }

private:
    std::vector<std::string>& log_;
};

class Collector : public TerminalConsumer {
public:
    Collector(std::vector<std::string>& log, std::vector<Token>& seen) : log_(log), seen_(seen) {}
    ~Collector() override { log_.push_back("tail"); }
    // Moves one token per call. EOF returns false and is not stored, so it doesn't count in the
    // size the test checks.
    bool Pump() override {
        Token token = Source()->NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) {
            return false;
        }
        seen_.push_back(token);
        return true;
    }

private:
    std::vector<std::string>& log_;
    std::vector<Token>& seen_;
};

TEST(StageChain, WiresStagesAndDestroysThemInReverseOrder) {
    std::vector<std::string> log;
    std::vector<Token> seen;
    {
        // The inner scope destroys the chain while log and seen are still alive, so the
        // destructors can write their names and the order can be checked afterwards.
        StageChain chain;
        auto& source = chain.SetHead(std::make_unique<LoggedSource>(chain.Generator(), chain.TextStore(), log));
        // These tokens are made with the chain's own generator and store, which is why their text
        // can be read back from chain.TextStore() below.
        source.Text(u"a").Text(u"b").Bare(tokentype::EndOfSentence).Text(u"c");
        auto& first = chain.Append(std::make_unique<HoldingFilter>(log, "first"));
        auto& second = chain.Append(std::make_unique<HoldingFilter>(log, "second"));
        EXPECT_EQ(first.Link(), &source);
        EXPECT_EQ(second.Link(), static_cast<Producer*>(&first));
        EXPECT_EQ(second.GetTokenTextStore(), &chain.TextStore());
        auto& tail = chain.SetTail(std::make_unique<Collector>(log, seen));
        EXPECT_EQ(tail.Source(), static_cast<Producer*>(&second));
        chain.Run();
        // Words queued when EOF arrived still come out, in order, before it.
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(chain.TextStore().TextOf(seen[3]), u"c");
    }
    // Each stage points at the one before it, so destruction runs from the tail to the head and no
    // stage outlives its link.
    EXPECT_EQ(log, (std::vector<std::string>{"tail", "second", "first", "head"}));
}

TEST(StageChain, RefusesStagesOutOfPlace) {
    std::vector<std::string> log;
    StageChain chain;
    // A filter needs a stage to link to, and Run needs a wired chain, so both calls on the empty
    // chain must throw.
    EXPECT_THROW(chain.Append(std::make_unique<HoldingFilter>(log, "orphan")), std::logic_error);
    EXPECT_THROW(chain.Run(), std::logic_error);
}

TEST(CompoundTokenDatabase, KeyedBySerialAndFirstListWins) {
    TokenIdGenerator generator;
    CompoundTokenDatabase database;
    Token compound = generator.NewToken(tokentype::Word);
    std::vector<Token> parts = {generator.NewToken(tokentype::Word), generator.NewToken(tokentype::Space)};
    // A marker value: a lookup that finds nothing has to return false and leave the caller's
    // vector as it was.
    std::vector<Token> untouched = {42};
    EXPECT_FALSE(database.GetComponents(compound, untouched));
    EXPECT_EQ(untouched, std::vector<Token>{42});

    database.SetComponents(compound, parts);
    // A second list for the same token is dropped, while AppendComponent still adds to the first.
    // That call and the lookup below use a retyped token, which works because only the serial is
    // the key.
    database.SetComponents(compound, {generator.NewToken(tokentype::Tab)});
    database.AppendComponent(RetypeToken(compound, tokentype::Number), 7);
    std::vector<Token> got;
    ASSERT_TRUE(database.GetComponents(RetypeToken(compound, tokentype::InternetName), got));
    EXPECT_EQ(got, (std::vector<Token>{parts[0], parts[1], 7}));
}

class POSRetrieverTest : public ::testing::Test {
protected:
    Token Tag(std::uint32_t type) { return generator.NewToken(type); }
    Token Word() { return generator.NewToken(tokentype::Word); }

    TokenIdGenerator generator;
    TokenTextStore store;
    CompoundTokenDatabase sentences;
    POSSettingTable table;
};

TEST_F(POSRetrieverTest, PassesTokensOnAndRecordsTaggedStretches) {
    ScriptedSource source(generator, store);
    source.Text(u"x").Bare(tokentype::EndOfSentence).Text(u"y").Bare(tokentype::EndOfSentence);
    Token firstEnd = source.Tokens()[1];
    Token secondEnd = source.Tokens()[3];

    Token w1 = Word(), w2 = Word(), w3 = Word();
    // <noun> w1 <verbphrase> w2 </> w3 </>  and a literal over the same words as a noun.
    sentences.SetComponents(firstEnd, {Tag(tokentype::POSNoun), w1, Tag(tokentype::POSVerbPhrase), w2,
                                       Tag(tokentype::EndPOSVerbPhrase), w3, Tag(tokentype::EndPOSNoun),
                                       Tag(tokentype::POSLiteral), w1, w2, Tag(tokentype::POSNoun),
                                       Tag(tokentype::EndPOSNoun), w3, Tag(tokentype::EndPOSLiteral)});
    sentences.SetComponents(secondEnd, {Word(), Tag(tokentype::POSVerb), Word()});  // never closed

    POSRetriever retriever(&source, &generator, &sentences, &table);
    std::vector<Token> out = testing::DrainTokens(retriever);
    // Tokens() holds no EOF and the drain drops it, so equality means the retriever passed each
    // token on unchanged.
    EXPECT_EQ(out, source.Tokens());

    // The second sentence has no closed tag, so it leaves no entry at all, not even an empty one.
    ASSERT_EQ(table.size(), 1u);
    const auto& records = table.at(TokenSerialOf(firstEnd));
    ASSERT_EQ(records.size(), 4u);
    // A record is written when its tag closes, so the inner verb phrase with w2 comes before the
    // noun around it with w1, w2 and w3. Tags are left out of the token lists, and the noun closed
    // at once inside the literal gives a record with no tokens.
    EXPECT_EQ(records[0].code, 0x0042);
    EXPECT_EQ(records[0].tokens, std::vector<Token>{w2});
    EXPECT_EQ(records[1].code, 0x0001);
    EXPECT_EQ(records[1].tokens, (std::vector<Token>{w1, w2, w3}));
    EXPECT_EQ(records[2].code, 0x0001);
    EXPECT_TRUE(records[2].tokens.empty());
    // Same words as the noun two records back: only the last record merges.
    EXPECT_EQ(records[3].code, 0x8000);
    EXPECT_EQ(records[3].tokens, (std::vector<Token>{w1, w2, w3}));
}

TEST_F(POSRetrieverTest, LiteralOverTheSameWordsMergesIntoThePreviousRecord) {
    ScriptedSource source(generator, store);
    source.Bare(tokentype::EndOfSentence);
    Token end = source.Tokens()[0];
    Token w1 = Word(), w2 = Word();
    // The retyped w1 keeps its serial, so the literal still covers the same words as the noun
    // phrase.
    sentences.SetComponents(end, {Tag(tokentype::POSNounPhrase), w1, w2, Tag(tokentype::EndPOSNounPhrase),
                                  Tag(tokentype::POSLiteral), RetypeToken(w1, tokentype::Number), w2,
                                  Tag(tokentype::EndPOSLiteral)});
    POSRetriever retriever(&source, &generator, &sentences, &table);
    testing::DrainTokens(retriever);
    const auto& records = table.at(TokenSerialOf(end));
    ASSERT_EQ(records.size(), 1u);
    // The merge joins the literal's 0x8000 to the noun phrase's 0x0041 in one record, and no
    // second record is written.
    EXPECT_EQ(records[0].code, 0x8041);
}

}  // namespace
}  // namespace mv
