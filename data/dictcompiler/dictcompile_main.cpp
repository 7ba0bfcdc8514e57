// dictcompile: builds a compiled dictionary from its text description.
//   dictcompile [--format 4.0] <source.txt> <output>

#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>

#include "data/dictcompiler/compiled_dictionary_writer.h"
#include "data/dictcompiler/dictionary_source_reader.h"

// Exit status tells the caller which side failed: 2 for a bad command line, 1 for a source that
// cannot be read or a dictionary that cannot be built or written, 0 for success.
int main(int argc, char** argv) {
    using namespace mv::dictcompiler;
    CompiledFormat format = CompiledFormat::k50;
    int arg = 1;
    // With argc > 2, argv[2] exists before it is compared. A lone --format skips this branch and
    // ends at the usage message, since 2 - 1 is not 2.
    if (argc > 2 && std::strcmp(argv[1], "--format") == 0) {
        if (std::strcmp(argv[2], "4.0") == 0) {
            format = CompiledFormat::k40;
        } else if (std::strcmp(argv[2], "5.0") != 0) {
            std::cerr << "dictcompile: unknown format " << argv[2] << "\n";
            return 2;
        }
        arg = 3;
    }
    if (argc - arg != 2) {
        std::cerr << "usage: dictcompile [--format 4.0|5.0] <source.txt> <output>\n";
        return 2;
    }
    try {
        // Binary mode hands the code page 932 bytes over unchanged; the reader strips a trailing
        // carriage return itself.
        std::ifstream in(argv[arg], std::ios::binary);
        if (!in) {
            std::cerr << "dictcompile: cannot read " << argv[arg] << "\n";
            return 1;
        }
        DictionarySource source = ReadDictionarySource(in);
        WriteCompiledDictionaryFile(source, argv[arg + 1], format);
    } catch (const std::exception& error) {
        std::cerr << "dictcompile: " << argv[arg] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
