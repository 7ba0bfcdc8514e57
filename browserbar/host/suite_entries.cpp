/*
 * Answers with the suite's toolbar buttons and context-menu entries, gathered from the registry
 * into one JSON object. The buttons come from fixed subkeys of a group key and are sorted by their
 * Order value. The menus have two sources: the add-in manager's list is taken whole when there is
 * one, otherwise the bar component's own MenuExt keys are read and sorted. Both sources turn a bit
 * set into context names through the same function. Nothing is cached here, so a later call picks
 * up changed values.
 */
#include "browserbar/host/suite_entries.h"

#include <algorithm>

#include "addinsetup/client/browser_menu_entries.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::browserbar::host {

namespace {

constexpr char16_t kGroupKey[] = u"SOFTWARE\\Merovance\\IEAddinComponents\\{43A61C81-179D-488d-9FB8-FC8266AF9B36}";
constexpr char16_t kComponentKey[] = u"SOFTWARE\\Merovance\\Tenzo\\Component\\TenzoIEBar.TranslationHBand";

struct Bar {
    const char16_t* progId;
    const char* bar;
};
constexpr Bar kButtons[] = {
    {u"TenzoIEBar.TranslationHToolButton", "horizontal"},
    {u"TenzoIEBar.TranslationVToolButton", "vertical"},
};
// MenuExt0 opens the horizontal bar, MenuExt1 the vertical one.
constexpr const char* kMenuBars[] = {"horizontal", "vertical"};
// The pages the entries' scripts name: the two bars and the add-in manager's settings.
constexpr int kHorizontalBarPage = 205;
constexpr int kVerticalBarPage = 206;

// Owns a read-only handle. A failed open leaves it null, and the getters then return their
// fallback, so Open() matters only where an absent key must drop the whole entry.
class Key {
public:
    explicit Key(const std::u16string& path) {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    bool Open() const { return key_ != nullptr; }
    std::string Text(const char16_t* name) const {
        char16_t data[1024] = {};
        // The size offered is one element short, so a string stored without its terminator still
        // ends at the zeroed last element. Text that does not fit fails the query and reads as "".
        DWORD type = 0, bytes = sizeof data - sizeof data[0];
        if (!key_ || RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes) !=
                         ERROR_SUCCESS ||
            type != REG_SZ)
            return {};
        return ToNarrow(data, CP_UTF8);
    }
    long Number(const char16_t* name, long missing) const {
        DWORD value = 0, type = 0, bytes = sizeof value;
        if (!key_ || RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) !=
                         ERROR_SUCCESS ||
            type != REG_DWORD)
            return missing;
        return static_cast<long>(value);
    }

private:
    HKEY key_ = nullptr;
};

void SortByOrder(Json::Value& items) {
    // The sort needs random access, which the JSON iterators lack, hence the copy. Being stable,
    // it keeps equal orders in table order: two buttons without an Order both count as 0 and stay
    // horizontal, vertical.
    std::vector<Json::Value> sorted(items.begin(), items.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Json::Value& a, const Json::Value& b) { return a["order"].asInt() < b["order"].asInt(); });
    items = Json::Value(Json::arrayValue);
    for (auto& item : sorted) items.append(std::move(item));
}

}  // namespace

std::vector<std::string> MenuContexts(unsigned option) {
    std::vector<std::string> contexts;
    // Two bits share "page" and are tested together, so 63, with six bits set, gives five names
    // and no duplicate.
    if (option & (0x01 | 0x08)) contexts.push_back("page");
    if (option & 0x02) contexts.push_back("image");
    if (option & 0x04) contexts.push_back("editable");
    if (option & 0x10) contexts.push_back("selection");
    if (option & 0x20) contexts.push_back("link");
    return contexts;
}

Json::Value SuiteEntries() {
    Json::Value answer(Json::objectValue);
    answer["kind"] = "entries";
    const Key group(kGroupKey);
    Json::Value entries(Json::objectValue);
    // A null name reads the key's default value.
    entries["caption"] = group.Text(nullptr);
    entries["showText"] = group.Number(u"DefaultShowText", 0) == 1;
    Json::Value buttons(Json::arrayValue);
    for (const Bar& button : kButtons) {
        const Key key(std::u16string(kGroupKey) + u"\\" + button.progId);
        if (!key.Open()) continue;
        Json::Value entry(Json::objectValue);
        entry["bar"] = button.bar;
        entry["progId"] = ToNarrow(button.progId, CP_UTF8);
        entry["caption"] = key.Text(nullptr);
        entry["icon"] = static_cast<Json::Int>(key.Number(u"IconNo", 0));
        entry["order"] = static_cast<Json::Int>(key.Number(u"Order", 0));
        entry["splitter"] = key.Number(u"Splitter", 0) == 1;
        buttons.append(entry);
    }
    SortByOrder(buttons);
    entries["buttons"] = buttons;
    answer["group"] = entries;

    Json::Value menus(Json::arrayValue);
    // A list that is present but empty still counts: the answer then has no menus, and the
    // component's own entries do not come back.
    if (const auto chosen = addinsetup::ReadBrowserMenuEntries()) {
        // The entries the user chose in the add-in manager, in their order.
        for (const addinsetup::BrowserMenuEntry& chosenEntry : *chosen) {
            Json::Value entry(Json::objectValue);
            // Other pages, such as 166, get no "bar" member and are known by "page" alone.
            if (chosenEntry.page == kHorizontalBarPage) entry["bar"] = "horizontal";
            if (chosenEntry.page == kVerticalBarPage) entry["bar"] = "vertical";
            entry["page"] = chosenEntry.page;
            entry["text"] = chosenEntry.keyName;
            // The size before appending is the entry's position (0, 1, 2…), so this list needs no
            // sorting.
            entry["order"] = static_cast<Json::Int>(menus.size());
            Json::Value contexts(Json::arrayValue);
            for (const auto& context : MenuContexts(chosenEntry.contexts)) contexts.append(context);
            entry["contexts"] = contexts;
            menus.append(entry);
        }
        answer["menus"] = menus;
        return answer;
    }
    for (std::size_t n = 0; n < std::size(kMenuBars); ++n) {
        // Adding n to the digit zero gives one character, which holds for indexes 0 to 9.
        const Key key(std::u16string(kComponentKey) + u"\\MenuExt" + static_cast<char16_t>(u'0' + n));
        if (!key.Open() || key.Text(u"Text").empty()) continue;
        Json::Value entry(Json::objectValue);
        entry["bar"] = kMenuBars[n];
        entry["text"] = key.Text(u"Text");
        entry["order"] = static_cast<Json::Int>(key.Number(u"Order", 0));
        Json::Value contexts(Json::arrayValue);
        for (const auto& context : MenuContexts(static_cast<unsigned>(key.Number(u"Option", 63)))) contexts.append(context);
        entry["contexts"] = contexts;
        menus.append(entry);
    }
    SortByOrder(menus);
    answer["menus"] = menus;
    return answer;
}

}  // namespace mv::browserbar::host
