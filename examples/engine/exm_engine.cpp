/*
 * Answers the COM calls of a client on the example store. A typical call goes through Answer,
 * converts its strings to code page 932, works on the store under its shared or exclusive lock,
 * and returns strings or arrays with a code in lErrCode. InitializeEngine has to succeed first;
 * before that, and after TerminateEngine, the calls that need data answer kEWExmNotInitialized.
 * Changes go through AnswerSaving, which writes the user's files after the change. At most one
 * search job belongs to an object, and jobLock_ guards it.
 */
#include "examples/engine/exm_engine.h"

#include <sys/stat.h>

#include <cstring>
#include <new>
#include <shared_mutex>
#include <unordered_set>

#include "examples/engine/example_files.h"
#include "examples/engine/exm_codes.h"
#include "examples/engine/process_store.h"
#include "examples/engine/search_job.h"
#include "examples/engine/user_ids.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"

namespace mv::examples {
namespace {

// What an interface argument holds, in code page 932 (a null BSTR is empty).
std::string Narrow(BSTR text) {
    if (!text) return std::string();
    // The length comes from the BSTR itself, so a null character inside the text does not cut it
    // short.
    return ToNarrow(std::u16string_view(text, SysStringLen(text)), CP_SJIS);
}

// The caller owns the returned string. A failed allocation is thrown, so that Answer can turn it
// into the method's error code.
BSTR NewBstr(const std::string& cp932) {
    const std::u16string wide = ToWide(cp932, CP_SJIS);
    BSTR text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!text) throw std::bad_alloc();
    return text;
}

void PutTexts(VARIANT* out, const std::vector<std::string>& texts) {
    std::vector<std::u16string> wide;
    wide.reserve(texts.size());
    for (const std::string& text : texts) wide.push_back(ToWide(text, CP_SJIS));
    StringsToVariantArray(wide, out);
}

// The array is complete before the old content of `out` is cleared, so a failure leaves `out` as
// it was. VariantClear needs `out` to be an initialized VARIANT.
void PutNumbers(VARIANT* out, const std::vector<LONG>& numbers) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(numbers.size()));
    if (!array) throw std::bad_alloc();
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        // The array belongs to no VARIANT yet, so it has to be destroyed here.
        SafeArrayDestroy(array);
        throw std::bad_alloc();
    }
    // An empty vector may have a null data pointer, which must not reach memcpy.
    if (!numbers.empty()) std::memcpy(data, numbers.data(), numbers.size() * sizeof(LONG));
    SafeArrayUnaccessData(array);
    VariantClear(out);
    out->vt = VT_ARRAY | VT_I4;
    out->parray = array;
}

// The method's answer: its code in lErrCode, S_FALSE unless the code is 0.
template <class Body>
HRESULT Answer(LONG* lErrCode, LONG onException, Body&& body) {
    // Without a place for the code the body does not run at all.
    if (!lErrCode) return E_POINTER;
    LONG code;
    try {
        code = body();
    } catch (...) {
        // No C++ exception may cross the COM boundary, so whatever the body throws, a failed
        // allocation for example, becomes the method's own error code.
        code = onException;
    }
    *lErrCode = code;
    // S_FALSE counts as success for the FAILED macro, so a client has to compare with S_OK or read
    // lErrCode.
    return code == kEWExmSuccess ? S_OK : S_FALSE;
}

// Answer for a change of the user's data: once it succeeded, the user's
// files hold it (written whole, then renamed) before the call returns, so
// an editor that ends without a goodbye loses nothing.
template <class Body>
HRESULT AnswerSaving(const std::shared_ptr<ExampleStore>& store, LONG* lErrCode, LONG onException, Body&& body) {
    return Answer(lErrCode, onException, [&]() -> LONG {
        const LONG code = body();
        // A store opened without a user file keeps the change in memory only, and that still
        // counts as success.
        if (code != kEWExmSuccess || !store || !store->HasUserFile()) return code;
        // The body must have released its own lock by now, since this thread cannot take the
        // shared lock while it holds the exclusive one. A shared lock is enough because saving
        // only reads the tables.
        std::shared_lock reading(store->lock());
        // When saving fails, the client gets the method's error code although the change stays in
        // the store.
        return store->Save() ? code : onException;
    });
}

