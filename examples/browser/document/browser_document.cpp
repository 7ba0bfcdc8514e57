/*
 * Holds the state behind the example browser (selection, bookmarks, search hits, memo list) and
 * passes requests on to the example engine and the editor. Initialize must run before the engine
 * is used, and Close ends the session and saves the view status and bookmarks. Engine results
 * become pooled tree records handed to the callers, and observers hear of changes through Notify.
 * Search results come back through callbacks, where memoListSearch_ decides whether they fill the
 * memo list or the visible hits. Edits go to the engine first; selection, tree and lastChange_
 * follow only after it has accepted them.
 */
#include "examples/browser/document/browser_document.h"

#include <algorithm>
#include <thread>

#include "examples/applet/applet_reporter.h"
#include "examples/browser/browser_settings.h"
#include "platform/win32/messages.h"
#include "platform/win32/registry.h"

namespace mv::examples {

namespace {

// Initialize reads and Close writes under these names, so changing one drops the state users have
// already stored.
constexpr char kViewStatus[] = "ViewStatus";
constexpr char kSelectedTab[] = "SelectedTab";
constexpr char kSelectedTitle[] = "SelectedTitle";

// A DWORD of the view status; 0 when missing, of another type or negative.
LONG ReadViewStatus(HKEY key, const char* name) {
    // The settings key may not exist yet, and then both view status values start at 0.
    if (!key) return 0;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    // Type and size are both checked, so a string or a shorter value stored under this name is not
    // taken for a number.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        return 0;
    }
    // A stored 0xFFFFFFFF turns into -1 here and is read as 0. Only the lower end is limited; the
    // number of tabs or databases is not known at this point.
    const auto number = static_cast<LONG>(value);
    return number < 0 ? 0 : number;
}

// Stores the number as a four-byte REG_DWORD, the one form ReadViewStatus accepts.
void WriteViewStatus(HKEY key, const char* name, LONG value) {
    const auto number = static_cast<DWORD>(value);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

// Strings 10019 and 145 of the browser.
constexpr char kEditorBusyText[] = "例文編集ツールが作業中です。\n先に例文編集ツールでの作業を完了してください。";
constexpr char kBrowserCaption[] = "例文ブラウザ";

// Returns a reference to the record's own key, so a caller that keeps it sees later changes to
// that key. The static empty string gives a null record something lasting to refer to.
const std::string& KeyOf(const ExampleTreeItem* record) {
    static const std::string empty;
    return record ? record->keyText : empty;
}

}  // namespace

CPiloExampleBrowserDoc::CPiloExampleBrowserDoc() = default;

// The callbacks are reference-counted and may be held elsewhere for longer than the document
// lives, so their links to it are cut here. After Close both pointers are empty and nothing is
// left to do.
CPiloExampleBrowserDoc::~CPiloExampleBrowserDoc() {
    if (searchCallback_) searchCallback_->Detach();
    if (editCallback_) editCallback_->SetTarget(nullptr);
}

// The target is also remembered, so it may be set before Initialize has made the callback;
// Initialize then hands it over.
void CPiloExampleBrowserDoc::SetEditCallbackTarget(EditCallbackTarget* target) {
    editTarget_ = target;
    if (editCallback_) editCallback_->SetTarget(target);
}

void CPiloExampleBrowserDoc::Subscribe(BrowserDocumentObserver* observer) { observers_.push_back(observer); }

// Removes every entry of this observer, so one call is enough even after a double subscription. An
// unknown observer changes nothing.
void CPiloExampleBrowserDoc::Unsubscribe(BrowserDocumentObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void CPiloExampleBrowserDoc::Notify(const BrowserNotification& notification) {
    // A view may unsubscribe while it is told.
    const std::vector<BrowserDocumentObserver*> observers = observers_;
    // The loop runs over the copy, so an observer removed on the way is still told this once and
    // has to stay alive until the loop ends. One added on the way hears only later notifications.
    for (BrowserDocumentObserver* observer : observers) observer->OnDocumentHint(notification);
}

// Fetches the engine's text for the code and discards it; callers learn of a failure only through
// a false result.
void CPiloExampleBrowserDoc::DropErrorMessage(LONG code) {
    std::string ignored;
    engine_.GetErrorMessage(0, code, ignored);
}

// Turns an engine code into success or failure, with 0 as the only success. For kExmClientFailure,
// the value DeleteSelection starts from before it has called the engine, no message is fetched.
bool CPiloExampleBrowserDoc::EngineCall(LONG code) {
    if (code != 0 && code != kExmClientFailure) DropErrorMessage(code);
    return code == 0;
}

void CPiloExampleBrowserDoc::Initialize(DWORD productType) {
    // Product type 1 selects the school product, and every other value the business one.
    engine_.InitializeEngine(productType == 1 ? kExmProductSchool : kExmProductBusiness);
    // Both callbacks are made only when absent, so a repeated call keeps the objects that may
    // already have been handed out.
    if (!searchCallback_) searchCallback_ = MakeComObject<BrowserSearchCallback>(static_cast<BrowserSearchHandler*>(this));
    if (!editCallback_) {
        editCallback_ = MakeComObject<BrowserEditCallback>();
        editCallback_->SetTarget(editTarget_);
    }

    HKEY status = OpenSettingsKey(kViewStatus);
    selectedTab_ = ReadViewStatus(status, kSelectedTab);
    selectedTitle_ = ReadViewStatus(status, kSelectedTitle);
    if (status) RegCloseKey(status);

    bookmarkPath_ = BookmarkFilePath();
    // The result is kept because Close decides by it whether the bookmark file may be written.
    bookmarkLoad_ = LoadBookmarkFile(bookmarkPath_, bookmarks_);
}

// Ends the engine before the callbacks are cut, then the editor, and saves last. Resetting the
// callbacks lets a later Initialize make new ones.
void CPiloExampleBrowserDoc::Close() {
    engine_.TerminateEngine();
    engine_.Release();
    if (searchCallback_) {
        searchCallback_->Detach();
        searchCallback_.Reset();
    }
    if (editCallback_) {
        editCallback_->SetTarget(nullptr);
        editCallback_.Reset();
    }
    if (editor_.HasEditor()) editor_.Quit();
    editor_.Release();

    if (HKEY status = CreateSettingsKey(kViewStatus)) {
        WriteViewStatus(status, kSelectedTab, selectedTab_);
        WriteViewStatus(status, kSelectedTitle, selectedTitle_);
        RegCloseKey(status);
    }
    // A file that could not be read is left as it is.
    if (bookmarkLoad_ != BookmarkLoad::kUnreadable) SaveBookmarkFile(bookmarkPath_, bookmarks_);
    bookmarks_.clear();
}

// Appends one record for each tab to `list` and returns how many were added. The records belong to
// pool_, and the list only points to them. If the engine fails, the list stays as it was and the
// result is 0.
std::size_t CPiloExampleBrowserDoc::LoadTabs(std::vector<ExampleTreeItem*>& list) {
    std::vector<std::string> names;
    std::vector<LONG> types;
    if (!EngineCall(engine_.GetAllTabs(names, types))) return 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ExampleTreeItem* record = pool_.New();
        record->keyText = names[i];
        // The names set the number of records; a type list that is too short gives 0 for the rest
        // instead of being read past its end.
        record->databaseType = i < types.size() ? types[i] : 0;
        record->kind = TreeItemKind::kDatabase;
        list.push_back(record);
    }
    return names.size();
}

std::size_t CPiloExampleBrowserDoc::LoadMainCategories(const std::string& tab, std::vector<ExampleTreeItem*>& list) {
    std::vector<std::string> names;
    std::vector<LONG> types;
    // The empty category name asks for the top level; LoadSubCategories makes the same call with a
    // main category to get the level below it.
    if (!EngineCall(engine_.GetAllCategories(tab, "", names, types))) return 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ExampleTreeItem* record = pool_.New();
        record->keyText = names[i];
        record->parentCategory = tab;
        record->dataType = i < types.size() ? types[i] : 0;
        record->kind = TreeItemKind::kMainCategory;
        list.push_back(record);
    }
    return list.size();
}

