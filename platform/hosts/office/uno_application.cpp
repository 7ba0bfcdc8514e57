/*
 * Drives an office through UNO behind the Application, Document and Selection interfaces. An
 * application made from a component context finds, opens and lists documents; a document hands out
 * its selection, which reads and replaces the text of its first range. Documents hold the
 * component and ask for its current controller on each call, so they follow a changed view. UNO
 * work runs inside Guarded, so that callers meet OfficeError and not UNO exceptions; Quit alone
 * catches them itself, because there a lost link means success.
 */
#include "platform/hosts/office/uno_application.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <rtl/ustring.hxx>

#include "platform/hosts/office/uno_command_bars.h"
#include "platform/hosts/office/uno_errors.h"
#include "platform/hosts/office/uno_text.h"

namespace mv::office {

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// A private:factory URL makes the office open a new, empty document of that kind instead of
// loading a file.
const char* FactoryUrl(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::Text: return "private:factory/swriter";
        case DocumentKind::Presentation: return "private:factory/simpress";
        case DocumentKind::Spreadsheet: return "private:factory/scalc";
    }
    return "";
}

// The kind of a loaded component; false for anything that is not one of ours
// (the start centre, a drawing, a formula).
bool KindOf(const Reference<css::uno::XInterface>& component, DocumentKind* kind) {
    // The query leaves the reference empty when the component lacks the interface, so an
    // unfamiliar component is turned down without an exception.
    Reference<css::lang::XServiceInfo> info(component, UNO_QUERY);
    if (!info.is()) return false;
    if (info->supportsService(rtl::OUString::createFromAscii("com.sun.star.text.TextDocument"))) {
        *kind = DocumentKind::Text;
    } else if (info->supportsService(rtl::OUString::createFromAscii("com.sun.star.presentation.PresentationDocument"))) {
        *kind = DocumentKind::Presentation;
    } else if (info->supportsService(rtl::OUString::createFromAscii("com.sun.star.sheet.SpreadsheetDocument"))) {
        *kind = DocumentKind::Spreadsheet;
    } else {
        // *kind stays unwritten here, so a caller may read its variable only after a true return.
        return false;
    }
    return true;
}

void SelectInView(const Reference<css::frame::XController>& controller,
                  const Reference<css::text::XTextRange>& range) {
    // Querying a null controller gives an empty reference too, so a document without a view ends
    // in the same error as one whose view cannot select.
    Reference<css::view::XSelectionSupplier> supplier(controller, UNO_QUERY);
    if (!supplier.is()) throw OfficeError(OfficeErrorKind::Unsupported, "the document has no view to select in");
    supplier->select(css::uno::Any(range));
}

// The constructor sorts the office's selection into one of three states: range_ set for text or a
// cursor, other_ set for something that is no text range, neither for no selection. The state is
// fixed from then on, so a later change of selection in the window is not seen, while the text of
// the range is read from the office on each call.
class UnoSelection : public Selection {
public:
    UnoSelection(Reference<css::frame::XController> controller, Reference<css::uno::XInterface> selection)
        : controller_(std::move(controller)) {
        // Writer hands over a text selection as a container of ranges, even when there is just
        // one. Only the first is used; further ranges of a multiple selection are neither read nor
        // replaced. An empty container leaves both members unset, which Type reports as None.
        Reference<css::container::XIndexAccess> ranges(selection, UNO_QUERY);
        if (ranges.is() && ranges->getCount() > 0) {
            range_.set(ranges->getByIndex(0), UNO_QUERY);
            other_ = !range_.is();
        } else if (!ranges.is() && selection.is()) {
            // A selection that is no container may still be a text range itself; if it is not, it
            // counts as Other.
            range_.set(selection, UNO_QUERY);
            other_ = !range_.is();
        }
    }

    // other_ is tested first because range_ is empty for Other and None alike. An empty range is a
    // cursor, so the text decides between InsertionPoint and Text.
    SelectionType Type() const override {
        if (other_) return SelectionType::Other;
        if (!range_.is()) return SelectionType::None;
        return Guarded([&] {
            return range_->getString().isEmpty() ? SelectionType::InsertionPoint : SelectionType::Text;
        });
    }

    // Empty for a cursor as well as for a selection without text; Type tells them apart.
    std::u16string Text() const override {
        if (!range_.is()) return {};
        return Guarded([&] { return ToU16(range_->getString()); });
    }

