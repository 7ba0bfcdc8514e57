/*
 * Lets the document's tests run without the real engine or editor. Tests set public fields to
 * choose the answers and read the recorded calls afterwards. Engine methods report refusals in the
 * code parameter while the HRESULT stays S_OK, and the lists, GetExmData, GetExmTree and searches
 * refuse until InitializeEngine has answered 0. Category and example lists are worked out from the
 * examples' locations on each call, so a created example shows up in the next one. A search calls
 * back into the caller's sink before StartSearch returns.
 */
#pragma once
// Doubles of what the browser's document talks to: an example engine over a
// small table of examples, and an example editor that records its calls.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "examples/editor/tests/editor_doubles.h"
#include "interfaces/applet_dispatch.h"
#include "interfaces/exmeditor.h"
#include "interfaces/exmeditor_dispatch.h"

namespace mv::examples::testing {

struct Location {
    std::string tab, main, sub;
};

// The ID is the key in the engine's map. One example can stand at several locations.
struct FakeExample {
    std::string titleJ, titleE, memo;
    LONG dataType = 0;
    std::vector<Location> locations;
};

// Tabs, categories from the locations, searches that report at once (or
// never end), and codes to answer.
class TableEngine final : public atl::DispatchObject<atl::DispatchImpl<IEWExmEngine>> {
public:
    // Not every method adds a line: the category and example lists, GetExmData and StopSearch
    // leave none.
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, LONG>> tabs{{"T0", 0}, {"T1", 1}};
    // Ordered by ID, which fixes the order of lists and search hits.
    std::map<std::string, FakeExample> examples;
    LONG initializeCode = 0;
    // Answered by both Remove methods. The table stays as it is even on 0.
    LONG removeCode = 0;
    // Answered by CreateExmData, UpdateExmData and CreateCategory; a code other than 0 leaves the
    // table alone.
    LONG saveCode = 0;
    // The call of CreateExmData (counted from 1) that fails; 0: none.
    int failCreateAt = 0;
    // Category types by name (0 when not listed).
    std::map<std::string, LONG> categoryTypes;
    bool initialized = false;
    bool endSearches = true;
    bool tabsAsOneString = false;
    LONG lastSearchType = -1;

    static constexpr LONG kNotInitialised = 3;

