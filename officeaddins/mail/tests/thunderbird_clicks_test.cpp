// The add-in in a headless mail program driven as a user would: a helper
// extension fills a local folder, the remote protocol selects mails and
// clicks the add-in's menu entries, and the copies are read back from the
// folder's file. The host is the real one, translating with the engines.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "officeaddins/common/addin_help.h"
#include "officeaddins/common/tests/recording_components.h"
#include "officeaddins/mail/addin_registration.h"
#include "officeaddins/mail/addin_settings.h"
#include "officeaddins/mail/command_table.h"
#include "officeaddins/mail/extension_install.h"
#include "officeaddins/mail/mail_copy.h"
#include "officeaddins/mail/tests/marionette_client.h"
#include "officeaddins/mail/tests/thunderbird_profile.h"
#include "platform/win32/registry.h"
#include "quick/tests/x_display.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::mail {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// What every script starts with: the test's callback, the main window and a
// wait on it, and the steps most of them take in the mail tab. Each script
// is the body of an async function (see RunScript) whose result, or error,
// goes back to the test.
constexpr char kScriptPrelude[] = R"JS(
const resolve = arguments[arguments.length - 1];
const win = Services.wm.getMostRecentWindow("mail:3pane");
const sleep = (ms) => new Promise((r) => win.setTimeout(r, ms));
// The local folder of that name (undefined until it exists).
const folderNamed = (name) =>
  MailServices.accounts.localFoldersServer.rootFolder.descendants.find((f) => f.name == name);
// The mail tab brought forward; its folder pane and list.
const mailTab = () => {
  win.gTabmail.switchToTab(win.gTabmail.tabInfo[0]);
  return win.gTabmail.currentAbout3Pane;
};
// Shows the folder "Tests" once it holds `count` mails and hands back the
// list's row of the last of them (null after thirty seconds).
const testsRow = async (about3Pane, count = 1) => {
  let row = null;
  for (let i = 0; i < 300 && !row; ++i) {
    const folder = folderNamed("Tests");
    if (folder && folder.getTotalMessages(false) >= count && about3Pane.threadTree) {
      if (about3Pane.gFolder != folder) about3Pane.displayFolder(folder.URI);
      row = about3Pane.threadTree.getRowAtIndex(count - 1);
    }
    await sleep(100);
  }
  return row;
};
// Right-clicks `row`; hands back the list's context menu once it shows.
const openListMenu = async (about3Pane, row) => {
  const menu = about3Pane.document.getElementById("mailContext");
  const shown = new Promise((r) => menu.addEventListener("popupshown", r, { once: true }));
  const rect = row.getBoundingClientRect();
  row.dispatchEvent(new about3Pane.MouseEvent("contextmenu",
      { bubbles: true, cancelable: true, button: 2, clientX: rect.x + 5, clientY: rect.y + 5 }));
  await shown;
  return menu;
};
// Opens a menu (`open` hands back the shown menu) until it holds the entry
// `key`, as a user would while the extension builds its entries after the
// start, and clicks it; hands back the entry (null after thirty seconds).
const clickEntry = async (open, key) => {
  let item = null;
  for (let i = 0; i < 60 && !item; ++i) {
    const menu = await open();
    item = menu.querySelector('[id$="-menuitem-_' + key + '"]');
    if (item) menu.activateItem(item);
    else {
      menu.hidePopup();
      await sleep(500);
    }
  }
  return item;
};
// The add-in's message windows, and the text each shows.
const popups = () => [...Services.wm.getEnumerator(null)].filter((w) => w.location.href.includes("extensionPopup"));
const popupText = (w) => {
  const url = w.document.querySelector("browser").currentURI.spec;
  return decodeURIComponent(url.slice(url.indexOf("text=") + 5));
};
)JS";

// Selects every mail of the folder "Tests" once it holds `count`, opens the
// list's context menu on them, clicks the entry `key` and waits for
// `expected` mails in the folder; hands back the folder's subjects.
constexpr char kClickScript[] = R"JS(
const [count, key, expected] = [%COUNT%, "%KEY%", %EXPECTED%];
let folder = null;
for (let i = 0; i < 300; ++i) {
  folder = folderNamed("Tests");
  if (folder && folder.getTotalMessages(false) >= count) break;
  await sleep(100);
}
// A fresh profile may open other tabs first: the mail tab comes forward.
mailTab();
await sleep(300);
const tabsBefore = win.gTabmail.tabInfo.length;
const about3Pane = win.gTabmail.currentAbout3Pane;
let row = null;
for (let i = 0; i < 100 && !row; ++i) {
  if (about3Pane.threadTree) {
    if (about3Pane.gFolder != folder) about3Pane.displayFolder(folder.URI);
    row = about3Pane.threadTree.getRowAtIndex(count - 1);
  }
  await sleep(100);
}
about3Pane.threadTree.selectedIndices = [...Array(count).keys()];
await sleep(300);
row = about3Pane.threadTree.getRowAtIndex(0);
const menu = await openListMenu(about3Pane, row);
const item = menu.querySelector('[id$="-menuitem-_' + key + '"]');
const sub = item.closest("menupopup");
if (sub != menu) {
  const subShown = new Promise((r) => sub.addEventListener("popupshown", r, { once: true }));
  sub.parentNode.openMenu(true);
  await subShown;
}
sub.activateItem(item);
for (let i = 0; i < 300 && folder.getTotalMessages(false) < expected; ++i) await sleep(100);
await sleep(500);
return { subjects: [...folder.messages].map((h) => h.mime2DecodedSubject), opened: win.gTabmail.tabInfo.length - tabsBefore };
)JS";

// In a shown mail program: the middle of the first mail's row in the list
// of "Tests" on the screen, the mail selected (null when the list never
// shows it).
constexpr char kRowOnScreenScript[] = R"JS(
const about3Pane = mailTab();
const row = await testsRow(about3Pane);
if (!row) return { missing: true };
about3Pane.threadTree.selectedIndices = [0];
await sleep(300);
const r = row.getBoundingClientRect();
return { x: Math.round(about3Pane.mozInnerScreenX + r.x + r.width / 3), y: Math.round(about3Pane.mozInnerScreenY + r.y + r.height / 2) };
)JS";

// Once the list's context menu shows (ten seconds at most): where on the
// screen the entry `key` is, or the menu that holds it while that is closed.
constexpr char kEntryOnScreenScript[] = R"JS(
const about3Pane = win.gTabmail.currentAbout3Pane;
const menu = about3Pane.document.getElementById("mailContext");
let item = null;
for (let i = 0; i < 100 && !item; ++i) {
  if (menu.state == "open") item = menu.querySelector('[id$="-menuitem-_%KEY%"]');
  if (!item) await sleep(100);
}
if (!item) return { missing: true, menu: menu.state };
const sub = item.closest("menupopup");
const target = sub != menu && sub.state != "open" ? sub.parentNode : item;
await sleep(300);
const r = target.getBoundingClientRect();
return { x: Math.round(about3Pane.mozInnerScreenX + r.x + r.width / 2), y: Math.round(about3Pane.mozInnerScreenY + r.y + r.height / 2),
         submenu: target != item };
)JS";

