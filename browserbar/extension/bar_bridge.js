// window.barBridge: the bar's IPiloTranslationBar as its page sees it. One
// bar page holds one port to its own host process; the bridge forwards the
// page's calls and events as messages and runs what the host sends back:
// page functions by name, and display text in parts joined before one append.

// Page 204 is the vertical bar (the side panel), 203 the horizontal one.
function BarOfPage() {
    return document.documentElement.dataset.page === "204" ? "vertical" : "horizontal";
}

// The browser window the bar serves: the bottom page is told it in its
// address, the side panel belongs to its own window.
async function ServedWindow() {
    const named = Number(new URLSearchParams(window.location.search).get("window"));
    if (Number.isInteger(named) && named > 0) return named;
    return (await chrome.windows.getCurrent()).id;
}

// Runs in every frame of the served tab: the frame's path from the top
// (indexes in `frames` order) and its text selection, a text field's too.
function FrameSelection() {
    const path = [];
    for (let w = window; w !== w.parent; w = w.parent) {
        const siblings = w.parent.frames;
        for (let i = 0; i < siblings.length; ++i) {
            if (siblings[i] === w) {
                path.unshift(i);
                break;
            }
        }
    }
    let text = null;
    const field = document.activeElement;
    if (field && (field.tagName === "TEXTAREA" || field.tagName === "INPUT") &&
        typeof field.selectionStart === "number" && field.selectionEnd > field.selectionStart) {
        text = field.value.substring(field.selectionStart, field.selectionEnd);
    } else {
        const selection = window.getSelection();
        if (selection && selection.type === "Range") text = selection.toString();
    }
    return {path: path, text: text};
}

// Every frame's report; null for a tab the extension may not script.
async function ReportFrames(windowId) {
    try {
        const tabs = await chrome.tabs.query({active: true, windowId: windowId});
        if (tabs.length === 0) return null;
        const results = await chrome.scripting.executeScript({
            target: {tabId: tabs[0].id, allFrames: true}, func: FrameSelection});
        return results.map(function (result) { return result.result; }).filter(Boolean);
    } catch (error) {
        return null;
    }
}

window.barBridge = {
    port: null,
    windowId: 0,
    sideBySide: 0,
    pending: "",
    parts: "",

    get DisplayHTML() {
        const text = this.pending;
        this.pending = "";
        return text;
    },
    get SideBySide() { return this.sideBySide; },
    set SideBySide(value) {
        this.sideBySide = value;
        this.Post({kind: "sideBySide", value: value});
    },
    ScriptStopTranslate() { this.Post({kind: "stop"}); },
    // A click on a word lights it and its counterpart, and puts out the word lit before.
    OnClickContents(event) {
        const label = event.target.closest ? event.target.closest("label") : null;
        const row = label ? label.closest("tr") : null;
        if (label && row) HighlightWord(row.id, label.id);
    },
    ReTranslate(element) {
        const row = element.closest ? element.closest("tr") : null;
        if (row) this.Post({kind: "retranslate", row: row.id, text: element.innerText});
    },

    Post(message) {
        if (this.port) this.port.postMessage(message);
    },
    // road "menu": the command of a context-menu entry, else of a toolbar button.
    async Show(road) {
        const frames = await ReportFrames(this.windowId);
        const message = frames ? {kind: "show", frames: frames} : {kind: "show"};
        if (road === "menu") message.road = "menu";
        this.Post(message);
    },
    OnHostMessage(message) {
        if (message.kind === "opened") {
            this.sideBySide = message.sideBySide;
            document.body.dataset.layout = String(message.layout);
            onLoad();
            this.Show();
        } else if (message.kind === "call") {
            RunPageFunction(message.function, message.argument);
        } else if (message.kind === "menu") {
            ShowBarMenu(message.items, message.x, message.y, (command) => this.Post({kind: "command", command: command}));
        } else if (message.kind === "highlight") {
            HighlightWord(message.row, message.label);
        } else if (message.kind === "replaceTarget") {
            for (const cell of RowCells(message.row, "J")) cell.innerHTML = message.html;
        } else if (message.kind === "dialog") {
            ShowBarDialog(message, (command) => this.Post({kind: "command", command: command}));
        } else if (message.kind === "edit") {
            document.execCommand(message.command);
        } else if (message.kind === "print") {
            window.print();
        } else if (message.kind === "add") {
            this.parts += message.part;
            if (message.more) return;
            this.pending += this.parts;
            this.parts = "";
            RunPageFunction("AddTranslatedHTML");
        }
    },
    async Connect() {
        this.windowId = await ServedWindow();
        this.port = ConnectBar(BarOfPage(), this.windowId, (message) => this.OnHostMessage(message));
    },
};

