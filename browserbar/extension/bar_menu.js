// The host's menus drawn in the bar page: a popup at the point, submenus
// beside their item, usable with the mouse and the keyboard (arrows, Enter,
// Escape). A choice goes back to the host as its command number.

function CloseBarMenus() {
    for (const open of document.querySelectorAll(".barMenu")) open.remove();
}

function MenuLabel(text) {
    // "&" marks the access key; "&&" is a plain ampersand.
    return text.replace(/&(&?)/g, function (all, doubled) { return doubled; });
}

function ShowBarMenu(items, x, y, onCommand, depth) {
    if (!depth) CloseBarMenus();
    const menu = document.createElement("div");
    menu.className = "barMenu";
    menu.setAttribute("role", "menu");
    menu.tabIndex = -1;
    menu.dataset.depth = String(depth || 0);
    menu.style.cssText = "position:fixed;z-index:10;background:#fff;border:1px solid #888;padding:2px 0;" +
        "font-size:9pt;box-shadow:2px 2px 3px #aaa;left:" + x + "px;top:" + y + "px;";
    for (const item of items) {
        if (item.separator) {
            const line = document.createElement("hr");
            line.style.cssText = "margin:2px 0;border:0;border-top:1px solid #ccc;";
            menu.appendChild(line);
            continue;
        }
        const entry = document.createElement("div");
        entry.setAttribute("role", "menuitem");
        entry.className = "barMenuItem";
        entry.textContent = (item.checked ? "✓" : "\u2003") + MenuLabel(item.text) + (item.items ? " ▸" : "");
        // The page's size rule for its cells' divisions is not the menu's.
        entry.style.cssText = "padding:1px 12px 1px 4px;white-space:pre;cursor:default;font-size:9pt;" +
            (item.grayed ? "color:#999;" : "");
        if (item.command !== undefined) entry.dataset.command = String(item.command);
        entry.addEventListener("mouseenter", function () { Focus(entry); });
        entry.addEventListener("click", function (event) {
            event.stopPropagation();
            Choose(entry, item);
        });
        menu.appendChild(entry);
    }

    function Entries() { return [...menu.querySelectorAll(":scope > .barMenuItem")]; }
    function Focus(entry) {
        for (const other of Entries()) other.style.background = "";
        entry.style.background = "#cde";
        menu.dataset.focused = String(Entries().indexOf(entry));
    }
    function Choose(entry, item) {
        if (item.items) {
            for (const deeper of document.querySelectorAll(".barMenu")) {
                if (Number(deeper.dataset.depth) > (depth || 0)) deeper.remove();
            }
            const box = entry.getBoundingClientRect();
            ShowBarMenu(item.items, box.right, box.top, onCommand, (depth || 0) + 1);
            return;
        }
        if (item.grayed) return;
        CloseBarMenus();
        onCommand(item.command);
    }
    menu.addEventListener("keydown", function (event) {
        const entries = Entries();
        const at = Number(menu.dataset.focused || -1);
        const itemAt = function (index) { return items.filter(function (i) { return !i.separator; })[index]; };
        if (event.key === "ArrowDown") {
            Focus(entries[at < 0 ? 0 : (at + 1) % entries.length]);
        } else if (event.key === "ArrowUp") {
            Focus(entries[at <= 0 ? entries.length - 1 : at - 1]);
        } else if ((event.key === "Enter" || event.key === "ArrowRight") && at >= 0) {
            Choose(entries[at], itemAt(at));
        } else if (event.key === "Escape" || event.key === "ArrowLeft") {
            menu.remove();
            const outer = [...document.querySelectorAll(".barMenu")].pop();
            if (outer) outer.focus();
        } else {
            return;
        }
        event.preventDefault();
        event.stopPropagation();
    });
    document.body.appendChild(menu);
    // Kept inside the page.
    const box = menu.getBoundingClientRect();
    if (box.right > window.innerWidth) menu.style.left = Math.max(0, window.innerWidth - box.width) + "px";
    if (box.bottom > window.innerHeight) menu.style.top = Math.max(0, window.innerHeight - box.height) + "px";
    menu.focus();
    return menu;
}

document.addEventListener("mousedown", function (event) {
    if (!event.target.closest || !event.target.closest(".barMenu")) CloseBarMenus();
});

// Dialog 210 of the host: the list of all alternatives, "置換" and "ｷｬﾝｾﾙ";
// a replaced entry n goes back as command firstCommand + n. Modal: the page
// behind it takes no clicks while it is open.
function ShowBarDialog(dialog, onCommand) {
    CloseBarMenus();
    for (const open of document.querySelectorAll(".barDialog")) open.remove();
    // Dialog units of the dialog's font, roughly: a quarter of its average
    // character width (half an em), an eighth of its line height.
    const em = dialog.points * 4 / 3;
    const unitX = em / 2 / 4, unitY = em * 1.25 / 8;
    const cover = document.createElement("div");
    cover.className = "barDialog";
    cover.style.cssText = "position:fixed;inset:0;z-index:20;background:rgba(0,0,0,0.1);";
    const box = document.createElement("div");
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-label", dialog.title);
    box.style.cssText = "position:absolute;background:#f0f0f0;border:1px solid #666;" +
        "font-family:'" + dialog.font + "',sans-serif;font-size:" + dialog.points + "pt;" +
        "width:" + Math.round(dialog.width * unitX) + "px;height:" + Math.round(dialog.height * unitY + 20) + "px;" +
        "left:50%;top:50%;transform:translate(-50%,-50%);";
    const title = document.createElement("div");
    title.textContent = dialog.title;
    title.style.cssText = "background:#446;color:#fff;padding:2px 4px;height:16px;line-height:16px;" +
        "font-size:" + dialog.points + "pt;";
    box.appendChild(title);
    let list = null;
    const end = function (replace) {
        const chosen = list ? list.selectedIndex : -1;
        cover.remove();
        if (replace && chosen >= 0) onCommand(dialog.firstCommand + chosen);
    };
    for (const control of dialog.controls) {
        const place = "position:absolute;left:" + Math.round(control.x * unitX) + "px;top:" +
            Math.round(control.y * unitY + 20) + "px;width:" + Math.round(control.width * unitX) + "px;height:" +
            Math.round(control.height * unitY) + "px;";
        let element;
        if (control.kind === "list") {
            element = list = document.createElement("select");
            element.size = 2;
            for (const entry of dialog.entries) {
                const option = document.createElement("option");
                option.textContent = entry;
                element.appendChild(option);
            }
            element.addEventListener("dblclick", function () { end(true); });
        } else {
            element = document.createElement("button");
            element.textContent = control.text;
            const replace = control.kind === "default";
            element.addEventListener("click", function () { end(replace); });
        }
        element.dataset.control = String(control.id);
        element.style.cssText = place + "font:inherit;box-sizing:border-box;";
        box.appendChild(element);
    }
    cover.addEventListener("keydown", function (event) {
        if (event.key === "Escape") end(false);
        else if (event.key === "Enter") end(true);
        else return;
        event.preventDefault();
        event.stopPropagation();
    });
    cover.appendChild(box);
    document.body.appendChild(cover);
    if (list) list.focus();
}
