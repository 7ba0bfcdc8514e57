#pragma once
// The client's view of the engine locator ("TZTranslationEngineLocator.Locator")
// and of the objects that describe engines. A locator wrapper is made for one
// task, so that every task sees what is installed now. Failures are thrown as
// HRESULTs (E_NOINTERFACE when the object lacks the expected interface).

#include <string>
#include <vector>

#include "interfaces/engine.h"
#include "interfaces/locator.h"
#include "platform/com/com_ptr.h"
#include "platform/com/string_arrays.h"
#include "platform/com/variant.h"

namespace mv::client {

// The engine locator could not be created.
struct TranslationEngineLocatorCreationError {};

// The description of one engine; empty (no object) when none was found.
class EngineSpecWrapper {
public:
    EngineSpecWrapper() = default;
    explicit EngineSpecWrapper(IDispatch* specification);

    IDispatch* Object() const { return object_.Get(); }
    bool IsEmpty() const { return !object_; }

    std::u16string FullNameW() const;
    std::string FullNameA() const;
    std::u16string MajorVersionNameW() const;
    std::string MajorVersionNameA() const;
    std::u16string LanguagePairW() const;
    std::string LanguagePairA() const;
    std::u16string SourceLanguageW() const;
    std::string SourceLanguageA() const;
    std::u16string TargetLanguageW() const;
    std::string TargetLanguageA() const;
    std::string PreferencesEditorProgIDA() const;
    std::string DictionaryBrowserProgIDA() const;
    std::string UserDictionaryEditorProgIDA() const;
    // A new engine object (one reference for the caller), or null.
    ComPtr<IDispatch> GetRemoteTranslationEngine() const;

private:
    using Property = HRESULT (ITranslationEngineSpecification::*)(BSTR*);
    std::u16string Read(Property property) const;

    ComPtr<IDispatch> object_;
    ComPtr<ITranslationEngineSpecification> specification_;
};

class EngineLocatorWrapper {
public:
    // Creates the locator; throws TranslationEngineLocatorCreationError.
    EngineLocatorWrapper();

    std::vector<std::u16string> LanguagePairsW(LONG flag);
    std::vector<std::string> LanguagePairsA(LONG flag);
    // Every source (target) language of the installed engines, in the
    // locator's order, duplicates kept.
    std::vector<std::u16string> SourceLanguagesW(LONG flag);
    std::vector<std::string> SourceLanguagesA(LONG flag);
    std::vector<std::u16string> TargetLanguagesW(LONG flag);
    std::vector<std::string> TargetLanguagesA(LONG flag);
    std::vector<std::u16string> EngineNamesForPairW(const std::u16string& pair, LONG flag);
    std::vector<std::string> EngineNamesForPairA(const std::string& pair, LONG flag);
    std::vector<EngineSpecWrapper> EngineSpecificationsForW(const std::u16string& engineName);
    std::vector<EngineSpecWrapper> EngineSpecificationsFor(const std::string& engineName);
    EngineSpecWrapper SpecificationForEngineW(const std::u16string& engineName);
    EngineSpecWrapper SpecificationForEngineA(const std::string& engineName);

private:
    ITranslationEngineLocator& Locator();

    ComPtr<IDispatch> object_;
    ComPtr<ITranslationEngineLocator> locator_;
};

// The objects of a one-dimensional array of IDispatch (or IUnknown)
// pointers, null entries kept.
std::vector<ComPtr<IDispatch>> SafeArrayToObjectVector(const VARIANT& value);

// The engine of a language pair: the pair's first engine, or that of the
// locator's first pair when the pair is not installed. E_NOINTERFACE when
// nothing is installed or the pair has no engine.
EngineSpecWrapper DefaultEngineForLanguagePair(const std::string& languagePair);

}  // namespace mv::client
