#pragma once
// The character-set names that the page decoding knows (lower case), each
// with its Windows code page, sorted by the names' bytes. Generated from
// data/charset_names.txt; constant, so threads read it freely.

#include <span>

namespace mv::page {

struct CharsetName {
    const char* name;
    int codePage;
};

std::span<const CharsetName> CharsetNameTable();

}  // namespace mv::page
