/*
 * Sends the engine calls down one path: an operation hands Run a lambda, and Run obtains the
 * engine, calls the lambda and turns a failed HRESULT or an exception into the error box and
 * kExmClientFailure. Two results travel side by side: the HRESULT tells whether the call went
 * through, the code written by the engine tells how the operation ended, and callers get the code.
 * Texts and lists are converted inside the lambdas, so an exception there is handled by Run too.
 * The held engine is the only state between calls, and a failed call does not drop it.
 */
#include "examples/exmclient/exm_engine_helper.h"

#include "examples/exmclient/com_error_box.h"
#include "examples/exmclient/variant_lists.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/win32/codepage.h"

namespace mv::examples {

namespace {

// Operations use the result as Wide(x).Get() within the call expression. The temporary lives until
// that engine call has returned, so the pointer must not be stored for later use.
Bstr Wide(const std::string& text) { return Bstr(ToWide(text, CP_ACP)); }
std::string Narrow(const Bstr& text) { return ToNarrow(text.View(), CP_ACP); }

// Appends without emptying the list first, so each operation clears its lists itself. A value that
// is not a suitable array makes VariantToWideStrings throw an HRESULT, which Run catches.
void NarrowList(const VARIANT& value, std::vector<std::string>& names) {
    for (const std::u16string& name : VariantToWideStrings(value)) names.push_back(ToNarrow(name, CP_ACP));
}

}  // namespace

// The new engine is built in a local pointer and moved into the member only on success. After a
// failure the member is still null, so the next operation tries again.
bool CEWExmEngineHelper::CreateEngine() {
    if (engine_) return true;
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(kExmEngineProgId, &clsid))) return false;
    ComPtr<IEWExmEngine> engine;
    // Accepts an engine in this process, through a handler or in a local server process. The null
    // test also rejects a creation that reports success but gives no pointer.
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                IID_IEWExmEngine, engine.ReleaseAndGetVoidAddressOf())) ||
        !engine) {
        return false;
    }
    engine_ = std::move(engine);
    return true;
}

// The lambda runs only once an engine is held, so it may use engine_ unchecked. Without an engine
// the answer is kExmClientFailure and no box appears. The operation is the bare method name, which
// the box shows as, for example, CEWExmEngineHelper::StopSearch().
template <class Call>
LONG CEWExmEngineHelper::Run(const char* operation, Call&& call) {
    if (!CreateEngine()) return kExmClientFailure;
    HRESULT result = S_OK;
    // Starts at 0 so that a lambda that never writes it, as in GetErrorMessage, still answers
    // success.
    LONG code = 0;
    try {
        result = call(code);
    } catch (HRESULT thrown) {
        result = thrown;
    } catch (...) {
        result = E_FAIL;
    }
    if (FAILED(result)) {
        ComErrorBox(engine_.Get(), &IID_IEWExmEngine, result, std::string("CEWExmEngineHelper::") + operation + "()");
        return kExmClientFailure;
    }
    return code;
}

LONG CEWExmEngineHelper::InitializeEngine(LONG product) {
    return Run("InitializeEngine", [&](LONG& code) { return engine_->InitializeEngine(product, &code); });
}

// Run creates an engine when none is held, even for this call; HasEngine tells beforehand. The
// pointer stays held afterwards until Release or SetEngine.
LONG CEWExmEngineHelper::TerminateEngine() {
    return Run("TerminateEngine", [&](LONG& code) { return engine_->TerminateEngine(&code); });
}

LONG CEWExmEngineHelper::GetErrorMessage(LONG language, LONG code, std::string& text) {
    // Checked here because Run would answer kExmClientFailure for a missing engine, while this
    // operation answers 0 and leaves the text alone.
    if (!CreateEngine()) return 0;
    // The lambda's own LONG has no name because this engine method reports no code. The `code`
    // used inside is the caller's error number to be explained.
    const LONG result = Run("GetErrorMessage", [&](LONG&) {
        Bstr message;
        const HRESULT hr = engine_->GetErrorMessage(language, code, message.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr)) text = Narrow(message);
        return hr;
    });
    return result == kExmClientFailure ? kExmClientFailure : 0;
}

