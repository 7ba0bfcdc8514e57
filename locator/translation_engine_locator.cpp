/*
 * Answers questions about a line's installed engines by reading its registry list anew for each
 * question, so there is no cached state to keep in step. The questions about texts gather distinct
 * strings in list order and pack them into a VARIANT array. Those about descriptions filter the
 * entries, group them by name with the newest version first, and wrap each in a new object. The
 * work runs inside Guarded, which turns C++ exceptions into HRESULTs.
 */
#include "locator/translation_engine_locator.h"

#include <algorithm>
#include <new>

#include MV_LOCATOR_LINE_IDENTITY
#include "locator/located_engine_specification.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace mv::locator {

namespace {

using Texts = std::vector<std::u16string>;
using Engines = std::vector<InstalledEngine>;

// Keeps the first occurrence in its place, which is what preserves list order in the answers.
void AddOnce(Texts& texts, const std::u16string& text) {
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
}

// A one-dimensional array of BSTRs in the VARIANT.
HRESULT PutTexts(const Texts& texts, VARIANT* out) {
    if (!out) return E_POINTER;
    // Overwrites the VARIANT without freeing its contents, so the caller must pass one that holds
    // nothing. From here on a failure leaves it VT_EMPTY.
    VariantInit(out);
    // With no texts this makes an array of zero elements, so "nothing installed" is an answer with
    // S_OK and not an error.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        Bstr text{std::u16string_view(texts[static_cast<std::size_t>(i)])};
        // The array stores its own copy of the string, and the local Bstr frees the original.
        if (const HRESULT result = SafeArrayPutElement(array, &i, text.Get()); FAILED(result)) {
            // Destroying the array also frees the strings already put into it.
            SafeArrayDestroy(array);
            return result;
        }
    }
    // The type is set only once the array is complete, so the caller never sees a half-filled one.
    V_VT(out) = VT_ARRAY | VT_BSTR;
    V_ARRAY(out) = array;
    return S_OK;
}

// A one-dimensional array of description objects in the VARIANT.
HRESULT PutSpecifications(const Engines& engines, VARIANT* out) {
    if (!out) return E_POINTER;
    VariantInit(out);
    SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(engines.size()));
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(engines.size()); ++i) {
        ComPtr<LocatedEngineSpecification> specification =
            MakeComObject<LocatedEngineSpecification>(engines[static_cast<std::size_t>(i)]);
        IDispatch* dispatch = static_cast<ITranslationEngineSpecification*>(specification.Get());
        // The array takes its own reference, which keeps the object alive after the local ComPtr
        // lets go.
        if (const HRESULT result = SafeArrayPutElement(array, &i, dispatch); FAILED(result)) {
            SafeArrayDestroy(array);
            return result;
        }
    }
    V_VT(out) = VT_ARRAY | VT_DISPATCH;
    V_ARRAY(out) = array;
    return S_OK;
}

// "Alpha E to J" matches every version of that engine, "Alpha E to J 2.2" just the one. The
// comparison is exact, letter case included.
bool NamedBy(const InstalledEngine& engine, std::u16string_view name) {
    return engine.name == name || engine.fullName == name;
}

// The engines that pass, grouped by name in list order, newest version first.
template <class Keep>
Engines Select(const Engines& all, Keep keep) {
    // The first pass fixes the order of the groups by the first passing entry of each name.
    Texts names;
    for (const InstalledEngine& engine : all) {
        if (keep(engine)) AddOnce(names, engine.name);
    }
    Engines selected;
    for (const std::u16string& name : names) {
        // Marks where this name's group begins, so the sort below leaves the earlier groups alone.
        const auto first = selected.size();
        for (const InstalledEngine& engine : all) {
            // The filter is asked again because a name can have versions that do not pass, as when
            // a full name was asked for.
            if (engine.name == name && keep(engine)) selected.push_back(engine);
        }
        // Stable, so entries whose versions count as equal stay in list order.
        std::stable_sort(selected.begin() + static_cast<std::ptrdiff_t>(first), selected.end(),
                         [](const InstalledEngine& a, const InstalledEngine& b) {
                             // The arguments are swapped to sort downwards: 10.0 goes before 2.2
                             // because 2.2 is the older.
                             return OlderVersion(b.majorVersion, a.majorVersion);
                         });
    }
    return selected;
}

// Keeps exceptions from crossing the COM interface, whose callers expect an HRESULT. Code that can
// throw, such as reading the list or building strings, belongs inside the body.
template <class Body>
HRESULT Guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

TranslationEngineLocator::TranslationEngineLocator() : TranslationEngineLocator(kLineIdentity) {}