// A title or a category name would break its line; a text or a memo would
// not read back as it was written.
bool BreaksALine(const std::string& text) { return HoldsLineBreaker(text); }
bool ChangesOnReload(const std::string& text) { return HoldsEscapeMarker(text); }

// An empty folder means that no override is set. The string is created on first use, so it does
// not depend on the start-up order of other globals.
std::string& ProgramFolderOverride() {
    static std::string folder;
    return folder;
}

}  // namespace

EWExmEngine::EWExmEngine() = default;

EWExmEngine::~EWExmEngine() {
    // The search ends before the store is detached, so the job is finished with while the store is
    // still held.
    EndSearch();
    // Nothing is saved, but the store goes once no object holds it.
    if (store_) ProcessStore::Instance().Detach(store_, false);
}

std::string EWExmEngine::ProgramFolder() {
    if (!ProgramFolderOverride().empty()) return ProgramFolderOverride();
    // The engine's code lies beside its program, in-process and out.
    char path[4096];
    // When the path does not fit, the returned length equals the buffer size; the path is then
    // treated as empty and so is the folder. Otherwise the folder keeps its final slash:
    // "/a/b/lib.so" gives "/a/b/". An override is returned just as it was set.
    const DWORD length = GetModuleFileNameA(ThisModule(), path, sizeof path);
    std::string module(path, length < sizeof path ? length : 0);
    const auto slash = module.find_last_of('/');
    return slash == std::string::npos ? std::string() : module.substr(0, slash + 1);
}

void EWExmEngine::SetProgramFolder(std::string folder) { ProgramFolderOverride() = std::move(folder); }

// The job is taken out under the lock but waited for outside it. If the lock were held during the
// wait, a search callback that calls StopSearch would block on it and the two would wait for each
// other.
void EWExmEngine::EndSearch() {
    std::shared_ptr<SearchJob> job;
    {
        std::lock_guard lock(jobLock_);
        job = std::move(job_);
    }
    if (job) job->CancelAndWait();
}

HRESULT EWExmEngine::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IEWExmEngine ? S_OK : S_FALSE;
}

// The language is ignored, and no initialized engine is needed. An unknown code gives an empty
// string and S_OK.
HRESULT EWExmEngine::GetErrorMessage(LONG /*lLanguage*/, LONG lErrCode, BSTR* lErrMessage) {
    if (!lErrMessage) return E_POINTER;
    const std::u16string message = ExmErrorMessage(lErrCode);
    *lErrMessage = SysAllocStringLen(message.data(), static_cast<UINT>(message.size()));
    return *lErrMessage ? S_OK : E_OUTOFMEMORY;
}

