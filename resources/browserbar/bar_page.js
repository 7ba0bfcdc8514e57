// The bar's result page (pages 203 and 204, made from one source at build
// time: the page's number is the root element's data-page, or its address
// ends in it, "?203" or "?204"; they differ only in the layout the checkbox
// selects). The bar fills the "result" area through the functions below and
// the page calls the bar back through its bridge object. Handlers are
// attached here, because the page runs under a policy that runs no inline
// script.

// The bar's IPiloTranslationBar as the page sees it.
function Bar() {
    return window.barBridge || window.external;
}

// The layout the checked box selects: side by side on page 203,
// interlinear on page 204.
function CheckedSideBySide() {
    var page = document.documentElement.dataset.page;
    if (page) return page === "204" ? 2 : 1;
    return /204$/.test(window.location.search) ? 2 : 1;
}

function Rules() {
    var sheet = document.styleSheets[0];
    return sheet.cssRules || sheet.rules;
}

function pointSet(nSize) {
    Rules()[0].style.fontSize = nSize + "pt";
}

function sourceFontSet(nameFont) {
    Rules()[5].style.fontFamily = nameFont;
    Rules()[7].style.fontFamily = nameFont;
}

function targetFontSet(nameFont) {
    Rules()[6].style.fontFamily = nameFont;
    Rules()[8].style.fontFamily = nameFont;
}

function onLoad() {
    document.getElementById("checksidebyside").checked = Bar().SideBySide != 0;
}

function onClick(event) {
    event.cancelBubble = true;
    event.stopPropagation();
    Bar().OnClickContents(event);
}

function onCheck() {
    Bar().SideBySide = document.getElementById("checksidebyside").checked ? CheckedSideBySide() : 0;
}

function ClearTranslatedHTML() {
    document.getElementById("result").innerHTML = "";
}

function AddTranslatedHTML() {
    var result = document.getElementById("result");
    result.innerHTML = result.innerHTML + Bar().DisplayHTML;
}

function ShowSideBySide(shown) {
    var span = document.getElementById("SpanSideBySide");
    document.getElementById("checksidebyside").disabled = !shown;
    span.style.display = shown ? "inline" : "none";
}

function EnableSideBySide() { ShowSideBySide(true); }
function DisableSideBySide() { ShowSideBySide(false); }

function ShowStop(shown) {
    var button = document.getElementById("StopButton");
    button.disabled = !shown;
    button.style.display = shown ? "inline" : "none";
}

function VisibleStop() { ShowStop(true); }
function InvisibleStop() { ShowStop(false); }

function StopTranslate() {
    Bar().ScriptStopTranslate();
}

function OnKeyPress(event) {
    var element = event.target;
    if (!element || element.tagName != "DIV") return;
    if (event.keyCode != 0x0d) return;
    event.cancelBubble = true;
    event.stopPropagation();
    event.preventDefault();
    if (element.innerText != "") {
        element.contentEditable = false;
        Bar().ReTranslate(element);
    }
}

// The functions the bar runs, by name; nothing else is run.
var pageFunctions = {
    ClearTranslatedHTML: ClearTranslatedHTML,
    AddTranslatedHTML: AddTranslatedHTML,
    EnableSideBySide: EnableSideBySide,
    DisableSideBySide: DisableSideBySide,
    VisibleStop: VisibleStop,
    InvisibleStop: InvisibleStop,
    pointSet: pointSet
};

function RunPageFunction(name, argument) {
    if (Object.prototype.hasOwnProperty.call(pageFunctions, name)) pageFunctions[name](argument);
}

window.addEventListener("load", function () {
    document.body.addEventListener("click", onClick);
    document.getElementById("result").addEventListener("keypress", OnKeyPress);
    document.getElementById("StopButton").addEventListener("click", StopTranslate);
    document.getElementById("checksidebyside").addEventListener("click", onCheck);
    onLoad();
});
