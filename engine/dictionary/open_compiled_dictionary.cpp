/*
 * Opens compiled dictionaries from a path or a descriptor, handing the shared opener one factory
 * for each format.
 */
#include "engine/dictionary/open_compiled_dictionary.h"

#include <fcntl.h>

#include "engine/base/compiled_dictionary_opener.h"
#include "engine/base/file_exceptions.h"
#include "engine/dictionary/compiled_dictionary.h"

namespace mv {

Dictionary_EX OpenCompiledDictionary(int fd) {
    return OpenCompiledDictionary<Dictionary_EX>(
        fd, [](int descriptor) { return Dictionary_EX(new DictionaryRep_EX_50Compiled(descriptor)); },
        [](int descriptor) { return Dictionary_EX(new DictionaryRep_EX_40Compiled(descriptor)); });
}

Dictionary_EX OpenCompiledDictionaryFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Nothing may come between the failed open and this call, since another system call could
    // change errno.
    if (fd < 0) ThrowFileErrorFromErrno(path.c_str());
    return OpenCompiledDictionary(fd);
}

}  // namespace mv