std::size_t CPiloExampleBrowserDoc::LoadSubCategories(const std::string& tab, const std::string& mainCategory,
                                                      std::vector<ExampleTreeItem*>& list) {
    std::vector<std::string> names;
    std::vector<LONG> types;
    if (!EngineCall(engine_.GetAllCategories(tab, mainCategory, names, types))) return 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ExampleTreeItem* record = pool_.New();
        record->keyText = names[i];
        // The parent is the main category's name, not the tab's, so a record alone does not tell
        // which tab it came from.
        record->parentCategory = mainCategory;
        record->dataType = i < types.size() ? types[i] : 0;
        record->kind = TreeItemKind::kSubCategory;
        list.push_back(record);
    }
    return list.size();
}

std::size_t CPiloExampleBrowserDoc::LoadExamples(const std::string& tab, const std::string& mainCategory,
                                                 const std::string& subCategory, std::vector<ExampleTreeItem*>& list) {
    std::vector<std::string> ids, titlesJ, titlesE;
    std::vector<LONG> types;
    if (!EngineCall(engine_.GetAllExmData(tab, mainCategory, subCategory, ids, titlesJ, titlesE, types))) return 0;
    // The IDs lead and the other lists are read only as far as they go. With three IDs and two
    // Japanese titles, the third record gets an empty titleJ.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ExampleTreeItem* record = pool_.New();
        record->keyText = ids[i];
        record->parentCategory = subCategory;
        record->titleJ = i < titlesJ.size() ? titlesJ[i] : std::string();
        record->titleE = i < titlesE.size() ? titlesE[i] : std::string();
        record->dataType = i < types.size() ? types[i] : 0;
        record->kind = TreeItemKind::kExample;
        list.push_back(record);
    }
    return list.size();
}

