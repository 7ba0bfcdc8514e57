// Message display script: hands the displayed message's selected text to the
// background on request (never through the clipboard).
"use strict";

browser.runtime.onMessage.addListener((request) => {
  if (request && request.get === "selection") return Promise.resolve(String(window.getSelection() || ""));
  return undefined;
});
