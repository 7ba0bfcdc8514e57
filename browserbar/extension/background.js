// The extension's worker: the context-menu entries (their texts, order and
// contexts as the host reads them: the entries chosen in the add-in manager,
// else the bar's own), and
// the bottom pages of the horizontal bar, one per browser window, docked
// along the window's bottom edge and following it.

const kHostName = "pilo.browser_bar";
const kBottomPage = "bar203.html";
// The bottom page's least height, as the horizontal band's GetBandInfo gives
// it (asked once per start of the worker); the page starts at a quarter of its window.
let bandMinimumHeight = null;

async function BandMinimumHeight() {
    if (bandMinimumHeight === null) {
        try {
            const info = await chrome.runtime.sendNativeMessage(kHostName, {kind: "bandInfo", bar: "horizontal"});
            bandMinimumHeight = info && Number.isInteger(info.minHeight) ? info.minHeight : 0;
        } catch (error) {
            return 0;  // no host: the page opens to show so
        }
    }
    return bandMinimumHeight;
}

// Registered once per start of the extension.
async function CreateMenuEntries() {
    let entries;
    try {
        entries = await chrome.runtime.sendNativeMessage(kHostName, {kind: "entries"});
    } catch (error) {
        return;  // no host: no entries
    }
    await chrome.contextMenus.removeAll();
    const created = [];
    for (const menu of entries.menus || []) {
        if (!menu.contexts || menu.contexts.length === 0) continue;
        const id = menu.bar ? "bar-" + menu.bar : "page-" + menu.page;
        chrome.contextMenus.create({id: id, title: menu.text, contexts: menu.contexts});
        created.push({id: id, title: menu.text, contexts: menu.contexts});
    }
    // The entries as made, for whoever inspects the worker (Chromium has no getter).
    self.createdMenuEntries = created;
}

chrome.runtime.onInstalled.addListener(CreateMenuEntries);
chrome.runtime.onStartup.addListener(CreateMenuEntries);

// The bottom page's place: the strip along the bottom of its window.
function BottomStrip(host) {
    const height = Math.max(bandMinimumHeight || 0, Math.round(host.height / 4));
    return {left: host.left, top: host.top + host.height - height, width: host.width, height: height};
}

async function BottomPageOf(windowId) {
    const pages = await chrome.tabs.query({url: chrome.runtime.getURL(kBottomPage) + "*"});
    return pages.find(function (tab) { return tab.url.endsWith("?window=" + windowId); });
}

// Opens the horizontal bar of the window, or shows the open one again; road
// "menu" for a context-menu entry's command, else a toolbar button's.
async function OpenBottomPage(windowId, road) {
    const open = await BottomPageOf(windowId);
    if (open) {
        await chrome.windows.update(open.windowId, {focused: true});
        chrome.runtime.sendMessage({kind: "showBar", bar: "horizontal", window: windowId, road: road})
            .catch(function () {});
        return;
    }
    const host = await chrome.windows.get(windowId);
    await BandMinimumHeight();
    const strip = BottomStrip(host);
    await chrome.windows.create(Object.assign({url: kBottomPage + "?window=" + windowId, type: "popup"}, strip));
}

// A command for the vertical bar: the side panel opens inside the click,
// and an open one shows again.
function OpenSidePanel(windowId, road) {
    chrome.sidePanel.open({windowId: windowId});
    chrome.runtime.sendMessage({kind: "showBar", bar: "vertical", window: windowId, road: road}).catch(function () {});
}

chrome.contextMenus.onClicked.addListener(function (info, tab) {
    if (!tab) return;
    if (info.menuItemId === "bar-vertical") OpenSidePanel(tab.windowId, "menu");
    if (info.menuItemId === "bar-horizontal") OpenBottomPage(tab.windowId, "menu");
    // Page 166: the add-in manager's settings window.
    if (info.menuItemId === "page-166") chrome.runtime.sendNativeMessage(kHostName, {kind: "settings"}).catch(function () {});
});

// The pop-up closes when another window opens, so it hands the bottom page over.
chrome.runtime.onMessage.addListener(function (message) {
    if (message.kind === "openBottomPage") OpenBottomPage(message.window);
});

chrome.windows.onBoundsChanged.addListener(async function (moved) {
    const page = await BottomPageOf(moved.id);
    if (page) chrome.windows.update(page.windowId, BottomStrip(moved)).catch(function () {});
});

chrome.windows.onRemoved.addListener(async function (windowId) {
    const page = await BottomPageOf(windowId);
    if (page) chrome.windows.remove(page.windowId).catch(function () {});
});