// Reads into a local first, so the caller's text is unchanged when the engine fails.
bool CPiloExampleBrowserDoc::ReadExample(const std::string& id, ExampleText& text) {
    ExampleText read;
    read.id = id;
    if (!EngineCall(engine_.GetExmData(id, read.titleJ, read.titleE, read.textJ, read.textE, read.memo, read.dataType)))
        return false;
    text = std::move(read);
    return true;
}

// Observers are told twice: first with the old record while selection_ still holds it, then with
// the new one once selection_ has changed. Either record may be null.
void CPiloExampleBrowserDoc::Select(ExampleTreeItem* record, ExampleTreeItem* tab, ExampleTreeItem* mainCategory,
                                    ExampleTreeItem* subCategory, ExampleTreeItem* example) {
    Notify({BrowserHint::kSelectionChanging, selection_.record});
    selection_ = {record, tab, mainCategory, subCategory, example};
    Notify({BrowserHint::kSelectionChanged, record});
}

bool CPiloExampleBrowserDoc::DeleteSelection() {
    const ExampleTreeItem* record = selection_.record;
    if (!record) return false;
    const std::string& tab = KeyOf(selection_.tab);
    // Only the names down to the removed level are filled in. Removing main category "A" tells the
    // editor "A" with empty sub category and ID, while removing an example passes all three.
    std::string mainCategory, subCategory, id;
    LONG code = kExmClientFailure;
    switch (record->kind) {
    case TreeItemKind::kMainCategory:
        mainCategory = record->keyText;
        // An empty sub category makes this a removal at the main category level; the next case
        // names both levels.
        code = engine_.RemoveCategory(tab, mainCategory, "");
        break;
    case TreeItemKind::kSubCategory:
        mainCategory = KeyOf(selection_.mainCategory);
        subCategory = record->keyText;
        code = engine_.RemoveCategory(tab, mainCategory, subCategory);
        break;
    case TreeItemKind::kExample:
        mainCategory = KeyOf(selection_.mainCategory);
        subCategory = KeyOf(selection_.subCategory);
        id = record->keyText;
        code = engine_.RemoveExmData(id);
        break;
    case TreeItemKind::kDatabase:
        // A tab is not removed from the engine.
        return false;
    }
    if (!EngineCall(code)) return false;
    // Cleared only after the engine has removed the entry, so a failed removal keeps the
    // selection. The tab stays selected, which also keeps the `tab` reference valid for the editor
    // call.
    selection_.record = nullptr;
    selection_.example = nullptr;
    editor_.SetDeletedID(tab, mainCategory, subCategory, id);
    return true;
}

