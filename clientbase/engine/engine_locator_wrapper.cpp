/*
 * Reaches the installed translation engines through the locator's COM object and turns its VARIANT
 * arrays and strings into C++ containers. A locator wrapper lists pairs, languages and engine
 * names, and an engine name leads to specification wrappers, from which the engine itself is
 * obtained. The W methods do the COM work; the A methods convert arguments and results around
 * them. Failed calls are thrown as HRESULTs, except that a locator that cannot be created throws
 * its own error type.
 */
#include "clientbase/engine/engine_locator_wrapper.h"

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/win32/codepage.h"

namespace mv::client {

namespace {

constexpr DWORD kAnyContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

// Both directions use the system's ANSI code page. Characters outside it do not survive, so a name
// that is listed through an A method and passed back through another must be representable there;
// the W methods avoid this.
std::string Ansi(const std::u16string& text) { return ToNarrow(text, CP_ACP); }
std::u16string Wide(const std::string& text) { return ToWide(text, CP_ACP); }

std::vector<std::string> AnsiList(const std::vector<std::u16string>& texts) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const std::u16string& text : texts) out.push_back(Ansi(text));
    return out;
}

// The array a VARIANT holds, with its lower bound and element count, kept
// accessed while the reader lives.
class ArrayReader {
public:
    explicit ArrayReader(const VARIANT& value) {
        if (!(V_VT(&value) & VT_ARRAY)) throw E_INVALIDARG;
        array_ = V_ARRAY(&value);
        // At indexes the data as one flat run, so only one-dimensional arrays are accepted.
        if (!array_ || SafeArrayGetDim(array_) != 1) throw E_INVALIDARG;
        LONG lower = 0;
        LONG upper = -1;
        Check(SafeArrayGetLBound(array_, 1, &lower));
        Check(SafeArrayGetUBound(array_, 1, &upper));
        // Bounds are inclusive: 0 to 2 gives 3 elements, and an empty array, 0 to -1, gives 0. The
        // comparison keeps the subtraction from yielding a negative count.
        count_ = upper >= lower ? static_cast<std::size_t>(upper - lower + 1) : 0;
        Check(SafeArrayGetVartype(array_, &type_));
        // Access is taken last because the destructor does not run when a constructor throws; a
        // failing check after it would leave the array locked.
        Check(SafeArrayAccessData(array_, &data_));
    }
    ~ArrayReader() {
        if (data_) SafeArrayUnaccessData(array_);
    }
    ArrayReader(const ArrayReader&) = delete;
    ArrayReader& operator=(const ArrayReader&) = delete;

    std::size_t Count() const { return count_; }
    VARTYPE Type() const { return type_; }
    template <class T>
    const T& At(std::size_t i) const {
        // The index counts from the start of the data whatever the lower bound is. Nothing checks
        // T or the range here, so the caller must match T to Type() and stay below Count().
        return static_cast<const T*>(data_)[i];
    }

private:
    SAFEARRAY* array_ = nullptr;
    std::size_t count_ = 0;
    VARTYPE type_ = VT_EMPTY;
    void* data_ = nullptr;
};

ComPtr<IDispatch> DispatchOf(IUnknown* object) {
    ComPtr<IDispatch> dispatch;
    if (object) object->QueryInterface(IidOf<IDispatch>(), dispatch.ReleaseAndGetVoidAddressOf());
    return dispatch;
}

}  // namespace

// Converts each element to IDispatch and keeps positions: an element that is null, or offers no
// IDispatch, becomes a null entry instead of being left out. The pointers are gathered while the
// reader still holds the array accessed.
std::vector<ComPtr<IDispatch>> SafeArrayToObjectVector(const VARIANT& value) {
    ArrayReader array(value);
    std::vector<ComPtr<IDispatch>> objects;
    objects.reserve(array.Count());
    for (std::size_t i = 0; i < array.Count(); ++i) {
        switch (array.Type()) {
            case VT_DISPATCH:
                objects.emplace_back(array.At<IDispatch*>(i));
                break;
            case VT_UNKNOWN:
                objects.push_back(DispatchOf(array.At<IUnknown*>(i)));
                break;
            case VT_VARIANT: {
                const VARIANT& element = array.At<VARIANT>(i);
                // In an array of VARIANTs each element carries its own type, so objects of both
                // kinds may be mixed; other contents give a null entry.
                if (V_VT(&element) == VT_DISPATCH) objects.emplace_back(V_DISPATCH(&element));
                else if (V_VT(&element) == VT_UNKNOWN) objects.push_back(DispatchOf(V_UNKNOWN(&element)));
                else objects.emplace_back();
                break;
            }
            default:
                // Tested per element, so an empty array of an unsupported type gives an empty
                // vector and no error.
                throw DISP_E_BADVARTYPE;
        }
    }
    return objects;
}

