/*
 * Puts the database look-up and the program's version strings behind COM interfaces. Query and
 * record texts pass between UTF-16 and CP_SJIS, while paths and version strings use CP_ACP. The
 * open database and the look-up position belong to the object, so a client calls StartVIWEngine,
 * then FindFirst, then FindNext until it stops giving S_OK.
 */
#include "examples/keywords/pilo_key_words.h"

#include "examples/applet/version_strings.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/resources.h"

namespace mv::keywords {
namespace {

constexpr UINT kDatabaseNameString = 101;

// The length is passed on, so a NUL inside the text does not cut it short. The receiver of the
// string frees it.
BSTR NewBstr(const std::string& text, UINT codePage) {
    const std::u16string wide = ToWide(text, codePage);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// A null BSTR counts as an empty string.
std::u16string_view View(BSTR text) {
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

std::string DefaultDatabase() {
    char name[256];
    // When the string cannot be loaded only the folder is left as the path, and Open refuses that.
    const int length = LoadStringA(ThisModule(), kDatabaseNameString, name, sizeof name);
    return CPiloKeyWords::ProgramFolder() + std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace

std::string CPiloKeyWords::ProgramFolder() {
    // The server's code lies beside its program, in-process and out.
    char path[4096];
    // A result as large as the buffer means the path was cut off; it is then treated as empty, and
    // so is the folder. Otherwise "/opt/x/lib.so" gives "/opt/x/".
    const DWORD length = GetModuleFileNameA(ThisModule(), path, sizeof path);
    const std::string module(path, length < sizeof path ? length : 0);
    const auto slash = module.find_last_of('/');
    return slash == std::string::npos ? std::string() : module.substr(0, slash + 1);
}

HRESULT CPiloKeyWords::StartVIWEngine(BSTR inString) {
    const std::u16string_view given = View(inString);
    const std::string path = given.empty() ? DefaultDatabase() : ToNarrow(given, CP_ACP);
    // S_FALSE passes SUCCEEDED, so callers have to compare with S_OK to notice that nothing
    // opened.
    return database_.Open(path) ? S_OK : S_FALSE;
}

HRESULT CPiloKeyWords::FindFirst(BSTR inString) {
    return database_.FindFirst(ToNarrow(View(inString), CP_SJIS)) ? S_OK : S_FALSE;
}

HRESULT CPiloKeyWords::FindNext(INT* outNO, BSTR* outIndexWord, BSTR* outEngWord, INT* outPOS, BSTR* outJpnWord,
                                BSTR* outEngSentence, BSTR* outJpnSentence, INT* outRank) {
    // Tested before the database moves on, so a call with a null pointer does not use up a hit.
    if (!outNO || !outIndexWord || !outEngWord || !outPOS || !outJpnWord || !outEngSentence || !outJpnSentence ||
        !outRank)
        return E_POINTER;
    KeyWordHit hit;
    // S_FALSE covers both the end of the look-up and a record that does not parse; the outputs are
    // not written in either case.
    if (database_.FindNext(hit) != KeyWordDatabase::Next::kHit) return S_FALSE;
    *outNO = hit.record.number;
    *outIndexWord = NewBstr(hit.indexWord, CP_SJIS);
    *outEngWord = NewBstr(hit.record.engWord, CP_SJIS);
    *outPOS = hit.record.pos;
    *outJpnWord = NewBstr(hit.record.jpnWord, CP_SJIS);
    *outEngSentence = NewBstr(hit.record.engSentence, CP_SJIS);
    *outJpnSentence = NewBstr(hit.record.jpnSentence, CP_SJIS);
    *outRank = hit.record.rank;
    return S_OK;
}

HRESULT CPiloKeyWords::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IID_IPiloKeyWords ? S_OK : S_FALSE; }

HRESULT PiloVIWVersion::GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) {
    if (!bstrTitle || !bstrPath || !bstrVersion) return E_POINTER;
    const std::string path = applet::ProgramFilePath();
    std::string version, description;
    applet::ReadVersionStrings(path, version, description);
    *bstrTitle = NewBstr(description, CP_ACP);
    *bstrPath = NewBstr(path, CP_ACP);
    *bstrVersion = NewBstr(version, CP_ACP);
    return S_OK;
}

HRESULT PiloVIWVersion::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IID_IPiloVersion ? S_OK : S_FALSE; }

ComPtr<IClassFactory> MakeKeyWordsClassFactory() { return atl::ClassFactory<CPiloKeyWords>::Create(); }
ComPtr<IClassFactory> MakeVersionClassFactory() { return atl::ClassFactory<PiloVIWVersion>::Create(); }

}  // namespace mv::keywords
