/*
 * Translates the text selected in a presentation in place, or returns it as plain text. A
 * translation makes two passes over the selection: the first adds up the text size, which the
 * window is told when it opens, and the second replaces the text line by line. Groups and tables
 * are opened up in both passes, so CountShapeText and TranslateShape must accept the same shapes.
 * A false result travels up from TranslateLine and ends the run, while office errors travel as
 * exceptions to the public methods, which report them.
 */
#include "officeaddins/impress/presentation_translation.h"

#include <vector>

namespace mv::officeaddins::impress {

namespace {

using office::OfficeError;
using office::PresentationSelectionType;
using office::PresentationShape;
using office::PresentationTextRange;
using office::PresentationViewType;
namespace shape_type = office::shape_type;

// Counts as a break when text is read, and separates original and translation in bilingual output.
constexpr char16_t kLineBreak = 11;

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == kLineBreak; }

// The character at a 1-based position; past the end reads as a paragraph end
// so that a walk told a wrong length cannot run off the text.
char16_t At(const std::u16string& text, std::int64_t position) {
    // For "ab", position 2 reads "b" and position 3 reads a paragraph end. The test for 1 comes
    // first, so the cast never sees a negative position.
    return position >= 1 && static_cast<std::size_t>(position) <= text.size() ? text[position - 1] : u'\r';
}

}  // namespace

std::u16string MakeProgressString(Direction direction, bool bilingual) {
    std::u16string title = direction == Direction::EnglishToJapanese ? u"英和翻訳中" : u"和英翻訳中";
    title += bilingual ? u"(対訳)" : u"(訳文のみ)";
    return title;
}

// Decides which single shapes have text to translate. It depends on view_, so that must be set
// before any shape is counted. Groups and tables give false here because the callers handle them
// beforehand.
bool PiloTXPPTComAddin_XModule::Taken(PresentationShape& shape) {
    switch (shape.Type()) {
        case shape_type::kPlaceholder:
            if (view_ == PresentationViewType::NotesPage) return false;
            [[fallthrough]];
        case shape_type::kAutoShape:
        case 4:  // a comment: never met here, where comments are no shapes
        case shape_type::kTextBox:
            // The frame is checked first, so a shape without one is not asked about its text.
            return shape.HasTextFrame() && shape.HasText();
        default:
            return false;
    }
}

// Gives the size in bytes, two per UTF-16 unit: a group of two text boxes with 3 and 5 characters
// gives 16. A shape without usable text gives 0, and -1 means the office failed, also somewhere
// inside a group.
std::int64_t PiloTXPPTComAddin_XModule::CountShapeText(PresentationShape& shape) {
    try {
        std::int64_t bytes = 0;
        switch (shape.Type()) {
            case shape_type::kGroup:
                for (const auto& item : shape.GroupItems()) {
                    const std::int64_t count = CountShapeText(*item);
                    if (count < 0) return -1;
                    bytes += count;
                }
                return bytes;
            case shape_type::kTable:
                for (const auto& cell : shape.TableCells()) {
                    if (cell->HasText()) bytes += 2 * static_cast<std::int64_t>(cell->TextRange()->Text().size());
                }
                return bytes;
            default:
                return Taken(shape) ? 2 * static_cast<std::int64_t>(shape.TextRange()->Text().size()) : 0;
        }
    } catch (const OfficeError&) {
        return -1;
    }
}

// False means that the whole run should end. A shape with nothing to translate gives true, so the
// caller moves on to the next.
bool PiloTXPPTComAddin_XModule::TranslateShape(PresentationShape& shape, bool bilingual) {
    switch (shape.Type()) {
        case shape_type::kGroup:
            for (const auto& item : shape.GroupItems()) {
                if (!TranslateShape(*item, bilingual)) return false;
            }
            return true;
        case shape_type::kTable:
            for (const auto& cell : shape.TableCells()) {
                if (cell->HasText() && !TranslateTextRange(*cell->TextRange(), bilingual)) return false;
            }
            return true;
        default:
            if (!Taken(shape)) return true;
            return TranslateTextRange(*shape.TextRange(), bilingual);
    }
}

bool PiloTXPPTComAddin_XModule::TranslateLine(const std::u16string& line, std::u16string& translated) {
    const std::int32_t result = window_.TranslateByTransWindow(line, translated);
    if (result > 0) return true;
    // -1 is the user's own stop and needs no message; other failures, such as 0 or -99, are shown.
    if (result != -1) messages_.ShowMessage(kLineFailed);
    return false;
}

