#pragma once
// The client of the example-sentence engine: holds at most one engine,
// creates it by ProgID on first use, turns the narrow texts of its callers
// (the ANSI code page) into BSTRs and back, and shows a failed call in the
// COM error box. Every operation answers the engine's code, or -1 when there
// is no engine or the call failed.

#include <string>
#include <vector>

#include "interfaces/exmengine.h"
#include "platform/com/com_ptr.h"

namespace mv::examples {

inline constexpr char16_t kExmEngineProgId[] = u"PiloExampleEngine.EWExmEngine";
inline constexpr LONG kExmProductBusiness = 0;
inline constexpr LONG kExmProductSchool = 1;
inline constexpr LONG kExmClientFailure = -1;

class CEWExmEngineHelper {
public:
    CEWExmEngineHelper() = default;
    CEWExmEngineHelper(const CEWExmEngineHelper&) = delete;
    CEWExmEngineHelper& operator=(const CEWExmEngineHelper&) = delete;

    // True when an engine is held, made by ProgID when none was; no message.
    bool CreateEngine();
    bool HasEngine() const { return engine_ != nullptr; }
    IEWExmEngine* Engine() const { return engine_.Get(); }
    void SetEngine(ComPtr<IEWExmEngine> engine) { engine_ = std::move(engine); }
    void Release() { engine_.Reset(); }

    LONG InitializeEngine(LONG product);
    LONG TerminateEngine();
    // `text` is set only when the engine answered; 0 also without an engine.
    LONG GetErrorMessage(LONG language, LONG code, std::string& text);
    // Lists are emptied first, so names and types stay in step, and filled
    // only when the engine answers code 0.
    LONG GetAllTabs(std::vector<std::string>& names, std::vector<LONG>& types);
    LONG GetAllCategories(const std::string& tab, const std::string& category, std::vector<std::string>& names,
                          std::vector<LONG>& types);
    LONG CreateExmData(std::string& id, const std::string& tab, const std::string& category,
                       const std::string& subCategory, const std::string& titleJ, const std::string& titleE,
                       const std::string& textJ, const std::string& textE, const std::string& memo);
    // `newId` is changed only on code 0.
    LONG UpdateExmData(const std::string& id, const std::string& tab, const std::string& category,
                       const std::string& subCategory, const std::string& titleJ, const std::string& titleE,
                       const std::string& textJ, const std::string& textE, const std::string& memo,
                       std::string& newId);
    LONG CreateCategory(const std::string& tab, const std::string& category, const std::string& subCategory);
    LONG RemoveCategory(const std::string& tab, const std::string& category, const std::string& subCategory);
    // The four lists are emptied first and walked in step by the callers.
    LONG GetAllExmData(const std::string& tab, const std::string& category, const std::string& subCategory,
                       std::vector<std::string>& ids, std::vector<std::string>& titlesJ,
                       std::vector<std::string>& titlesE, std::vector<LONG>& dataTypes);
    LONG GetExmData(const std::string& id, std::string& titleJ, std::string& titleE, std::string& textJ,
                    std::string& textE, std::string& memo, LONG& dataType);
    // The example's locations: three lists in step.
    LONG GetExmTree(const std::string& id, std::vector<std::string>& tabs, std::vector<std::string>& categories,
                    std::vector<std::string>& subCategories);
    LONG RemoveExmData(const std::string& id);
    LONG StartSearch(IDispatch* callback, LONG searchType, const std::string& query, const std::string& tab);
    LONG StopSearch();

private:
    template <class Call>
    LONG Run(const char* operation, Call&& call);

    ComPtr<IEWExmEngine> engine_;
};

}  // namespace mv::examples
