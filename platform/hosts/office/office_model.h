#pragma once
// The slice of an office's object model that the add-ins use, free of UNO so
// that add-in logic can be tested against a double. Every member may throw
// OfficeError (office_error.h) and nothing else.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mv::office {

enum class DocumentKind { Text, Presentation, Spreadsheet };

enum class SelectionType {
    None,            // nothing selected (or the document has no view)
    InsertionPoint,  // a collapsed text range: the caret
    Text,            // a text range with characters in it
    Other,           // shapes, cells, frames: not text
};

class Selection {
public:
    virtual ~Selection() = default;
    virtual SelectionType Type() const = 0;
    // The selected characters; a multi-range selection offers its first range,
    // as the add-ins work on one range.
    virtual std::u16string Text() const = 0;
    // Replaces the selected characters; the selection then spans the new text.
    virtual void SetText(const std::u16string& text) = 0;
};

class Document {
public:
    virtual ~Document() = default;
    virtual DocumentKind Kind() const = 0;
    // The body text of a text document, paragraphs ending in '\n' between them.
    virtual std::u16string Text() const = 0;
    virtual void SetText(const std::u16string& text) = 0;
    // Selects the characters [start, end) of the body text in the document's view.
    virtual void Select(std::int32_t start, std::int32_t end) = 0;
    virtual std::unique_ptr<Selection> CurrentSelection() = 0;
    // Runs a command URL ("service:…?key", ".uno:…") in the document's window,
    // as a toolbar item of that window would.
    virtual void Dispatch(const std::u16string& command) = 0;
    // Closes the document without asking to save it.
    virtual void Close() = 0;
};

// An item of a command bar: a button that runs `command` when clicked, or a
// submenu holding items of its own.
struct CommandBarControl {
    std::u16string caption;
    std::u16string command;  // a command URL: "service:<ProgID>?<key>", ".uno:…"
    bool begin_group = false;  // a separator stands before it
    std::vector<CommandBarControl> children = {};  // a submenu's items

    bool operator==(const CommandBarControl&) const = default;
};

// The toolbars and the menu bar of one program (Writer, Impress or Calc) as
// its UI configuration holds them: kept in the user's profile, so they
// outlive the office process once stored. Bars are named by their resource
// URL ("private:resource/toolbar/<name>", kMenuBar).
inline constexpr char16_t kMenuBar[] = u"private:resource/menubar/menubar";

class CommandBars {
public:
    virtual ~CommandBars() = default;
    // The toolbars, then the menu bar.
    virtual std::vector<std::u16string> Names() = 0;
    virtual bool Has(const std::u16string& bar) = 0;
    virtual std::u16string Caption(const std::u16string& bar) = 0;
    virtual std::vector<CommandBarControl> Controls(const std::u16string& bar) = 0;
    // Makes the bar with these controls, or replaces what it held.
    virtual void Set(const std::u16string& bar, const std::u16string& caption,
                     const std::vector<CommandBarControl>& controls) = 0;
    virtual void Delete(const std::u16string& bar) = 0;
    // The bar shown, docked at the top of the program's windows.
    virtual void ShowDockedAtTop(const std::u16string& bar) = 0;
    virtual bool IsShownDockedAtTop(const std::u16string& bar) = 0;
    // A command's button face: a PNG file given to the program's image
    // manager; removing a face the manager lacks does nothing.
    virtual void SetImage(const std::u16string& command, const std::string& pngPath) = 0;
    virtual bool HasImage(const std::u16string& command) = 0;
    virtual void RemoveImage(const std::u16string& command) = 0;
    // Writes the changes into the profile.
    virtual void Store() = 0;
};

class Application {
public:
    virtual ~Application() = default;
    // The document of the active window; nullptr when there is none.
    virtual std::unique_ptr<Document> ActiveDocument() = 0;
    virtual std::unique_ptr<Document> NewDocument(DocumentKind kind) = 0;
    // The open text documents, presentations and spreadsheets, in the
    // office's own order.
    virtual std::vector<std::unique_ptr<Document>> Documents() = 0;
    virtual std::unique_ptr<CommandBars> CommandBarsOf(DocumentKind kind) = 0;
    // Ends the office as its own Exit would, telling its listeners; false
    // when one of them vetoed.
    virtual bool Quit() = 0;
};

}  // namespace mv::office