    void SetText(const std::u16string& text) override {
        if (!range_.is()) throw OfficeError(OfficeErrorKind::Unsupported, "the selection holds no text");
        Guarded([&] {
            range_->setString(ToOUString(text));
            // After setString the range spans the new text, and selecting it again brings the view
            // in line: replacing "pen" with a longer word leaves that whole word selected, ready
            // for the next CurrentSelection. Without a controller the text is still replaced.
            if (controller_.is()) SelectInView(controller_, range_);
        });
    }

private:
    Reference<css::frame::XController> controller_;
    Reference<css::text::XTextRange> range_;
    bool other_ = false;
};

// A thin handle on a component the office owns: several may stand for one document, and destroying
// one does not close it. The text methods and Select go through BodyText, so they throw
// Unsupported for presentations and spreadsheets.
class UnoDocument : public Document {
public:
    UnoDocument(Reference<css::uno::XComponentContext> context, Reference<css::uno::XInterface> component,
                DocumentKind kind)
        : context_(std::move(context)), component_(std::move(component)), kind_(kind) {}

    DocumentKind Kind() const override { return kind_; }

    std::u16string Text() const override {
        // getString joins paragraphs with line feeds, and each of these counts as one step in the
        // offsets that Select takes.
        return Guarded([&] { return ToU16(BodyText()->getString()); });
    }

    void SetText(const std::u16string& text) override {
        Guarded([&] { BodyText()->setString(ToOUString(text)); });
    }

    void Select(std::int32_t start, std::int32_t end) override {
        // Checked here because Move would let a reversed range through: Select(3, 2) would ask for
        // -1 steps, which its loop skips with success, leaving a cursor at 3.
        if (start < 0 || end < start) {
            throw OfficeError(OfficeErrorKind::IllegalArgument, "a range must not start before 0 or end before its start");
        }
        Guarded([&] {
            Reference<css::text::XTextCursor> cursor = BodyText()->createTextCursor();
            cursor->gotoStart(false);
            // The first move carries the cursor to start, the second stretches it to end.
            // Select(10, 13) takes 10 plain steps and then 3 that extend the selection. If the
            // first move fails, the second is not tried.
            if (!Move(cursor, start, false) || !Move(cursor, end - start, true)) {
                throw OfficeError(OfficeErrorKind::IndexOutOfBounds, "the range lies past the end of the text");
            }
            // A text cursor is also a text range, here the one from start to end. Until this call
            // nothing shows in the window, so a range past the end leaves the old selection alone.
            SelectInView(Controller(), Reference<css::text::XTextRange>(cursor, UNO_QUERY_THROW));
        });
    }

    std::unique_ptr<Selection> CurrentSelection() override {
        return Guarded([&] {
            Reference<css::frame::XController> controller = Controller();
            Reference<css::view::XSelectionSupplier> supplier(controller, UNO_QUERY);
            Reference<css::uno::XInterface> selection;
            // If the view has no selection, or the result holds no interface, the reference stays
            // empty and the new object reports None.
            if (supplier.is()) selection.set(supplier->getSelection(), UNO_QUERY);
            return std::make_unique<UnoSelection>(controller, selection);
        });
    }

    void Dispatch(const std::u16string& command) override {
        Guarded([&] {
            Reference<css::frame::XController> controller = Controller();
            if (!controller.is()) throw OfficeError(OfficeErrorKind::Unsupported, "the document has no window");
            // The command goes to this document's own frame, whichever window is active. The empty
            // target name and the zero search flags below keep it from being sent to another
            // frame.
            Reference<css::frame::XDispatchProvider> frame(controller->getFrame(), UNO_QUERY_THROW);
            css::frame::DispatchHelper::create(context_)->executeDispatch(
                frame, ToOUString(command), rtl::OUString(), 0, css::uno::Sequence<css::beans::PropertyValue>());
        });
    }

    void Close() override {
        Guarded([&] {
            Reference<css::util::XCloseable> closeable(component_, UNO_QUERY);
            if (closeable.is()) {
                // With true, whoever objects to the closing takes over the duty to close the
                // document later. This object remains after a close, but further calls that reach
                // the component fail.
                closeable->close(true);
            } else {
                // Components without XCloseable offer no way to object, so they are disposed
                // directly.
                Reference<css::lang::XComponent>(component_, UNO_QUERY_THROW)->dispose();
            }
        });
    }

private:
    Reference<css::text::XText> BodyText() const {
        Reference<css::text::XTextDocument> document(component_, UNO_QUERY);
        if (!document.is()) throw OfficeError(OfficeErrorKind::Unsupported, "not a text document");
        return document->getText();
    }

    // Null when the component is no model or has no view at the moment; Dispatch and SelectInView
    // turn that into an Unsupported error, while CurrentSelection goes on without a view.
    Reference<css::frame::XController> Controller() const {
        Reference<css::frame::XModel> model(component_, UNO_QUERY);
        return model.is() ? model->getCurrentController() : Reference<css::frame::XController>();
    }