// Removes a category by name, without looking at or changing selection_. The editor is told only
// after the engine has succeeded, with an empty ID because no single example is meant.
bool CPiloExampleBrowserDoc::RemoveCategoryAndTell(const std::string& tab, const std::string& mainCategory,
                                                   const std::string& subCategory) {
    if (!EngineCall(engine_.RemoveCategory(tab, mainCategory, subCategory))) return false;
    editor_.SetDeletedID(tab, mainCategory, subCategory, "");
    return true;
}

// The counterpart for one example: the ID alone identifies it to the engine, and the category
// names go to the editor empty.
bool CPiloExampleBrowserDoc::RemoveExampleAndTell(const std::string& tab, const std::string& id) {
    if (!EngineCall(engine_.RemoveExmData(id))) return false;
    editor_.SetDeletedID(tab, "", "", id);
    return true;
}

void CPiloExampleBrowserDoc::AddBookmark() {
    const ExampleTreeItem* example = selection_.example;
    if (!example) return;
    const std::string& tab = KeyOf(selection_.tab);
    const std::string& mainCategory = KeyOf(selection_.mainCategory);
    const std::string& subCategory = KeyOf(selection_.subCategory);
    const std::string& title = example->databaseType != 0 ? example->titleE : example->titleJ;
    // All five fields must match to count as a duplicate, so the same example filed under another
    // category, or with a changed title, gets its own bookmark.
    for (const CBookmarkObject& bookmark : bookmarks_) {
        if (bookmark.Compare(tab, mainCategory, subCategory, example->keyText, title) == 0) return;
    }
    bookmarks_.emplace_back(tab, mainCategory, subCategory, example->keyText, title);
    BrowserNotification notification{BrowserHint::kBookmarkAdded};
    // This pointer is good only while the notification runs, since a later bookmark may make the
    // vector move its elements.
    notification.bookmark = &bookmarks_.back();
    Notify(notification);
}

bool CPiloExampleBrowserDoc::StartSearch(const std::string& query, const std::string& tab, bool contents,
                                         bool titles, bool memos, bool matchCase) {
    // Set before the engine is called: if OnDone arrives during that call, its reset must not be
    // overwritten afterwards.
    searching_ = true;
    ClearSearchHits();
    const LONG type = (contents ? kEWExmSearchContent : 0) | (titles ? kEWExmSearchTitle : 0) |
                      (memos ? kEWExmSearchMemo : 0) | (matchCase ? kEWExmSearchNoCase : 0);
    const LONG code = engine_.StartSearch(searchCallback_.Get(), type, query, tab);
    if (!EngineCall(code)) {
        // A search that did not start ends here. Clearing memoListSearch_ as well lets the loop in
        // BuildMemoList stop at once instead of waiting for its deadline.
        searching_ = false;
        memoListSearch_ = false;
        return false;
    }
    return true;
}

// Only asks the engine to stop; searching_ stays set until OnDone reports the end.
bool CPiloExampleBrowserDoc::StopSearch() { return EngineCall(engine_.StopSearch()); }

