#pragma once
// Small compiled dictionaries written by the dictionary writer for tests.

#include <string>
#include <vector>

#include "data/dictcompiler/compiled_dictionary_writer.h"
#include "engine/dictionary/dictionary_ex.h"
#include "testsupport/temp_dir.h"

namespace mv::testing {

using dictcompiler::CompiledFormat;
using dictcompiler::DictionarySource;
using dictcompiler::EntrySource;
using dictcompiler::FinePOSSource;
using dictcompiler::ParaphraseSource;

// Writes the dictionary into the folder and opens it through the opener.
Dictionary_EX OpenWritten(const TempDir& dir, const DictionarySource& source,
                          CompiledFormat format = CompiledFormat::k50, const std::string& name = "test.sdej");

// An entry with one reading of the named part of speech and one translation.
EntrySource SimpleEntry(const std::string& headword, const char* pos = "N", const std::string& translation = "x");

// The headwords an iterator delivers, in order.
std::vector<std::string> Headwords(ForwardIterator<Entry_EX> it);

template <class T>
std::vector<T> Collect(ForwardIterator<T> it) {
    std::vector<T> all;
    for (; !it.AtEnd(); it.Next()) all.push_back(it.Current());
    return all;
}

// Number of open descriptors of this process.
int OpenDescriptorCount();

}  // namespace mv::testing
