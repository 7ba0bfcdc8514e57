// sysdict_coverage: reads English text on standard input and lists the words
// that find no reading in a compiled dictionary, looked up through the same
// rewriting stack as a translation run (morphology, case matching, hyphens).
//   sysdict_coverage <dictionary.sdej> < text
// Lines starting with # are skipped; of tab-separated lines only the first
// field is read. Exit status 1 when a word has no reading.

#include <cctype>
#include <exception>
#include <iostream>
#include <set>
#include <string>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/open_compiled_dictionary.h"

namespace {

bool HasReading(const mv::Dictionary_EX& stack, const std::string& word) {
    for (auto entry = stack.Lookup(word); !entry.AtEnd(); entry.Next()) {
        if (!entry.Current().FinePOSes().AtEnd()) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: sysdict_coverage <dictionary.sdej> < text\n";
        return 2;
    }
    try {
        const mv::Dictionary_EX stack = mv::Dictionary_EX::MakeRewritingComposite({mv::OpenCompiledDictionaryFile(argv[1])});
        std::set<std::string> words, missing;
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty() || line[0] == '#') continue;
            line = line.substr(0, line.find('\t'));
            std::string word;
            for (std::size_t i = 0; i <= line.size(); ++i) {
                const char c = i < line.size() ? line[i] : ' ';
                // Letters, digits and inner apostrophes or hyphens make a word.
                if (std::isalnum(static_cast<unsigned char>(c)) ||
                    ((c == '\'' || c == '-') && !word.empty() && i + 1 < line.size() &&
                     std::isalpha(static_cast<unsigned char>(line[i + 1])))) {
                    word += c;
                } else if (!word.empty()) {
                    words.insert(word);
                    word.clear();
                }
            }
        }
        for (const std::string& w : words) {
            if (!HasReading(stack, w)) missing.insert(w);
        }
        std::cout << words.size() << " distinct words, " << missing.size() << " without a reading\n";
        for (const std::string& w : missing) std::cout << "  " << w << "\n";
        return missing.empty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "sysdict_coverage: " << error.what() << "\n";
        return 2;
    }
}