    // Detach hands the string to the caller, who frees it, as COM has it for out parameters; the
    // other text results do the same.
    HRESULT GetErrorMessage(LONG, LONG code, BSTR* text) override {
        calls.push_back("GetErrorMessage " + std::to_string(code));
        *text = Bstr(u"failed").Detach();
        return S_OK;
    }
    HRESULT InitializeEngine(LONG product, LONG* code) override {
        calls.push_back("InitializeEngine " + std::to_string(product));
        *code = initializeCode;
        initialized = initializeCode == 0;
        return S_OK;
    }
    HRESULT TerminateEngine(LONG* code) override {
        // initialized is left set, so the lists still answer after this.
        calls.push_back("TerminateEngine");
        *code = 0;
        return S_OK;
    }
    HRESULT GetAllTabs(VARIANT* names, VARIANT* types, LONG* code) override {
        calls.push_back("GetAllTabs");
        // Returns S_OK with code 3 and leaves the variants untouched, so a caller has to look at
        // the code first.
        if (!Ready(code)) return S_OK;
        // Code 0 with a single string where an array belongs: the types are still a proper array,
        // so the names alone are what the caller cannot unpack.
        if (tabsAsOneString) {
            V_VT(names) = VT_BSTR;
            V_BSTR(names) = Bstr(u"T0").Detach();
            LongsToVariant({0}, types);
            return S_OK;
        }
        std::vector<std::string> n;
        std::vector<LONG> t;
        for (const auto& [name, type] : tabs) {
            n.push_back(name);
            t.push_back(type);
        }
        TextsToVariant(n, names);
        LongsToVariant(t, types);
        return S_OK;
    }
    // The main categories of a tab, or the subcategories of one, from the
    // examples' locations in first-seen order.
    HRESULT GetAllCategories(BSTR tab, BSTR main, VARIANT* names, VARIANT* types, LONG* code) override {
        if (!Ready(code)) return S_OK;
        const std::string mainName = Utf8(main);
        std::vector<std::string> list;
        for (const auto& [id, example] : examples) {
            for (const Location& l : example.locations) {
                // An empty main lets each location of the tab through and picks main categories;
                // otherwise the subcategories of that main are picked. With T0/M/S, T0/N/P and
                // again T0/M/S, an empty main gives M and N, and main M gives S.
                if (l.tab != Utf8(tab) || (!mainName.empty() && l.main != mainName)) continue;
                const std::string& name = mainName.empty() ? l.main : l.sub;
                if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
            }
        }
        std::vector<LONG> typeList;
        for (const std::string& name : list) typeList.push_back(categoryTypes.count(name) ? categoryTypes[name] : 0);
        TextsToVariant(list, names);
        LongsToVariant(typeList, types);
        return S_OK;
    }
    HRESULT GetAllExmData(BSTR tab, BSTR main, BSTR sub, VARIANT* ids, VARIANT* tj, VARIANT* te, VARIANT* types,
                          LONG* code) override {
        if (!Ready(code)) return S_OK;
        std::vector<std::string> idList, titlesJ, titlesE;
        std::vector<LONG> typeList;
        for (const auto& [id, example] : examples) {
            for (const Location& l : example.locations) {
                if (l.tab != Utf8(tab) || l.main != Utf8(main) || l.sub != Utf8(sub)) continue;
                idList.push_back(id);
                titlesJ.push_back(example.titleJ);
                titlesE.push_back(example.titleE);
                typeList.push_back(example.dataType);
                break;
            }
        }
        TextsToVariant(idList, ids);
        TextsToVariant(titlesJ, tj);
        TextsToVariant(titlesE, te);
        LongsToVariant(typeList, types);
        return S_OK;
    }
    HRESULT GetExmData(BSTR id, BSTR* tj, BSTR* te, BSTR* xj, BSTR* xe, BSTR* memo, LONG* type, LONG* code) override {
        if (!Ready(code)) return S_OK;
        // An ID not in the table gets an empty example, which operator[] adds to it.
        const FakeExample& e = examples[Utf8(id)];
        *tj = Bstr(std::string_view(e.titleJ)).Detach();
        *te = Bstr(std::string_view(e.titleE)).Detach();
        *xj = Bstr(u"").Detach();
        *xe = Bstr(u"").Detach();
        *memo = Bstr(std::string_view(e.memo)).Detach();
        *type = e.dataType;
        return S_OK;
    }
    HRESULT GetExmTree(BSTR id, VARIANT* tabList, VARIANT* mains, VARIANT* subs, LONG* code) override {
        calls.push_back("GetExmTree " + Utf8(id));
        if (!Ready(code)) return S_OK;
        std::vector<std::string> t, m, s;
        // The three lists run in step: index i of each belongs to location i.
        for (const Location& l : examples[Utf8(id)].locations) {
            t.push_back(l.tab);
            m.push_back(l.main);
            s.push_back(l.sub);
        }
        TextsToVariant(t, tabList);
        TextsToVariant(m, mains);
        TextsToVariant(s, subs);
        return S_OK;
    }
    HRESULT CreateExmData(BSTR* id, BSTR tab, BSTR main, BSTR sub, BSTR tj, BSTR te, BSTR, BSTR, BSTR memo,
                          LONG* code) override {
        calls.push_back("CreateExmData " + Utf8(tab) + "/" + Utf8(main) + "/" + Utf8(sub));
        *code = ++creates_ == failCreateAt ? 1 : saveCode;
        // creates_ counts refused calls too, while made_ moves on success alone. With failCreateAt
        // 2, three calls give U1, code 1 and U2.
        if (*code != 0) return S_OK;
        const std::string made = "U" + std::to_string(++made_);
        examples[made] = {Utf8(tj), Utf8(te), Utf8(memo), 1, {{Utf8(tab), Utf8(main), Utf8(sub)}}};
        *id = Bstr(std::string_view(made)).Detach();
        return S_OK;
    }
    // A user example gets a new ID on every update, a system one keeps it.
    HRESULT UpdateExmData(BSTR id, BSTR tab, BSTR main, BSTR sub, BSTR tj, BSTR te, BSTR, BSTR, BSTR memo,
                          BSTR* newId, LONG* code) override {
        calls.push_back("UpdateExmData " + Utf8(id) + " " + Utf8(tab) + "/" + Utf8(main) + "/" + Utf8(sub) + " " +
                        Utf8(memo));
        *code = saveCode;
        if (saveCode != 0) return S_OK;
        // Copied before the old entry is erased. A user example U1 becomes U1+, then U1++ on the
        // next update. The given tab and categories are only logged; the stored locations stay.
        FakeExample example = examples[Utf8(id)];
        example.titleJ = Utf8(tj);
        example.titleE = Utf8(te);
        example.memo = Utf8(memo);
        std::string stored = Utf8(id);
        if (example.dataType == 1) {
            examples.erase(stored);
            stored += "+";
        }
        examples[stored] = example;
        *newId = Bstr(std::string_view(stored)).Detach();
        return S_OK;
    }
    HRESULT RemoveExmData(BSTR id, LONG* code) override {
        calls.push_back("RemoveExmData " + Utf8(id));
        *code = removeCode;
        return S_OK;
    }
    HRESULT StartSearch(IDispatch* callback, LONG type, BSTR, BSTR, LONG* code) override {
        calls.push_back("StartSearch " + std::to_string(type));
        lastSearchType = type;
        if (!Ready(code)) return S_OK;
        ComPtr<IEWExmSearchCallback> sink;
        callback->QueryInterface(IID_IEWExmSearchCallback, sink.ReleaseAndGetVoidAddressOf());
        LONG interval = 0;
        // The total is the whole table, not the hits that pass the memo filter below.
        sink->PreSearch(static_cast<LONG>(examples.size()), &interval);
        for (const auto& [id, e] : examples) {
            // Bit 4 limits the search to examples with a memo; the two search texts have no effect
            // here.
            if ((type & 4) && e.memo.empty()) continue;
            // The Bstr temporaries live until this call ends, so a sink that keeps a text must
            // copy it.
            sink->FoundData(Bstr(std::string_view(id)).Get(), Bstr(std::string_view(e.titleJ)).Get(),
                            Bstr(std::string_view(e.titleE)).Get(), e.dataType);
        }
        // Without Done the caller sees a search that started, reported its hits and is still
        // running.
        if (endSearches) sink->Done(0);
        return S_OK;
    }
    HRESULT StopSearch(LONG* code) override {
        *code = 0;
        return S_OK;
    }
    // Logged but not stored: categories are listed from locations alone, so a new one without an
    // example does not appear.
    HRESULT CreateCategory(BSTR tab, BSTR main, BSTR sub, LONG* code) override {
        calls.push_back("CreateCategory " + Utf8(tab) + "/" + Utf8(main) + "/" + Utf8(sub));
        *code = saveCode;
        return S_OK;
    }
    HRESULT RemoveCategory(BSTR tab, BSTR main, BSTR sub, LONG* code) override {
        calls.push_back("RemoveCategory " + Utf8(tab) + "/" + Utf8(main) + "/" + Utf8(sub));
        *code = removeCode;
        return S_OK;
    }

private:
    int made_ = 0;
    int creates_ = 0;
    // Writes the code on both paths, so a method that goes on has already answered 0.
    bool Ready(LONG* code) {
        *code = initialized ? 0 : kNotInitialised;
        return initialized;
    }
};

// Records every call as a line; answers IsDialog and IsDirty as told; once
// `gone`, every call fails as a proxy of an ended process does.
class RecordingEditor final : public atl::DispatchObject<atl::DispatchImpl<IPiloExampleEditor>> {
public:
    std::vector<std::string> calls;
    LONG dialog = 0;
    LONG dirty = 0;
    bool gone = false;

