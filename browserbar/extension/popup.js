// The toolbar entry's pop-up: the suite's button group as the host reads it
// (caption, the buttons in their order, a separator after a splitter).
// A button opens its bar in this window.

let servedWindow = null;

function OpenBar(bar) {
    if (bar === "vertical") {
        // Inside the click, as Chromium requires.
        chrome.sidePanel.open({windowId: servedWindow});
        chrome.runtime.sendMessage({kind: "showBar", bar: "vertical", window: servedWindow}).catch(function () {});
    } else {
        chrome.runtime.sendMessage({kind: "openBottomPage", window: servedWindow});
    }
    window.close();
}

function ShowButtons(group) {
    document.getElementById("caption").textContent = group.caption;
    const place = document.getElementById("buttons");
    for (const entry of group.buttons) {
        const button = document.createElement("button");
        button.dataset.bar = entry.bar;
        button.title = entry.caption;
        if (entry.icon) {
            const picture = document.createElement("img");
            picture.src = "icon" + entry.icon + ".png";
            picture.alt = "";
            button.appendChild(picture);
        }
        if (group.showText) button.appendChild(document.createTextNode(entry.caption));
        button.addEventListener("click", function () { OpenBar(entry.bar); });
        place.appendChild(button);
        if (entry.splitter) place.appendChild(document.createElement("hr"));
    }
}

document.addEventListener("DOMContentLoaded", async function () {
    servedWindow = (await chrome.windows.getCurrent()).id;
    try {
        const answer = await chrome.runtime.sendNativeMessage(kHostName, {kind: "entries"});
        ShowButtons(answer.group);
    } catch (error) {
        ShowHostUnavailable();
    }
});
