#pragma once
// The word processor's slice of the object model: selection types, ranges
// walked character by character, fields, and typing a translation over a
// range. Free of UNO, so the add-in's walk can be tested on a double. Every
// member may throw OfficeError (office_error.h) and nothing else.

#include <memory>
#include <string>
#include <vector>

namespace mv::office {

// What the user has selected, in the numbering the add-in checks.
enum class WriterSelectionType : int {
    None = 0,
    InsertionPoint = 1,
    Normal = 2,       // one text range
    Frame = 3,        // a text frame as an object
    Column = 4,       // table cells of one column
    Row = 5,          // table cells across columns
    Block = 6,        // several ranges at once
    InlineShape = 7,  // a graphic or embedded object
    Shape = 8,        // a drawing shape
};

// Codes of the characters that are not printable text; every printable
// character (also beyond the basic plane) has a code of 32 or more.
namespace writer_code {
inline constexpr int kObjectAnchor = 1;   // object, frame or graphic anchored as a character
inline constexpr int kNoteAnchor = 2;     // footnote or endnote
inline constexpr int kCommentAnchor = 5;
inline constexpr int kCellEnd = 7;
inline constexpr int kTab = 9;
inline constexpr int kLineBreak = 11;
inline constexpr int kParagraphEnd = 13;
}  // namespace writer_code

// A stretch of one story (the body, a cell, a frame's text). Ranges follow
// the edits made through them and through other ranges, as positions do.
class WriterRange {
public:
    virtual ~WriterRange() = default;
    virtual std::unique_ptr<WriterRange> Duplicate() const = 0;

    // Start lies before End.
    virtual bool HasCharacters() const = 0;
    virtual std::u16string Text() const = 0;
    // Characters(1): the first character as a range of its own.
    virtual std::unique_ptr<WriterRange> FirstCharacter() const = 0;
    // Of the first character: its code (writer_code, or the character), the
    // font name of its script (Western, Asian or complex), its hidden attribute.
    virtual int CharacterCode() const = 0;
    virtual std::u16string FontName() const = 0;
    virtual bool Hidden() const = 0;

    // Both ranges end at the same place.
    virtual bool EndsWhere(const WriterRange& other) const = 0;
    // This range lies inside `other`.
    virtual bool InRange(const WriterRange& other) const = 0;
    // False when the host knows from its walk that this character lies in no
    // field, which spares asking every field of the story about it.
    virtual bool MayLieInField() const { return true; }

    // Start moves one character on.
    virtual void MoveStart() = 0;
    // End moves to where `other` ends.
    virtual void SetEnd(const WriterRange& other) = 0;
    virtual void Collapse(bool toStart) = 0;
    // The range becomes the view's selection.
    virtual void Select() = 0;

    // Writes `text` in place of the range (at it, when collapsed) with the
    // character properties of its first character (of the character before,
    // when collapsed); character 11 is a line break. The range then spans the
    // new text; neighbouring characters keep their own properties.
    virtual void TypeText(const std::u16string& text) = 0;
    // Writes `text` before the range's start, as TypeText would; the range
    // then starts with it.
    virtual void InsertBefore(const std::u16string& text) = 0;

    // The whole story this range lies in.
    virtual std::unique_ptr<WriterRange> WholeStory() const = 0;
    // The anchors of the story's fields in document order (a field is one
    // anchor character without code or result text).
    virtual std::vector<std::unique_ptr<WriterRange>> Fields() const = 0;
};

class WriterDocument {
public:
    virtual ~WriterDocument() = default;
    virtual WriterSelectionType SelectionType() = 0;
    // The selection's (first) text range; for cells, the range of them all.
    virtual std::unique_ptr<WriterRange> SelectionRange() = 0;
    // The selected cells, row by row, each its own range.
    virtual std::vector<std::unique_ptr<WriterRange>> SelectionCells() = 0;
    // The view's formatting-marks setting.
    virtual bool ShowAll() = 0;
    virtual void SetShowAll(bool show) = 0;
    // Whether the view follows every edit (the host's screen updating); a
    // long run edits with it off and turns it on again once.
    virtual void SetScreenUpdating(bool) {}
    // Brings the document's window forward.
    virtual void Activate() = 0;
};

class WriterApplication {
public:
    virtual ~WriterApplication() = default;
    // Whether any text document is open.
    virtual bool HasDocuments() = 0;
    // The text document of the active window; nullptr when there is none.
    virtual std::unique_ptr<WriterDocument> ActiveDocument() = 0;
};

}  // namespace mv::office