HRESULT EWExmEngine::InitializeEngine(LONG lProductID, LONG* lErrCode) {
    return Answer(lErrCode, kEWExmInitEngineError, [&]() -> LONG {
        if (lProductID != kEWExmProductBusiness) return kEWExmNonSupportProduct;
        ExampleFiles files;
        if (!LocateExampleFiles(ProgramFolder(), files)) return kEWExmDictionaryNotFound;
        struct stat status {};
        // A directory at the path of the system file counts as a missing dictionary.
        if (::stat(files.system.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return kEWExmDictionaryNotFound;
        // A repeated call checks the product and the files again but does not attach a second
        // time, so a single Detach matches it.
        if (store_) return kEWExmSuccess;
        store_ = ProcessStore::Instance().Attach(files);
        return store_ ? kEWExmSuccess : kEWExmInitEngineError;
    });
}

HRESULT EWExmEngine::TerminateEngine(LONG* lErrCode) {
    return Answer(lErrCode, kEWExmTermEngineError, [&]() -> LONG {
        // Terminating twice, or without initializing, is a success.
        if (!store_) return kEWExmSuccess;
        // Calls that arrive while the search ends find the object terminated.
        std::shared_ptr<ExampleStore> store = std::move(store_);
        // The local pointer keeps the store alive during the wait and is what Detach receives, as
        // store_ is already empty.
        EndSearch();
        return ProcessStore::Instance().Detach(store) ? kEWExmSuccess : kEWExmTermEngineError;
    });
}

HRESULT EWExmEngine::GetAllTabs(VARIANT* varTabs, VARIANT* varTabTypes, LONG* lErrCode) {
    return Answer(lErrCode, kEWExmGetTabsError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        if (!varTabs || !varTabTypes) return kEWExmGetTabsError;
        std::vector<std::string> names;
        std::vector<LONG> types;
        // The tab numbers are consecutive from kTemplateTab to kUserTab. Names and types are added
        // in step, so the same index in both arrays means the same tab.
        for (std::int32_t tab = kTemplateTab; tab <= kUserTab; ++tab) {
            names.push_back(TabNumberToName(tab));
            types.push_back(tab == kKeyWordTab ? kEWExmTabTypeSwitch : kEWExmTabTypeNormal);
        }
        PutTexts(varTabs, names);
        PutNumbers(varTabTypes, types);
        return kEWExmSuccess;
    });
}

// An empty main category asks for the main categories of the tab; otherwise the answer is the
// sub-categories of that one. The type is 1 when all examples found there are the user's, else 0.
HRESULT EWExmEngine::GetAllCategories(BSTR bstrTab, BSTR bstrMainCategory, VARIANT* varCategories,
                                      VARIANT* varCatTypes, LONG* lErrCode) {
    return Answer(lErrCode, kEWExmGetCategoriesError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        if (!varCategories || !varCatTypes) return kEWExmGetCategoriesError;
        const std::int32_t tab = TabNameToNumber(Narrow(bstrTab));
        const std::string main = Narrow(bstrMainCategory);
        std::vector<std::string> names;
        std::vector<LONG> types;
        {
            // Only the gathering needs the lock; the arrays are built after it is released.
            std::shared_lock reading(store_->lock());
            if (main.empty()) {
                // The list was made for this call, so its names can be moved out without touching
                // the store.
                for (std::string& name : store_->MainCategories(tab)) {
                    if (name.empty()) continue;
                    bool userOnly = true;
                    for (const std::string& sub : store_->SubCategories(tab, name))
                        if (sub != " " && !store_->UserOnly(tab, name, sub)) userOnly = false;
                    types.push_back(userOnly ? 1 : 0);
                    names.push_back(std::move(name));
                }
            } else {
                for (std::string& sub : store_->SubCategories(tab, main)) {
                    if (sub.empty() || sub == " ") continue;
                    // The type is taken before the name is moved away on the next line.
                    types.push_back(store_->UserOnly(tab, main, sub) ? 1 : 0);
                    names.push_back(std::move(sub));
                }
            }
        }
        PutTexts(varCategories, names);
        PutNumbers(varCatTypes, types);
        return kEWExmSuccess;
    });
}

// The four arrays run in step: index n in each describes the same example. An unknown category
// gives empty arrays and success.
HRESULT EWExmEngine::GetAllExmData(BSTR bstrTab, BSTR bstrMainCategory, BSTR bstrSubCategory, VARIANT* varIDs,
                                   VARIANT* varTitleJs, VARIANT* varTitleEs, VARIANT* varDataTypes, LONG* lErrCode) {
    return Answer(lErrCode, kEWExmGetDataError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        if (!varIDs || !varTitleJs || !varTitleEs || !varDataTypes) return kEWExmGetDataError;
        const std::int32_t tab = TabNameToNumber(Narrow(bstrTab));
        const std::string main = Narrow(bstrMainCategory), sub = Narrow(bstrSubCategory);
        std::vector<std::string> ids, titleJs, titleEs;
        std::vector<LONG> types;
        {
            std::shared_lock reading(store_->lock());
            for (std::size_t i : store_->ExamplesOf(tab, main, sub)) {
                const ExampleRecord& e = store_->examples()[i];
                if (e.titleJ == " ") continue;  // a placeholder keeping its category
                ids.push_back(e.id);
                titleJs.push_back(e.titleJ);
                titleEs.push_back(e.titleE);
                types.push_back(e.dataType);
            }
        }
        PutTexts(varIDs, ids);
        PutTexts(varTitleJs, titleJs);
        PutTexts(varTitleEs, titleEs);
        PutNumbers(varDataTypes, types);
        return kEWExmSuccess;
    });
}