    // Answers S_OK even when gone and leaves the three strings unset; like Inquire, it adds no
    // line.
    HRESULT GetVersion(BSTR*, BSTR*, BSTR*) override { return S_OK; }
    HRESULT Show() override { return Record("Show"); }
    HRESULT PanelCommand(LONG, BSTR) override { return Record("PanelCommand"); }
    HRESULT Command(LONG, BSTR) override { return Record("Command"); }
    HRESULT GetHwnd(LONG* window) override {
        *window = 7;
        return Record("GetHwnd");
    }
    HRESULT Inquire(LONG* result) override {
        *result = 1;
        return S_OK;
    }
    HRESULT ShowEx(IDispatch*) override { return Record("ShowEx"); }
    HRESULT PanelCommandEx(LONG, BSTR, IDispatch*) override { return Record("PanelCommandEx"); }
    // Notes whether an object came along, not which: "CommandEx 3 object" or "CommandEx 3 null".
    HRESULT CommandEx(LONG command, BSTR, IDispatch* argument) override {
        return Record("CommandEx " + std::to_string(command) + (argument ? " object" : " null"));
    }
    HRESULT Quit(LONG* answer) override {
        *answer = 0;
        return Record("Quit");
    }
    HRESULT SetModifyObject(LONG create, LONG system, BSTR id, BSTR db, BSTR main, BSTR sub, BSTR tj, BSTR te,
                            BSTR xj, BSTR xe, BSTR memo) override {
        // The two flags are set apart by blanks and the nine texts by bars, so an empty text in
        // the middle shows as two bars together.
        return Record("SetModifyObject " + std::to_string(create) + " " + std::to_string(system) + " " + Utf8(id) +
                      "|" + Utf8(db) + "|" + Utf8(main) + "|" + Utf8(sub) + "|" + Utf8(tj) + "|" + Utf8(te) + "|" +
                      Utf8(xj) + "|" + Utf8(xe) + "|" + Utf8(memo));
    }
    HRESULT SetModifiedID(BSTR oldId, BSTR newId, BSTR memo) override {
        return Record("SetModifiedID " + Utf8(oldId) + "|" + Utf8(newId) + "|" + Utf8(memo));
    }
    HRESULT SetDeletedID(BSTR db, BSTR main, BSTR sub, BSTR id) override {
        return Record("SetDeletedID " + Utf8(db) + "|" + Utf8(main) + "|" + Utf8(sub) + "|" + Utf8(id));
    }
    // No line is added, so a test's list of calls does not depend on how often the state is asked.
    // The value is written even when the call fails.
    HRESULT IsDirty(LONG* value) override {
        *value = dirty;
        return gone ? RPC_E_DISCONNECTED : S_OK;
    }
    HRESULT IsDialog(LONG* value) override {
        *value = dialog;
        return gone ? RPC_E_DISCONNECTED : S_OK;
    }

private:
    // The line is added before the result is chosen, so a call to an editor that is gone is still
    // on record.
    HRESULT Record(std::string call) {
        calls.push_back(std::move(call));
        return gone ? RPC_E_DISCONNECTED : S_OK;
    }
};

}  // namespace mv::examples::testing
