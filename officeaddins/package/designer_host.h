#pragma once
// What a package of add-ins does inside the office: at the office's start it
// connects each designer whose host key holds LoadBehavior 3, routes each
// dispatched "service:<ProgID>?<argument>" to that designer, and at the
// office's end disconnects them. One per office process: the office makes a
// new object for every dispatch, the designers' state lives here.

#include <functional>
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

// The dispatched argument "OnDisconnection=<mode>" disconnects the designer
// with that remove mode: 1 when its add-in is being removed, so that its
// controls and empty toolbar leave the office's configuration.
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
    // Disconnects the one designer with this ProgID; false when it is not connected.
    bool Disconnect(std::u16string_view progId, int removeMode);
    // False when no connected designer has this ProgID.
    bool Dispatch(std::u16string_view progId, std::u16string_view argument);
    bool IsConnected(std::u16string_view progId);
    // The text of the designer's output-mode drop-down; false when the
    // designer is not connected or has no drop-down, or while a click runs.
    bool OutputComboText(std::u16string_view progId, std::u16string& text);

private:
    struct Loaded {
        const AddinIdentity* identity;
        std::unique_ptr<AddinDesigner> designer;
    };
    // Every thread that calls a designer is in an apartment of its own.
    static void JoinApartment();

    std::mutex mutex_;
    std::unique_ptr<office::Application> application_;
    std::vector<Loaded> loaded_;
};

}  // namespace mv::officeaddins
