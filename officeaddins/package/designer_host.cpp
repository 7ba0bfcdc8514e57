/*
 * Holds the connected designers of the office process and runs their start, commands and end one
 * at a time under mutex_, which guards loaded_ and application_. The queue of posted commands and
 * the listeners have locks of their own. A command takes a snapshot of the output modes before and
 * after it, lets mutex_ go, then tells the listeners the difference and runs whatever was posted
 * meanwhile. Threads that must not wait use Post or OutputComboText, which merely try the lock.
 */
#include "officeaddins/package/designer_host.h"

#include <dlfcn.h>

#include <filesystem>

#include "officeaddins/common/addin_messages.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins {

// A value of another type than REG_DWORD also reads as 0, which ConnectAll treats like any number
// but 3: the designer stays unloaded.
DWORD ReadLoadBehavior(const AddinIdentity& identity) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ToNarrow(HostKeyOf(identity), CP_UTF8).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return 0;
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG status = RegQueryValueExA(key, "LoadBehavior", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD ? value : 0;
}

namespace {

// The faces travel in the package, beside its library.
std::filesystem::path FaceFolder() {
    // The address of a function compiled into this library makes dladdr name the library's own
    // file, not the office's program.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&ReadLoadBehavior), &info) || !info.dli_fname) return {};
    return std::filesystem::path(info.dli_fname).parent_path() / "faces";
}

}  // namespace

DesignerHost& DesignerHost::Instance() {
    static DesignerHost host;
    return host;
}

void DesignerHost::JoinApartment() {
    // Kept per thread, as COM apartments are. A failed attempt leaves it false, so the next call
    // on this thread tries again.
    thread_local bool joined = false;
    if (joined) return;
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    joined = SUCCEEDED(hr);
    // The translation windows and panel components have windows of their own,
    // which the office's process cannot host: they run in their own processes.
    com::SetLocalServersRunApart(true);
}

void DesignerHost::ConnectAll(std::unique_ptr<office::Application> application) {
    Modes after;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!loaded_.empty()) return;  // a second start event of the same office
        JoinApartment();
        application_ = std::move(application);
        for (PackageDesigner& entry : PackageDesigners()) {
            // Loaded keeps the identity pointer beyond this loop, while the vector from
            // PackageDesigners is gone after it: identities must outlive the host's use of them.
            if (ReadLoadBehavior(*entry.identity) != kLoadAtStartup) continue;
            // One designer's failure is reported and the loop goes on. It enters loaded_ only
            // after OnConnection returns, so a half-connected one never gets commands and is
            // destroyed here.
            try {
                std::unique_ptr<AddinDesigner> designer = entry.make();
                designer->SetFaceFolder(FaceFolder());
                designer->OnConnection(*application_);
                loaded_.push_back({entry.identity, std::move(designer)});
            } catch (const std::exception& error) {
                ReportAddinError(*entry.identity, error, u"");
            }
        }
        after = CurrentModes();
    }
    // With an empty snapshot as "before", each drop-down counts as changed, so boxes built before
    // the connection get their first entry.
    Notify({}, after);
    RunPosted();
}

void DesignerHost::DisconnectAll() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        JoinApartment();
        // Designers were given a reference to the application in OnConnection, so they are told,
        // then destroyed, before it is released.
        for (Loaded& loaded : loaded_) loaded.designer->OnDisconnection(0);
        loaded_.clear();
        application_.reset();
    }
    RunPosted();
}

bool DesignerHost::Dispatch(std::u16string_view progId, std::u16string_view argument) {
    Modes before, after;
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        JoinApartment();
        before = CurrentModes();
        found = RunCommand(progId, argument);
        after = CurrentModes();
    }
    Notify(before, after);
    RunPosted();
    return found;
}

void DesignerHost::Post(std::u16string_view progId, std::u16string_view argument) {
    {
        std::lock_guard<std::mutex> guard(postedMutex_);
        // The text is copied because the views may be gone by the time another thread runs the
        // command.
        posted_.push_back({std::u16string(progId), std::u16string(argument)});
    }
    RunPosted();
}