LONG CEWExmEngineHelper::GetAllTabs(std::vector<std::string>& names, std::vector<LONG>& types) {
    // Cleared before Run, not in the lambda, so the lists are empty even when no engine can be
    // created and the lambda never runs.
    names.clear();
    types.clear();
    return Run("GetAllTabs", [&](LONG& code) {
        Variant tabs;
        Variant tabTypes;
        const HRESULT hr = engine_->GetAllTabs(&tabs, &tabTypes, &code);
        // Lists are read only from an answer without an error code.
        if (FAILED(hr) || code != 0) return hr;
        NarrowList(tabs, names);
        types = VariantToLongs(tabTypes);
        return hr;
    });
}

LONG CEWExmEngineHelper::GetAllCategories(const std::string& tab, const std::string& category,
                                          std::vector<std::string>& names, std::vector<LONG>& types) {
    names.clear();
    types.clear();
    return Run("GetAllCategories", [&](LONG& code) {
        Variant categories;
        Variant categoryTypes;
        const HRESULT hr =
            engine_->GetAllCategories(Wide(tab).Get(), Wide(category).Get(), &categories, &categoryTypes, &code);
        // Lists are read only from an answer without an error code.
        if (FAILED(hr) || code != 0) return hr;
        NarrowList(categories, names);
        types = VariantToLongs(categoryTypes);
        return hr;
    });
}

// The ID comes first but is an output, changed only when the call succeeds with code 0. The eight
// inputs share one type, so the compiler cannot catch a swap: both titles come before both texts,
// and J before E in each pair.
LONG CEWExmEngineHelper::CreateExmData(std::string& id, const std::string& tab, const std::string& category,
                                       const std::string& subCategory, const std::string& titleJ,
                                       const std::string& titleE, const std::string& textJ, const std::string& textE,
                                       const std::string& memo) {
    return Run("CreateExmData", [&](LONG& code) {
        Bstr newId;
        const HRESULT hr = engine_->CreateExmData(newId.ReleaseAndGetAddressOf(), Wide(tab).Get(),
                                                  Wide(category).Get(), Wide(subCategory).Get(), Wide(titleJ).Get(),
                                                  Wide(titleE).Get(), Wide(textJ).Get(), Wide(textE).Get(),
                                                  Wide(memo).Get(), &code);
        if (SUCCEEDED(hr) && code == 0) id = Narrow(newId);
        return hr;
    });
}

LONG CEWExmEngineHelper::UpdateExmData(const std::string& id, const std::string& tab, const std::string& category,
                                       const std::string& subCategory, const std::string& titleJ,
                                       const std::string& titleE, const std::string& textJ, const std::string& textE,
                                       const std::string& memo, std::string& newId) {
    return Run("UpdateExmData", [&](LONG& code) {
        // The answer lands in a local BSTR and is copied out after the call. A caller may
        // therefore pass the same string as `id` and `newId`: the old ID has been converted before
        // the new one is written.
        Bstr stored;
        const HRESULT hr = engine_->UpdateExmData(Wide(id).Get(), Wide(tab).Get(), Wide(category).Get(),
                                                  Wide(subCategory).Get(), Wide(titleJ).Get(), Wide(titleE).Get(),
                                                  Wide(textJ).Get(), Wide(textE).Get(), Wide(memo).Get(),
                                                  stored.ReleaseAndGetAddressOf(), &code);
        if (SUCCEEDED(hr) && code == 0) newId = Narrow(stored);
        return hr;
    });
}

LONG CEWExmEngineHelper::CreateCategory(const std::string& tab, const std::string& category,
                                        const std::string& subCategory) {
    return Run("CreateCategory", [&](LONG& code) {
        return engine_->CreateCategory(Wide(tab).Get(), Wide(category).Get(), Wide(subCategory).Get(), &code);
    });
}

LONG CEWExmEngineHelper::RemoveCategory(const std::string& tab, const std::string& category,
                                        const std::string& subCategory) {
    return Run("RemoveCategory", [&](LONG& code) {
        return engine_->RemoveCategory(Wide(tab).Get(), Wide(category).Get(), Wide(subCategory).Get(), &code);
    });
}

