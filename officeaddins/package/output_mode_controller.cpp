// The drop-down of the add-ins' toolbar inside the office: a toolbar
// controller for "service:<ProgID>?V4_TXOutputMode" whose item is a list box
// 80 wide with the two output modes; a choice posts
// "V4_TXOutputMode=<entry>" to the designer, and the box opens on the
// designer's current entry and follows it when a command changes it. Built
// into each package library.

#include "officeaddins/package/output_mode_controller.h"

#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/VclWindowPeerAttribute.hpp>
#include <com/sun/star/awt/WindowAttribute.hpp>
#include <com/sun/star/awt/WindowDescriptor.hpp>
#include <com/sun/star/awt/XItemListener.hpp>
#include <com/sun/star/awt/XListBox.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/frame/XToolbarController.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/util/XUpdatable.hpp>
#include <cppuhelper/implbase7.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <cppuhelper/weakref.hxx>

#include <atomic>
#include <mutex>

#include "officeaddins/common/command_table.h"
#include "officeaddins/package/designer_host.h"
#include "platform/hosts/office/uno_text.h"

namespace mv::officeaddins {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;

constexpr sal_Int32 kItemWidth = 80;
constexpr sal_Int32 kItemHeight = 24;
constexpr char16_t kCommandPrefix[] = u"service:";
constexpr char16_t kOutputModeArgument[] = u"V4_TXOutputMode";

// The order is a contract: a list position is used directly as an index here, and ShowEntry
// derives the position from OutputModeListIndex, which counts from 1. Both must agree on which
// entry comes first.
const std::u16string_view kEntries[] = {kBilingualText, kTranslationOnlyText};

// One box in one toolbar. initialize sets the ProgID, createItemWindow builds the list box and
// subscribes to the host, and dispose or disposing undoes both. Choices go out through
// itemStateChanged and DesignerHost::Post; changes come back through the host's listener and
// statusChanged. mutex_ guards list_ and listener_, as changes can arrive on the thread that ran
// the command, and it is not held while the list box is called.
class OutputModeController
    : public cppu::WeakImplHelper7<css::frame::XToolbarController, css::frame::XStatusListener,
                                  css::lang::XInitialization, css::util::XUpdatable, css::lang::XComponent,
                                  css::lang::XServiceInfo, css::awt::XItemListener> {
public:
    // A controller never disposed leaves only a dead weak reference with the host.
    explicit OutputModeController(Reference<css::uno::XComponentContext> context) : context_(std::move(context)) {}

    // XInitialization: the item's command names the designer.
    void SAL_CALL initialize(const css::uno::Sequence<css::uno::Any>& arguments) override {
        for (const css::uno::Any& argument : arguments) {
            css::beans::PropertyValue property;
            // Arguments of another type or name are passed over. A CommandURL that holds no string
            // leaves the command empty, and with it the ProgID.
            if (!(argument >>= property) || !property.Name.equalsAscii("CommandURL")) continue;
            rtl::OUString command;
            property.Value >>= command;
            progId_ = ProgIdOfCommand(office::ToU16(command));
        }
    }

    // XToolbarController
    void SAL_CALL execute(sal_Int16) override {}
    // Clicks need no action: the choice arrives as an item event.
    void SAL_CALL click() override {}
    void SAL_CALL doubleClick() override {}
    Reference<css::awt::XWindow> SAL_CALL createPopupWindow() override { return {}; }
    Reference<css::awt::XWindow> SAL_CALL createItemWindow(const Reference<css::awt::XWindow>& parent) override {
        if (!parent.is()) return {};
        css::awt::WindowDescriptor descriptor;
        descriptor.Type = css::awt::WindowClass_SIMPLE;
        descriptor.WindowServiceName = rtl::OUString::createFromAscii("listbox");
        // The descriptor wants the parent as a window peer, so the same object is asked for that
        // interface.
        descriptor.Parent.set(parent, css::uno::UNO_QUERY);
        descriptor.ParentIndex = -1;
        descriptor.Bounds = css::awt::Rectangle(0, 0, kItemWidth, kItemHeight);
        descriptor.WindowAttributes = css::awt::WindowAttribute::BORDER | css::awt::WindowAttribute::SHOW |
                                      css::awt::VclWindowPeerAttribute::DROPDOWN;
        Reference<css::awt::XWindowPeer> peer = css::awt::Toolkit::create(context_)->createWindow(descriptor);
        Reference<css::awt::XListBox> list(peer, css::uno::UNO_QUERY);
        // Covers both cases: no window was made, or the one made is not a list box. Querying an
        // empty reference gives an empty one.
        if (!list.is()) return {};
        for (std::u16string_view entry : kEntries)
            list->addItem(office::ToOUString(std::u16string(entry)), list->getItemCount());
        list->setDropDownLineCount(static_cast<sal_Int16>(std::size(kEntries)));
        {
            // Stored before ShowCurrentEntry, which finds the box through list_ and would
            // otherwise do nothing.
            std::lock_guard<std::mutex> guard(mutex_);
            list_ = list;
        }
        ShowCurrentEntry();
        // Added after the first selection, so that opening the box on the current entry raises no
        // event here.
        list->addItemListener(this);
        StartListening();
        Reference<css::awt::XWindow> window(peer, css::uno::UNO_QUERY);
        if (window.is()) window->setPosSize(0, 0, kItemWidth, kItemHeight, css::awt::PosSize::POSSIZE);
        return window;
    }

    // XStatusListener, XUpdatable: the box follows the designer's entry,
    // given as the state's text or else asked of the designer.
    void SAL_CALL statusChanged(const css::frame::FeatureStateEvent& event) override {
        // The extraction fails for a state that holds no string, and the entry is then asked of
        // the host.
        rtl::OUString entry;
        if (event.State >>= entry)
            ShowEntry(office::ToU16(entry));
        else
            ShowCurrentEntry();
    }
    void SAL_CALL update() override { ShowCurrentEntry(); }

    // XItemListener: the user's choice goes to the designer as its command,
    // posted: a click may hold the designer while it waits for this thread.
    void SAL_CALL itemStateChanged(const css::awt::ItemEvent& event) override {
        // While ShowEntry selects, showing_ holds that position and its event ends here. At other
        // times it is -1, which also drops an event without a selection.
        if (event.Selected == showing_) return;  // our own selection, not the user's
        // With two entries, positions 0 and 1 pass. Position 1 posts "V4_TXOutputMode=" followed
        // by kTranslationOnlyText.
        if (event.Selected < 0 || event.Selected >= static_cast<sal_Int32>(std::size(kEntries))) return;
        DesignerHost::Instance().Post(progId_, std::u16string(kOutputModeArgument) + u"=" +
                                                   std::u16string(kEntries[event.Selected]));
    }

    // XComponent, XEventListener
    void SAL_CALL dispose() override {
        // Unsubscribed first, so the host starts no new updates for a box being taken down. A
        // second call finds no listener and no list and does nothing.
        StopListening();
        Reference<css::awt::XListBox> list = TakeList();
        if (list.is()) list->removeItemListener(this);
    }
    void SAL_CALL addEventListener(const Reference<css::lang::XEventListener>&) override {}
    void SAL_CALL removeEventListener(const Reference<css::lang::XEventListener>&) override {}
    // The sender is itself going away, so the reference is dropped without calling
    // removeItemListener on it.
    void SAL_CALL disposing(const css::lang::EventObject&) override {
        StopListening();
        TakeList();
    }

    // XServiceInfo
    rtl::OUString SAL_CALL getImplementationName() override {
        return rtl::OUString::createFromAscii(kOutputModeControllerImplementation);
    }
    sal_Bool SAL_CALL supportsService(const rtl::OUString& name) override {
        return cppu::supportsService(this, name);
    }
    css::uno::Sequence<rtl::OUString> SAL_CALL getSupportedServiceNames() override {
        const rtl::OUString name = rtl::OUString::createFromAscii(kOutputModeControllerService);
        return css::uno::Sequence<rtl::OUString>(&name, 1);
    }

private:
    // For "service:A.B?V4_TXOutputMode" the prefix is 8 long and the question mark stands at 11,
    // so 3 characters from 8 give "A.B". Without a question mark the length becomes huge and
    // substr stops at the end, giving the rest. Another prefix gives an empty ProgID.
    static std::u16string ProgIdOfCommand(const std::u16string& command) {
        if (command.rfind(kCommandPrefix, 0) != 0) return {};
        const std::size_t start = std::char_traits<char16_t>::length(kCommandPrefix);
        return command.substr(start, command.find(u'?', start) - start);
    }

    void ShowCurrentEntry() {
        std::u16string text;
        // False while a command runs or when the designer is not connected: the box then keeps its
        // entry, and a change made by that command arrives through the listener.
        if (DesignerHost::Instance().OutputComboText(progId_, text)) ShowEntry(text);
    }

    // The list box is called with no lock of ours held: it takes the office's.
    void ShowEntry(const std::u16string& text) {
        Reference<css::awt::XListBox> list;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // The copied reference keeps the list box alive during the calls below, even if
            // dispose empties list_ meanwhile.
            list = list_;
        }
        if (!list.is()) return;
        // The index counts from 1 and the list from 0: index 2 selects position 1.
        const auto position = static_cast<sal_Int16>(OutputModeListIndex(text) - 1);
        if (list->getSelectedItemPos() == position) return;
        // Set around the call, so that an item event raised by it is known as our own. Without
        // this the designer's mode would be posted back to it as a new command.
        showing_ = position;
        list->selectItemPos(position, true);
        showing_ = -1;
    }