HRESULT EWExmEngine::GetExmData(BSTR bstrID, BSTR* bstrTitleJ, BSTR* bstrTitleE, BSTR* bstrTextJ, BSTR* bstrTextE,
                                BSTR* bstrMemo, LONG* lDataType, LONG* lErrCode) {
    return Answer(lErrCode, kEWExmGetDetailDataError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        if (!bstrTitleJ || !bstrTitleE || !bstrTextJ || !bstrTextE || !bstrMemo || !lDataType)
            return kEWExmGetDetailDataError;
        ExampleRecord found;
        {
            std::shared_lock reading(store_->lock());
            const std::size_t i = store_->FindExample(Narrow(bstrID));
            if (i == ExampleStore::npos) return kEWExmDataNotFound;
            // Copying the record allows the lock to be released before the strings are allocated.
            found = store_->examples()[i];
        }
        // All five strings exist before the first output is set. If one allocation throws, the
        // owners free the others and the client's variables stay untouched.
        Bstr titleJ = Bstr::Attach(NewBstr(found.titleJ)), titleE = Bstr::Attach(NewBstr(found.titleE)),
             textJ = Bstr::Attach(NewBstr(found.textJ)), textE = Bstr::Attach(NewBstr(found.textE)),
             memo = Bstr::Attach(NewBstr(found.memo));
        *bstrTitleJ = titleJ.Detach();
        *bstrTitleE = titleE.Detach();
        *bstrTextJ = textJ.Detach();
        *bstrTextE = textE.Detach();
        *bstrMemo = memo.Detach();
        *lDataType = found.dataType;
        return kEWExmSuccess;
    });
}

// Lists each place where the ID is filed, one index per row across the three arrays. An unknown ID
// gives empty arrays, not kEWExmDataNotFound.
HRESULT EWExmEngine::GetExmTree(BSTR bstrID, VARIANT* varTabs, VARIANT* varMainCategories,
                                VARIANT* varSubCategories, LONG* lErrCode) {
    return Answer(lErrCode, kEWExmGetTreeError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        if (!varTabs || !varMainCategories || !varSubCategories) return kEWExmGetTreeError;
        std::vector<std::string> tabs, mains, subs;
        {
            std::shared_lock reading(store_->lock());
            for (std::size_t r : store_->RowsOfId(Narrow(bstrID))) {
                const CategoryRow& row = store_->rows()[r];
                tabs.push_back(TabNumberToName(row.tab));
                mains.push_back(row.mainCategory);
                subs.push_back(row.subCategory);
            }
        }
        PutTexts(varTabs, tabs);
        PutTexts(varMainCategories, mains);
        PutTexts(varSubCategories, subs);
        return kEWExmSuccess;
    });
}

// Adds a user example with the row that files it. `id` is set only once both are in the store, so
// a caller can tell from a non-empty `id` that the example exists even when the code is an error.
// `failure` is the code for refused text, and a null `memo` skips the memo step. The caller must
// not hold the store's lock.
LONG EWExmEngine::CreateExample(std::string& id, const std::string& tab, const std::string& main,
                                const std::string& sub, const std::string& titleJ, const std::string& titleE,
                                const std::string& textJ, const std::string& textE, const std::string* memo,
                                LONG failure) {
    // The check comes before anything is stored, so refused text leaves the store unchanged.
    if (BreaksALine(main) || BreaksALine(sub) || BreaksALine(titleJ) || BreaksALine(titleE) ||
        ChangesOnReload(textJ) || ChangesOnReload(textE) || (memo && ChangesOnReload(*memo)))
        return failure;
    ExampleRecord example;
    example.id = UserIdMaker::Process().NextId();
    example.titleE = titleE;
    example.titleJ = titleJ;
    example.textE = textE;
    example.textJ = textJ;
    example.dataType = kUserData;
    CategoryRow row;
    row.tab = TabNameToNumber(tab);
    row.mainCategory = main;
    row.subCategory = sub;
    // The row carries its own copy of the titles, and its ID links it to the example.
    row.titleE = titleE;
    row.titleJ = titleJ;
    row.id = example.id;
    {
        // Row and example go in under one exclusive lock, so no reader sees the one without the
        // other.
        std::unique_lock changing(store_->lock());
        store_->AddRow(std::move(row), &example);
    }
    id = example.id;
    if (memo) {
        // The lock was released in between, so another call may have removed the example by now;
        // SetMemo then fails and the memo error is answered.
        std::unique_lock changing(store_->lock());
        if (!store_->SetMemo(id, *memo)) return kEWExmAddMemoError;
    }
    return kEWExmSuccess;
}

