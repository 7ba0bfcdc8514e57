/*
 * Stands in for the COM objects and the window side of the editor, so that tests can read each
 * exchange as plain data. Incoming BSTRs are turned into UTF-8 and kept in public vectors; lists
 * go back as VARIANT arrays built by the two helpers. Tests set the outcome beforehand in public
 * fields: the engine reports failure by a code beside S_OK, the callback by a failing HRESULT with
 * error info. The doubles do not clear their lists, so a test that looks at one step alone must do
 * so.
 */
#pragma once
// Doubles of what the editor talks to: an example engine and a browser edit
// callback that record their calls, and a document host that answers the
// questions as told.

#include <functional>
#include <string>
#include <vector>

#include "examples/editor/editor_document.h"
#include "interfaces/exmeditor.h"
#include "interfaces/exmeditor_dispatch.h"
#include "interfaces/exmengine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/string_arrays.h"
#include "platform/com/safearray.h"

namespace mv::examples::testing {

// A null BSTR counts as an empty string, as is usual in COM. The length comes from SysStringLen,
// not from a search for the terminator.
inline std::string Utf8(BSTR text) { return text ? Bstr(std::u16string_view(text, SysStringLen(text))).Utf8() : ""; }

// The VARIANT must be initialized, because its old content is released first. It then owns the
// array, and the caller frees both with VariantClear. An empty vector gives an array of no
// elements, not an empty VARIANT.
inline void LongsToVariant(const std::vector<LONG>& numbers, VARIANT* out) {
    VariantClear(out);
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(numbers.size()));
    // SafeArrayPutElement copies the number; the cast is there only because its parameter is not
    // const.
    for (LONG i = 0; i < static_cast<LONG>(numbers.size()); ++i) SafeArrayPutElement(array, &i, const_cast<LONG*>(&numbers[i]));
    V_VT(out) = VT_ARRAY | VT_I4;
    V_ARRAY(out) = array;
}

inline void TextsToVariant(const std::vector<std::string>& texts, VARIANT* out) {
    std::vector<std::u16string> wide;
    for (const auto& text : texts) wide.push_back(Bstr(std::string_view(text)).Str());
    StringsToVariantArray(wide, out);
}

// One category of a tab with its sub-categories as name and type pairs. The tab itself is the key
// in FakeEngine::categories.
struct Category {
    std::string name;
    LONG type;
    std::vector<std::pair<std::string, LONG>> subs;
};

// Not every method shows up in calls: CreateCategory has a list of its own, and the methods that
// return E_NOTIMPL record nothing. An empty calls list therefore does not rule those out.
class FakeEngine final : public atl::DispatchObject<atl::DispatchImpl<IEWExmEngine>> {
public:
    std::vector<std::string> calls;
    std::vector<std::string> lastTexts;  // the texts of the last create or update
    // Shared by create and update. Any value but 0 is a failure: the call still returns S_OK, but
    // no ID is handed out.
    LONG saveCode = 0;
    LONG categoryCode = 0;
    std::string nextId = "U1";
    std::vector<std::string> tabs{"T1", "T2"};
    std::map<std::string, std::vector<Category>> categories;
    std::vector<std::string> createdCategories;

