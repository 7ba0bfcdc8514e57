// What the writer refuses. What it writes is read back by the dictionary's
// own tests.

#include "data/dictcompiler/compiled_dictionary_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace mv::dictcompiler {
namespace {

// A minimal entry the writer accepts in both formats: one reading with a single empty translation.
// The tests start from it and change one thing at a time.
EntrySource Entry(const std::string& word) {
    FinePOSSource fp;
    fp.posCode = 22;
    fp.paraphrases.push_back(ParaphraseSource{});
    return {word, {fp}};
}

// One row of the table below: a label for failure messages, the format to write, and an edit
// applied in place to a valid source.
struct Refusal {
    const char* what;
    CompiledFormat format;
    std::function<void(DictionarySource&)> change;
};

// Each case breaks one limit of its format. Code 32768 and priority 8 sit just past the ranges
// 0-32767 and 0-7, and the 33 << 20 byte translation alone exceeds 32 MiB.
TEST(CompiledDictionaryWriter, RefusesWhatTheFormatCannotHold) {
    const Refusal cases[] = {
        {"1024 readings", CompiledFormat::k50,
         [](DictionarySource& s) { s.entries[0].finePOSes.resize(1024); }},
        {"255 readings in 4.0", CompiledFormat::k40,
         [](DictionarySource& s) { s.entries[0].finePOSes.resize(255); }},
        {"64 translations", CompiledFormat::k50,
         [](DictionarySource& s) { s.entries[0].finePOSes[0].paraphrases.resize(64); }},
        {"code 32768", CompiledFormat::k50, [](DictionarySource& s) { s.entries[0].finePOSes[0].posCode = 32768; }},
        {"priority 8", CompiledFormat::k50, [](DictionarySource& s) { s.entries[0].finePOSes[0].priority = 8; }},
        {"101-byte code", CompiledFormat::k50,
         [](DictionarySource& s) { s.entries[0].finePOSes[0].grammarCodes[1] = std::string(101, 'c'); }},
        {"49-byte code in 4.0", CompiledFormat::k40,
         [](DictionarySource& s) { s.entries[0].finePOSes[0].grammarCodes[0] = std::string(49, 'c'); }},
        {"begin-and-end flag in 4.0", CompiledFormat::k40,
         [](DictionarySource& s) { s.entries[0].finePOSes[0].cannotBeginAndEndSentence = true; }},
        {"domain 59 in 4.0", CompiledFormat::k40, [](DictionarySource& s) { s.domains.Add(59); }},
        {"base form out of range", CompiledFormat::k50,
         [](DictionarySource& s) { s.entries[1].finePOSes[0].baseForm = FinePOSRef{5, 0}; }},
        {"inflected base form", CompiledFormat::k50,
         [](DictionarySource& s) {
             // Both readings lose their translations first, because translations on an inflected
             // form are refused by themselves and would hide what is tested here. The two readings
             // then name each other as base form, so neither base is a plain one.
             s.entries[1].finePOSes[0].paraphrases.clear();
             s.entries[1].finePOSes[0].baseForm = FinePOSRef{0, 0};
             s.entries[0].finePOSes[0].paraphrases.clear();
             s.entries[0].finePOSes[0].baseForm = FinePOSRef{1, 0};
         }},
        {"translations on an inflected form", CompiledFormat::k50,
         [](DictionarySource& s) { s.entries[1].finePOSes[0].baseForm = FinePOSRef{0, 0}; }},
        {"NUL in a headword", CompiledFormat::k50,
         [](DictionarySource& s) { s.entries[0].headword = std::string("a\0b", 3); }},
        {"over 32 MiB", CompiledFormat::k50,
         [](DictionarySource& s) { s.entries[0].finePOSes[0].paraphrases[0].translation = std::string(33 << 20, 't'); }},
    };
    for (const Refusal& c : cases) {
        // Built anew for every case, so one edit cannot leak into the next. Two entries are needed
        // because the base-form cases edit the second one.
        DictionarySource source;
        source.entries = {Entry("one"), Entry("two")};
        // Shows that the unedited source is accepted in this very format, so the throw expected
        // below can only come from the edit.
        EXPECT_NO_THROW(WriteCompiledDictionary(source, c.format)) << c.what;
        c.change(source);
        EXPECT_THROW(WriteCompiledDictionary(source, c.format), std::invalid_argument) << c.what;
    }
}

TEST(CompiledDictionaryWriter, EqualTextsAreStoredOnce) {
    DictionarySource source;
    // Three entries share a headword, yet the first and the last occurrence in the bytes must be
    // at the same offset, which rules out a second copy.
    source.entries = {Entry("same"), Entry("same"), Entry("same")};
    std::string three = WriteCompiledDictionary(source);
    EXPECT_EQ(three.find("same"), three.rfind("same"));
}

}  // namespace
}  // namespace mv::dictcompiler
