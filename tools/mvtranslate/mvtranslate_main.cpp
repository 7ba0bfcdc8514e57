// Translates English text with the engine and prints what the engine returns.
//
//   mvtranslate "Hello. How are you?"
//   echo "Hello." | mvtranslate
//
// The engine is the one built beside this program: its server library is
// loaded and asked for the engine's class object directly, so nothing is
// registered and a registered engine of another build is not picked up by
// mistake. Only when no library lies beside the program is the registered
// engine activated. The engine's reports go to standard error.

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"

namespace {

using namespace mv;

// Prints each report of the engine on standard error and remembers whether
// one was an error, so that a failed run never exits as a success.
class ErrorPrinter final : public atl::DispatchObject<atl::DispatchImpl<ITranslationError>> {
public:
    static constexpr LONG kSeverityError = 3;

    bool SawError() const { return sawError_.load(); }

    HRESULT LogError(LONG severity, LONG code, VARIANT, VARIANT, VARIANT, VARIANT, BSTR summary) override {
        if (severity >= kSeverityError) sawError_.store(true);
        std::cerr << "mvtranslate: engine report (severity " << severity << ", code " << code << ")";
        if (summary) std::cerr << ": " << ToNarrow(BstrView(summary), CP_UTF8);
        std::cerr << '\n';
        return S_OK;
    }

private:
    std::atomic<bool> sawError_{false};
};

using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);

HRESULT CreateEngine(ComPtr<ITranslationEngine2>& engine) {
    char self[4096] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    const std::filesystem::path library = std::filesystem::path(self).parent_path() / "libTenzoEngine.so";
    if (std::filesystem::exists(library)) {
        HMODULE module = LoadLibraryA(library.c_str());
        if (!module) return CO_E_SERVER_EXEC_FAILURE;
        // The library stays loaded for the rest of the process.
        const auto entry = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
        if (!entry) return CO_E_ERRORINDLL;
        ComPtr<IClassFactory> factory;
        HRESULT result = entry(CLSID_TranslationEngine, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf());
        if (FAILED(result)) return result;
        return factory->CreateInstance(nullptr, IidOf<ITranslationEngine2>(), engine.ReleaseAndGetVoidAddressOf());
    }
    return CoCreateInstance(CLSID_TranslationEngine, nullptr, CLSCTX_LOCAL_SERVER, IidOf<ITranslationEngine2>(),
                            engine.ReleaseAndGetVoidAddressOf());
}

int Translate(const std::string& text) {
    ComPtr<ITranslationEngine2> engine;
    HRESULT result = CreateEngine(engine);
    if (FAILED(result) || !engine) {
        std::fprintf(stderr, "mvtranslate: the engine could not be created (0x%08X)\n",
                     static_cast<unsigned>(result));
        return 1;
    }
    ComPtr<ErrorPrinter> errors = MakeComObject<ErrorPrinter>();
    const std::u16string wide = ToWide(text, CP_UTF8);
    BSTR source = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    BSTR translated = nullptr;
    result = engine->Translate1(source, static_cast<ITranslationError*>(errors.Get()), &translated);
    SysFreeString(source);
    if (FAILED(result)) {
        std::fprintf(stderr, "mvtranslate: translation failed (0x%08X)\n", static_cast<unsigned>(result));
        return 1;
    }
    std::cout << ToNarrow(BstrView(translated), CP_UTF8) << '\n';
    SysFreeString(translated);
    return errors->SawError() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    mv::SetCommandLine(argc, argv);
    std::string text;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            if (i > 1) text += ' ';
            text += argv[i];
        }
    } else {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        std::fputs("mvtranslate: COM could not be started\n", stderr);
        return 1;
    }
    const int status = Translate(text);
    CoUninitialize();
    return status;
}