// Makes a callback-driven search behave like a plain call: it starts a search of the memos alone
// and returns when OnDone has cleared memoListSearch_ or the wait has run out.
void CPiloExampleBrowserDoc::BuildMemoList(const std::vector<ExampleTreeItem*>& tabs) {
    // The flag and the tabs must be in place before the search starts, because OnFoundData uses
    // both to route a hit and to choose its title.
    memoListSearch_ = true;
    tabs_ = tabs;
    memoList_.clear();
    StartSearch("", "", false, false, true, false);
    // The steady clock keeps the limit right even when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + memoListWait_;
    while (memoListSearch_) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // An engine that never ends its search is taken as one that failed.
            OnDone(kEWExmUnknownError);
            break;
        }
        MSG message;
        // PeekMessageA returns at once when the queue is empty, so the deadline is still tested.
        // Dispatching runs window procedures, so other code may call into this document during the
        // loop.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        } else {
            // A short sleep keeps the idle loop from taking up a whole processor core.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    memoCount_ = memoList_.size();
    memoListSearch_ = false;
}

// The result goes back to the search callback: the view may answer with another count, but for a
// memo list search, or without a view, the count passes through unchanged.
LONG CPiloExampleBrowserDoc::OnPreSearch(LONG count) {
    if (memoListSearch_ || !searchView_) return count;
    return searchView_->OnPreSearch(count);
}

void CPiloExampleBrowserDoc::OnNotifyCount(LONG progress) {
    if (!memoListSearch_ && searchView_) searchView_->OnNotifyCount(progress);
}

void CPiloExampleBrowserDoc::OnDone(LONG finishType) {
    // The kind of search is noted before the flags are cleared, and they are cleared before the
    // view is told. A view that starts a new search from OnSearchDone thus keeps that search's
    // flags.
    const bool memoList = memoListSearch_;
    searching_ = false;
    memoListSearch_ = false;
    if (!memoList && searchView_) searchView_->OnSearchDone(finishType);
}

// One example can be filed in several places, so a single find gives one entry for each place the
// engine names.
void CPiloExampleBrowserDoc::OnFoundData(const std::string& id, const std::string& titleJ, const std::string& titleE,
                                         LONG dataType) {
    std::vector<std::string> tabs, mainCategories, subCategories;
    if (!EngineCall(engine_.GetExmTree(id, tabs, mainCategories, subCategories))) return;
    // The three lists are read in parallel, so the shortest sets the limit: sizes 3, 3 and 2 give
    // two places.
    const std::size_t count = std::min({tabs.size(), mainCategories.size(), subCategories.size()});
    for (std::size_t i = 0; i < count; ++i) {
        if (memoListSearch_) {
            const auto tab = std::find_if(tabs_.begin(), tabs_.end(),
                                          [&](const ExampleTreeItem* record) { return record->keyText == tabs[i]; });
            // A tab whose database type is not 0 shows the English title; type 0 or a tab not
            // found in tabs_ shows the Japanese one.
            const bool english = tab != tabs_.end() && (*tab)->databaseType != 0;
            memoList_.emplace_back(tabs[i], mainCategories[i], subCategories[i], id, english ? titleE : titleJ);
        } else {
            auto hit = std::make_unique<ExampleData>();
            hit->dataType = dataType;
            hit->id = id;
            hit->database = tabs[i];
            hit->mainCategory = mainCategories[i];
            hit->subCategory = subCategories[i];
            hit->titleJ = titleJ;
            hit->titleE = titleE;
            hits_.push_back(std::move(hit));
            BrowserNotification notification{BrowserHint::kSearchHitAdded};
            // Each hit is its own allocation, so its address stays the same while hits_ grows,
            // until the hit itself is dropped.
            notification.hit = hits_.back().get();
            Notify(notification);
        }
    }
}

// Searches the tabs last given to BuildMemoList; before that call nothing is found and the result
// is null.
ExampleTreeItem* CPiloExampleBrowserDoc::FindTab(const std::string& name) const {
    const auto tab = std::find_if(tabs_.begin(), tabs_.end(),
                                  [&](const ExampleTreeItem* record) { return record->keyText == name; });
    return tab == tabs_.end() ? nullptr : *tab;
}

