/*
 * Reads and changes the toolbars, menu bar, command pictures and toolbar window states of one kind
 * of office program. MakeUnoCommandBars looks up the configuration manager for the program's
 * module and hands it, with the context and the module name, to UnoCommandBars. Bars cross the
 * boundary as trees of CommandBarControl: ReadItems turns the office's nested item containers into
 * such a tree, and WriteItems turns a tree back into containers. Changes to bars and pictures go
 * to the manager, and Store asks it to persist them; window states live in a separate
 * configuration that is reached by module name.
 */
#include "platform/hosts/office/uno_command_bars.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XIndexContainer.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/ui/DockingArea.hpp>
#include <com/sun/star/ui/ImageType.hpp>
#include <com/sun/star/ui/ItemType.hpp>
#include <com/sun/star/ui/XImageManager.hpp>
#include <com/sun/star/ui/theWindowStateConfiguration.hpp>
#include <com/sun/star/ui/UIElementType.hpp>
#include <com/sun/star/ui/XUIConfigurationManager.hpp>
#include <com/sun/star/ui/XUIConfigurationPersistence.hpp>
#include <com/sun/star/ui/theModuleUIConfigurationManagerSupplier.hpp>

#include "platform/hosts/office/file_url.h"
#include "platform/hosts/office/uno_errors.h"
#include "platform/hosts/office/uno_text.h"

namespace mv::office {

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::Sequence;
using css::beans::PropertyValue;


// The module identifier is used twice: to find the configuration manager and, later, to find the
// window states of the same program.
const char* ModuleName(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::Text: return "com.sun.star.text.TextDocument";
        case DocumentKind::Presentation: return "com.sun.star.presentation.PresentationDocument";
        case DocumentKind::Spreadsheet: return "com.sun.star.sheet.SpreadsheetDocument";
    }
    // Reached for a value outside the enumeration; the compiler does not rule that out for an enum
    // class.
    return "";
}

// One property of an item's or a bar's description; empty when absent.
css::uno::Any Property(const Sequence<PropertyValue>& properties, const char* name) {
    for (const PropertyValue& property : properties) {
        if (property.Name.equalsAscii(name)) return property.Value;
    }
    return {};
}

// The extraction leaves its target alone when the property is absent or holds another type, so
// both cases give an empty string.
rtl::OUString StringProperty(const Sequence<PropertyValue>& properties, const char* name) {
    rtl::OUString value;
    Property(properties, name) >>= value;
    return value;
}

PropertyValue Make(const char* name, const css::uno::Any& value) {
    PropertyValue property;
    property.Name = Ascii(name);
    property.Value = value;
    return property;
}

// Builds the property list that describes one entry of a bar. The names must match those ReadItems
// looks up, since what is written here is read back there. A separator passes an empty command and
// label.
Sequence<PropertyValue> Item(sal_Int16 type, const rtl::OUString& command, const rtl::OUString& label,
                             const Reference<css::container::XIndexAccess>& submenu = {}) {
    std::vector<PropertyValue> properties = {
        Make("Type", css::uno::Any(type)),
        Make("CommandURL", css::uno::Any(command)),
        Make("Label", css::uno::Any(label)),
        Make("IsVisible", css::uno::Any(true)),
        Make("Style", css::uno::Any(sal_Int16(0))),
    };
    // The key is left out for a plain command, so that its presence marks an entry that opens a
    // submenu.
    if (submenu.is()) properties.push_back(Make("ItemDescriptorContainer", css::uno::Any(submenu)));
    return Sequence<PropertyValue>(properties.data(), static_cast<sal_Int32>(properties.size()));
}

// The items of a bar or submenu, separators folded into the next item.
std::vector<CommandBarControl> ReadItems(const Reference<css::container::XIndexAccess>& items) {
    std::vector<CommandBarControl> controls;
    if (!items.is()) return controls;
    // Remembers that a separator was passed since the last command. The items Cut, separator, Copy
    // give two controls: Cut with begin_group false and Copy with begin_group true. Several
    // separators in a row count as one, and one at the very end is dropped because no command
    // follows it.
    bool separator = false;
    for (sal_Int32 i = 0; i < items->getCount(); ++i) {
        Sequence<PropertyValue> item;
        items->getByIndex(i) >>= item;
        // An item that does not state its type counts as an ordinary command.
        sal_Int16 type = css::ui::ItemType::DEFAULT;
        Property(item, "Type") >>= type;
        // Lines, spaces and line breaks are all non-default types, and each is taken as the start
        // of a group.
        if (type != css::ui::ItemType::DEFAULT) {
            separator = true;
            continue;
        }
        CommandBarControl control{ToU16(StringProperty(item, "Label")), ToU16(StringProperty(item, "CommandURL")),
                                  separator, {}};
        Reference<css::container::XIndexAccess> submenu;
        // Submenus nest to any depth; each level keeps its own separator state.
        if (Property(item, "ItemDescriptorContainer") >>= submenu) control.children = ReadItems(submenu);
        controls.push_back(std::move(control));
        separator = false;
    }
    return controls;
}

