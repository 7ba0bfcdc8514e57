/*
 * Connects the user-dictionary code to the engine's open-file table, preferences object and error
 * reporting. The service methods mostly forward to those parts, and the installer registers the
 * file-object support and the error reporter once per process. Both the dictionary openers and the
 * translation services call the installer, so neither depends on the other having run first.
 */
#include "engine/server/engine_user_dictionary_services.h"

#include <mutex>
#include <optional>

#include "engine/base/narrow_string_utils.h"
#include "engine/server/dictionary_list_prefs.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "engine/server/translation_error_helper.h"
#include "engine/userdict/com/ud_entry_validation.h"
#include "engine/userdict/com/ud_file_object.h"
#include "interfaces/engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

void ReportThroughEngine(IUnknown* errorObject, LONG severity, LONG code, const VARIANT& details,
                         const std::u16string* summary) {
    // The details travel as the first of the four message arguments. A null summary becomes no
    // summary at all, which stays distinct from an empty one.
    ITranslationErrorHelper(errorObject)
        .ReportError(severity, code, &details, nullptr, nullptr, nullptr,
                     summary ? std::optional<std::u16string>(*summary) : std::nullopt);
}

}  // namespace

IDispatch* EngineUserDictionaryServices::OpenUserDictionaryDispatch(const std::u16string& path, int mode) {
    // The mv:: is needed: unqualified, the name would find this method and recurse without end.
    return mv::OpenUserDictionaryDispatch(path, mode);
}

std::vector<std::string> EngineUserDictionaryServices::GetDictionaryListFromPreferences(IUnknown* preferences) {
    return DictionaryListPrefs::GetDictionaryListFromPreferences(PrefsInterfaceWrapper(preferences));
}

// A preferences object with the newer interface decides for itself, and its failure is thrown as
// an HRESULT. Only a null object or one lacking that interface leads to the test of the ".TMA"
// ending.
bool EngineUserDictionaryServices::IsTMADictionaryItem(IUnknown* preferences, const std::string& item) {
    ComPtr<ITranslationPreferences2> newer;
    if (preferences &&
        SUCCEEDED(preferences->QueryInterface(IID_ITranslationPreferences2, newer.ReleaseAndGetVoidAddressOf())) &&
        newer) {
        Bstr name(ToWide(item, CP_ACP));
        LONG valid = 0;
        const HRESULT hr = newer->IsTMADictionaryName(name.Get(), &valid);
        if (FAILED(hr)) throw hr;
        return valid != 0;
    }
    return EndsWithNoCase(item, ".TMA");
}

UserDictionaryServices& TheUserDictionaryServices() {
    static auto* services = new EngineUserDictionaryServices;
    return *services;
}

void InstallUserDictionaryServices() {
    static std::once_flag once;
    std::call_once(once, [] {
        InstallUserDictionaryFiles();
        InstallUDErrorReporter(&ReportThroughEngine);
    });
}

}  // namespace mv
