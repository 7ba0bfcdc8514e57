// The built-in transfer rules (data/transfer/rules.txt) on trees in the shape the English
// grammar gives them (Japanese order, particle nodes made): particles, predicate tails and
// the conjugation of each Japanese category, in the polite and the plain style.
#include <gtest/gtest.h>

#include <string>

#include "engine/generation/text/romaji_converter.h"
#include "engine/generation/transfer/generation_driver.h"
#include "engine/generation/transfer/tests/tree_notation.h"
#include "platform/win32/codepage.h"

namespace mv {
namespace {

constexpr int kDa = 21;
constexpr int kDesu = 22;

// The texts of the tree in output order, romaji turned into kana, as UTF-8.
void Collect(const GenerationNode* node, std::string& out) {
    for (; node != nullptr; node = node->nextSibling) {
        if (node->text) out += *node->text;
        Collect(node->firstChild, out);
    }
}

std::string Utf8(const std::string& sjis) { return ToNarrow(ToWide(sjis, 932), CP_UTF8); }
std::string Sjis(const std::string& utf8) { return ToNarrow(ToWide(utf8, CP_UTF8), 932); }

// Feature strings of the verb-like nodes: "name=features" pairs, first match in pre-order.
GenerationNode* Find(GenerationNode* node, const std::string& name) {
    for (; node != nullptr; node = node->nextSibling) {
        if (CategoryNameOf(node->categoryCode) == name) return node;
        if (GenerationNode* found = Find(node->firstChild, name)) return found;
    }
    return nullptr;
}

struct Case {
    const char* what;
    const char* tree;         // texts in UTF-8; {…} keeps Japanese as it is
    const char* features;     // "CATEGORY=features;..." for the words that carry tense or form
    const char* polite;
    const char* plain;
};

class BuiltInRulesTest : public ::testing::TestWithParam<Case> {
protected:
    std::string Translate(const Case& c, int politeness) {
        GenerationTree root = trees.Tree(Sjis(c.tree));
        std::string features = c.features;
        while (!features.empty()) {
            const std::size_t end = features.find(';');
            const std::string pair = features.substr(0, end);
            features = end == std::string::npos ? "" : features.substr(end + 1);
            const std::size_t equals = pair.find('=');
            GenerationNode* node = Find(root.get(), pair.substr(0, equals));
            EXPECT_NE(node, nullptr) << pair;
            if (node) node->SetFeatureString(0, pair.substr(equals + 1));
        }
        GenerationPassContext context;
        context.options.values[0] = politeness;
        TransferAndSynthesize(root.get(), context);
        std::string romaji;
        Collect(root.get(), romaji);
        return Utf8(RomajiToKanaString(romaji));
    }
    test::TreeNotation trees;
};

TEST_P(BuiltInRulesTest, PoliteAndPlain) {
    const Case& c = GetParam();
    EXPECT_EQ(Translate(c, kDesu), c.polite) << c.what;
    EXPECT_EQ(Translate(c, kDa), c.plain) << c.what;
}

const Case kCases[] = {
    {"copula", "S(S0(NP'(NP(NP(PRN%N:{彼})) Nom) VP(NP(N%N:{先生}) BE)) PRD)", "BE=S1", "彼は先生です。",
     "彼は先生だ。"},
    {"verb, present", "S(S0(NP'(NP(NP(PRN%N:{私})) Nom) VP(NP(NP(N%N:{りんご}) Acc) VT01%VV:{食べ}-)) PRD)",
     "VT01=S1", "私はりんごを食べます。", "私はりんごを食べる。"},
    {"verb, past", "S(S0(NP'(NP(NP(PRN%N:{彼})) Nom) VP(NP(NP(N%N:{手紙}) Acc) VT01%VCk:{書}k-)) PRD)", "VT01=C2",
     "彼は手紙を書きました。", "彼は手紙を書いた。"},
    {"negation", "S(S0(NP'(NP(NP(PRN%N:{彼})) Nom) VP(VP(VI01%Vku:{来}-) NEG AUX)) PRD)", "AUX=S2;VI01=P1I0",
     "彼は来ませんでした。", "彼は来なかった。"},
    {"progressive", "S(S0(NP'(NP(NP(PRN%N:{私})) Nom) VP(VP(NP(NP(N%N:{本}) Acc) VT01%VCm:{読}m-) BE)) PRD)",
     "BE=S1;VT01=0_G", "私は本を読んでいます。", "私は本を読んでいる。"},
    {"adjective", "S(S0(NP'(NP(NP(N%N:{山})) Nom) VP(ADJP(ADJ%ADJ:{高}-) BE)) PRD)", "BE=S1;N=XXXXXXXXXXX1XXX", "山は高いです。",
     "山は高い。"},
    {"adjective, negated past", "S(S0(NP'(NP(NP(N%N:{山})) Nom) VP(BENEG(ADJP(ADJ%ADJ:{高}-) NEG) BE)) PRD)",
     "BE=S2;N=XXXXXXXXXXX1XXX", "山は高くありませんでした。", "山は高くなかった。"},
    {"attributive", "S(S0(NP'(NP(NP(PRN%N:{私})) Nom) VP(NP(NP(ADJP(ADJ%ADJ:{赤}-) NP(N%N:{車})) Acc) "
                    "VT01%VCw:{買}w-)) PRD)",
     "VT01=C2", "私は赤い車を買いました。", "私は赤い車を買った。"},
    {"question", "S(Q0(SMALLS(NP'(NP(NP(PRN%N:{あなた})) Nom) VP(NP(NP(N%N:{音楽}) Acc) VT01%Vsu:{勉強}su-)) AUX) "
                 "QMARK)",
     "AUX=S1;VT01=P1I0", "あなたは音楽を勉強しますか。", "あなたは音楽を勉強するの？"},
    {"request", "S(S02(VP(NP(NP(N%N:{窓}) Acc) VT01%VV:{開け}-)) PRD)", "VT01=P1I0", "窓を開けてください。",
     "窓を開けてください。"},
    {"can", "S(S0(NP'(NP(NP(PRN%N:{私})) Nom) VP(VP(VI01%VCg:{泳}g-) AUXCAN)) PRD)", "AUXCAN=S1;VI01=P1I0",
     "私は泳ぐことができます。", "私は泳ぐことができる。"},
    // The grammar hangs will, may, must and should under BE1, which carries their tense.
    {"must", "S(S0(NP'(NP(NP(PRN%N:{私})) Nom) VP(VP(VI01%VCg:{泳}g-) BE1(AUXMUST))) PRD)", "BE1=C1;VI01=P1I0",
     "私は泳がなければなりません。", "私は泳がなければならない。"},
    {"may", "S(S0(NP'(NP(NP(PRN%N:{私})) Nom) VP(VP(VI01%VCg:{泳}g-) BE1(AUXMAY))) PRD)", "BE1=C1;VI01=P1I0",
     "私は泳ぐかもしれません。", "私は泳ぐかもしれない。"},
    {"will", "S(S0(NP'(NP(NP(PRN%N:{私})) Nom) VP(VP(VI01%VCg:{泳}g-) BE1(AUXWILL))) PRD)", "BE1=C1;VI01=P1I0",
     "私は泳ぎます。", "私は泳ぐ。"},
    {"there is", "S(S0(THERE VPI(NP'(NP(N%N:{猫}) Nom) BE)) PRD)", "BE=S1", "猫があります。", "猫がある。"},
};

INSTANTIATE_TEST_SUITE_P(Predicates, BuiltInRulesTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace mv