class UnoCommandBars : public CommandBars {
public:
    UnoCommandBars(Reference<css::uno::XComponentContext> context, Reference<css::ui::XUIConfigurationManager> manager,
                   rtl::OUString module)
        : context_(std::move(context)), manager_(std::move(manager)), module_(std::move(module)) {}

    std::vector<std::u16string> Names() override {
        return Guarded([&] {
            std::vector<std::u16string> names;
            const auto infos = manager_->getUIElementsInfo(css::ui::UIElementType::TOOLBAR);
            for (const Sequence<PropertyValue>& info : infos) names.push_back(ToU16(StringProperty(info, "ResourceURL")));
            // The menu bar is a different element type, so the toolbar listing does not contain it
            // and it is asked for by name.
            if (manager_->hasSettings(ToOUString(kMenuBar))) names.push_back(kMenuBar);
            return names;
        });
    }

    bool Has(const std::u16string& bar) override {
        // The office answers with sal_Bool, an unsigned char; the cast makes the lambda, and so
        // Guarded, return a real bool.
        return Guarded([&] { return static_cast<bool>(manager_->hasSettings(ToOUString(bar))); });
    }

    // The caption is an optional property of the settings container. An empty string comes back
    // when the container has no properties or does not know UIName, since asking for an unknown
    // property would raise an exception.
    std::u16string Caption(const std::u16string& bar) override {
        return Guarded([&] {
            Reference<css::beans::XPropertySet> properties(manager_->getSettings(ToOUString(bar), false),
                                                           css::uno::UNO_QUERY);
            rtl::OUString caption;
            if (properties.is() && properties->getPropertySetInfo().is() &&
                properties->getPropertySetInfo()->hasPropertyByName(Ascii("UIName")))
                properties->getPropertyValue(Ascii("UIName")) >>= caption;
            return ToU16(caption);
        });
    }

    std::vector<CommandBarControl> Controls(const std::u16string& bar) override {
        return Guarded([&] {
            // False asks for read-only settings, which is enough because the items are copied into
            // controls.
            return ReadItems(manager_->getSettings(ToOUString(bar), false));
        });
    }

    // Replaces the whole content of a bar, or creates the bar. The new container is filled
    // completely before the manager sees it, so a failure while building leaves the existing bar
    // as it was.
    void Set(const std::u16string& bar, const std::u16string& caption,
             const std::vector<CommandBarControl>& controls) override {
        Guarded([&] {
            Reference<css::container::XIndexContainer> items(manager_->createSettings(), css::uno::UNO_SET_THROW);
            Reference<css::beans::XPropertySet> bar_properties(items, css::uno::UNO_QUERY);
            // The menu bar has no name of its own.
            if (bar_properties.is() && bar != kMenuBar)
                bar_properties->setPropertyValue(Ascii("UIName"), css::uno::Any(ToOUString(caption)));
            WriteItems(items, controls);
            const rtl::OUString url = ToOUString(bar);
            const Reference<css::container::XIndexAccess> settings(items, css::uno::UNO_QUERY_THROW);
            // replaceSettings raises an exception for an element that has no settings, and
            // insertSettings for one that already has them, so the case must be settled first.
            if (manager_->hasSettings(url)) {
                manager_->replaceSettings(url, settings);
            } else {
                manager_->insertSettings(url, settings);
            }
        });
    }

    void Delete(const std::u16string& bar) override {
        Guarded([&] { manager_->removeSettings(ToOUString(bar)); });
    }

    void ShowDockedAtTop(const std::u16string& bar) override {
        Guarded([&] {
            const PropertyValue state[] = {
                Make("Visible", css::uno::Any(true)),
                Make("Docked", css::uno::Any(true)),
                Make("DockingArea", css::uno::Any(css::ui::DockingArea_DOCKINGAREA_TOP)),
                Make("Locked", css::uno::Any(false)),
            };
            // The count must match the number of entries in the array above.
            const css::uno::Any value(Sequence<PropertyValue>(state, 4));
            Reference<css::container::XNameContainer> states = WindowStates();
            const rtl::OUString url = ToOUString(bar);
            // As with settings, replacing needs an existing entry and inserting needs a free name.
            if (states->hasByName(url)) {
                states->replaceByName(url, value);
            } else {
                states->insertByName(url, value);
            }
        });
    }

    bool IsShownDockedAtTop(const std::u16string& bar) override {
        return Guarded([&] {
            Reference<css::container::XNameContainer> states = WindowStates();
            const rtl::OUString url = ToOUString(bar);
            if (!states->hasByName(url)) return false;
            Sequence<PropertyValue> state;
            states->getByName(url) >>= state;
            // These starting values stand for properties missing from the stored state: a bar that
            // does not say it is visible, docked and at the top is reported as not shown there.
            bool visible = false, docked = false;
            css::ui::DockingArea area = css::ui::DockingArea_DOCKINGAREA_DEFAULT;
            Property(state, "Visible") >>= visible;
            Property(state, "Docked") >>= docked;
            Property(state, "DockingArea") >>= area;
            return visible && docked && area == css::ui::DockingArea_DOCKINGAREA_TOP;
        });
    }