// Waits (a minute at most) for `expected` mails in "Tests"; their subjects.
constexpr char kSubjectsScript[] = R"JS(
const folder = folderNamed("Tests");
for (let i = 0; i < 600 && folder.getTotalMessages(false) < %EXPECTED%; ++i) await sleep(100);
return { subjects: [...folder.messages].map((h) => h.mime2DecodedSubject) };
)JS";

// Opens the list's context menu on the first mail of "Tests" and hands back
// which output-mode radio entries are checked; clicks `key` first when given.
constexpr char kOutputModeScript[] = R"JS(
const key = "%KEY%";
const about3Pane = mailTab();
const row = await testsRow(about3Pane);
about3Pane.threadTree.selectedIndices = [0];
// The extension builds its entries after the mail program's start.
let checked = [];
for (let i = 0; i < 50; ++i) {
  const menu = await openListMenu(about3Pane, row);
  const radios = [...menu.querySelectorAll('[id*="-menuitem-_V4_eTXOutputMode:"]')];
  if (radios.length) {
    // The radio pair sits in submenus: they are opened as a user would.
    const sub = radios[0].closest("menupopup");
    const chain = [];
    for (let p = sub; p != menu; p = p.parentNode.closest("menupopup")) chain.unshift(p);
    for (const p of chain) {
      const subShown = new Promise((r) => p.addEventListener("popupshown", r, { once: true }));
      p.parentNode.openMenu(true);
      await subShown;
    }
    checked = radios.filter((e) => e.hasAttribute("checked")).map((e) => e.label);
    if (key) {
      sub.activateItem(menu.querySelector('[id$="-menuitem-_' + key + '"]'));
      await sleep(500);
    }
  }
  menu.hidePopup();
  await sleep(200);
  if (radios.length) break;
  await sleep(200);
}
return { checked };
)JS";

// Shows each mail of "Tests" in the message pane in turn and hands back, by
// subject, whether the add-in's display action is enabled.
constexpr char kDisplayActionScript[] = R"JS(
const count = %COUNT%;
const about3Pane = mailTab();
await testsRow(about3Pane, count);
const enabled = {};
for (let i = 0; i < count; ++i) {
  about3Pane.threadTree.selectedIndex = i;
  const doc = about3Pane.messageBrowser.contentDocument;
  let button = null;
  // The extension asks its host before it sets the action's state.
  for (let j = 0; j < 50 && !button; ++j) {
    await sleep(100);
    button = doc.querySelector('[id$="-messageDisplayAction-toolbarbutton"]');
  }
  await sleep(1500);
  enabled[about3Pane.gDBView.hdrForFirstSelectedMessage.mime2DecodedSubject] = !button.disabled;
}
return enabled;
)JS";

// Counts the add-in's entries in the list's context menu, then with the
// extension disabled, then enabled again.
constexpr char kDisableScript[] = R"JS(
const { AddonManager } = ChromeUtils.importESModule("resource://gre/modules/AddonManager.sys.mjs");
const about3Pane = mailTab();
const row = await testsRow(about3Pane);
about3Pane.threadTree.selectedIndices = [0];
const entries = async () => {
  const menu = await openListMenu(about3Pane, row);
  // An entry with an icon is marked "*".
  const ids = [...menu.querySelectorAll('[id*="-menuitem-_V4_"]')].map((e) => e.id + (e.hasAttribute("image") ? "*" : ""));
  menu.hidePopup();
  await sleep(200);
  return ids;
};
// The entries once the extension has built them all (it adds them one by
// one after a start): at least `atLeast`, and the same twice in a row.
const settled = async (atLeast) => {
  let last = null;
  for (let i = 0; i < 100; ++i) {
    const now = await entries();
    if (now.length >= atLeast && last && JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
    await sleep(300);
  }
  return last;
};
const before = await settled(1);
const addon = await AddonManager.getAddonByID("tenzo-mail-addin@tenzo.example");
await addon.disable();
await sleep(500);
const disabled = await entries();
await addon.enable();
const after = await settled(before.length);
return { before, disabled, after };
)JS";

// Shows the first mail of "Tests", selects `select` in it (nothing when
// empty), opens the add-in's display button menu and clicks the entry `key`;
// with `wait`, waits for the trash to get a mail or a message window to open.
// Hands back the trash's count, the messages shown, and what each tab displays.
constexpr char kDisplayClickScript[] = R"JS(
const [select, key, wait] = ["%SELECT%", "%KEY%", %WAIT%];
const about3Pane = mailTab();
await testsRow(about3Pane);
about3Pane.threadTree.selectedIndex = 0;
const aboutMessage = about3Pane.messageBrowser.contentWindow;
let button = null;
for (let i = 0; i < 100 && !button; ++i) {
  await sleep(100);
  button = aboutMessage.document.querySelector('[id$="-messageDisplayAction-toolbarbutton"]');
}
const content = aboutMessage.getMessagePaneBrowser().contentWindow;
for (let i = 0; i < 100 && !content.document.body?.textContent.includes("good"); ++i) await sleep(100);
content.getSelection().removeAllRanges();
if (select) {
  const walker = content.document.createTreeWalker(content.document.body, 4);
  for (let node; (node = walker.nextNode()); ) {
    const at = node.data.indexOf(select);
    if (at < 0) continue;
    const range = content.document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + select.length);
    content.getSelection().addRange(range);
    break;
  }
}
const item = await clickEntry(() => {
  const shown = new Promise((r) => button.addEventListener("popupshown", (e) => r(e.target), { once: true }));
  button.open = true;
  return shown;
}, key);
if (!item) return { error: "no entry " + key };
const trash = folderNamed("Trash");
for (let i = 0; wait && i < 600 && !(trash && trash.getTotalMessages(false) > 0) && !popups().length; ++i) await sleep(100);
await sleep(1500);
const messages = popups().map(popupText);
const displayed = [];
for (const tab of win.gTabmail.tabInfo) {
  const view = tab.mode.name == "mailMessageTab" ? tab.chromeBrowser.contentWindow
             : tab.mode.name == "mail3PaneTab" ? tab.chromeBrowser.contentWindow.messageBrowser?.contentWindow : null;
  const header = view && view.gMessage;
  if (!header) continue;
  const doc = view.getMessagePaneBrowser().contentDocument;
  displayed.push({ messageId: header.messageId, text: doc.body.textContent, html: doc.body.innerHTML });
}
return { trash: trash ? trash.getTotalMessages(false) : 0, messages, displayed };
)JS";

// Brings the message tab of the copy whose subject starts with `marker`
// forward and hands back its subject and the text it shows.
constexpr char kDisplayedCopyScript[] = R"JS(
const marker = "%MARKER%";
for (let i = 0; i < 100; ++i) {
  for (const tab of win.gTabmail.tabInfo) {
    if (tab.mode.name != "mailMessageTab") continue;
    const view = tab.chromeBrowser.contentWindow;
    const header = view && view.gMessage;
    if (!header || !header.mime2DecodedSubject.startsWith(marker)) continue;
    win.gTabmail.switchToTab(tab);
    const text = view.getMessagePaneBrowser().contentDocument?.body?.textContent || "";
    if (text.trim()) {
      await sleep(500);
      return { subject: header.mime2DecodedSubject, text };
    }
  }
  await sleep(100);
}
return { error: "no displayed copy " + marker };
)JS";