HRESULT EWExmEngine::CreateExmData(BSTR* bstrID, BSTR bstrTab, BSTR bstrMainCategory, BSTR bstrSubCategory,
                                   BSTR bstrTitleJ, BSTR bstrTitleE, BSTR bstrTextJ, BSTR bstrTextE, BSTR bstrMemo,
                                   LONG* lErrCode) {
    return AnswerSaving(store_, lErrCode, kEWExmCreateEntryError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        if (!bstrID) return kEWExmCreateEntryError;
        std::string id;
        const std::string memo = Narrow(bstrMemo);
        const LONG code = CreateExample(id, Narrow(bstrTab), Narrow(bstrMainCategory), Narrow(bstrSubCategory),
                                        Narrow(bstrTitleJ), Narrow(bstrTitleE), Narrow(bstrTextJ),
                                        Narrow(bstrTextE), &memo, kEWExmCreateEntryError);
        // The ID is returned even when only the memo failed, since the example is in the store by
        // then.
        if (!id.empty()) *bstrID = NewBstr(id);
        return code;
    });
}

// For a system example only the memo changes and the ID stays. A user example is created anew
// under a new ID and the old one is removed, so the client has to go on with bstrNewID.
HRESULT EWExmEngine::UpdateExmData(BSTR bstrID, BSTR bstrTab, BSTR bstrMainCategory, BSTR bstrSubCategory,
                                   BSTR bstrTitleJ, BSTR bstrTitleE, BSTR bstrTextJ, BSTR bstrTextE, BSTR bstrMemo,
                                   BSTR* bstrNewID, LONG* lErrCode) {
    return AnswerSaving(store_, lErrCode, kEWExmCreateEntryError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        if (!bstrNewID) return kEWExmCreateEntryError;
        const std::string id = Narrow(bstrID);
        const std::string memo = Narrow(bstrMemo);
        std::int32_t dataType;
        {
            // The shared lock ends with this block, because both branches below take the exclusive
            // lock on the same thread.
            std::shared_lock reading(store_->lock());
            const std::size_t i = store_->FindExample(id);
            if (i == ExampleStore::npos) return kEWExmDataNotFound;
            dataType = store_->examples()[i].dataType;
        }
        if (dataType == kSystemData) {
            // Only the memo of a system example is the user's.
            if (ChangesOnReload(memo)) return kEWExmAddMemoError;
            // Clearing and setting happen under one lock, so no reader sees the memo missing in
            // between. The two steps differ only in the error code they answer.
            std::unique_lock changing(store_->lock());
            if (!store_->SetMemo(id, std::string())) return kEWExmDeleteMemoError;
            if (!store_->SetMemo(id, memo)) return kEWExmAddMemoError;
            // The change is complete, so the lock is not held while the string is allocated.
            changing.unlock();
            *bstrNewID = NewBstr(id);
            return kEWExmSuccess;
        }
        std::string newId;
        LONG code = CreateExample(newId, Narrow(bstrTab), Narrow(bstrMainCategory), Narrow(bstrSubCategory),
                                  Narrow(bstrTitleJ), Narrow(bstrTitleE), Narrow(bstrTextJ), Narrow(bstrTextE),
                                  &memo, kEWExmCreateEntryError);
        // The old example goes only after the new one is complete, so a refused text or a failed
        // memo leaves the old one in place.
        if (code == kEWExmSuccess) code = RemoveExample(id);
        if (!newId.empty()) *bstrNewID = NewBstr(newId);
        return code;
    });
}

// Takes the exclusive lock itself, so callers must not hold it. The look-up, the type check and
// the removal share that lock, so the example cannot change between them.
LONG EWExmEngine::RemoveExample(const std::string& id) {
    std::unique_lock changing(store_->lock());
    const std::size_t i = store_->FindExample(id);
    if (i == ExampleStore::npos) return kEWExmDataNotFound;
    // System examples stay: they come back from the system file anyway.
    if (store_->examples()[i].dataType != kUserData) return kEWExmSuccess;
    if (!store_->SetMemo(id, std::string())) return kEWExmDeleteMemoError;
    store_->RemoveExample(id);
    return kEWExmSuccess;
}

HRESULT EWExmEngine::RemoveExmData(BSTR bstrID, LONG* lErrCode) {
    return AnswerSaving(store_, lErrCode, kEWExmDeleteEntryError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        return RemoveExample(Narrow(bstrID));
    });
}