    // Loads the picture into a graphic object first and then registers it under the command's URL,
    // so every bar of this module that shows the command can use it.
    void SetImage(const std::u16string& command, const std::string& pngPath) override {
        Guarded([&] {
            const PropertyValue source[] = {Make("URL", css::uno::Any(rtl::OUString::createFromAscii(
                                                            FileUrl(std::filesystem::path(pngPath)).c_str())))};
            Reference<css::graphic::XGraphic> graphic =
                css::graphic::GraphicProvider::create(context_)->queryGraphic(Sequence<PropertyValue>(source, 1));
            // A file the provider cannot read as a picture may come back as an empty reference
            // rather than an exception.
            if (!graphic.is()) throw OfficeError(OfficeErrorKind::IO, "no picture in " + pngPath);
            const rtl::OUString url = ToOUString(command);
            // The image manager pairs commands and graphics by index, so the two sequences must
            // have equal length; here each has one entry.
            Sequence<rtl::OUString> commands(&url, 1);
            Sequence<Reference<css::graphic::XGraphic>> graphics(&graphic, 1);
            Reference<css::ui::XImageManager> images = Images();
            if (images->hasImage(css::ui::ImageType::SIZE_DEFAULT, url)) {
                images->replaceImages(css::ui::ImageType::SIZE_DEFAULT, commands, graphics);
            } else {
                images->insertImages(css::ui::ImageType::SIZE_DEFAULT, commands, graphics);
            }
        });
    }

    bool HasImage(const std::u16string& command) override {
        return Guarded([&] { return static_cast<bool>(Images()->hasImage(css::ui::ImageType::SIZE_DEFAULT, ToOUString(command))); });
    }

    void RemoveImage(const std::u16string& command) override {
        Guarded([&] {
            const rtl::OUString url = ToOUString(command);
            Reference<css::ui::XImageManager> images = Images();
            // Removing a picture that is not there is a no-op thanks to this check.
            if (images->hasImage(css::ui::ImageType::SIZE_DEFAULT, url))
                images->removeImages(css::ui::ImageType::SIZE_DEFAULT, Sequence<rtl::OUString>(&url, 1));
        });
    }

    void Store() override {
        Guarded([&] {
            // Persistence is a separate interface of the same manager object.
            Reference<css::ui::XUIConfigurationPersistence>(manager_, css::uno::UNO_QUERY_THROW)->store();
        });
    }

private:
    // The reverse of ReadItems: begin_group becomes a separator item ahead of the command. The
    // running index counts separators too, so controls A and B, with begin_group set on B, land as
    // A at 0, the separator at 1 and B at 2.
    void WriteItems(const Reference<css::container::XIndexContainer>& items,
                    const std::vector<CommandBarControl>& controls) {
        sal_Int32 index = 0;
        for (const CommandBarControl& control : controls) {
            if (control.begin_group) {
                items->insertByIndex(index++, css::uno::Any(Item(css::ui::ItemType::SEPARATOR_LINE, {}, {})));
            }
            Reference<css::container::XIndexAccess> submenu;
            if (!control.children.empty()) {
                // Any index container will do: the bar copies what it is given.
                Reference<css::container::XIndexContainer> children(manager_->createSettings(),
                                                                   css::uno::UNO_SET_THROW);
                // The submenu has to be complete before its parent entry is inserted, because
                // later additions would not reach the copy the bar holds.
                WriteItems(children, control.children);
                submenu.set(children, css::uno::UNO_QUERY_THROW);
            }
            items->insertByIndex(index++, css::uno::Any(Item(css::ui::ItemType::DEFAULT, ToOUString(control.command),
                                                             ToOUString(control.caption), submenu)));
        }
    }

    Reference<css::container::XNameContainer> WindowStates() {
        // The configuration maps each module to a container of states keyed by the bar's resource
        // URL. A module without such a container raises an exception instead of giving an empty
        // reference.
        Reference<css::container::XNameContainer> states(
            css::ui::theWindowStateConfiguration::get(context_)->getByName(module_), css::uno::UNO_QUERY_THROW);
        return states;
    }

    Reference<css::ui::XImageManager> Images() {
        return Reference<css::ui::XImageManager>(manager_->getImageManager(), css::uno::UNO_QUERY_THROW);
    }

    Reference<css::uno::XComponentContext> context_;
    Reference<css::ui::XUIConfigurationManager> manager_;
    // Key of this program's entry in the window state configuration; it must name the same module
    // that manager_ was obtained for.
    rtl::OUString module_;
};

}  // namespace

std::unique_ptr<CommandBars> MakeUnoCommandBars(const Reference<css::uno::XComponentContext>& context,
                                                DocumentKind kind) {
    return Guarded([&]() -> std::unique_ptr<CommandBars> {
        Reference<css::ui::XUIConfigurationManager> manager(
            css::ui::theModuleUIConfigurationManagerSupplier::get(context)->getUIConfigurationManager(
                Ascii(ModuleName(kind))),
            css::uno::UNO_QUERY_THROW);
        return std::make_unique<UnoCommandBars>(context, manager, Ascii(ModuleName(kind)));
    });
}

}  // namespace mv::office