ExampleTreeItem* CPiloExampleBrowserDoc::ChooseDatabase(const std::string& name,
                                                        const std::vector<ExampleTreeItem*>& databases) {
    if (databases.empty()) return nullptr;
    // The last database is the fallback. With three databases and no matching name the index stays
    // 2; with equal names the first match wins.
    std::size_t index = databases.size() - 1;
    for (std::size_t i = 0; i < databases.size(); ++i) {
        if (databases[i]->keyText == name) {
            index = i;
            break;
        }
    }
    // Close stores this index in the view status, so the choice is still known in the next
    // session.
    selectedTitle_ = static_cast<LONG>(index);
    currentDatabase_ = databases[index];
    return currentDatabase_;
}

// Returns true when the caller must stop; the user has then already been told why.
bool CPiloExampleBrowserDoc::WarnWhenEditorBusy() {
    if (!IsEditorBusy()) return false;
    applet::ShowAppletMessage(kEditorBusyText, kBrowserCaption, applet::MB_ICONWARNING);
    return true;
}

bool CPiloExampleBrowserDoc::PrepareEditor() {
    // The engine has to exist before its pointer is sent to the editor below.
    engine_.CreateEngine();
    LONG window = 0;
    // The editor brings its own window forward in Show. The first failure
    // ends the preparation: the user hears of it once.
    return editor_.Show() && editor_.GetHwnd(window) &&
           editor_.CommandEx(kEWExmCommandSendEngine, "", engine_.Engine()) &&
           editor_.CommandEx(kEWExmCommandSendCallback, "", editCallback_.Get());
}

// Opens the selected example in the editor. The busy check comes first, so a busy editor is
// reported even when no example is selected.
bool CPiloExampleBrowserDoc::EditSelectedExample(const std::string* paneMemo) {
    if (WarnWhenEditorBusy()) return false;
    const ExampleTreeItem* example = selection_.example;
    if (!example) return false;
    if (!PrepareEditor()) return false;
    ExampleText text;
    if (!ReadExample(example->keyText, text)) return false;
    // A memo passed in replaces the stored one even when it is empty; only a null pointer means
    // that the stored memo is used.
    const std::string& memo = paneMemo ? *paneMemo : text.memo;
    return editor_.SetModifyObject(0, example->dataType, example->keyText, KeyOf(currentDatabase_),
                                   KeyOf(selection_.mainCategory), KeyOf(selection_.subCategory), text.titleJ,
                                   text.titleE, text.textJ, text.textE, memo);
}

bool CPiloExampleBrowserDoc::CreateExample() {
    if (WarnWhenEditorBusy()) return false;
    // Copies, not the references KeyOf gives, so the names hold even if the selection changes
    // while the editor is being prepared.
    const std::string tab = KeyOf(selection_.tab);
    const std::string mainCategory = KeyOf(selection_.mainCategory);
    const std::string subCategory = KeyOf(selection_.subCategory);
    if (!PrepareEditor()) return false;
    // For a new example the editor takes the third value as its database.
    return editor_.SetModifyObject(1, 1, tab, KeyOf(currentDatabase_), mainCategory, subCategory, "", "", "", "",
                                   "");
}

