// One bar page, one port, one host process: the port's start creates the
// band, its end closes it. The page forwards events as messages and shows
// what the host answers; it decides nothing itself.

const kHostName = "pilo.browser_bar";
// Shown when the host cannot be started or ends while the bar is open.
const kHostUnavailable = "***このページでは処理できません。";

function ShowHostUnavailable() {
    const result = document.getElementById("result");
    result.textContent = kHostUnavailable;
    document.body.dataset.host = "ended";
}

// Connects the bar ("vertical" or "horizontal") of the browser window to
// its host; `onMessage` receives every answer.
function ConnectBar(bar, windowId, onMessage) {
    const port = chrome.runtime.connectNative(kHostName);
    port.onMessage.addListener(onMessage);
    port.onDisconnect.addListener(ShowHostUnavailable);
    port.postMessage({kind: "open", bar: bar, window: windowId});
    return port;
}