    // The text carries the code, so 5 gives "engine says 5" and a test can tell which code was
    // looked up. Detach passes the string to the caller, who must free it.
    HRESULT GetErrorMessage(LONG, LONG code, BSTR* text) override {
        calls.push_back("GetErrorMessage " + std::to_string(code));
        *text = Bstr(std::string_view("engine says " + std::to_string(code))).Detach();
        return S_OK;
    }
    HRESULT InitializeEngine(LONG product, LONG* code) override {
        calls.push_back("InitializeEngine " + std::to_string(product));
        *code = 0;
        return S_OK;
    }
    HRESULT TerminateEngine(LONG* code) override {
        calls.push_back("TerminateEngine");
        *code = 0;
        return S_OK;
    }
    HRESULT GetAllTabs(VARIANT* names, VARIANT* types, LONG* code) override {
        calls.push_back("GetAllTabs");
        TextsToVariant(tabs, names);
        // The parentheses matter: they make one entry of value 1 per tab, {1, 1} for the two
        // default tabs.
        LongsToVariant(std::vector<LONG>(tabs.size(), 1), types);
        *code = 0;
        return S_OK;
    }
    // An empty category asks for the tab's own categories, a named one for its sub-categories. An
    // unknown tab or category gives two empty arrays and code 0, not an error. Names and types are
    // filled in step, so equal indexes belong together.
    HRESULT GetAllCategories(BSTR tab, BSTR category, VARIANT* names, VARIANT* types, LONG* code) override {
        calls.push_back("GetAllCategories " + Utf8(tab) + "/" + Utf8(category));
        std::vector<std::string> n;
        std::vector<LONG> t;
        for (const Category& c : categories[Utf8(tab)]) {
            if (Utf8(category).empty()) {
                n.push_back(c.name);
                t.push_back(c.type);
            } else if (c.name == Utf8(category)) {
                for (const auto& [name, type] : c.subs) {
                    n.push_back(name);
                    t.push_back(type);
                }
            }
        }
        TextsToVariant(n, names);
        LongsToVariant(t, types);
        *code = 0;
        return S_OK;
    }
    HRESULT GetAllExmData(BSTR, BSTR, BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetExmData(BSTR, BSTR*, BSTR*, BSTR*, BSTR*, BSTR*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetExmTree(BSTR, VARIANT*, VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
    // The texts are recorded before the code is looked at, so a failed save can be checked too. On
    // failure the ID is left as the caller set it.
    HRESULT CreateExmData(BSTR* id, BSTR tab, BSTR main, BSTR sub, BSTR tj, BSTR te, BSTR xj, BSTR xe, BSTR memo,
                          LONG* code) override {
        calls.push_back("CreateExmData");
        lastTexts = {Utf8(tab), Utf8(main), Utf8(sub), Utf8(tj), Utf8(te), Utf8(xj), Utf8(xe), Utf8(memo)};
        *code = saveCode;
        if (saveCode == 0) *id = Bstr(std::string_view(nextId)).Detach();
        return S_OK;
    }
    // The old ID comes first in lastTexts, which makes nine entries against eight for a create. A
    // successful update also returns nextId, so a test can see whether the new ID is adopted.
    HRESULT UpdateExmData(BSTR id, BSTR tab, BSTR main, BSTR sub, BSTR tj, BSTR te, BSTR xj, BSTR xe, BSTR memo,
                          BSTR* newId, LONG* code) override {
        calls.push_back("UpdateExmData");
        lastTexts = {Utf8(id), Utf8(tab), Utf8(main), Utf8(sub), Utf8(tj), Utf8(te), Utf8(xj), Utf8(xe), Utf8(memo)};
        *code = saveCode;
        if (saveCode == 0) *newId = Bstr(std::string_view(nextId)).Detach();
        return S_OK;
    }
    HRESULT RemoveExmData(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT StartSearch(IDispatch*, LONG, BSTR, BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT StopSearch(LONG*) override { return E_NOTIMPL; }
    // The path is recorded even when categoryCode makes the call fail.
    HRESULT CreateCategory(BSTR tab, BSTR main, BSTR sub, LONG* code) override {
        createdCategories.push_back(Utf8(tab) + "/" + Utf8(main) + "/" + Utf8(sub));
        *code = categoryCode;
        return S_OK;
    }
    HRESULT RemoveCategory(BSTR, BSTR, BSTR, LONG*) override { return E_NOTIMPL; }
};

// Offers ISupportErrorInfo because a COM client is expected to ask, before reading the error info,
// whether it belongs to the interface it called.
class FakeCallback final : public atl::DispatchObject<atl::DispatchImpl<IPiloExampleEditorCallback>, ISupportErrorInfo> {
public:
    std::vector<std::string> saved;  // bOverWrite, then the nine texts
    bool returnId = true;
    std::string nextId = "B7";
    HRESULT failure = S_OK;
    std::vector<std::string> createdCategories;

    HRESULT SaveData(LONG overwrite, BSTR id, BSTR db, BSTR main, BSTR sub, BSTR tj, BSTR te, BSTR xj, BSTR xe,
                     BSTR memo, BSTR* newId) override {
        // Returns before saved is touched, so the list still holds the last successful save.
        if (FAILED(failure)) return ReportError(failure, IID_IPiloExampleEditorCallback, u"src", u"desc");
        saved = {std::to_string(overwrite), Utf8(id), Utf8(db), Utf8(main), Utf8(sub), Utf8(tj), Utf8(te), Utf8(xj),
                 Utf8(xe), Utf8(memo)};
        // Without returnId the out parameter is not written; the caller must have initialized it
        // to notice that no ID came back.
        if (returnId) *newId = Bstr(std::string_view(nextId)).Detach();
        return S_OK;
    }
    HRESULT CreateCategory(BSTR db, BSTR main, BSTR sub) override {
        createdCategories.push_back(Utf8(db) + "/" + Utf8(main) + "/" + Utf8(sub));
        return S_OK;
    }
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == IID_IPiloExampleEditorCallback ? S_OK : S_FALSE;
    }
};

// Nothing is really posted or shown. A test plays the message loop itself by calling the document
// after PostNewDataSent has been counted.
class FakeHost final : public EditorDocumentHost {
public:
    int posted = 0;
    int deletionNotices = 0;
    std::vector<int> hints;
    std::vector<std::pair<UINT, bool>> queries;
    std::vector<UINT> discardQuestions;
    // The default 0 is a cancel; a test that wants a save sets the ID of a dialog button.
    int queryAnswer = 0;
    bool discardAnswer = true;
    bool saveNewAnswer = true;
    SaveNewChoice saveNewChoice{"D", "M", "S"};
    std::vector<SaveNewChoice> saveNewPresets;
    std::vector<std::string> engineErrors;

    void PostNewDataSent() override { ++posted; }
    void PostDeletionNotice() override { ++deletionNotices; }
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    int RunSaveQuery(UINT id, bool overwrite) override {
        queries.emplace_back(id, overwrite);
        return queryAnswer;
    }
    bool AskDiscard(UINT id) override {
        discardQuestions.push_back(id);
        return discardAnswer;
    }
    // The choice is written only when the dialog is accepted, as with a real cancel. The two
    // helpers are ignored, so no categories are read or created through them.
    bool RunSaveNewDialog(CEWExmEngineHelper&, CPiloExampleEditorCallbackHelper&, const SaveNewChoice& presets,
                          SaveNewChoice& choice) override {
        saveNewPresets.push_back(presets);
        if (saveNewAnswer) choice = saveNewChoice;
        return saveNewAnswer;
    }
    void ShowEngineSaveError(const std::string& text) override { engineErrors.push_back(text); }
};

}  // namespace mv::examples::testing
