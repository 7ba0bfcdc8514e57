/*
 * Builds a message box through the office's toolkit and runs it. ShowMessageBox finds a parent
 * window from the desktop's current frame, maps the kind to a UNO box type with TypeOf, and blocks
 * in execute until the box is closed. UNO exceptions leave as OfficeError.
 */
#include "platform/hosts/office/uno_message_box.h"

#include <com/sun/star/awt/MessageBoxButtons.hpp>
#include <com/sun/star/awt/MessageBoxType.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XMessageBox.hpp>
#include <com/sun/star/awt/XMessageBoxFactory.hpp>
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XFrame.hpp>

#include "platform/hosts/office/uno_errors.h"
#include "platform/hosts/office/uno_text.h"

namespace mv::office {

namespace css = com::sun::star;
using css::uno::Reference;

namespace {

css::awt::MessageBoxType TypeOf(MessageBoxKind kind) {
    switch (kind) {
        case MessageBoxKind::Information: return css::awt::MessageBoxType_INFOBOX;
        case MessageBoxKind::Warning: return css::awt::MessageBoxType_WARNINGBOX;
        case MessageBoxKind::Error: return css::awt::MessageBoxType_ERRORBOX;
        // Message shares the final return with values outside the enumeration, so an unknown kind
        // still gives a plain box.
        case MessageBoxKind::Message: break;
    }
    return css::awt::MessageBoxType_MESSAGEBOX;
}

}  // namespace

void ShowMessageBox(const Reference<css::uno::XComponentContext>& context, std::u16string_view title,
                    std::u16string_view text, MessageBoxKind kind) {
    Guarded([&] {
        // Stays empty when there is no current frame or its window is not a peer; the box is then
        // created without a parent.
        Reference<css::awt::XWindowPeer> parent;
        const Reference<css::frame::XFrame> frame = css::frame::Desktop::create(context)->getCurrentFrame();
        if (frame.is()) parent.set(frame->getContainerWindow(), css::uno::UNO_QUERY);
        Reference<css::awt::XMessageBoxFactory> factory(css::awt::Toolkit::create(context), css::uno::UNO_QUERY_THROW);
        Reference<css::awt::XMessageBox> box = factory->createMessageBox(
            parent, TypeOf(kind), css::awt::MessageBoxButtons::BUTTONS_OK, ToOUString(std::u16string(title)),
            ToOUString(std::u16string(text)));
        // When the toolkit gives no box, the call returns without showing anything.
        if (box.is()) box->execute();
        return 0;
    });
}

}  // namespace mv::office