EngineSpecWrapper::EngineSpecWrapper(IDispatch* specification) : object_(specification) {
    // An object without the specification interface is accepted here; the failure shows only when
    // a property is read.
    if (object_) specification_ = object_.As<ITranslationEngineSpecification>();
}

// Shared by the string properties: the caller names the getter as a pointer to member, and it is
// called on the held interface. Both a missing interface and a failing getter throw.
std::u16string EngineSpecWrapper::Read(Property property) const {
    if (!specification_) throw E_NOINTERFACE;
    Bstr text;
    Check(((*specification_).*property)(text.ReleaseAndGetAddressOf()));
    return text.Str();
}

std::u16string EngineSpecWrapper::FullNameW() const { return Read(&ITranslationEngineSpecification::get_FullName); }
std::string EngineSpecWrapper::FullNameA() const { return Ansi(FullNameW()); }
std::u16string EngineSpecWrapper::MajorVersionNameW() const {
    return Read(&ITranslationEngineSpecification::get_MajorVersionName);
}
std::string EngineSpecWrapper::MajorVersionNameA() const { return Ansi(MajorVersionNameW()); }
std::u16string EngineSpecWrapper::LanguagePairW() const {
    return Read(&ITranslationEngineSpecification::get_LanguagePair);
}
std::string EngineSpecWrapper::LanguagePairA() const { return Ansi(LanguagePairW()); }
std::u16string EngineSpecWrapper::SourceLanguageW() const {
    return Read(&ITranslationEngineSpecification::get_SourceLanguage);
}
std::string EngineSpecWrapper::SourceLanguageA() const { return Ansi(SourceLanguageW()); }
std::u16string EngineSpecWrapper::TargetLanguageW() const {
    return Read(&ITranslationEngineSpecification::get_TargetLanguage);
}
std::string EngineSpecWrapper::TargetLanguageA() const { return Ansi(TargetLanguageW()); }
std::string EngineSpecWrapper::PreferencesEditorProgIDA() const {
    return Ansi(Read(&ITranslationEngineSpecification::get_PreferencesEditorProgID));
}
std::string EngineSpecWrapper::DictionaryBrowserProgIDA() const {
    return Ansi(Read(&ITranslationEngineSpecification::get_DictionaryBrowserProgID));
}
std::string EngineSpecWrapper::UserDictionaryEditorProgIDA() const {
    return Ansi(Read(&ITranslationEngineSpecification::get_UserDictionaryEditorProgID));
}

ComPtr<IDispatch> EngineSpecWrapper::GetRemoteTranslationEngine() const {
    // Needed because the call below would otherwise go through a null pointer for an empty
    // wrapper.
    if (!specification_) throw E_NOINTERFACE;
    ComPtr<IDispatch> engine;
    Check(specification_->GetRemoteTranslationEngine(engine.ReleaseAndGetAddressOf()));
    return engine;
}

EngineLocatorWrapper::EngineLocatorWrapper() {
    CLSID clsid{};
    // The tests run left to right and stop at the first failure, so the object is created only
    // with a valid class ID. A call that succeeds but yields no object counts as a failure too.
    if (FAILED(CLSIDFromProgID(u"TZTranslationEngineLocator.Locator", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, kAnyContext, IidOf<IDispatch>(),
                                object_.ReleaseAndGetVoidAddressOf())) ||
        !object_)
        throw TranslationEngineLocatorCreationError{};
    // A missing interface is not reported here; Locator() throws E_NOINTERFACE on the first
    // request instead.
    locator_ = object_.As<ITranslationEngineLocator>();
}

// Each W query starts here, so the interface is checked before any argument is built or call made.
ITranslationEngineLocator& EngineLocatorWrapper::Locator() {
    if (!locator_) throw E_NOINTERFACE;
    return *locator_;
}

std::vector<std::u16string> EngineLocatorWrapper::LanguagePairsW(LONG flag) {
    ITranslationEngineLocator& locator = Locator();
    Variant pairs;
    Check(locator.LanguagePairs(flag, &pairs));
    return SafeArrayToStringVector(pairs);
}

