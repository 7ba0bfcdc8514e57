// The vertical bar: the extension's side panel.

function OnHostMessage(message) {
    if (message.kind === "opened") {
        document.body.dataset.layout = String(message.layout);
    }
}

document.addEventListener("DOMContentLoaded", function () {
    ConnectBar("vertical", OnHostMessage);
});