// Copies the structure but not the path text it points to, which has to outlive the locator.
TranslationEngineLocator::TranslationEngineLocator(const LocatorIdentity& identity) : identity_(identity) {}

std::vector<InstalledEngine> TranslationEngineLocator::ReadEngines() const {
    return ReadEngineList(identity_.engineListRoot, identity_.engineListPath);
}

HRESULT TranslationEngineLocator::LanguagePairs(LONG, VARIANT* pairs) {
    return Guarded([&] {
        Texts texts;
        for (const InstalledEngine& engine : ReadEngines()) AddOnce(texts, engine.LanguagePair());
        return PutTexts(texts, pairs);
    });
}

HRESULT TranslationEngineLocator::SourceLanguages(LONG, VARIANT* languages) {
    return Guarded([&] {
        Texts texts;
        for (const InstalledEngine& engine : ReadEngines()) AddOnce(texts, engine.sourceLanguage);
        return PutTexts(texts, languages);
    });
}

HRESULT TranslationEngineLocator::TargetLanguages(LONG, VARIANT* languages) {
    return Guarded([&] {
        Texts texts;
        for (const InstalledEngine& engine : ReadEngines()) AddOnce(texts, engine.targetLanguage);
        return PutTexts(texts, languages);
    });
}

HRESULT TranslationEngineLocator::EngineNames(LONG, VARIANT* names) {
    return Guarded([&] {
        Texts texts;
        for (const InstalledEngine& engine : ReadEngines()) AddOnce(texts, engine.name);
        return PutTexts(texts, names);
    });
}

HRESULT TranslationEngineLocator::EngineNamesForLanguagePair(BSTR languagePair, LONG, VARIANT* names) {
    return Guarded([&] {
        Texts texts;
        for (const InstalledEngine& engine : ReadEngines()) {
            // The pair is compared in the joined form that LanguagePair() builds, such as "English
            // to Japanese".
            if (engine.LanguagePair() == BstrView(languagePair)) AddOnce(texts, engine.name);
        }
        return PutTexts(texts, names);
    });
}

HRESULT TranslationEngineLocator::LanguagePairsForEngine(BSTR engineName, VARIANT* pairs) {
    return Guarded([&] {
        Texts texts;
        for (const InstalledEngine& engine : ReadEngines()) {
            // A plain name gathers the pairs of all its versions, a full name only that version's
            // pair.
            if (NamedBy(engine, BstrView(engineName))) AddOnce(texts, engine.LanguagePair());
        }
        return PutTexts(texts, pairs);
    });
}

HRESULT TranslationEngineLocator::EngineSpecificationsForLanguagePair(BSTR languagePair, VARIANT* specifications) {
    return Guarded([&] {
        const std::u16string_view pair = BstrView(languagePair);
        return PutSpecifications(
            Select(ReadEngines(), [&](const InstalledEngine& engine) { return engine.LanguagePair() == pair; }),
            specifications);
    });
}

HRESULT TranslationEngineLocator::EngineSpecifications(BSTR engineName, VARIANT* specifications) {
    return Guarded([&] {
        const std::u16string_view name = BstrView(engineName);
        return PutSpecifications(Select(ReadEngines(), [&](const InstalledEngine& engine) { return NamedBy(engine, name); }),
                                 specifications);
    });
}

HRESULT TranslationEngineLocator::EngineSpecificationByName(BSTR engineName, IDispatch** specification) {
    // Checked and cleared before any other work, so every later way out without a description
    // leaves a null pointer.
    if (!specification) return E_POINTER;
    *specification = nullptr;
    return Guarded([&] {
        const std::u16string_view name = BstrView(engineName);
        // Held in a variable because chosen points into it until the description has been made.
        const Engines all = ReadEngines();
        const InstalledEngine* chosen = nullptr;
        for (const InstalledEngine& engine : all) {
            // A full name settles the search at once, even if a version was already chosen by
            // name.
            if (engine.fullName == name) {
                chosen = &engine;
                break;
            }
            // Replaces the choice only with a strictly newer version: 2.2 gives way to 10.0, while
            // of two equal versions the first in the list stays.
            if (engine.name == name && (!chosen || OlderVersion(chosen->majorVersion, engine.majorVersion)))
                chosen = &engine;
        }
        // S_FALSE passes SUCCEEDED, so a caller has to look at the object or compare with S_OK.
        if (!chosen) return S_FALSE;
        ComPtr<LocatedEngineSpecification> made = MakeComObject<LocatedEngineSpecification>(*chosen);
        *specification = static_cast<ITranslationEngineSpecification*>(made.Detach());
        return S_OK;
    });
}

}  // namespace mv::locator
