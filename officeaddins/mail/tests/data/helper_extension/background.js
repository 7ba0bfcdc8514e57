// Fills the local folder "Tests" (an empty folder file the test made) with
// the mails listed in mails.json (files beside it).
"use strict";

// The folder, once the mail program has found it at its start.
async function testsFolder() {
  for (let i = 0; i < 100; ++i) {
    const accounts = await browser.accounts.list(true);
    const local = accounts.find((a) => a.type === "none" || a.type === "local");
    const folder = local && (local.rootFolder.subFolders || []).find((f) => f.name === "Tests");
    if (folder) return folder;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("no folder Tests");
}

async function fill() {
  const names = await (await fetch(browser.runtime.getURL("mails.json"))).json();
  const folder = await testsFolder();
  for (const name of names) {
    const bytes = await (await fetch(browser.runtime.getURL(name))).arrayBuffer();
    await browser.messages.import(new File([bytes], name, { type: "message/rfc822" }), folder.id);
  }
  console.log("test folder filled:", names.length);
}

fill().catch((e) => console.log("test folder failed:", String(e)));
