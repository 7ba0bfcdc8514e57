// Any bytes as a user dictionary file: opening, walking every stream, reading
// each as an entry, checking it and deleting the first stream must end in a
// file exception at worst.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/userdict/multi_stream_file.h"
#include "engine/userdict/ud_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/mv_userdict_fuzz_" + std::to_string(::getpid()) + ".mvuej";
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    } else {
        return 0;
    }
    try {
        mv::MultiStreamFile file(0x2FAD0807, path, 0);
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
    return 0;
}