std::vector<std::string> EngineLocatorWrapper::LanguagePairsA(LONG flag) { return AnsiList(LanguagePairsW(flag)); }

std::vector<std::u16string> EngineLocatorWrapper::SourceLanguagesW(LONG flag) {
    ITranslationEngineLocator& locator = Locator();
    Variant languages;
    Check(locator.SourceLanguages(flag, &languages));
    return SafeArrayToStringVector(languages);
}

std::vector<std::string> EngineLocatorWrapper::SourceLanguagesA(LONG flag) { return AnsiList(SourceLanguagesW(flag)); }

std::vector<std::u16string> EngineLocatorWrapper::TargetLanguagesW(LONG flag) {
    ITranslationEngineLocator& locator = Locator();
    Variant languages;
    Check(locator.TargetLanguages(flag, &languages));
    return SafeArrayToStringVector(languages);
}

std::vector<std::string> EngineLocatorWrapper::TargetLanguagesA(LONG flag) { return AnsiList(TargetLanguagesW(flag)); }

std::vector<std::u16string> EngineLocatorWrapper::EngineNamesForPairW(const std::u16string& pair, LONG flag) {
    ITranslationEngineLocator& locator = Locator();
    Variant names;
    Check(locator.EngineNamesForLanguagePair(Bstr(std::u16string_view(pair)).Get(), flag, &names));
    return SafeArrayToStringVector(names);
}

std::vector<std::string> EngineLocatorWrapper::EngineNamesForPairA(const std::string& pair, LONG flag) {
    return AnsiList(EngineNamesForPairW(Wide(pair), flag));
}

std::vector<EngineSpecWrapper> EngineLocatorWrapper::EngineSpecificationsForW(const std::u16string& engineName) {
    ITranslationEngineLocator& locator = Locator();
    Variant specifications;
    Check(locator.EngineSpecifications(Bstr(std::u16string_view(engineName)).Get(), &specifications));
    std::vector<EngineSpecWrapper> wrappers;
    // Null entries are wrapped as well, so the result may hold empty wrappers; callers must test a
    // wrapper before reading its properties.
    for (const ComPtr<IDispatch>& object : SafeArrayToObjectVector(specifications))
        wrappers.emplace_back(object.Get());
    return wrappers;
}

std::vector<EngineSpecWrapper> EngineLocatorWrapper::EngineSpecificationsFor(const std::string& engineName) {
    return EngineSpecificationsForW(Wide(engineName));
}

EngineSpecWrapper EngineLocatorWrapper::SpecificationForEngineW(const std::u16string& engineName) {
    ITranslationEngineLocator& locator = Locator();
    ComPtr<IDispatch> specification;
    Check(locator.EngineSpecificationByName(Bstr(std::u16string_view(engineName)).Get(),
                                            specification.ReleaseAndGetAddressOf()));
    // The status alone is checked: a call that succeeds with a null object gives an empty wrapper,
    // not an exception.
    return EngineSpecWrapper(specification.Get());
}

EngineSpecWrapper EngineLocatorWrapper::SpecificationForEngineA(const std::string& engineName) {
    return SpecificationForEngineW(Wide(engineName));
}

// Picks the first engine of the requested pair, or of the locator's first pair when the requested
// one is not offered. With "English to Japanese" and "Japanese to English" on offer, asking for
// "French to English" gives an engine for "English to Japanese", so callers that need the exact
// pair must check the result's pair.
EngineSpecWrapper DefaultEngineForLanguagePair(const std::string& languagePair) {
    EngineLocatorWrapper locator;
    const std::vector<std::string> pairs = locator.LanguagePairsA(1);
    if (pairs.empty()) throw E_NOINTERFACE;
    // The fallback is set before the search and replaced only by an exact, case-sensitive match.
    std::string pair = pairs.front();
    for (const std::string& candidate : pairs) {
        if (candidate == languagePair) {
            pair = candidate;
            break;
        }
    }
    const std::vector<std::string> names = locator.EngineNamesForPairA(pair, 1);
    // Having no engine is thrown as E_NOINTERFACE, whereas EngineConfigurationList::Resolve
    // returns an empty wrapper in that case. The test also protects front(), which must not be
    // called on an empty vector.
    if (names.empty()) throw E_NOINTERFACE;
    return locator.SpecificationForEngineA(names.front());
}

}  // namespace mv::client