// Selects the mails of "Tests" with the given subjects (none for an empty
// list), clicks the entry `key` in the menu of the add-in's button in the
// mail tab, and waits for `copies` new mails and `messages` message windows;
// hands back the texts of the new message windows (closed again) and the
// subjects of the new mails.
constexpr char kButtonClickScript[] = R"JS(
const [subjects, key, copies, messages, total] = [%SUBJECTS%, "%KEY%", %COPIES%, %MESSAGES%, %TOTAL%];
const about3Pane = mailTab();
let folder = null;
for (let i = 0; i < 300; ++i) {
  folder = folderNamed("Tests");
  if (folder && folder.getTotalMessages(false) >= total && about3Pane.threadTree) {
    if (about3Pane.gFolder != folder) about3Pane.displayFolder(folder.URI);
    if (about3Pane.gDBView && about3Pane.gDBView.rowCount >= total) break;
  }
  await sleep(100);
}
const before = new Set([...folder.messages].map((h) => h.messageId));
const rows = [];
for (let i = 0; i < about3Pane.gDBView.rowCount; ++i) {
  if (subjects.includes(about3Pane.gDBView.getMsgHdrAt(i).mime2DecodedSubject)) rows.push(i);
}
if (rows.length != subjects.length) return { error: "not every subject found" };
about3Pane.threadTree.selectedIndices = rows;
await sleep(300);
const button = win.document.querySelector('button[extension="tenzo-mail-addin@tenzo.example"]');
const item = await clickEntry(() => {
  const shown = new Promise((r) => win.document.addEventListener("popupshown", (e) => r(e.target), { once: true }));
  button.click();
  return shown;
}, key);
if (!item) return { error: "no entry " + key };
const added = () => [...folder.messages].filter((h) => !before.has(h.messageId));
for (let i = 0; i < 300 && (added().length < copies || popups().length < messages); ++i) await sleep(100);
// Long enough for anything unexpected to show.
await sleep(1500);
const texts = [];
for (const w of popups()) {
  texts.push(popupText(w));
  w.close();
}
return { messages: texts, copies: added().map((h) => h.mime2DecodedSubject).sort() };
)JS";