    // goRight counts in 16-bit steps.
    static bool Move(const Reference<css::text::XTextCursor>& cursor, std::int32_t count, bool expand) {
        while (count > 0) {
            // goRight takes a sal_Int16, so a long way is cut into pieces: 70000 becomes 32767,
            // 32767 and 4466. A count of 0 makes no call and succeeds, which is how Select places
            // a bare cursor.
            const sal_Int16 step = static_cast<sal_Int16>(count > 0x7fff ? 0x7fff : count);
            // A refusal means the text ended first. The cursor may have moved part of the way by
            // then; Select throws and drops it.
            if (!cursor->goRight(step, expand)) return false;
            count -= step;
        }
        return true;
    }

    Reference<css::uno::XComponentContext> context_;
    Reference<css::uno::XInterface> component_;
    DocumentKind kind_;
};

class UnoApplication : public Application {
public:
    // The context is copied and not moved into context_, since desktop_ is created from the same
    // parameter afterwards.
    explicit UnoApplication(Reference<css::uno::XComponentContext> context)
        : context_(context), desktop_(css::frame::Desktop::create(context)) {}

    std::unique_ptr<Document> ActiveDocument() override {
        return Guarded([&]() -> std::unique_ptr<Document> {
            Reference<css::uno::XInterface> component(desktop_->getCurrentComponent(), UNO_QUERY);
            DocumentKind kind;
            // The order matters: kind has no value until KindOf returns true. The start centre,
            // though a current component, gives nullptr like no component at all.
            if (!component.is() || !KindOf(component, &kind)) return nullptr;
            return std::make_unique<UnoDocument>(context_, component, kind);
        });
    }

    std::unique_ptr<Document> NewDocument(DocumentKind kind) override {
        return Guarded([&]() -> std::unique_ptr<Document> {
            // "_blank" asks for a new window, so a document that is already open is not replaced.
            Reference<css::uno::XInterface> component(
                desktop_->loadComponentFromURL(rtl::OUString::createFromAscii(FactoryUrl(kind)), rtl::OUString::createFromAscii("_blank"), 0,
                                               css::uno::Sequence<css::beans::PropertyValue>()),
                UNO_QUERY);
            if (!component.is()) throw OfficeError(OfficeErrorKind::IO, "the office made no document");
            return std::make_unique<UnoDocument>(context_, component, kind);
        });
    }

    std::vector<std::unique_ptr<Document>> Documents() override {
        return Guarded([&] {
            std::vector<std::unique_ptr<Document>> documents;
            Reference<css::container::XEnumeration> components =
                desktop_->getComponents()->createEnumeration();
            while (components->hasMoreElements()) {
                Reference<css::uno::XInterface> component(components->nextElement(), UNO_QUERY);
                DocumentKind kind;
                // The desktop also lists components of other sorts, which are passed over. An
                // exception on the way drops the whole list, so callers do not get a partial one.
                if (component.is() && KindOf(component, &kind)) {
                    documents.push_back(std::make_unique<UnoDocument>(context_, component, kind));
                }
            }
            return documents;
        });
    }

    std::unique_ptr<CommandBars> CommandBarsOf(DocumentKind kind) override {
        return MakeUnoCommandBars(context_, kind);
    }

    bool Quit() override {
        try {
            // False means that the office refused, as a terminate listener may make it do. This
            // runs outside Guarded because an office that ends can cut the link before it answers,
            // and that counts as having quit.
            return desktop_->terminate();
        } catch (const css::lang::DisposedException&) {
            return true;  // a client's link ends with the office
        } catch (const css::uno::RuntimeException&) {
            return true;
        }
    }

    const Reference<css::uno::XComponentContext>& context() const { return context_; }

private:
    Reference<css::uno::XComponentContext> context_;
    Reference<css::frame::XDesktop2> desktop_;
};

}  // namespace

// Guarded also covers the constructor, which creates the desktop and can fail when the office is
// out of reach.
std::unique_ptr<Application> MakeUnoApplication(const Reference<css::uno::XComponentContext>& context) {
    return Guarded([&]() -> std::unique_ptr<Application> {
        return std::make_unique<UnoApplication>(context);
    });
}

// UnoApplication is local to this source, so this is how other code gets at the context. An
// Application of another class, such as a test double, gives an empty reference, which callers
// have to check.
Reference<css::uno::XComponentContext> ComponentContextOf(Application& application) {
    auto* uno = dynamic_cast<UnoApplication*>(&application);
    return uno ? uno->context() : Reference<css::uno::XComponentContext>();
}

}  // namespace mv::office