// Saves in a fixed order: find the tree nodes, write to the engine, fill the record, then update
// the tree and tell the observers. Whenever the result is false, newId is empty and neither tree
// nor records have changed.
bool CPiloExampleBrowserDoc::SaveExample(bool overwrite, const std::string& id, const std::string& mainCategory,
                                         const std::string& subCategory, const std::string& titleJ,
                                         const std::string& titleE, const std::string& textJ,
                                         const std::string& textE, const std::string& memo, std::string& newId) {
    newId.clear();
    ExampleTreeItem* database = currentDatabase_;
    if (!database) return false;
    const ExampleTreeItem* selected = selection_.record;
    if (selected && selected->kind == TreeItemKind::kExample && selected->keyText == id)
        Notify({BrowserHint::kShowExample});

    // The tree is optional. Without it, or when a level is not found, the nodes stay kNoTreeNode
    // and the example is still saved.
    TreeNode mainNode = kNoTreeNode, subNode = kNoTreeNode, exampleNode = kNoTreeNode;
    if (tree_) {
        const TreeNode root = tree_->Root(*database);
        if (root != kNoTreeNode) mainNode = tree_->FindChild(root, mainCategory);
        if (mainNode != kNoTreeNode) subNode = tree_->FindChild(mainNode, subCategory);
        if (subNode != kNoTreeNode && !id.empty()) {
            for (TreeNode child : tree_->Children(subNode)) {
                const ExampleTreeItem* record = tree_->Record(child);
                // Matched by kind and ID rather than by the node's text, because two examples may
                // have the same title.
                if (record && record->kind == TreeItemKind::kExample && record->keyText == id) {
                    exampleNode = child;
                    break;
                }
            }
        }
    }

    std::string stored;
    std::string oldId;
    ExampleTreeItem* record = nullptr;
    if (overwrite) {
        if (!EngineCall(engine_.UpdateExmData(id, database->keyText, mainCategory, subCategory, titleJ, titleE, textJ,
                                              textE, memo, stored)))
            return false;
        // Reusing the node's record keeps pointers to it, such as those in selection_, valid. An
        // example not found under this sub category gets a new record and, further down, a new
        // node.
        record = exampleNode != kNoTreeNode ? tree_->Record(exampleNode) : nullptr;
        oldId = id;
    } else {
        if (!EngineCall(engine_.CreateExmData(stored, database->keyText, mainCategory, subCategory, titleJ, titleE,
                                              textJ, textE, memo)))
            return false;
        // A new example gets its own node even when the given ID was found in the tree.
        exampleNode = kNoTreeNode;
    }
    if (!record) record = pool_.New();
    record->keyText = stored;
    record->parentCategory = subCategory;
    record->titleJ = titleJ;
    record->titleE = titleE;
    record->databaseType = database->databaseType;
    record->dataType = 1;
    record->kind = TreeItemKind::kExample;

    lastChange_.locations.clear();
    lastChange_.locations.emplace_back(database->keyText, mainCategory, subCategory, stored, titleJ);
    // Empty for a new example. If "12" is overwritten and the engine stores it as "15", oldId is
    // "12" and newId is "15".
    lastChange_.oldId = oldId;
    lastChange_.newId = stored;
    lastChange_.memo = memo;
    Notify({BrowserHint::kExampleSaved});

    // Without the sub category's node there is nowhere to attach the example, so the tree is left
    // alone.
    if (tree_ && subNode != kNoTreeNode) {
        const std::string& text = database->databaseType != 0 ? titleE : titleJ;
        if (exampleNode != kNoTreeNode) {
            tree_->SetNodeText(exampleNode, text);
        } else {
            exampleNode = tree_->AddNode(subNode, text, kExampleImage);
        }
        // Needed for an existing node too, since it may have had no record until now.
        tree_->SetRecord(exampleNode, record);
    }
    // Set before kExpandedPath goes out, because that notification carries no nodes itself.
    expanded_ = {mainNode, subNode, exampleNode};
    Notify({BrowserHint::kExpandedPath});
    BrowserNotification show{BrowserHint::kShowExample};
    show.node = exampleNode;
    Notify(show);
    newId = stored;
    return true;
}