// Runs a script after the prelude, its text the body of an async function.
json RunScript(MarionetteClient& client, const std::string& script, int timeoutMs = 60000) {
    return client.Run(std::string(kScriptPrelude) + "(async () => {\n" + script +
                          "})().then(resolve, (e) => resolve({ error: String(e) }));\n",
                      timeoutMs);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The messages of an mbox file, each without its "From " line.
std::vector<std::string> MboxMessages(const std::string& mbox) {
    std::vector<std::string> messages;
    std::size_t start = 0;
    while ((start = mbox.find("From ", start)) != std::string::npos) {
        const std::size_t body = mbox.find('\n', start) + 1;
        std::size_t next = mbox.find("\nFrom ", body);
        if (next == std::string::npos) next = mbox.size();
        messages.push_back(mbox.substr(body, next - body));
        start = next + 1;
    }
    return messages;
}

// The bytes of a base64 text (the remote protocol's screenshots).
std::string FromBase64(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned int bits = 0;
    int count = 0;
    for (char c : text) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string::npos) continue;
        bits = (bits << 6) | static_cast<unsigned int>(value);
        if ((count += 6) >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return bytes;
}

bool HasJapanese(const std::string& utf8) {
    // Hiragana, katakana and the common kanji all begin with E3..E9 in UTF-8.
    for (unsigned char c : utf8)
        if (c >= 0xe3 && c <= 0xe9) return true;
    return false;
}

class ThunderbirdClicksTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/thunderbird", X_OK) != 0) GTEST_SKIP() << "thunderbird is not installed";
        // A local folders account, and the remote protocol on a free port.
        WriteTestProfile(dir_.path(),
                         "user_pref(\"marionette.port\", 0);\n"
                         "user_pref(\"devtools.console.stdout.content\", true);\n"
                         "user_pref(\"mail.accountmanager.accounts\", \"account1\");\n"
                         "user_pref(\"mail.accountmanager.localfoldersserver\", \"server1\");\n"
                         "user_pref(\"mail.account.account1.server\", \"server1\");\n"
                         "user_pref(\"mail.server.server1.type\", \"none\");\n"
                         "user_pref(\"mail.server.server1.hostname\", \"Local Folders\");\n"
                         "user_pref(\"mail.server.server1.name\", \"Local Folders\");\n"
                         "user_pref(\"mail.server.server1.userName\", \"nobody\");\n"
                         "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]Mail/Local Folders\");\n");
        ASSERT_TRUE(InstallMailExtension(dir_ / "home",
                                         mv::testing::BuiltFile("tenzo-mail-addin"),
                                         mv::testing::BuiltFile("mvmailhost")));
        fs::copy(fs::path(MV_TEST_SOURCE_DIR) / "data/helper_extension", dir_ / "helper");
        // The folder the helper fills exists from the start (mails imported
        // into a folder made in the same run can land in another one).
        mv::testing::WriteFile(dir_ / "profile/Mail/Local Folders/Tests", "");
        mv::testing::WriteFile(dir_ / "profile/extensions/test-folder@tenzo.example", (dir_ / "helper").string());
        ASSERT_NO_FATAL_FAILURE(WriteHostKey(3));
        fs::create_directories(dir_ / "bin");
        mv::testing::WriteFile(dir_ / "bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + (dir_ / "opened").string() + "'\n");
        fs::permissions(dir_ / "bin/xdg-open", fs::perms::owner_all);
    }

    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void WriteMails(const std::vector<std::string>& mails) {
        json names = json::array();
        for (std::size_t i = 0; i < mails.size(); ++i) {
            const std::string name = "mail" + std::to_string(i) + ".eml";
            mv::testing::WriteFile(dir_ / "helper" / name, mails[i]);
            names.push_back(name);
        }
        mv::testing::WriteFile(dir_ / "helper/mails.json", names.dump());
    }

    // Starts the mail program and connects to its remote protocol.
    std::unique_ptr<MarionetteClient> Start() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("HOME", (dir_ / "home").c_str(), 1);
            ::setenv("MV_MAIL_WINDOW_SCRIPT", (dir_ / "window_script").c_str(), 1);
            ::setenv("MV_MAIL_WINDOW_LOG", (dir_ / "window_log").c_str(), 1);
            // The panel's recording components, and a desktop opener that notes what it is given.
            ::setenv("MV_RECORDING_CALLS", (dir_ / "calls").c_str(), 1);
            if (!tableTwice_.empty()) ::setenv("MV_MAIL_TABLE_TWICE", tableTwice_.c_str(), 1);
            ::setenv("PATH", ((dir_ / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
            const std::string log = (dir_ / "tb.log").string();
            std::freopen(log.c_str(), "w", stdout);
            std::freopen(log.c_str(), "a", stderr);
            if (!display_.empty()) {
                ::setenv("DISPLAY", display_.c_str(), 1);
                ::execlp("thunderbird", "thunderbird", "--no-remote", "--marionette", "-remote-allow-system-access",
                         "--profile", (dir_ / "profile").c_str(), nullptr);
            }
            ::execlp("thunderbird", "thunderbird", "--headless", "--no-remote", "--marionette",
                     "-remote-allow-system-access", "--profile", (dir_ / "profile").c_str(), nullptr);
            ::_exit(127);
        }
        const fs::path portFile = dir_ / "profile/MarionetteActivePort";
        for (int i = 0; i < 600 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!fs::exists(portFile)) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return std::make_unique<MarionetteClient>(std::stoi(mv::testing::ReadFile(portFile)));
    }

    json Click(MarionetteClient& client, int count, const std::string& key, int expected) {
        std::string script = Replaced(kClickScript, "%COUNT%", std::to_string(count));
        script = Replaced(script, "%KEY%", key);
        script = Replaced(script, "%EXPECTED%", std::to_string(expected));
        return RunScript(client, script, 90000);
    }

    json OutputModes(MarionetteClient& client, const std::string& key) {
        return RunScript(client, Replaced(kOutputModeScript, "%KEY%", key), 90000);
    }

    void Stop() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        fs::remove(dir_ / "profile/MarionetteActivePort");
    }

    // The mail program's host becomes the scripted one: a window that records
    // its calls and runs as `runs` says (see scripted_mail_host.cpp).
    void UseScriptedWindow(const std::vector<std::string>& runs) {
        std::string script;
        for (const std::string& run : runs) script += run + "\n";
        mv::testing::WriteFile(dir_ / "window_script", script);
        ASSERT_TRUE(InstallMailExtension(dir_ / "home",
                                         mv::testing::BuiltFile("tenzo-mail-addin"),
                                         mv::testing::BuiltFile("mv_mail_scripted_host")));
    }

    // The scripted window's calls, one a line.
    std::vector<std::string> WindowCalls() const {
        std::vector<std::string> calls;
        std::istringstream in(fs::exists(dir_ / "window_log") ? mv::testing::ReadFile(dir_ / "window_log") : "");
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }

    json DisplayClick(MarionetteClient& client, const std::string& select, const std::string& key, bool wait = true) {
        const std::string script = Replaced(Replaced(kDisplayClickScript, "%SELECT%", select), "%KEY%", key);
        return RunScript(client, Replaced(script, "%WAIT%", wait ? "true" : "false"), 120000);
    }

    // The lines the recording button utility or panel component (`which`)
    // got, once there are `count` of them (or ten seconds have passed).
    std::vector<std::string> RecordedCalls(const std::string& which, std::size_t count) const {
        const fs::path file = dir_ / ("calls." + which);
        std::vector<std::string> calls;
        for (int i = 0; i < 100 && calls.size() < count; ++i) {
            if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            calls.clear();
            std::istringstream in(fs::exists(file) ? mv::testing::ReadFile(file) : "");
            for (std::string line; std::getline(in, line);) calls.push_back(line);
        }
        fs::remove(file);
        return calls;
    }

    // `total`: the mails the helper imports at the start.
    json ButtonClick(MarionetteClient& client, const json& subjects, const std::string& key, int copies,
                     int messages, std::size_t total) {
        std::string script = Replaced(kButtonClickScript, "%SUBJECTS%", subjects.dump());
        script = Replaced(script, "%TOTAL%", std::to_string(total));
        script = Replaced(script, "%KEY%", key);
        script = Replaced(script, "%COPIES%", std::to_string(copies));
        return RunScript(client, Replaced(script, "%MESSAGES%", std::to_string(messages)), 90000);
    }

    std::vector<std::string> FolderMessages(const std::string& folder = "Tests") const {
        return MboxMessages(mv::testing::ReadFile(dir_ / "profile/Mail/Local Folders" / folder));
    }

    // The host's requests are kept in a file on their way in.
    void RecordHostRequests() {
        mv::testing::WriteFile(dir_ / "host.sh", "#!/bin/sh\ntee -a '" + (dir_ / "requests.bin").string() + "' | '" +
                                                     mv::testing::BuiltFile("mvmailhost") + "'\n");
        fs::permissions(dir_ / "host.sh", fs::perms::owner_all);
        ASSERT_TRUE(InstallMailExtension(dir_ / "home", mv::testing::BuiltFile("tenzo-mail-addin"), dir_ / "host.sh"));
    }

    std::vector<json> HostRequests() const { return HostRequestsIn(dir_ / "requests.bin"); }

    mv::testing::TempDir dir_;
    pid_t pid_ = -1;
    std::string tableTwice_;  // a key whose row the scripted host's table gives twice
    std::string display_;     // when set, the mail program shows its windows there
};

// Runs xdotool on the display; true when it did what it was told.
bool Xdotool(const std::string& display, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + display, "/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return mv::testing::RunProgram(argv) == 0;
}

// The mail program as a user meets it: its windows on a display of the test's
// own with a window manager, a real right click on the mail in the list and a
// real click on the add-in's entry (opening its menu first when it is in one);
// the real host's engines make the Japanese copy beside the mail.
TEST_F(ThunderbirdClicksTest, ARealRightClickAndClickOnTheEntryOfAShownMailProgramTranslateTheMail) {
    for (const char* program : {"/usr/bin/openbox", "/usr/bin/xdotool"}) {
        if (::access(program, X_OK) != 0) GTEST_SKIP() << program << " is missing (tools/setup installs it)";
    }
    mv::testing::VirtualDisplay display;
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb could not be started";
    display_ = display.Name();
    const pid_t windowManager = mv::testing::SpawnProgram({"/usr/bin/env", "DISPLAY=" + display_, "/usr/bin/openbox"});
    WriteMails({"From: a@example.com\r\nSubject: Park\r\nMessage-ID: <park@example.com>\r\n"
                "Content-Type: text/plain; charset=us-ascii\r\n\r\nThe dog runs in the park.\r\n"});
    auto client = Start();
    ASSERT_TRUE(client) << mv::testing::ReadFile(dir_ / "tb.log");
    const json row = RunScript(*client, kRowOnScreenScript, 90000);
    ASSERT_FALSE(row.contains("error") || row.contains("missing")) << row;
    // The extension makes its entries after the start, and a busy machine
    // loses clicks: the menu is opened again until the entry is clicked.
    bool clicked = false;
    for (int attempt = 0; attempt < 20 && !clicked; ++attempt) {
        ASSERT_TRUE(Xdotool(display_, {"mousemove", "--sync", std::to_string(row["x"].get<int>()),
                                       std::to_string(row["y"].get<int>()), "click", "3"}));
        json entry = RunScript(*client, Replaced(kEntryOnScreenScript, "%KEY%", "V4_eTQTrans"), 60000);
        if (!entry.contains("error") && !entry.contains("missing") && entry["submenu"].get<bool>()) {
            ASSERT_TRUE(Xdotool(display_, {"mousemove", "--sync", std::to_string(entry["x"].get<int>()),
                                           std::to_string(entry["y"].get<int>()), "click", "1"}));
            entry = RunScript(*client, Replaced(kEntryOnScreenScript, "%KEY%", "V4_eTQTrans"), 60000);
        }
        if (entry.contains("error") || entry.contains("missing") || entry["submenu"].get<bool>()) {
            Xdotool(display_, {"key", "Escape", "Escape", "Escape"});
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        ASSERT_TRUE(Xdotool(display_, {"mousemove", "--sync", std::to_string(entry["x"].get<int>()),
                                       std::to_string(entry["y"].get<int>()), "click", "1"}));
        clicked = true;
    }
    ASSERT_TRUE(clicked) << "the add-in's entry never showed in the list's menu";
    const json result = RunScript(*client, Replaced(kSubjectsScript, "%EXPECTED%", "2"), 90000);
    ASSERT_FALSE(result.contains("error")) << result << mv::testing::ReadFile(dir_ / "tb.log");
    std::vector<std::string> subjects = result["subjects"];
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"Park", "[J]Park"}));
    bool japanese = false;
    for (const std::string& message : FolderMessages()) {
        std::string body;
        if (message.find("<park@example.com>") == std::string::npos && PlainTextBody(message, body))
            japanese = japanese || HasJapanese(body);
    }
    EXPECT_TRUE(japanese) << "no Japanese in the copy";
    Stop();
    ::kill(windowManager, SIGTERM);
    mv::testing::WaitForExit(windowManager, std::chrono::seconds(30));
}

