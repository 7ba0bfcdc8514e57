#pragma once
// The engine's user-dictionary services: files through the process's table of
// open user dictionaries, dictionary lists through the preferences object.

#include "engine/base/user_dictionary_services.h"

namespace mv {

class EngineUserDictionaryServices final : public UserDictionaryServices {
public:
    IDispatch* OpenUserDictionaryDispatch(const std::u16string& path, int mode) override;
    std::vector<std::string> GetDictionaryListFromPreferences(IUnknown* preferences) override;
    bool IsTMADictionaryItem(IUnknown* preferences, const std::string& item) override;
};

// The process's instance.
UserDictionaryServices& TheUserDictionaryServices();

// Lets the table make user-dictionary file objects and sends the reports of
// user-entry checks through the engine's error reporting. Once per process.
void InstallUserDictionaryServices();

}  // namespace mv
