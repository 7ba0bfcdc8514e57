// The extension's worker: the toolbar entry opens the vertical bar of its
// window. sidePanel.open runs first, inside the click, as Chromium requires.

chrome.action.onClicked.addListener(function (tab) {
    chrome.sidePanel.open({windowId: tab.windowId});
});