TEST_F(ThunderbirdClicksTest, TwoEnglishMailsSelectedBecomeJapaneseCopiesBesideThem) {
    const std::string book =
        "From: a@example.com\r\nSubject: A book\r\nMessage-ID: <book@example.com>\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\n\r\nI have a book.\r\n";
    const std::string pen =
        "From: a@example.com\r\nSubject: =?UTF-8?B?5pys?= and a pen\r\nMessage-ID: <pen@example.com>\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\n\r\nI have a pen.\r\n";
    WriteMails({book, pen});
    auto client = Start();
    ASSERT_TRUE(client) << mv::testing::ReadFile(dir_ / "tb.log");
    const json result = Click(*client, 2, "V4_eTQTrans", 4);
    ASSERT_FALSE(result.contains("error")) << result << mv::testing::ReadFile(dir_ / "tb.log");
    std::vector<std::string> subjects = result["subjects"];
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"A book", "[J]A book", "[J]本 and a pen", "本 and a pen"}));
    // Both copies are displayed.
    EXPECT_EQ(result["opened"], 2) << result;

    int copies = 0;
    for (const std::string& message : FolderMessages()) {
        std::string body;
        ASSERT_TRUE(PlainTextBody(message, body)) << message;
        if (message.find("Message-ID: <book@example.com>") != std::string::npos ||
            message.find("Message-ID: <pen@example.com>") != std::string::npos) {
            // The sources (with their own Message-IDs) are left as they were.
            EXPECT_TRUE(body == "I have a book." || body == "I have a pen.") << body;
            continue;
        }
        ++copies;
        // 対訳 by default: the source paragraph, then its Japanese.
        EXPECT_TRUE(body.starts_with("I have a ")) << body;
        EXPECT_TRUE(body.find("本") != std::string::npos || body.find("ペン") != std::string::npos) << body;
    }
    EXPECT_EQ(copies, 2);
}

// The real road: the host's engines translate one English mail; the copy is
// shown in its own tab, and a picture of it is kept under
// <build>/screenshots to be looked at.
TEST_F(ThunderbirdClicksTest, AnEnglishMailBecomesAJapaneseCopyShownInItsTab) {
    WriteMails({"From: a@example.com\r\nSubject: Morning\r\nMessage-ID: <morning@example.com>\r\n"
                "Content-Type: text/plain; charset=us-ascii\r\n\r\nThe dog runs in the park.\r\n"});
    auto client = Start();
    ASSERT_TRUE(client) << mv::testing::ReadFile(dir_ / "tb.log");
    const json result = Click(*client, 1, "V4_eTQTrans", 2);
    ASSERT_FALSE(result.contains("error")) << result << mv::testing::ReadFile(dir_ / "tb.log");
    EXPECT_EQ(result["opened"], 1) << result;

    std::string copyBody;
    for (const std::string& message : FolderMessages()) {
        if (message.find("Message-ID: <morning@example.com>") == std::string::npos) {
            ASSERT_TRUE(PlainTextBody(message, copyBody)) << message;
        }
    }
    EXPECT_TRUE(HasJapanese(copyBody)) << copyBody;

    const json shown = RunScript(*client, Replaced(kDisplayedCopyScript, "%MARKER%", "[J]"), 30000);
    ASSERT_FALSE(shown.contains("error")) << shown;
    EXPECT_EQ(shown["subject"], "[J]Morning");
    EXPECT_TRUE(HasJapanese(shown["text"].get<std::string>())) << shown;

    const std::string png = FromBase64(client->Screenshot());
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    fs::create_directories(fs::path(MV_BINARY_DIR) / "screenshots");
    std::ofstream(fs::path(MV_BINARY_DIR) / "screenshots/thunderbird_japanese_copy.png", std::ios::binary) << png;
}

TEST_F(ThunderbirdClicksTest, TheOutputModeChosenSurvivesARestart) {
    WriteMails({"From: a@example.com\r\nSubject: s\r\nMessage-ID: <s@example.com>\r\n\r\nI have a book.\r\n"});
    {
        auto client = Start();
        ASSERT_TRUE(client);
        const json first = OutputModes(*client, "V4_eTXOutputMode:訳のみ");
        ASSERT_FALSE(first.contains("error")) << first;
        // Never stored: 対訳.
        EXPECT_EQ(first["checked"], json::array({"対訳"})) << first;
        EXPECT_EQ(OutputModes(*client, "")["checked"], json::array({"訳のみ"}));
    }
    EXPECT_EQ(LoadOutputMode(), "訳のみ");
    Stop();
    auto client = Start();
    ASSERT_TRUE(client);
    EXPECT_EQ(OutputModes(*client, "")["checked"], json::array({"訳のみ"}));
}

TEST_F(ThunderbirdClicksTest, ADisplayedInvitationLeavesTheDisplayActionDisabled) {
    WriteMails({"From: a@example.com\r\nSubject: plain\r\nMessage-ID: <p@example.com>\r\n\r\nI have a book.\r\n",
                "From: a@example.com\r\nSubject: invitation\r\nMessage-ID: <i@example.com>\r\nMIME-Version: 1.0\r\n"
                "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\ncome\r\n"
                "--b\r\nContent-Type: text/calendar; method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n--b--\r\n"});
    auto client = Start();
    ASSERT_TRUE(client);
    const json enabled = RunScript(*client, Replaced(kDisplayActionScript, "%COUNT%", "2"), 90000);
    EXPECT_EQ(enabled, json({{"plain", true}, {"invitation", false}})) << enabled;
}

