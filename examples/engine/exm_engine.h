#pragma once
// EWExmEngine: the engine object of the example-sentence server. It serves
// the process's example store through IEWExmEngine (dual; every method but
// GetErrorMessage answers its error code in lErrCode, with S_FALSE when the
// code is not 0) and runs at most one search at a time on a worker. Each
// object holds one module lock for its lifetime. Destroying it ends its
// search and detaches it from the store without saving: only TerminateEngine
// saves.

#include <memory>
#include <mutex>
#include <string>

#include "examples/engine/example_store.h"
#include "interfaces/exmengine.h"
#include "interfaces/exmengine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/error_info.h"

namespace mv::examples {

class SearchJob;

class EWExmEngine final : public atl::DispatchObject<atl::DispatchImpl<IEWExmEngine>, ISupportErrorInfo> {
public:
    EWExmEngine();
    ~EWExmEngine() override;

    HRESULT GetErrorMessage(LONG lLanguage, LONG lErrCode, BSTR* lErrMessage) override;
    HRESULT InitializeEngine(LONG lProductID, LONG* lErrCode) override;
    HRESULT TerminateEngine(LONG* lErrCode) override;
    HRESULT GetAllTabs(VARIANT* varTabs, VARIANT* varTabTypes, LONG* lErrCode) override;
    HRESULT GetAllCategories(BSTR bstrTab, BSTR bstrMainCategory, VARIANT* varCategories, VARIANT* varCatTypes,
                             LONG* lErrCode) override;
    HRESULT GetAllExmData(BSTR bstrTab, BSTR bstrMainCategory, BSTR bstrSubCategory, VARIANT* varIDs,
                          VARIANT* varTitleJs, VARIANT* varTitleEs, VARIANT* varDataTypes, LONG* lErrCode) override;
    HRESULT GetExmData(BSTR bstrID, BSTR* bstrTitleJ, BSTR* bstrTitleE, BSTR* bstrTextJ, BSTR* bstrTextE,
                       BSTR* bstrMemo, LONG* lDataType, LONG* lErrCode) override;
    HRESULT GetExmTree(BSTR bstrID, VARIANT* varTabs, VARIANT* varMainCategories, VARIANT* varSubCategories,
                       LONG* lErrCode) override;
    HRESULT CreateExmData(BSTR* bstrID, BSTR bstrTab, BSTR bstrMainCategory, BSTR bstrSubCategory, BSTR bstrTitleJ,
                          BSTR bstrTitleE, BSTR bstrTextJ, BSTR bstrTextE, BSTR bstrMemo, LONG* lErrCode) override;
    HRESULT UpdateExmData(BSTR bstrID, BSTR bstrTab, BSTR bstrMainCategory, BSTR bstrSubCategory, BSTR bstrTitleJ,
                          BSTR bstrTitleE, BSTR bstrTextJ, BSTR bstrTextE, BSTR bstrMemo, BSTR* bstrNewID,
                          LONG* lErrCode) override;
    HRESULT RemoveExmData(BSTR bstrID, LONG* lErrCode) override;
    HRESULT StartSearch(IDispatch* dispCallback, LONG lSearchType, BSTR bstrQuery, BSTR bstrTab,
                        LONG* lErrCode) override;
    HRESULT StopSearch(LONG* lErrCode) override;
    HRESULT CreateCategory(BSTR bstrTab, BSTR bstrMainCategory, BSTR bstrSubCategory, LONG* lErrCode) override;
    HRESULT RemoveCategory(BSTR bstrTab, BSTR bstrMainCategory, BSTR bstrSubCategory, LONG* lErrCode) override;

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // The folder of the system example file: the engine program's own, or
    // the one set here (tests).
    static std::string ProgramFolder();
    static void SetProgramFolder(std::string folder);

private:
    // The new user example's ID in `id`; the method's error code.
    LONG CreateExample(std::string& id, const std::string& tab, const std::string& main, const std::string& sub,
                       const std::string& titleJ, const std::string& titleE, const std::string& textJ,
                       const std::string& textE, const std::string* memo, LONG failure);
    LONG RemoveExample(const std::string& id);
    // Cancels the running search and waits for its worker.
    void EndSearch();

    atl::ServerLock moduleLock_;
    std::shared_ptr<ExampleStore> store_;  // set while initialised
    std::mutex jobLock_;
    std::shared_ptr<SearchJob> job_;  // under jobLock_
};

// The class object: a new engine object for every CreateInstance.
ComPtr<IClassFactory> MakeExmEngineClassFactory();

}  // namespace mv::examples