// Creates the category in the engine first, so a refused name never appears in the tree. Without a
// tree or a root node the call still succeeds, and the expanded path is then empty.
bool CPiloExampleBrowserDoc::AddCategoryNode(ExampleTreeItem* database, const std::string& mainCategory,
                                             const std::string& subCategory, bool notify) {
    if (!database) return false;
    if (!EngineCall(engine_.CreateCategory(database->keyText, mainCategory, subCategory))) return false;
    TreeNode mainNode = kNoTreeNode, subNode = kNoTreeNode;
    // Returns the child with this name or adds it, so repeated calls make no duplicate nodes. It
    // uses tree_ unchecked and may be called only inside the test below.
    const auto findOrAdd = [&](TreeNode parent, const std::string& name, const std::string& parentName,
                               TreeItemKind kind) {
        TreeNode node = tree_->FindChild(parent, name);
        if (node != kNoTreeNode) return node;
        ExampleTreeItem* record = pool_.New();
        record->keyText = name;
        record->parentCategory = parentName;
        record->kind = kind;
        record->dataType = 1;
        record->loaded = true;
        node = tree_->AddNode(parent, name, kCategoryImage);
        tree_->SetRecord(node, record);
        return node;
    };
    if (tree_) {
        const TreeNode root = tree_->Root(*database);
        if (root != kNoTreeNode) {
            mainNode = findOrAdd(root, mainCategory, "", TreeItemKind::kMainCategory);
            // An empty sub category means that only the main category is wanted.
            if (!subCategory.empty()) subNode = findOrAdd(mainNode, subCategory, mainCategory, TreeItemKind::kSubCategory);
        }
    }
    expanded_ = {mainNode, subNode, kNoTreeNode};
    // expanded_ is already set, so a caller that passes false can send the notification itself
    // later.
    if (notify) Notify({BrowserHint::kExpandedPath});
    return true;
}

// The engine call takes the whole example, so `text` must hold every field and not just the memo.
// It must also belong to the selected example, whose categories and records are used here.
bool CPiloExampleBrowserDoc::SaveMemo(const ExampleText& text) {
    std::string stored;
    if (!EngineCall(engine_.UpdateExmData(text.id, KeyOf(selection_.tab), KeyOf(selection_.mainCategory),
                                          KeyOf(selection_.subCategory), text.titleJ, text.titleE, text.textJ,
                                          text.textE, text.memo, stored)))
        return false;
    const std::string oldId = text.id;
    // The engine may return another ID, so the selected records take it over before anyone is
    // told; otherwise later calls would ask for the old one.
    if (selection_.record) selection_.record->keyText = stored;
    if (selection_.example) selection_.example->keyText = stored;
    editor_.SetModifiedID(oldId, stored, text.memo);

    std::vector<std::string> tabs, mains, subs;
    if (!EngineCall(engine_.GetExmTree(stored, tabs, mains, subs))) return false;
    // Lists every place the example is filed in, each with the title that fits its tab's language.
    lastChange_.locations.clear();
    const std::size_t count = std::min({tabs.size(), mains.size(), subs.size()});
    for (std::size_t i = 0; i < count; ++i) {
        const ExampleTreeItem* tab = FindTab(tabs[i]);
        const bool english = tab && tab->databaseType != 0;
        lastChange_.locations.emplace_back(tabs[i], mains[i], subs[i], stored, english ? text.titleE : text.titleJ);
    }
    lastChange_.oldId = oldId;
    lastChange_.newId = stored;
    lastChange_.memo = text.memo;
    Notify({BrowserHint::kExampleSaved});
    return true;
}

// Deletes a memo by writing the example back unchanged except for an empty memo. It works on any
// ID, selected or not.
bool CPiloExampleBrowserDoc::DeleteMemo(const std::string& id) {
    ExampleText text;
    if (!ReadExample(id, text)) return false;
    std::vector<std::string> tabs, mains, subs;
    if (!EngineCall(engine_.GetExmTree(id, tabs, mains, subs))) return false;
    // An example filed nowhere cannot be written back.
    if (tabs.empty() || mains.empty() || subs.empty()) return false;
    std::string stored;
    // The first place the engine names serves as the location for the update, as the call takes
    // only one.
    if (!EngineCall(engine_.UpdateExmData(id, tabs[0], mains[0], subs[0], text.titleJ, text.titleE, text.textJ,
                                          text.textE, "", stored)))
        return false;
    if (selection_.example) {
        // The selected records take the new ID only if they stand for this example; a selection
        // elsewhere keeps its own.
        if (selection_.example->keyText == id) {
            if (selection_.record) selection_.record->keyText = stored;
            selection_.example->keyText = stored;
        }
        Notify({BrowserHint::kMemoDeleted});
    }
    memoCount_ = memoList_.size();
    return true;
}

}  // namespace mv::examples