TEST_F(ThunderbirdClicksTest, DisablingTheExtensionTakesItsEntriesAndEnablingBringsThemBackOnce) {
    WriteMails({"From: a@example.com\r\nSubject: s\r\nMessage-ID: <s@example.com>\r\n\r\nI have a book.\r\n"});
    auto client = Start();
    ASSERT_TRUE(client);
    const json result = RunScript(*client, kDisableScript, 90000);
    ASSERT_FALSE(result.contains("error")) << result;
    // The list's twelve rows, the output mode's pair and the group separators.
    EXPECT_GE(result["before"].size(), 12u) << result;
    // The buttons' entries carry their faces; the output mode has none.
    for (const std::string id : result["before"]) {
        const bool button = id.find("PanelCommand") != std::string::npos || id.find("TQTrans") != std::string::npos ||
                            id.find("TWTrans") != std::string::npos || id.find("AddinHelp") != std::string::npos;
        EXPECT_EQ(id.ends_with("*"), button) << id;
    }
    EXPECT_EQ(result["disabled"], json::array()) << result;
    EXPECT_EQ(result["after"], result["before"]) << result;
}

// A mail with a plain-text part, its HTML alternative and an attachment of
// `attachmentSize` bytes, base64 in lines of 76.
std::string MorningMail(std::size_t attachmentSize, std::string& attachmentPart) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes(attachmentSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    std::string encoded;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 3; ++j) v = (v << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0);
        for (std::size_t j = 0; j < 4; ++j) encoded += j <= n ? kDigits[(v >> (18 - 6 * j)) & 63] : '=';
    }
    attachmentPart = "Content-Type: application/octet-stream; name=data.bin\r\n"
                     "Content-Disposition: attachment; filename=data.bin\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    for (std::size_t i = 0; i < encoded.size(); i += 76) attachmentPart += encoded.substr(i, 76) + "\r\n";
    return "From: a@example.com\r\nSubject: morning\r\nMessage-ID: <m@example.com>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=outer\r\n\r\n--outer\r\n"
           "Content-Type: multipart/alternative; boundary=alt\r\n\r\n"
           "--alt\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\ngood morning\r\n"
           "--alt\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<html><body><p>good morning</p></body></html>\r\n"
           "--alt--\r\n--outer\r\n" + attachmentPart + "--outer--\r\n";
}

// A stored mail as it went in: without the mail program's own status lines.
std::string WithoutStatusLines(std::string message) {
    while (message.starts_with("X-Mozilla-")) message.erase(0, message.find('\n') + 1);
    return message;
}

TEST_F(ThunderbirdClicksTest, TheSelectionInAnOpenMailIsTranslatedIntoACopyThatTakesItsPlace) {
    std::string attachmentPart;
    const std::string mail = MorningMail(200 * 1024, attachmentPart);
    WriteMails({mail});
    UseScriptedWindow({"ok"});
    auto client = Start();
    ASSERT_TRUE(client) << mv::testing::ReadFile(dir_ / "tb.log");
    const json result = DisplayClick(*client, "good morning", "V4_iTQTrans");
    ASSERT_FALSE(result.contains("error")) << result << mv::testing::ReadFile(dir_ / "tb.log");
    EXPECT_EQ(result["messages"], json::array()) << result;
    const std::vector<std::string> calls = WindowCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"Create 0", "SetTitle 英和翻訳", "StartTranslation 12"}));

    // The copy sits in the mail's folder: old text, separator, translation,
    // in the text part and in its HTML alternative; the attachment as it was.
    std::string copy;
    for (const std::string& message : FolderMessages()) {
        if (message.find("Message-ID: <m@example.com>") == std::string::npos) copy = WithoutStatusLines(message);
    }
    ASSERT_FALSE(copy.empty());
    std::string body;
    ASSERT_TRUE(PlainTextBody(copy, body)) << copy.substr(0, 2000);
    EXPECT_EQ(body, "good morning\r\n------------\r\n訳:good morning");
    EXPECT_NE(copy.find("\r\n" + attachmentPart + "--outer--"), std::string::npos);
    const std::size_t id = copy.find("Message-ID: <") + 13;
    const std::string copyId = copy.substr(id, copy.find('>', id) - id);

    // The copy is displayed, its HTML alternative with the appended text.
    bool shown = false;
    for (const json& view : result["displayed"]) {
        if (view["messageId"] != copyId) continue;
        shown = true;
        const std::string html = view["html"];
        EXPECT_NE(html.find("<p>good morning</p>"), std::string::npos) << html;
        EXPECT_NE(html.find("------------"), std::string::npos) << html;
        EXPECT_NE(html.find("訳:good morning"), std::string::npos) << html;
    }
    EXPECT_TRUE(shown) << result;

    // The original went to the trash as it was.
    EXPECT_EQ(result["trash"], 1);
    const std::vector<std::string> trash = FolderMessages("Trash");
    ASSERT_EQ(trash.size(), 1u);
    // The mail file ends each message with a blank line of its own.
    EXPECT_TRUE(WithoutStatusLines(trash[0]).starts_with(mail)) << trash[0].substr(0, 500);
    EXPECT_LE(WithoutStatusLines(trash[0]).size(), mail.size() + 2);
}

TEST_F(ThunderbirdClicksTest, NothingSelectedInAnOpenMailAsksForASelectionAndMakesNoWindow) {
    std::string attachmentPart;
    WriteMails({MorningMail(10, attachmentPart)});
    UseScriptedWindow({"ok"});
    auto client = Start();
    ASSERT_TRUE(client);
    const json result = DisplayClick(*client, "", "V4_iTQTrans");
    ASSERT_FALSE(result.contains("error")) << result;
    EXPECT_EQ(result["messages"], json::array({"翻訳するテキストを選択してください。"})) << result;
    EXPECT_EQ(result["trash"], 0);
    EXPECT_EQ(WindowCalls(), std::vector<std::string>{});
}