LONG CEWExmEngineHelper::GetAllExmData(const std::string& tab, const std::string& category,
                                       const std::string& subCategory, std::vector<std::string>& ids,
                                       std::vector<std::string>& titlesJ, std::vector<std::string>& titlesE,
                                       std::vector<LONG>& dataTypes) {
    // All four are emptied before Run, so no list keeps entries of an earlier call beside fresh
    // ones when the call fails or answers an error code.
    ids.clear();
    titlesJ.clear();
    titlesE.clear();
    dataTypes.clear();
    return Run("GetAllExmData", [&](LONG& code) {
        Variant idList;
        Variant titleJList;
        Variant titleEList;
        Variant typeList;
        const HRESULT hr = engine_->GetAllExmData(Wide(tab).Get(), Wide(category).Get(), Wide(subCategory).Get(),
                                                  &idList, &titleJList, &titleEList, &typeList, &code);
        // Lists are read only from an answer without an error code.
        if (FAILED(hr) || code != 0) return hr;
        NarrowList(idList, ids);
        NarrowList(titleJList, titlesJ);
        NarrowList(titleEList, titlesE);
        dataTypes = VariantToLongs(typeList);
        return hr;
    });
}

LONG CEWExmEngineHelper::GetExmData(const std::string& id, std::string& titleJ, std::string& titleE,
                                    std::string& textJ, std::string& textE, std::string& memo, LONG& dataType) {
    return Run("GetExmData", [&](LONG& code) {
        Bstr tj;
        Bstr te;
        Bstr xj;
        Bstr xe;
        Bstr m;
        LONG type = 0;
        const HRESULT hr =
            engine_->GetExmData(Wide(id).Get(), tj.ReleaseAndGetAddressOf(), te.ReleaseAndGetAddressOf(),
                                xj.ReleaseAndGetAddressOf(), xe.ReleaseAndGetAddressOf(), m.ReleaseAndGetAddressOf(),
                                &type, &code);
        // Unlike the lists, these fields are set after any successful call, even with a nonzero
        // code, so callers should look at the code before using them. After a failed call the
        // caller's old values remain, because the engine wrote only to the locals.
        if (SUCCEEDED(hr)) {
            titleJ = Narrow(tj);
            titleE = Narrow(te);
            textJ = Narrow(xj);
            textE = Narrow(xe);
            memo = Narrow(m);
            dataType = type;
        }
        return hr;
    });
}

LONG CEWExmEngineHelper::GetExmTree(const std::string& id, std::vector<std::string>& tabs,
                                    std::vector<std::string>& categories, std::vector<std::string>& subCategories) {
    tabs.clear();
    categories.clear();
    subCategories.clear();
    return Run("GetExmTree", [&](LONG& code) {
        Variant tabList;
        Variant categoryList;
        Variant subList;
        const HRESULT hr = engine_->GetExmTree(Wide(id).Get(), &tabList, &categoryList, &subList, &code);
        // Lists are read only from an answer without an error code.
        if (FAILED(hr) || code != 0) return hr;
        // Entries at the same index belong together: one tab, category and subcategory name one
        // place of the example.
        NarrowList(tabList, tabs);
        NarrowList(categoryList, categories);
        NarrowList(subList, subCategories);
        return hr;
    });
}

LONG CEWExmEngineHelper::RemoveExmData(const std::string& id) {
    return Run("RemoveExmData", [&](LONG& code) { return engine_->RemoveExmData(Wide(id).Get(), &code); });
}

// Passes the callback on as it is and takes no reference of its own, so the caller must keep it
// alive at least until this returns.
LONG CEWExmEngineHelper::StartSearch(IDispatch* callback, LONG searchType, const std::string& query,
                                     const std::string& tab) {
    return Run("StartSearch", [&](LONG& code) {
        return engine_->StartSearch(callback, searchType, Wide(query).Get(), Wide(tab).Get(), &code);
    });
}

LONG CEWExmEngineHelper::StopSearch() {
    return Run("StopSearch", [&](LONG& code) { return engine_->StopSearch(&code); });
}

}  // namespace mv::examples