void DesignerHost::RunPosted() {
    // Whoever holds the host's lock looks again after letting it go, so a
    // command posted while it ran is never left behind.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(postedMutex_);
            if (posted_.empty()) return;
        }
        // Example: a click holds mutex_ on thread A when the main thread posts. The try fails and
        // the main thread returns at once; A then lets go, calls RunPosted and finds the command.
        std::unique_lock<std::mutex> guard(mutex_, std::try_to_lock);
        if (!guard.owns_lock()) return;
        std::vector<Command> commands;
        {
            std::lock_guard<std::mutex> postedGuard(postedMutex_);
            // The batch is taken in one swap and runs in posting order without postedMutex_, so
            // posting stays possible meanwhile. Later commands are met in the next round.
            commands.swap(posted_);
        }
        JoinApartment();
        const Modes before = CurrentModes();
        for (const Command& command : commands) RunCommand(command.progId, command.argument);
        const Modes after = CurrentModes();
        // Let go before Notify: a listener may call back into the host, and mutex_ cannot be taken
        // twice by one thread.
        guard.unlock();
        Notify(before, after);
    }
}

// True means that a connected designer has this ProgID, not that the command had an effect. The
// caller holds mutex_.
bool DesignerHost::RunCommand(std::u16string_view progId, std::u16string_view argument) {
    for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
        if (it->identity->progId != progId) continue;
        if (!argument.starts_with(kDisconnectCommand)) {
            it->designer->OnCommand(argument);
            return true;
        }
        const std::u16string_view mode = argument.substr(kDisconnectCommand.size());
        // "OnDisconnection=1" leaves "1" and gives mode 1; "OnDisconnection=3" or
        // "OnDisconnection=12" is ignored, though the designer counts as found.
        if (mode.size() != 1 || mode[0] < u'0' || mode[0] > u'2') return true;
        it->designer->OnDisconnection(mode[0] - u'0');
        loaded_.erase(it);  // the office's end has nothing left to do for it
        return true;
    }
    return false;
}

DesignerHost::Modes DesignerHost::CurrentModes() {
    Modes modes;
    for (Loaded& loaded : loaded_)
        if (loaded.designer->toolbar().HasOutputCombo())
            modes[std::u16string(loaded.identity->progId)] = loaded.designer->toolbar().GetOutputComboText();
    return modes;
}

// Reports entries that are new or differ. From {A: x} to {A: x, B: y} only B is told; a designer
// that has disconnected is absent from "after" and causes no call.
void DesignerHost::Notify(const Modes& before, const Modes& after) {
    std::vector<OutputModeListener> listeners;
    for (const auto& [progId, entry] : after) {
        const auto was = before.find(progId);
        if (was != before.end() && was->second == entry) continue;
        // The listeners are copied at the first change and called without the lock, so they may
        // add or remove listeners. One removed after the copy can still be called once.
        if (listeners.empty()) {
            std::lock_guard<std::mutex> guard(listenersMutex_);
            for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
            if (listeners.empty()) return;
        }
        for (const OutputModeListener& listener : listeners) {
            try {
                listener(progId, entry);
            } catch (...) {
                // A box that went away meanwhile; the others still follow.
            }
        }
    }
}

int DesignerHost::AddOutputModeListener(OutputModeListener listener) {
    std::lock_guard<std::mutex> guard(listenersMutex_);
    // Ids start at 1, which leaves 0 free to mean "no listener".
    listeners_.emplace(++nextListener_, std::move(listener));
    return nextListener_;
}

void DesignerHost::RemoveOutputModeListener(int id) {
    std::lock_guard<std::mutex> guard(listenersMutex_);
    listeners_.erase(id);
}

bool DesignerHost::OutputComboText(std::u16string_view progId, std::u16string& text) {
    // The drop-down asks from the office's main thread, which holds the
    // office's own lock; a click running on another thread holds ours while it
    // waits for the office's. Waiting here would deadlock: a busy host answers
    // nothing and the drop-down keeps what it shows.
    std::unique_lock<std::mutex> guard(mutex_, std::try_to_lock);
    if (!guard.owns_lock()) return false;
    for (Loaded& loaded : loaded_) {
        if (loaded.identity->progId != progId) continue;
        if (!loaded.designer->toolbar().HasOutputCombo()) return false;
        text = loaded.designer->toolbar().GetOutputComboText();
        return true;
    }
    return false;
}

// Unlike OutputComboText this waits for a running command, so it does not suit a thread that such
// a command may be waiting for.
bool DesignerHost::IsConnected(std::u16string_view progId) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const Loaded& loaded : loaded_)
        if (loaded.identity->progId == progId) return true;
    return false;
}

}  // namespace mv::officeaddins