    // Fetching and clearing happen under one lock, so of two callers one gets the box and the
    // other an empty reference.
    Reference<css::awt::XListBox> TakeList() {
        std::lock_guard<std::mutex> guard(mutex_);
        Reference<css::awt::XListBox> list = list_;
        list_.clear();
        return list;
    }

    // The designer's changes reach the box as status events.
    void StartListening() {
        // Held while the host adds the listener. This cannot lock up against Notify, which calls
        // listeners after releasing the host's listener lock.
        std::lock_guard<std::mutex> guard(mutex_);
        if (listener_) return;
        // Weak, because the host lives as long as the process: a strong reference in its listener
        // map would keep the controller alive until it unsubscribed. The cast picks one interface
        // of the several bases.
        css::uno::WeakReference<css::frame::XStatusListener> self(
            Reference<css::frame::XStatusListener>(static_cast<css::frame::XStatusListener*>(this)));
        // The ProgID is copied into the listener, so initialize must have run before
        // createItemWindow. The copy can be compared even after the controller is gone.
        listener_ = DesignerHost::Instance().AddOutputModeListener(
            [self, progId = progId_](std::u16string_view changed, std::u16string_view entry) {
                if (changed != progId) return;
                // Turns the weak reference into a strong one for the length of the call; it is
                // empty when the controller has been destroyed.
                Reference<css::frame::XStatusListener> controller(self);
                if (!controller.is()) return;
                css::frame::FeatureStateEvent event;
                event.IsEnabled = true;
                // Sent as text, so statusChanged shows it directly and need not ask the host.
                event.State <<= office::ToOUString(std::u16string(entry));
                try {
                    controller->statusChanged(event);
                } catch (const css::uno::Exception&) {
                    // Its window is gone; the designer's mode stands.
                }
            });
    }
    void StopListening() {
        int listener = 0;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Swapped out under the lock and removed outside it, so repeated calls remove it once.
            // A notification already under way may still arrive; after TakeList it finds no box
            // and ends in ShowEntry.
            std::swap(listener, listener_);
        }
        if (listener) DesignerHost::Instance().RemoveOutputModeListener(listener);
    }

    Reference<css::uno::XComponentContext> context_;
    std::u16string progId_;
    std::mutex mutex_;
    Reference<css::awt::XListBox> list_;
    int listener_ = 0;
    // Atomic because ShowEntry can run on a command's thread while itemStateChanged reads it on
    // another.
    std::atomic<sal_Int32> showing_{-1};
};

}  // namespace

Reference<css::uno::XInterface> SAL_CALL CreateOutputModeController(
    const Reference<css::uno::XComponentContext>& context) {
    // The object inherits XInterface by several paths, and the cast names the one to use. The
    // returned reference is its first owner.
    return static_cast<cppu::OWeakObject*>(new OutputModeController(context));
}

}  // namespace mv::officeaddins
