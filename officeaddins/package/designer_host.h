#pragma once
// What a package of add-ins does inside the office: at the office's start it
// connects each designer whose host key holds LoadBehavior 3, routes each
// dispatched "service:<ProgID>?<argument>" to that designer, and at the
// office's end disconnects them. One per office process: the office makes a
// new object for every dispatch, the designers' state lives here.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "officeaddins/common/addin_designer.h"

namespace mv::officeaddins {

struct PackageDesigner {
    const AddinIdentity* identity;
    std::function<std::unique_ptr<AddinDesigner>()> make;
};

// The designers a package library carries; each package defines it.
std::vector<PackageDesigner> PackageDesigners();

inline constexpr DWORD kLoadAtStartup = 3;

// The command "OnDisconnection=<mode>" disconnects the designer with that
// remove mode: 1 when its add-in is being removed, so that its controls and
// emptied toolbar leave the office's configuration.
inline constexpr std::u16string_view kDisconnectCommand = u"OnDisconnection=";

// The host key's LoadBehavior, or 0 when the key or value is missing.
DWORD ReadLoadBehavior(const AddinIdentity& identity);

class DesignerHost {
public:
    static DesignerHost& Instance();

    // Connects every designer allowed to load; `application` outlives them.
    void ConnectAll(std::unique_ptr<office::Application> application);
    // Disconnects them with remove mode 0.
    void DisconnectAll();
    // Runs the command (kDisconnectCommand among them), waiting while
    // another one runs; false when no connected designer has this ProgID.
    bool Dispatch(std::u16string_view progId, std::u16string_view argument);
    // Runs the command now when no other one runs, else right after it on
    // that one's thread; never waits. For the office's main thread: a click
    // running on another thread may be waiting for it.
    void Post(std::u16string_view progId, std::u16string_view argument);
    bool IsConnected(std::u16string_view progId);
    // The text of the designer's output-mode drop-down; false when the
    // designer is not connected or has no drop-down, or while a click runs.
    bool OutputComboText(std::u16string_view progId, std::u16string& text);

    // Told a designer's new output-mode entry after a command or the
    // connection changed it, on the thread that changed it, with no lock of
    // the host held. The id takes the listener off again.
    using OutputModeListener = std::function<void(std::u16string_view progId, std::u16string_view entry)>;
    int AddOutputModeListener(OutputModeListener listener);
    void RemoveOutputModeListener(int id);

private:
    struct Command {
        std::u16string progId;
        std::u16string argument;
    };
    using Modes = std::map<std::u16string, std::u16string, std::less<>>;
    struct Loaded {
        const AddinIdentity* identity;
        std::unique_ptr<AddinDesigner> designer;
    };
    // Every thread that calls a designer is in an apartment of its own.
    static void JoinApartment();
    // With mutex_ held.
    bool RunCommand(std::u16string_view progId, std::u16string_view argument);
    Modes CurrentModes();
    // Without it.
    void Notify(const Modes& before, const Modes& after);
    void RunPosted();

    std::mutex mutex_;
    std::unique_ptr<office::Application> application_;
    std::vector<Loaded> loaded_;

    std::mutex postedMutex_;
    std::vector<Command> posted_;

    std::mutex listenersMutex_;
    std::map<int, OutputModeListener> listeners_;
    int nextListener_ = 0;
};

}  // namespace mv::officeaddins
