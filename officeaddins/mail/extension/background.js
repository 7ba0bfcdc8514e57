// The add-in's extension: it forwards the mail program's events to the
// native host "tenzo_mail_addin" and carries out what the host answers.
// The logic lives in the host; nothing here decides what a command does.
"use strict";

const HOST = "tenzo_mail_addin";
const CONTEXTS = { list: ["action_menu", "message_list"], display: ["message_display_action_menu"] };

let port = null;
let nextId = 1;
const pending = new Map();
const pieces = new Map();
const present = new Set();

function connect() {
  port = browser.runtime.connectNative(HOST);
  port.onMessage.addListener(onAnswer);
  port.onDisconnect.addListener(() => {
    port = null;
    for (const [, waiter] of pending) waiter.reject(new Error("the host ended"));
    pending.clear();
    pieces.clear();
  });
}

// An answer, or one piece of an answer above the host's message limit, or
// an event: the add-in unloaded by its user or loaded again (the entries
// are made anew, so they go or come back).
function onAnswer(message) {
  if (message && message.event === "connection") {
    rebuild();
    return;
  }
  if (message && "chunk" in message) {
    const parts = pieces.get(message.id) || [];
    parts[message.chunk] = message.part;
    pieces.set(message.id, parts);
    if (parts.filter((p) => p !== undefined).length < message.chunks) return;
    pieces.delete(message.id);
    message = JSON.parse(parts.join(""));
  }
  const waiter = pending.get(message.id);
  if (!waiter) return;
  pending.delete(message.id);
  waiter.resolve(message);
}

function ask(request) {
  if (!port) connect();
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    port.postMessage({ ...request, id });
  });
}

// An entry made; rejected with the mail program's reason when it cannot be
// made (the reason comes to the callback, not as a thrown error).
function makeEntry(properties) {
  return new Promise((resolve, reject) => {
    browser.menus.create(properties, () => {
      const error = browser.runtime.lastError;
      if (error) reject(new Error(error.message));
      else resolve();
    });
  });
}

async function createEntry(row) {
  const contexts = CONTEXTS[row.place];
  if (row.beginGroup) {
    await makeEntry({ id: "group:" + row.key, type: "separator", contexts });
  }
  if (row.type === "dropdown") {
    await makeEntry({ id: row.key, title: row.caption, contexts });
    dropdowns.add(row.key);
    for (const mode of modes) {
      await makeEntry({
        id: row.key + ":" + mode,
        parentId: row.key,
        type: "radio",
        title: mode,
        checked: mode === outputMode,
        contexts,
      });
    }
  } else {
    // The faces drawn for the add-ins' buttons, beside this script.
    const icons = row.face > 0 ? { 16: "faces/face" + String(row.face).padStart(2, "0") + ".png" } : undefined;
    await makeEntry({ id: row.key, title: row.caption, contexts, icons });
  }
  present.add(row.key);
}

let modes = [];
let outputMode = "";
let failureMessage = "";
const dropdowns = new Set();

async function setUp() {
  // The mail program keeps menus across restarts: each start builds them anew.
  await browser.menus.removeAll();
  present.clear();
  dropdowns.clear();
  const table = await ask({ cmd: "table" });
  modes = table.outputModes;
  failureMessage = table.failureMessage;
  outputMode = (await ask({ cmd: "outputMode" })).outputMode;
  // A mail tab stands for the main window the first build needs at its start
  // (the mail program may still be restoring its tabs).
  let mailTab = false;
  for (let i = 0; i < 50 && !mailTab; ++i) {
    mailTab = (await browser.mailTabs.query({}).catch(() => [])).length > 0;
    if (!mailTab) await new Promise((r) => setTimeout(r, 100));
  }
  const plan = await ask({ cmd: "entries", present: [...present], mailTab });
  for (const key of plan.remove) {
    await browser.menus.remove(key).catch(() => {});
    present.delete(key);
  }
  for (const row of table.rows) {
    if (!plan.create.includes(row.key)) continue;
    // An entry that cannot be made is reported; the others are still made.
    await createEntry(row).catch((e) => reportError(row.type === "dropdown" ? "CreateComboBox" : "CreatePushButton", e));
  }
  // The host keeps a record of what is present now.
  await ask({ cmd: "entries", present: [...present], mailTab });
}

