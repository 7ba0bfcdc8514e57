#pragma once
// The presentation program's slice of the office object model that the
// presentation add-in uses, free of UNO so that its logic can be tested
// against a double. Every member may throw OfficeError and nothing else.
//
// Texts are UTF-16. A paragraph end reads as CR (13) and a line break as the
// vertical tab (11), as the add-in's line walk expects.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mv::office {

// The type of the active window's selection.
enum class PresentationSelectionType : int { None = 0, Slides = 1, Shapes = 2, Text = 3, Other = 4 };

// The active window's view, by the numbers the add-in compares.
enum class PresentationViewType : int { Normal = 9, NotesPage = 3, Outline = 6, SlideSorter = 7, Other = 0 };

// Shape types, by the numbers the add-in's shape table uses.
namespace shape_type {
constexpr int kAutoShape = 1;
constexpr int kGroup = 6;
constexpr int kEmbedded = 7;
constexpr int kLine = 9;
constexpr int kPicture = 13;
constexpr int kPlaceholder = 14;
constexpr int kMedia = 16;
constexpr int kTextBox = 17;
constexpr int kTable = 19;
constexpr int kOther = -2;
}  // namespace shape_type

class PresentationTextRange {
public:
    virtual ~PresentationTextRange() = default;
    virtual std::u16string Text() = 0;
    virtual std::int32_t Length() = 0;
    // Replaces the first occurrence of `find` that starts after the first
    // `after` characters of the range by `replacement` (CR and 11 in it become
    // a paragraph end and a line break). Each character kept keeps its
    // formatting; new characters take the formatting of the first character
    // they replace. False when nothing was found.
    virtual bool Replace(const std::u16string& find, const std::u16string& replacement, std::int32_t after,
                         bool match_case, bool whole_words) = 0;
};

class PresentationShape {
public:
    virtual ~PresentationShape() = default;
    virtual int Type() = 0;
    virtual bool HasTextFrame() = 0;
    // Whether the text frame holds any text.
    virtual bool HasText() = 0;
    // The whole text of the text frame.
    virtual std::unique_ptr<PresentationTextRange> TextRange() = 0;
    // A group's items in their order.
    virtual std::vector<std::unique_ptr<PresentationShape>> GroupItems() = 0;
    // A table's cells row by row, each a shape with a text frame.
    virtual std::vector<std::unique_ptr<PresentationShape>> TableCells() = 0;
};

class PresentationSlide {
public:
    virtual ~PresentationSlide() = default;
    virtual std::vector<std::unique_ptr<PresentationShape>> Shapes() = 0;
};

class PresentationWindow {
public:
    virtual ~PresentationWindow() = default;
    virtual PresentationViewType ViewType() = 0;
    virtual PresentationSelectionType SelectionType() = 0;
    virtual std::vector<std::unique_ptr<PresentationSlide>> SlideRange() = 0;
    virtual std::vector<std::unique_ptr<PresentationShape>> ShapeRange() = 0;
    // The selected characters (empty for a caret).
    virtual std::unique_ptr<PresentationTextRange> SelectedTextRange() = 0;
    // The whole text of the text frame that holds the selected characters.
    virtual std::unique_ptr<PresentationTextRange> SelectedTextFrameRange() = 0;
    virtual void Unselect() = 0;
};

class PresentationApplication {
public:
    virtual ~PresentationApplication() = default;
    // The open presentation windows.
    virtual int WindowsCount() = 0;
    // The active presentation window; nullptr when there is none.
    virtual std::unique_ptr<PresentationWindow> ActiveWindow() = 0;
};

}  // namespace mv::office