// Sends each run of characters between breaks as one line and skips blank lines. With "ab\rcd" the
// break at position 3 sends "ab". If "xyz" comes back, the text grows by 1, position moves to 4,
// again on the break, and the walk goes on at "c". Stops with false at the first failed line;
// lines replaced before that stay translated.
bool PiloTXPPTComAddin_XModule::TranslateTextRange(PresentationTextRange& range, bool bilingual) {
    // Positions count from 1. The text is kept between replacements and read
    // afresh after each, since each one moves what follows.
    std::u16string text = range.Text();
    std::int64_t end = range.Length();
    std::int64_t position = 1;
    std::int64_t line_start = 1;
    std::int64_t offset = 0;
    bool in_break = false;
    bool has_text = false;

    auto replace_line = [&](std::int64_t line_end) {
        const std::u16string line = text.substr(line_start - 1, line_end - line_start + 1);
        std::u16string translated;
        if (!TranslateLine(line, translated)) return false;
        std::u16string replacement = bilingual ? line + kLineBreak + translated : translated;
        // The third argument is the number of the range's characters before the line, so an
        // identical line further up is not replaced instead. In "ab\r\ncd" the second line starts
        // at 5 and offset is 1, which gives 3, as the range counts the pair as one character.
        range.Replace(line, replacement, static_cast<std::int32_t>(line_start - offset - 1), false, false);
        // Signed on purpose, since a translation may be shorter: 5 characters replaced by 2 give
        // -3.
        const std::int64_t grown = static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(line.size());
        // Jumps over the inserted text, so a translation, or the break added in bilingual output,
        // is not read as further lines.
        position += grown;
        end += grown;
        text = range.Text();
        return true;
    };

    while (position <= end) {
        const char16_t c = At(text, position);
        if (!IsBreak(c)) {
            if (in_break) line_start = position;
            in_break = false;
            has_text = true;
        } else if (!in_break) {
            in_break = true;
            if (has_text) {
                if (!replace_line(position - 1)) return false;
                has_text = false;
            }
        } else if (c == u'\n') {
            // A line feed after another break character is no character of
            // the range: the walk goes one further.
            ++end;
            ++offset;
        }
        ++position;
    }
    // After a closing break the last line has already been replaced, and a range without text has
    // nothing to send.
    if (in_break || !has_text) return true;
    return replace_line(static_cast<std::int64_t>(text.size()));
}

