// The add-in's message window: the host's text, shown as text, and OK.
"use strict";

document.getElementById("text").textContent = new URLSearchParams(location.search).get("text") || "";
document.getElementById("ok").addEventListener("click", () => window.close());
