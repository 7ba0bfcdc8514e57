#pragma once
// Reads the text description of a compiled dictionary, one item a line,
// fields separated by tabs (texts in code page 932, used byte for byte):
//
//   number <n>                        dictionary number
//   domains <d> <d> ...               subject domains of the dictionary
//   entry <headword>                  a new entry
//   pos <name or #code> [options]     a reading of the last entry; options:
//       weight=<n> priority=<n> codes=<a>|<b>|<c> tags=<domain>:<value>,...
//       base=<entry number>.<reading number> (both counted from 1)
//       flagA flagB hidden domainOnly cannotBegin cannotEnd cannotBeginAndEnd
//   tr <translation> [options]        a translation of the last reading; options:
//       key=<n> weight=<n> class=<n> usage=<n> caseframe=<text> domains=<d>,... domainOnly
//       sem=<semantic feature text, e.g. "SUBJ human OBJ1 food">
//   gramform <word>                   a grammatical-form word
//   idiom <kind> <value> <text>       an idiom (kind 0-7)
//
// Empty lines and lines starting with # are skipped.

#include <istream>
#include <stdexcept>
#include <string>

#include "data/dictcompiler/compiled_dictionary_writer.h"

namespace mv::dictcompiler {

class SourceError : public std::runtime_error {
public:
    SourceError(int line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

DictionarySource ReadDictionarySource(std::istream& in);

}  // namespace mv::dictcompiler
