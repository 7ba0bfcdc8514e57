// Any bytes as a user dictionary file. The block file: walking every stream,
// reading each as an entry, checking it and deleting the first stream. The
// dictionary: opening it (header, indexes), walking every entry in both
// orders and looking each leader up. Every step ends in a file exception at
// worst.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/userdict/multi_stream_file.h"
#include "engine/userdict/ud_entry.h"
#include "engine/userdict/ud_exceptions.h"
#include "engine/userdict/ud_file_50.h"

namespace {

bool WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    return true;
}

void WalkBlockFile(const std::string& path) {
    try {
        mv::MultiStreamFile file(mv::UDFile_EX_50::kMagic, path, 0);
        for (int n = 0; n < 64; ++n) {
            file.SelectNextStream();
            if (file.CurrentStreamID() == 1) break;
            try {
                mv::UDEntryInOSS_EX entry = mv::UDEntryInOSS_EX::Read(file);
                entry.Check(nullptr);
            } catch (const mv::FileException&) {
            }
        }
        file.SelectNextStream();
        if (file.CurrentStreamID() != 1) file.DeleteStream(file.CurrentStreamID());
    } catch (const mv::FileException&) {
    }
}

template <class Iterator>
void Walk(Iterator it, mv::UDFile_EX_50& dictionary) {
    for (int n = 0; n < 256 && !it.AtEnd(); ++n, it.Next()) {
        try {
            const mv::UDEntryInOSS_EX entry = it.Current();
            dictionary.LookupInflections(mv::UDFile_EX_50::IndexText(entry, 0));
            for (auto same = dictionary.EntriesWithHeadword(entry.SourceInflection(0)); !same.AtEnd(); same.Next())
                same.Current();
        } catch (const mv::FileException&) {
        }
    }
}

void WalkDictionary(const std::string& path) {
    try {
        mv::UDFile_EX_50 dictionary(path, 0);
        Walk(dictionary.EntriesFrom(u""), dictionary);
        Walk(dictionary.LookupEntries(u""), dictionary);
    } catch (const mv::FileException&) {
    } catch (const mv::WrongFileVersion&) {
    } catch (const mv::WrongLanguagePair&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/mv_userdict_fuzz_" + std::to_string(::getpid()) + ".mvuej";
    if (!WriteInput(path, data, size)) return 0;
    WalkBlockFile(path);
    if (!WriteInput(path, data, size)) return 0;
    WalkDictionary(path);
    return 0;
}