void PiloTXPPTComAddin_XModule::TranslatePresentationSelection(bool bilingual, Direction direction) {
    std::unique_ptr<office::PresentationWindow> active;
    PresentationSelectionType type;
    try {
        if (application_.WindowsCount() < 1) {
            messages_.ShowMessage(kNoPresentation);
            return;
        }
        active = application_.ActiveWindow();
        if (!active) {
            messages_.ShowMessage(kNoPresentation);
            return;
        }
        type = active->SelectionType();
        // Stored before the shapes are looked at, because Taken refuses placeholders on a notes
        // page.
        view_ = active->ViewType();
    } catch (const OfficeError& error) {
        messages_.ReportAddinError(u"IsCharSelected", error);
        return;
    }

    try {
        std::vector<std::unique_ptr<office::PresentationSlide>> slides;
        std::vector<std::unique_ptr<PresentationShape>> shapes;
        std::unique_ptr<PresentationTextRange> text;
        std::int64_t size = 0;
        auto count = [&](PresentationShape& shape) {
            const std::int64_t bytes = CountShapeText(shape);
            // A shape that cannot be counted ends the counting, not the run: size keeps the sum so
            // far, and the second pass still visits the shapes that follow.
            if (bytes < 0) return false;
            size += bytes;
            return true;
        };
        switch (type) {
            case PresentationSelectionType::None:
                messages_.ShowMessage(kNothingSelected);
                return;
            case PresentationSelectionType::Slides:
                slides = active->SlideRange();
                for (bool going = true; const auto& slide : slides) {
                    for (const auto& shape : slide->Shapes()) {
                        if (!going || !count(*shape)) {
                            // The break leaves just this slide's loop; the flag keeps later slides
                            // from being counted.
                            going = false;
                            break;
                        }
                    }
                }
                break;
            case PresentationSelectionType::Shapes:
                shapes = active->ShapeRange();
                for (const auto& shape : shapes) {
                    if (!count(*shape)) break;
                }
                break;
            case PresentationSelectionType::Text:
                text = active->SelectedTextRange();
                // A mere insertion point selects no characters, so the whole text frame is taken
                // instead.
                if (text->Text().empty()) text = active->SelectedTextFrameRange();
                size = 2 * static_cast<std::int64_t>(text->Text().size());
                break;
            default:
                messages_.ShowMessage(kCannotTranslate);
                return;
        }
        // Nothing to translate ends quietly, before a window is created.
        if (size <= 0) return;

        if (!window_.CreateTransWindow(static_cast<int>(direction))) {
            messages_.ShowMessage(kWindowFailed);
            return;
        }
        // The window takes a 32-bit length; a larger work shows as full.
        const std::int32_t length = size > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(size);
        if (!window_.ShowTransWindow(MakeProgressString(direction, bilingual), length)) {
            window_.ReleaseTransWindow();
        } else {
            bool done = true;
            try {
                switch (type) {
                    case PresentationSelectionType::Slides:
                        for (const auto& slide : slides) {
                            for (const auto& shape : slide->Shapes()) {
                                if (!TranslateShape(*shape, bilingual)) {
                                    done = false;
                                    break;
                                }
                            }
                            if (!done) break;
                        }
                        break;
                    case PresentationSelectionType::Shapes:
                        for (const auto& shape : shapes) {
                            if (!TranslateShape(*shape, bilingual)) {
                                done = false;
                                break;
                            }
                        }
                        break;
                    default:
                        // Only a text selection gets here, since the other types have a case above
                        // or returned during the count.
                        done = TranslateTextRange(*text, bilingual);
                        break;
                }
            } catch (const OfficeError&) {
                // The window is stopped and released before the error moves on to the outer
                // handler, which would otherwise report it with the window still held.
                window_.StopTransWindow();
                window_.ReleaseTransWindow();
                throw;
            }
            window_.StopTransWindow();
            window_.ReleaseTransWindow();
            // A run that was ended early keeps the selection; a completed one clears it.
            if (!done) return;
        }
        active->Unselect();
    } catch (const OfficeError& error) {
        messages_.ReportAddinError(u"", error);
    }
}

std::u16string PiloTXPPTComAddin_XModule::GetSelectedPresentationText() {
    std::unique_ptr<office::PresentationWindow> active;
    try {
        // The active window is asked for only when at least one window exists.
        if (application_.WindowsCount() < 1 || !(active = application_.ActiveWindow())) {
            messages_.ShowMessage(kNoPresentation);
            return {};
        }
    } catch (const OfficeError& error) {
        messages_.ReportAddinError(u"", error);
        return {};
    }
    try {
        if (active->ViewType() == PresentationViewType::SlideSorter) return {};
    } catch (const OfficeError& error) {
        messages_.ReportAddinError(u"GetCurrentView", error);
        return {};
    }
    try {
        // Unlike a translation, this takes no selected shapes or slides, and an insertion point
        // gives an empty text.
        if (active->SelectionType() != PresentationSelectionType::Text) return {};
        std::unique_ptr<PresentationTextRange> range = active->SelectedTextRange();
        const std::u16string text = range->Text();
        if (text.empty()) return {};
        std::int64_t end = range->Length();
        std::u16string joined;
        bool in_break = false;
        bool after_text = false;
        // Each run of breaks between two pieces of text becomes two line ends, one written at its
        // first break and one when text resumes: "ab\rcd" gives "ab\r\n\r\ncd". A run at the start
        // or the end gives one, and a text of breaks alone gives nothing.
        for (std::int64_t position = 1; position <= end; ++position) {
            const char16_t c = At(text, position);
            if (!IsBreak(c)) {
                if (in_break) joined += u"\r\n";
                in_break = false;
                after_text = true;
                joined += c;
            } else if (!in_break) {
                in_break = true;
                if (after_text) joined += u"\r\n";
                after_text = false;
            } else if (c == u'\n') {
                // The range's length does not count this line feed. For "ab\r\ncd" it is 5, and
                // without the extra step the "d" would be lost.
                ++end;
            }
        }
        return joined;
    } catch (const OfficeError& error) {
        messages_.ReportAddinError(u"IsCharSelected", error);
        return {};
    }
}

}  // namespace mv::officeaddins::impress
