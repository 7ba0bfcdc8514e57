/*
 * Supplies the default ways of opening dictionaries and archives, and holds the one set of openers
 * the process shares. Callers take a shared pointer to the current set and call its virtual
 * methods, so an installed subclass can redirect them. The set is read and swapped under a mutex,
 * but opening a file happens outside that lock. A caller still holding the old set keeps it alive
 * through a later swap.
 */
#include "engine/server/dictionary_openers.h"

#include <mutex>

#include "engine/base/paths.h"
#include "engine/base/stdfile.h"
#include "engine/base/user_dictionary_services.h"
#include "engine/dictionary/open_compiled_dictionary.h"
#include "engine/memory/tbe_dictionary.h"
#include "engine/dictionary/user/com/com_ud_file_object.h"
#include "engine/dictionary/user/user_dictionary.h"
#include "engine/server/dictionary_loading.h"
#include "engine/server/engine_directory.h"
#include "engine/server/engine_user_dictionary_services.h"
#include "engine/userdict/com/ud_file_object.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/errors.h"

namespace mv {

namespace {

// Allocated on first use and never destroyed, so code running during static initialization or
// process exit can still lock it.
std::mutex& OpenersMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<DictionaryOpeners>& Openers() {
    static auto* openers = new std::shared_ptr<DictionaryOpeners>(std::make_shared<DictionaryOpeners>());
    return *openers;
}

}  // namespace

// Beside the engine's code: the engine program's folder, also when a client
// loaded the engine's server library into its own process.
std::string DictionaryOpeners::BuiltInSystemDictionaryPath() {
    return EngineDirectory() + std::string(kBuiltInSystemDictionaryName);
}

Dictionary_EX DictionaryOpeners::OpenCompiledDictionary(const std::string& path) {
    std::string resolved;
    try {
        // Whatever stops the resolving reaches the caller as a FileException naming the path as it
        // was given. The opening stays outside the try, so its own exceptions pass through
        // unchanged.
        ResolveShortcuts(path.c_str(), resolved);
    } catch (...) {
        throw FileException(path, 0);
    }
    return mv::OpenCompiledDictionary(OpenFileReadOnly(resolved.c_str()));
}

Dictionary_EX DictionaryOpeners::OpenUserDictionary(const std::u16string& path, bool modifiable, bool learning) {
    ComPtr<IDispatch> file;
    // Must precede the open, which relies on the services installed here; repeated calls do
    // nothing more.
    InstallUserDictionaryServices();
    *file.GetAddressOf() = OpenUserDictionaryDispatch(path, UserDictionaryServices::kRead);
    Dictionary_EX dictionary = OpenUserDictionaryObject(file.Get(), modifiable);
    if (learning) SetUserDictionaryLearning(dictionary, true);
    return dictionary;
}

ArchiveRepHandle DictionaryOpeners::OpenArchive(const std::string& path, std::uint16_t number) {
    return TBE_Archive::OpenArchive(path, number);
}

std::shared_ptr<DictionaryOpeners> CurrentDictionaryOpeners() {
    std::lock_guard guard(OpenersMutex());
    return Openers();
}

std::shared_ptr<DictionaryOpeners> InstallDictionaryOpeners(std::shared_ptr<DictionaryOpeners> openers) {
    if (!openers) openers = std::make_shared<DictionaryOpeners>();
    std::lock_guard guard(OpenersMutex());
    std::swap(Openers(), openers);
    return openers;
}

}  // namespace mv