// The cells with the id in the rows of the row id (two rows when interlinear).
function RowCells(rowId, cellId) {
    const cells = [];
    for (const row of document.querySelectorAll("#result tr")) {
        if (row.id !== rowId) continue;
        for (const cell of row.querySelectorAll("td")) {
            if (cell.id === cellId) cells.push(cell);
        }
    }
    return cells;
}

let litWord = null;

// The word and its counterpart in red; the word lit before goes back to black.
function HighlightWord(rowId, label) {
    const paint = function (word, color) {
        for (const cell of RowCells(word.row, "E").concat(RowCells(word.row, "J"))) {
            for (const element of cell.querySelectorAll("label")) {
                if (element.id === word.label) element.style.color = color;
            }
        }
    };
    if (litWord) paint(litWord, "black");
    litWord = {row: rowId, label: label};
    paint(litWord, "red");
}

// A command's state as the page's command queries report it.
function CommandState(command) {
    try {
        if (!document.queryCommandSupported(command)) return "unsupported";
        return document.queryCommandEnabled(command) ? "enabled" : "disabled";
    } catch (error) {
        return "unsupported";
    }
}

async function ClipboardState() {
    try {
        return (await navigator.clipboard.readText()) ? "text" : "empty";
    } catch (error) {
        return "unreadable";
    }
}

// The right click goes to the host, which decides the menu; the page's own
// menu never shows.
async function OnContextMenu(event) {
    event.preventDefault();
    const report = {
        kind: "rightClick", x: event.clientX, y: event.clientY, selection: String(window.getSelection()),
        cut: CommandState("cut"), copy: CommandState("copy"), paste: CommandState("paste"),
        print: "enabled", printPreview: "enabled",
    };
    const label = event.target.closest ? event.target.closest("label") : null;
    const row = label ? label.closest("tr") : null;
    report.label = label && row ? label.id : null;
    report.row = label && row ? row.id : null;
    report.clipboard = await ClipboardState();
    barBridge.Post(report);
}

// Dropped text goes to the bar, never into an editable cell; anything else is refused.
function OnDragOver(event) {
    event.preventDefault();
    event.dataTransfer.dropEffect = event.dataTransfer.types.includes("text/plain") ? "copy" : "none";
}

function OnDrop(event) {
    event.preventDefault();
    const text = event.dataTransfer.getData("text/plain");
    if (text) barBridge.Post({kind: "drop", text: text});
}

// A command for this bar while it is open shows it again; the page's own
// start shows it already, so requests in its first moments are ignored.
const kStartQuiet = 1500;
const started = Date.now();
chrome.runtime.onMessage.addListener(function (message) {
    if (message.kind !== "showBar" || message.bar !== BarOfPage() || message.window !== barBridge.windowId) return;
    if (Date.now() - started < kStartQuiet || !barBridge.port) return;
    barBridge.Show(message.road);
});

document.addEventListener("DOMContentLoaded", function () {
    document.addEventListener("dragover", OnDragOver);
    document.addEventListener("drop", OnDrop);
    document.addEventListener("contextmenu", OnContextMenu);
    barBridge.Connect();
});
