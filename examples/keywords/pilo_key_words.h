#pragma once
// The important-words engine's classes: CPiloKeyWords, one database opening
// and look-up per object, and PiloVIWVersion, the program's version. Every
// object holds one module lock for its lifetime.

#include <cstdint>
#include <limits>
#include <string>

#include "examples/keywords/key_word_database.h"
#include "interfaces/keywords.h"
#include "interfaces/keywords_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/error_info.h"

namespace mv::keywords {

class CPiloKeyWords final : public atl::DispatchObject<atl::DispatchImpl<IPiloKeyWords>, ISupportErrorInfo> {
public:
    // The memory the database may take before it is read from the file instead.
    explicit CPiloKeyWords(std::uint64_t memoryLimit = std::numeric_limits<std::uint64_t>::max())
        : database_(memoryLimit) {}

    // A null or empty path opens "VIW.db" (string 101) beside the program.
    HRESULT StartVIWEngine(BSTR inString) override;
    HRESULT FindFirst(BSTR inString) override;
    HRESULT FindNext(INT* outNO, BSTR* outIndexWord, BSTR* outEngWord, INT* outPOS, BSTR* outJpnWord,
                     BSTR* outEngSentence, BSTR* outJpnSentence, INT* outRank) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    const KeyWordDatabase& database() const { return database_; }

    // The program's folder ("/" at the end), where the default database lies.
    static std::string ProgramFolder();

private:
    atl::ServerLock moduleLock_;
    KeyWordDatabase database_;
};

class PiloVIWVersion final : public atl::DispatchObject<atl::DispatchImpl<IPiloVersion>, ISupportErrorInfo> {
public:
    // The program file's path, FileDescription and FileVersion ("--" when missing).
    HRESULT GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    atl::ServerLock moduleLock_;
};

ComPtr<IClassFactory> MakeKeyWordsClassFactory();
ComPtr<IClassFactory> MakeVersionClassFactory();

}  // namespace mv::keywords