HRESULT EWExmEngine::StartSearch(IDispatch* dispCallback, LONG lSearchType, BSTR bstrQuery, BSTR bstrTab,
                                 LONG* lErrCode) {
    return Answer(lErrCode, kEWExmSearchError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        // The callback has to offer IEWExmSearchCallback; a null pointer or another interface is
        // refused before any job is looked at.
        ComPtr<IEWExmSearchCallback> callback;
        if (!dispCallback ||
            FAILED(dispCallback->QueryInterface(IID_IEWExmSearchCallback, callback.ReleaseAndGetVoidAddressOf())) ||
            !callback)
            return kEWExmInvalidCallback;
        // Held until the new job is stored, so two calls at once cannot both find the place free
        // and start a search.
        std::lock_guard lock(jobLock_);
        // A job stays this object's until its worker has called Done.
        if (job_ && !job_->Finished()) return kEWExm2ndSearchProcError;
        // No tab name means filter 0, which searches every tab.
        const std::string tab = Narrow(bstrTab);
        SearchParameters parameters =
            MakeSearchParameters(lSearchType, Narrow(bstrQuery), tab.empty() ? 0 : TabNameToNumber(tab));
        std::shared_ptr<SearchJob> job = SearchJob::Start(store_, std::move(parameters), callback.Get());
        // job_ is replaced only after a successful start.
        if (!job) return kEWExmSearchError;
        job_ = std::move(job);
        return kEWExmSuccess;
    });
}

// Only asks the job to stop and does not wait. The job stays in job_, so StartSearch answers
// kEWExm2ndSearchProcError until it has finished. Without a job, or without an initialized engine,
// the call succeeds and does nothing.
HRESULT EWExmEngine::StopSearch(LONG* lErrCode) {
    return Answer(lErrCode, kEWExmSuccess, [&]() -> LONG {
        std::lock_guard lock(jobLock_);
        if (job_) job_->Cancel();
        return kEWExmSuccess;
    });
}

// A category exists only through the rows that name it, so a new one gets a placeholder example
// whose titles and texts are a single space. GetAllExmData leaves out such titles, and
// GetAllCategories leaves out the " " sub-category used when none was given.
HRESULT EWExmEngine::CreateCategory(BSTR bstrTab, BSTR bstrMainCategory, BSTR bstrSubCategory, LONG* lErrCode) {
    return AnswerSaving(store_, lErrCode, kEWExmCreateCategoryError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        const std::string tab = Narrow(bstrTab), main = Narrow(bstrMainCategory), sub = Narrow(bstrSubCategory);
        if (BreaksALine(main) || BreaksALine(sub)) return kEWExmCreateCategoryError;
        {
            // The shared lock has to end before CreateExample takes the exclusive one. A category
            // that is already there is a success and gets no second placeholder.
            std::shared_lock reading(store_->lock());
            if (store_->CategoryExists(TabNameToNumber(tab), main, sub)) return kEWExmSuccess;
        }
        std::string id;
        const LONG code = CreateExample(id, tab, main, sub.empty() ? " " : sub, " ", " ", " ", " ", nullptr,
                                        kEWExmCreateCategoryError);
        // Any failure inside CreateExample reaches the client as the one category error.
        return code == kEWExmSuccess ? kEWExmSuccess : kEWExmCreateCategoryError;
    });
}

HRESULT EWExmEngine::RemoveCategory(BSTR bstrTab, BSTR bstrMainCategory, BSTR bstrSubCategory, LONG* lErrCode) {
    return AnswerSaving(store_, lErrCode, kEWExmRemoveCategoryError, [&]() -> LONG {
        if (!store_) return kEWExmNotInitialized;
        const std::int32_t tab = FileTabNumber(Narrow(bstrTab));
        const std::string main = Narrow(bstrMainCategory), sub = Narrow(bstrSubCategory);
        // Rows and examples go under one exclusive lock, which is released on return, before
        // AnswerSaving takes the shared one.
        std::unique_lock changing(store_->lock());
        // An empty sub-category removes the whole main category. When no row matches, nothing
        // changes and the answer is still success.
        store_->RemoveCategory(tab, main, sub.empty() ? nullptr : &sub);
        return kEWExmSuccess;
    });
}

ComPtr<IClassFactory> MakeExmEngineClassFactory() { return atl::ClassFactory<EWExmEngine>::Create(); }

}  // namespace mv::examples