function showMessage(text) {
  console.log("tenzo mail add-in:", text);
  return browser.windows.create({
    type: "popup",
    url: "message.html?text=" + encodeURIComponent(text),
    width: 420,
    height: 180,
  });
}

// The add-in's error report box, its text made by the host.
async function reportError(place, e) {
  const description = String(e && e.message ? e.message : e);
  const answer = await ask({ cmd: "report", place, number: 0, description }).catch(() => null);
  await showMessage(answer && answer.ok ? answer.text : description);
}

function binaryFile(binary, name) {
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i) & 0xff;
  return new File([bytes], name, { type: "message/rfc822" });
}

async function forMessage(header) {
  const account = header.folder && header.folder.accountId ? await browser.accounts.get(header.folder.accountId) : null;
  return {
    id: String(header.id),
    subject: header.subject,
    raw: await browser.messages.getRaw(header.id, { data_format: "BinaryString" }),
    newsOrFeed: !!account && (account.type === "nntp" || account.type === "rss"),
  };
}

async function carryOut(action) {
  switch (action.kind) {
    case "message":
      await showMessage(action.text);
      break;
    case "beep":
      console.log("tenzo mail add-in: beep,", action.text, action.source);
      break;
    case "import":
    case "replace": {
      const source = await browser.messages.get(Number(action.source));
      const copy = await browser.messages.import(binaryFile(action.copy, "copy.eml"), source.folder.id);
      await browser.messageDisplay.open({ messageId: copy.id });
      // Stored mails cannot be edited: the original goes to the trash, never deleted for good.
      if (action.kind === "replace") await browser.messages.delete([source.id], { deletePermanently: false });
      break;
    }
  }
}

browser.menus.onClicked.addListener(async (info, tab) => {
  const id = String(info.menuItemId);
  const radio = id.lastIndexOf(":");
  if (radio > 0) {
    // The host stores the choice; both radio pairs follow it.
    const answer = await ask({ cmd: "outputMode", set: id.slice(radio + 1) }).catch(() => null);
    if (answer && answer.ok) {
      outputMode = answer.outputMode;
      for (const key of dropdowns) {
        for (const mode of modes) {
          await browser.menus.update(key + ":" + mode, { checked: mode === outputMode }).catch(() => {});
        }
      }
    }
    return;
  }
  const request = { cmd: "click", key: id, outputMode, messages: [], selection: "" };
  try {
    if (id.startsWith("V4_e")) {
      const list = info.selectedMessages || (await browser.mailTabs.getSelectedMessages(tab.id));
      for (const header of list.messages) request.messages.push(await forMessage(header));
    } else {
      const shown = await browser.messageDisplay.getDisplayedMessages(tab.id);
      const headers = Array.isArray(shown) ? shown : (shown && shown.messages) || [];
      if (headers.length === 1) request.messages.push(await forMessage(headers[0]));
      request.selection = (await browser.tabs.sendMessage(tab.id, { get: "selection" }).catch(() => "")) || "";
    }
    const answer = await ask(request);
    if (!answer.ok) throw new Error(answer.error);
    for (const action of answer.actions) await carryOut(action);
  } catch (e) {
    // A host that ended mid-command is replaced by a new one at the next command.
    console.error("tenzo mail add-in:", e);
    await showMessage(failureMessage || String(e && e.message ? e.message : e));
  }
});

// A displayed message the add-in cannot translate (an invitation) leaves the
// display's action disabled.
browser.messageDisplay.onMessagesDisplayed.addListener(async (tab, displayed) => {
  const list = Array.isArray(displayed) ? displayed : (displayed && displayed.messages) || [];
  let enabled = list.length === 1;
  try {
    if (enabled) enabled = (await ask({ cmd: "display", message: await forMessage(list[0]) })).enabled;
  } catch (e) {
    enabled = false;
  }
  if (enabled) await browser.messageDisplayAction.enable(tab.id);
  else await browser.messageDisplayAction.disable(tab.id);
});

// The background then runs at every start of the mail program, not only
// when an event wakes it, so the entries are rebuilt each time.
browser.runtime.onStartup.addListener(() => {});

// One set-up at a time: a later one waits for the one running.
let settingUp = Promise.resolve();
function rebuild() {
  settingUp = settingUp.then(setUp).catch((e) => console.error("tenzo mail add-in:", e));
}

// Started last: the host hears from the extension only once every listener is in place.
rebuild();