std::string PlainMail(const std::string& subject, const std::string& body) {
    return "From: a@example.com\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject + "@example.com>\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body + "\r\n";
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST_F(ThunderbirdClicksTest, TheChecksStopACommandBeforeAnyWindowRuns) {
    WriteMails({PlainMail("p1", "one"), PlainMail("p2", "two"),
                "From: a@example.com\r\nSubject: inv\r\nMessage-ID: <inv@example.com>\r\nMIME-Version: 1.0\r\n"
                "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\ncome\r\n"
                "--b\r\nContent-Type: text/calendar; method=REQUEST\r\n\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n--b--\r\n",
                "From: a@example.com\r\nSubject: html\r\nMessage-ID: <html@example.com>\r\n"
                "Content-Type: text/html; charset=us-ascii\r\n\r\n<p>hello</p>\r\n",
                PlainMail("e1", "one"), PlainMail("empty", ""), PlainMail("e2", "two")});
    UseScriptedWindow({});
    auto client = Start();
    ASSERT_TRUE(client);
    struct Case {
        json subjects;
        std::string message;
    };
    const Case cases[] = {
        {{"p1", "inv", "p2"}, "メッセージ,投稿,予定,連絡先,仕事,メモ以外は翻訳できません。"},
        {json::array(), "翻訳するアイテムを選択してください。"},
        {{"html"}, "テキスト形式かリッチテキスト形式以外のテキストは翻訳できません。"},
    };
    for (const Case& c : cases) {
        const json result = ButtonClick(*client, c.subjects, "V4_eTQTrans", 0, 1, 7);
        EXPECT_EQ(result["messages"], json::array({c.message})) << c.subjects << result;
        EXPECT_EQ(result["copies"], json::array()) << c.subjects << result;
    }
    EXPECT_EQ(WindowCalls(), std::vector<std::string>{});

    // An empty body among three: a beep, and the other two translated.
    const json result = ButtonClick(*client, {"e1", "empty", "e2"}, "V4_eTQTrans", 2, 0, 7);
    EXPECT_EQ(result["messages"], json::array()) << result;
    EXPECT_EQ(result["copies"], json::array({"[J]e1", "[J]e2"})) << result;
    EXPECT_EQ(Count(mv::testing::ReadFile(dir_ / "tb.log"), "tenzo mail add-in: beep,"), 1u);
    const std::vector<std::string> calls = WindowCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Create 0"), 2);
}

TEST_F(ThunderbirdClicksTest, AWindowFailureIsToldAndTheNextMailIsStillTranslated) {
    struct Case {
        std::string run;
        json messages;
    };
    const Case cases[] = {
        {"nocreate", {"英和翻訳の起動に失敗しました。"}},
        {"notitle", {"英和翻訳の表示に失敗しました。"}},
        {"result=0", {"翻訳に失敗しました。"}},
        {"result=-1", json::array()},
    };
    std::vector<std::string> mails;
    std::vector<std::string> runs;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        mails.push_back(PlainMail("a" + std::to_string(i), "I have a book."));
        mails.push_back(PlainMail("b" + std::to_string(i), "I have a pen."));
        runs.push_back(cases[i].run);
        runs.push_back("ok");
    }
    WriteMails(mails);
    UseScriptedWindow(runs);
    auto client = Start();
    ASSERT_TRUE(client);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string a = "a" + std::to_string(i);
        const std::string b = "b" + std::to_string(i);
        const json result = ButtonClick(*client, {a, b}, "V4_eTQTrans", 1, static_cast<int>(cases[i].messages.size()),
                                        mails.size());
        EXPECT_EQ(result["messages"], cases[i].messages) << cases[i].run << result;
        // The list's order decides which of the two meets the failing run.
        EXPECT_TRUE(result["copies"] == json::array({"[J]" + a}) || result["copies"] == json::array({"[J]" + b}))
            << cases[i].run << result;
    }
}

// The parent of a process, 0 when it cannot be read.
pid_t ParentOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("PPid:")) return static_cast<pid_t>(std::stol(line.substr(5)));
    }
    return 0;
}

