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

// An answer, or one piece of an answer above the host's message limit.
function onAnswer(message) {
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

async function createEntry(row) {
  const contexts = CONTEXTS[row.place];
  if (row.beginGroup) {
    await browser.menus.create({ id: "group:" + row.key, type: "separator", contexts });
  }
  if (row.type === "dropdown") {
    await browser.menus.create({ id: row.key, title: row.caption, contexts });
    const { outputMode } = await browser.storage.local.get("outputMode");
    for (const mode of modes) {
      await browser.menus.create({
        id: row.key + ":" + mode,
        parentId: row.key,
        type: "radio",
        title: mode,
        checked: mode === (outputMode || modes[0]),
        contexts,
      });
    }
  } else {
    await browser.menus.create({ id: row.key, title: row.caption, contexts });
  }
  present.add(row.key);
}

let modes = [];

async function setUp() {
  const table = await ask({ cmd: "table" });
  modes = table.outputModes;
  const plan = await ask({ cmd: "entries", present: [...present] });
  for (const key of plan.remove) {
    await browser.menus.remove(key).catch(() => {});
    present.delete(key);
  }
  for (const row of table.rows) {
    if (plan.create.includes(row.key)) await createEntry(row);
  }
  // The host keeps a record of what is present now.
  await ask({ cmd: "entries", present: [...present] });
}

setUp().catch((e) => console.error("tenzo mail add-in:", e));