// The processes running `program` that descend from `ancestor`.
std::vector<pid_t> DescendantsRunning(pid_t ancestor, const std::string& program) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) != fs::path(program)) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        for (pid_t p = ParentOf(pid); p > 1; p = ParentOf(p)) {
            if (p == ancestor) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

TEST_F(ThunderbirdClicksTest, AHostKilledMidCommandIsToldAndANewHostServesTheNextCommand) {
    WriteMails({PlainMail("k1", "I have a book."), PlainMail("k2", "I have a pen.")});
    UseScriptedWindow({"hang", "ok"});
    auto client = Start();
    ASSERT_TRUE(client);
    // Killed once its window run has begun.
    std::thread killer([this] {
        const std::string host = fs::canonical(mv::testing::BuiltFile("mv_mail_scripted_host")).string();
        for (int i = 0; i < 600; ++i) {
            const std::vector<std::string> calls = WindowCalls();
            if (!calls.empty() && calls.back().starts_with("ExecuteTranslation")) {
                for (pid_t pid : DescendantsRunning(pid_, host)) ::kill(pid, SIGKILL);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const json failed = ButtonClick(*client, {"k1"}, "V4_eTQTrans", 0, 1, 2);
    killer.join();
    EXPECT_EQ(failed["messages"], json::array({"翻訳に失敗しました。"})) << failed;
    EXPECT_EQ(failed["copies"], json::array()) << failed;

    const json next = ButtonClick(*client, {"k2"}, "V4_eTQTrans", 1, 0, 2);
    EXPECT_EQ(next["messages"], json::array()) << next;
    EXPECT_EQ(next["copies"], json::array({"[J]k2"})) << next;
    EXPECT_EQ(::waitpid(pid_, nullptr, WNOHANG), 0) << "the mail program ended";
}

TEST_F(ThunderbirdClicksTest, PanelSettingsAndHelpEntriesReachTheirComponentsForOutlook) {
    using Calls = std::vector<std::string>;
    testing::RegisterRecordingComponents(MV_RECORDING_COMPONENTS);
    std::string attachmentPart;
    // Whichever comes first in the list, the open mail holds "good morning".
    WriteMails({MorningMail(10, attachmentPart), PlainMail("p1", "good morning"), PlainMail("p2", "good morning too")});
    auto client = Start();
    ASSERT_TRUE(client);
    const Calls asked80 = {"GetBottunProgID(80, \"Outlook\")", "GetBottunOption(80, \"Outlook\")"};

    // One mail in the list: its body; two mails: an empty text.
    json result = ButtonClick(*client, {"p1"}, "V4_ePanelCommand70", 0, 0, 3);
    ASSERT_FALSE(result.contains("error")) << result;
    EXPECT_EQ(RecordedCalls("utility", 2), asked80);
    EXPECT_EQ(RecordedCalls("panel", 3), (Calls{"Command(3, \"good morning\")", "GetHwnd()", "Show()"}));
    ButtonClick(*client, {"p1", "p2"}, "V4_ePanelCommand10", 0, 0, 3);
    EXPECT_EQ(RecordedCalls("utility", 2),
              (Calls{"GetBottunProgID(10, \"Outlook\")", "GetBottunOption(10, \"Outlook\")"}));
    EXPECT_EQ(RecordedCalls("panel", 3), (Calls{"Command(3, \"\")", "GetHwnd()", "Show()"}));

    // In an open mail: the selected text.
    result = DisplayClick(*client, "good morning", "V4_iPanelCommand70", false);
    ASSERT_FALSE(result.contains("error")) << result;
    EXPECT_EQ(RecordedCalls("utility", 2), asked80);
    EXPECT_EQ(RecordedCalls("panel", 3), (Calls{"Command(3, \"good morning\")", "GetHwnd()", "Show()"}));
    EXPECT_EQ(result["trash"], 0);

    // The settings entry opens the utility for this host; the help entry the
    // add-in's help page in the folder the add-in manager recorded.
    ButtonClick(*client, {"p1"}, "V4_ePanelCommandPref", 0, 0, 3);
    EXPECT_EQ(RecordedCalls("utility", 3), (Calls{"Show()", "Command(0, \"Outlook\")", "GetHwnd()"}));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFileInformationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const std::string folder = (dir_ / "addins").string();
    mv::testing::WriteFile(dir_ / "addins/Help_J/PiloTXOutlookAddin.htm", "<p>help</p>\n");
    RegSetValueExA(key, kAddinFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
    ButtonClick(*client, {"p1"}, "V4_eTXAddinHelp", 0, 0, 3);
    for (int i = 0; i < 100 && !fs::exists(dir_ / "opened"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fs::exists(dir_ / "opened") ? mv::testing::ReadFile(dir_ / "opened") : "",
              folder + "/Help_J/PiloTXOutlookAddin.htm\n");
}

// Waits for the add-in's message windows (ten seconds at most) and hands back
// their texts and the add-in's entries in the list's context menu.
constexpr char kMessagesAndEntriesScript[] = R"JS(
for (let i = 0; i < 100 && !popups().length; ++i) await sleep(100);
await sleep(1500);
const messages = popups().map(popupText);
const about3Pane = mailTab();
const row = await testsRow(about3Pane);
about3Pane.threadTree.selectedIndices = [0];
const menu = await openListMenu(about3Pane, row);
const entries = [...menu.querySelectorAll('[id*="-menuitem-_V4_"]')].map((e) => e.id.slice(e.id.indexOf("-menuitem-_") + 11));
menu.hidePopup();
return { messages, entries };
)JS";

TEST_F(ThunderbirdClicksTest, AnEntryThatCannotBeMadeIsReportedInTheErrorBoxAndTheOthersAreStillMade) {
    WriteMails({PlainMail("p1", "I have a book.")});
    UseScriptedWindow({});
    tableTwice_ = "V4_eTQTrans";
    auto client = Start();
    ASSERT_TRUE(client);
    const json result = RunScript(*client, kMessagesAndEntriesScript, 90000);
    ASSERT_FALSE(result.contains("error")) << result;
    ASSERT_EQ(result["messages"].size(), 1u) << result;
    const std::string box = result["messages"][0];
    EXPECT_TRUE(box.starts_with("An error occurred in the COM add-in named 'テンゾ英和！ for Outlook'.\r\n"
                                "CreatePushButton\r\nError #:0\r\n"))
        << box;
    // Every list row has its entry once, the output mode's pair below its own.
    std::vector<std::string> entries = result["entries"];
    std::vector<std::string> keys;
    for (int i = 0; i < 12; ++i) keys.push_back(CommandTable::Row(i)->m_key);
    keys.push_back("V4_eTXOutputMode:対訳");
    keys.push_back("V4_eTXOutputMode:訳のみ");
    std::sort(entries.begin(), entries.end());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(entries, keys);
}

// Opens a window of its own, so the program goes on without its main window.
constexpr char kOpenAWindowScript[] = R"JS(
Services.ww.openWindow(null, "about:blank", "_blank", "chrome,dialog=no,width=200,height=100", null);
return true;
)JS";

// Closes the main window, then disables the add-in's extension and enables
// it again: its background starts anew where no mail tab is open.
constexpr char kWithoutAMailTabScript[] = R"JS(
const { AddonManager } = ChromeUtils.importESModule("resource://gre/modules/AddonManager.sys.mjs");
const { setTimeout } = ChromeUtils.importESModule("resource://gre/modules/Timer.sys.mjs");
// The main window goes away: the waits cannot ride on it.
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
win.close();
for (let i = 0; i < 100 && Services.wm.getMostRecentWindow("mail:3pane"); ++i) await pause(100);
const addon = await AddonManager.getAddonByID("tenzo-mail-addin@tenzo.example");
await addon.disable();
await pause(500);
await addon.enable();
return { mainWindow: !!Services.wm.getMostRecentWindow("mail:3pane") };
)JS";

TEST_F(ThunderbirdClicksTest, WithoutAMailTabTheFirstBuildMakesNoEntry) {
    WriteMails({PlainMail("p1", "I have a book.")});
    RecordHostRequests();
    auto client = Start();
    ASSERT_TRUE(client);
    // At the start the main window shows a mail tab: the entries are made.
    for (int i = 0; i < 300 && HostRequests().size() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<json> requests = HostRequests();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(requests[3]["mailTab"], true);
    EXPECT_EQ(requests[3]["present"].size(), 24u);

    ASSERT_EQ(RunScript(*client, kOpenAWindowScript), true);
    ASSERT_TRUE(client->SwitchToAnotherWindow());
    const json result = RunScript(*client, kWithoutAMailTabScript, 90000);
    ASSERT_FALSE(result.contains("error")) << result;
    EXPECT_EQ(result["mainWindow"], false);
    // The new background asks for the table and its entries once more.
    for (int i = 0; i < 300 && HostRequests().size() < 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    requests = HostRequests();
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests[6]["mailTab"], false);
    EXPECT_EQ(requests[7]["mailTab"], false);
    EXPECT_EQ(requests[7]["present"], json::array());
    EXPECT_EQ(::waitpid(pid_, nullptr, WNOHANG), 0) << "the mail program ended";
}

// Opens the list's context menu on the first mail of "Tests" until the
// add-in shows `want` entries there (twenty seconds at most); hands back
// their ids.
constexpr char kEntriesScript[] = R"JS(
const want = %WANT%;
const about3Pane = mailTab();
const row = await testsRow(about3Pane);
about3Pane.threadTree.selectedIndices = [0];
let ids = [];
for (let i = 0; i < 40; ++i) {
  const menu = await openListMenu(about3Pane, row);
  ids = [...menu.querySelectorAll('[id*="-menuitem-_V4_"]')].map((e) => e.id.slice(e.id.indexOf("-menuitem-_") + 11));
  menu.hidePopup();
  if (ids.length == want) break;
  await sleep(500);
}
return ids;
)JS";

TEST_F(ThunderbirdClicksTest, UnloadedByItsUserTheAddinTakesItsEntriesAwayAndLoadedAgainBringsThemBackOnce) {
    WriteMails({PlainMail("p1", "I have a book.")});
    auto client = Start();
    ASSERT_TRUE(client);
    auto entries = [&](int want) {
        return RunScript(*client, Replaced(kEntriesScript, "%WANT%", std::to_string(want)), 60000);
    };
    // The list's twelve rows and the output mode's pair.
    const json before = entries(14);
    ASSERT_EQ(before.size(), 14u) << before;

    // The add-in manager unloads it: the host key no longer loads it at start.
    WriteHostKey(2);
    EXPECT_EQ(entries(0), json::array());
    WriteHostKey(3);
    EXPECT_EQ(entries(14), before);
    EXPECT_EQ(::waitpid(pid_, nullptr, WNOHANG), 0) << "the mail program ended";
}

}  // namespace
}  // namespace mv::officeaddins::mail
