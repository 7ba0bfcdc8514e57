/*
 * Reads and edits Writer documents through UNO, behind the WriterApplication, WriterDocument and
 * WriterRange interfaces. The application object finds the current document, the document object
 * turns the view's selection into ranges, and document and ranges share a DocumentLink to the
 * model and its controller. A range is either a live text cursor or a stretch of characters that a
 * Walk has read. Reading goes through the walk, one paragraph at a time, while typing first turns
 * the range into a cursor and drops the walk. New text takes the format of a neighbouring
 * character and is tagged Japanese after that, because the tag overrides part of the format.
 */
#include "platform/hosts/office/uno_writer.h"

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/beans/PropertyState.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XMultiPropertyStates.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XContentEnumerationAccess.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextSection.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTableCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/view/XViewSettingsSupplier.hpp>
#include <rtl/ustring.hxx>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>

#include "platform/hosts/office/uno_errors.h"
#include "platform/hosts/office/uno_text.h"

namespace mv::office {

namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;


// The length comes from the array's type, so a list can grow without a separate count to keep in
// step. The order is kept, and callers rely on it to find values by their position in the list.
template <std::size_t N>
Sequence<OUString> Names(const char* const (&list)[N]) {
    Sequence<OUString> names(static_cast<sal_Int32>(N));
    for (std::size_t i = 0; i < N; ++i) names.getArray()[i] = Ascii(list[i]);
    return names;
}

// A cursor is a range; no need to ask the office.
Reference<css::text::XTextRange> AsRange(const Reference<css::text::XTextCursor>& cursor) {
    return Reference<css::text::XTextRange>(cursor.get());
}

// A null object, or one without service information, supports nothing, so callers may pass a
// selection without testing it first.
bool Supports(const Reference<css::uno::XInterface>& object, const char* service) {
    Reference<css::lang::XServiceInfo> info(object, UNO_QUERY);
    return info.is() && info->supportsService(Ascii(service));
}

// Moves a cursor by `count` characters (goRight takes 16-bit counts).
bool Step(const Reference<css::text::XTextCursor>& cursor, std::int32_t count, bool expand) {
    while (count > 0) {
        // 70000 characters go in three moves of 32767, 32767 and 4466. A count of zero or less
        // moves nothing and succeeds.
        const sal_Int16 step = static_cast<sal_Int16>(std::min<std::int32_t>(count, 0x7fff));
        // When a move fails, the cursor keeps the moves already made.
        if (!cursor->goRight(step, expand)) return false;
        count -= step;
    }
    return true;
}

// The script whose font a character is shown in: 0 Western, 1 Asian, 2 complex.
int ScriptOf(char32_t c) {
    // Hebrew, Arabic and their neighbours, the Indic scripts, Thai and Lao, then the Hebrew and
    // Arabic presentation forms.
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0E00 && c <= 0x0EFF) ||
        (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) {
        return 2;
    }
    // Hangul, kana and ideographs with their compatibility and full-width forms, and the
    // ideographs of planes 2 and 3; U+3042, for one, gives 1. The result indexes Portion::fonts,
    // so the numbers must match the order there.
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xA960 && c <= 0xA97F) ||
        (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
        (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF)) {
        return 1;
    }
    return 0;
}

// The character properties a typed translation takes over, Western, Asian
// and complex alike.
const Sequence<OUString>& FormatNames() {
    // Built on first use and shared from then on. CharacterFormat matches states, values and names
    // by index, so each of its calls has to be given this same sequence.
    static const Sequence<OUString> names = [] {
        // Sorted, as the multiple-property calls want them.
        static const char* const list[] = {
            "CharBackColor", "CharBackTransparent", "CharCaseMap", "CharColor", "CharContoured",
            "CharEscapement", "CharEscapementHeight", "CharFontCharSet", "CharFontCharSetAsian",
            "CharFontCharSetComplex", "CharFontFamily", "CharFontFamilyAsian", "CharFontFamilyComplex",
            "CharFontName", "CharFontNameAsian", "CharFontNameComplex", "CharFontPitch", "CharFontPitchAsian",
            "CharFontPitchComplex", "CharFontStyleName", "CharFontStyleNameAsian", "CharFontStyleNameComplex",
            "CharHeight", "CharHeightAsian", "CharHeightComplex", "CharHidden", "CharHighlight", "CharKerning",
            "CharLocale", "CharLocaleAsian", "CharLocaleComplex", "CharOverline", "CharPosture",
            "CharPostureAsian", "CharPostureComplex", "CharRelief", "CharShadowed", "CharStrikeout",
            "CharStyleName", "CharUnderline", "CharUnderlineColor", "CharUnderlineHasColor", "CharWeight",
            "CharWeightAsian", "CharWeightComplex", "CharWordMode",
        };
        return Names(list);
    }();
    return names;
}

// The format of one character, to be put on new text: its own values where
// it has them, the paragraph's elsewhere.
class CharacterFormat {
public:
    // Reads the whole format at once, so the character itself may be replaced afterwards. The
    // cursor must span that character, not just stand beside it.
    explicit CharacterFormat(const Reference<css::text::XTextCursor>& character) {
        Reference<css::beans::XPropertyState> states(character, UNO_QUERY_THROW);
        Reference<css::beans::XMultiPropertySet> values(character, UNO_QUERY_THROW);
        const Sequence<css::beans::PropertyState> stateList = states->getPropertyStates(FormatNames());
        const Sequence<Any> valueList = values->getPropertyValues(FormatNames());
        for (sal_Int32 i = 0; i < FormatNames().getLength(); ++i) {
            // Only a property set on the character itself is stored with its value.
            if (stateList[i] == css::beans::PropertyState_DIRECT_VALUE) {
                direct_.push_back(FormatNames()[i]);
                values_.push_back(valueList[i]);
            } else if (stateList[i] == css::beans::PropertyState_DEFAULT_VALUE) {
                // A default value is stored by name alone, so the new text goes on following its
                // own paragraph instead of carrying a frozen copy of the value. An ambiguous state
                // enters neither list, and ApplyTo leaves that property alone.
                inherited_.push_back(FormatNames()[i]);
            }
        }
    }

    void ApplyTo(const Reference<css::text::XTextCursor>& text) const {
        // New text can arrive with direct formatting from its surroundings, so the properties that
        // the model character did not set are cleared. The two lists share no name, so setting the
        // direct values afterwards undoes nothing here.
        if (!inherited_.empty()) {
            Reference<css::beans::XMultiPropertyStates>(text, UNO_QUERY_THROW)
                ->setPropertiesToDefault(Sequence<OUString>(inherited_.data(), static_cast<sal_Int32>(inherited_.size())));
        }
        if (!direct_.empty()) {
            Reference<css::beans::XMultiPropertySet>(text, UNO_QUERY_THROW)
                ->setPropertyValues(Sequence<OUString>(direct_.data(), static_cast<sal_Int32>(direct_.size())),
                                    Sequence<Any>(values_.data(), static_cast<sal_Int32>(values_.size())));
        }
    }

private:
    // direct_ and values_ run in parallel: entry i of one belongs to entry i of the other.
    std::vector<OUString> direct_;
    std::vector<Any> values_;
    std::vector<OUString> inherited_;
};

// The office's own interface writes into protected sections too; the add-in
// keeps to what the user may edit.
void RefuseProtected(const Reference<css::text::XTextCursor>& range) {
    // Text outside any section gives a null reference here, and the loop below does not run.
    Reference<css::text::XTextSection> section(
        Reference<css::beans::XPropertySet>(range, UNO_QUERY_THROW)->getPropertyValue(Ascii("TextSection")), UNO_QUERY);
    // An inner section may be open while one around it is protected, so the check climbs through
    // the parents. The count bounds the climb at 64 levels.
    for (int depth = 0; section.is() && depth < 64; ++depth) {
        bool isProtected = false;
        Reference<css::beans::XPropertySet>(section, UNO_QUERY_THROW)->getPropertyValue(Ascii("IsProtected")) >>= isProtected;
        if (isProtected) throw OfficeError(OfficeErrorKind::Runtime, "the text lies in a protected section");
        section = section->getParentSection();
    }
}

// Character 11, and the CR LF of a translated line break, are the office's
// own line break: a translation stays in its paragraph.
OUString Typed(const std::u16string& text) {
    std::u16string typed;
    typed.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the CR of a CR LF pair is dropped, as its LF is copied on the next turn. A CR alone
        // turns into the break itself, so "a\r\nb\vc\rd" is typed as "a\nb\nc\nd".
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        typed += text[i] == u'\v' || text[i] == u'\r' ? u'\n' : text[i];
    }
    return ToOUString(typed);
}

// Japanese text typed in takes the neighbour's format, whose Asian locale
// and face follow the office's defaults (often Chinese): the Asian half of
// a range whose text has Asian characters is tagged Japanese, in the
// Japanese sibling of a CJK face (another face the user chose stays).
void TagJapanese(const Reference<css::text::XTextCursor>& range, const std::u16string& text) {
    bool asian = false;
    for (char16_t c : text) asian = asian || ScriptOf(c) == 1;
    // Text without Asian characters, such as "OK 12", leaves the Asian locale and face as they
    // are.
    if (!asian) return;
    Reference<css::beans::XPropertySet> properties(range, UNO_QUERY_THROW);
    // This has to run after CharacterFormat::ApplyTo, whose list holds both properties set here
    // and would otherwise put the neighbour's values back.
    properties->setPropertyValue("CharLocaleAsian", Any(css::lang::Locale("ja", "JP", OUString())));
    OUString face;
    properties->getPropertyValue("CharFontNameAsian") >>= face;
    // "Noto Serif CJK SC" becomes "Noto Serif CJK JP" and "Noto Sans CJK SC" becomes "Noto Sans
    // CJK JP". "MS Mincho" stays because it is known as Japanese, and "SimSun" stays because its
    // name has no "CJK". If the property yields no name, face is still empty and the serif face is
    // set.
    const bool japanese = face.indexOf(" JP") >= 0 || face.indexOf("Mincho") >= 0 || face.indexOf("Gothic") >= 0;
    if (face.isEmpty() || (!japanese && face.indexOf("CJK") >= 0)) {
        const bool serif = face.isEmpty() || face.indexOf("Serif") >= 0;
        properties->setPropertyValue("CharFontNameAsian",
                                     Any(OUString::createFromAscii(serif ? "Noto Serif CJK JP" : "Noto Sans CJK JP")));
    }
}

// A stretch of one paragraph as the walk read it.
struct Portion {
    // The story and the live range let Span find the characters again later without going back to
    // the walk.
    Reference<css::text::XText> story;
    Reference<css::text::XTextRange> range;
    std::u16string text;                    // of a text portion
    Reference<css::uno::XInterface> field;  // of a field portion
    // In the order of ScriptOf's results, which are used as the index.
    std::array<std::u16string, 3> fonts;    // Western, Asian, complex
    bool hidden = false;
};

// One character of a walk. Paragraph and cell ends have no portion.
struct Character {
    // Shared by the characters of one portion, and kept alive by ranges that still hold one of
    // them after the walk has gone on.
    std::shared_ptr<const Portion> portion;
    std::int32_t offset = 0;  // in the portion's text
    // Differs from offset after a surrogate pair, which is two units but one step. The offset cuts
    // the text, the steps move cursors.
    std::int32_t steps = 0;   // cursor steps from the portion's start
    std::int32_t size = 1;    // UTF-16 units
    int code = 0;
};

// Portions are compared by address. Two walks over the same text make portions of their own, so
// their characters differ even at the same place. Paragraph and cell ends have no portion and are
// equal to one another.
bool operator==(const Character& a, const Character& b) {
    return a.portion == b.portion && a.offset == b.offset;
}

// Serves the characters of a range in document order, reading each
// paragraph's portions once when the walk reaches it, so that edits made
// to earlier paragraphs are seen by the later ones.
class Walk {
public:
    // The range itself is the bottom of the stack and is not marked as a cell, which is why its
    // last paragraph gets no end mark.
    explicit Walk(const Reference<css::text::XTextRange>& range) {
        sources_.push_back({Reference<css::container::XEnumerationAccess>(range, UNO_QUERY_THROW)->createEnumeration(), false});
    }

    // Makes sure a character is waiting, and returns false once the range is used up. Front and
    // Pop need a call that returned true first. It stops at the first paragraph that yields a
    // character, and this is what leaves later paragraphs unread, so that edits made meanwhile are
    // seen.
    bool Fill() {
        while (ready_.empty() && !sources_.empty()) {
            // Both values are copied, because a table pushes its cells onto sources_ below: back()
            // is then a cell, and the vector's storage may have moved.
            const Reference<css::container::XEnumeration> paragraphs = sources_.back().paragraphs;
            const bool inCell = sources_.back().cell;
            if (!paragraphs->hasMoreElements()) {
                // A finished cell uncovers the next one. After the last cell, the text that holds
                // the table goes on where it stopped.
                sources_.pop_back();
                continue;
            }
            Reference<css::uno::XInterface> element(paragraphs->nextElement(), UNO_QUERY);
            // Asked after nextElement, so it tells whether anything follows this element.
            const bool last = !paragraphs->hasMoreElements();
            Reference<css::text::XTextTable> table(element, UNO_QUERY);
            if (table.is()) {
                // Its cells come next, row by row, each ending with a cell end.
                const Sequence<OUString> names = table->getCellNames();
                // Pushed from last to first, because reading takes from the back: for cells A1,
                // B1, A2 the stack ends with A1 on top. A table met inside a cell is stacked in
                // the same way and read at its place in that cell.
                for (sal_Int32 i = names.getLength(); i-- > 0;) {
                    Reference<css::container::XEnumerationAccess> cell(table->getCellByName(names[i]), UNO_QUERY);
                    if (cell.is()) sources_.push_back({cell->createEnumeration(), true});
                }
                continue;
            }
            ReadParagraph(element);
            // The range's last paragraph mark is never read.
            if (!last) ready_.push_back(Character{nullptr, 0, 0, 1, writer_code::kParagraphEnd});
            else if (inCell) ready_.push_back(Character{nullptr, 0, 0, 1, writer_code::kCellEnd});
        }
        return !ready_.empty();
    }

    const Character& Front() const { return ready_.front(); }
    void Pop() { ready_.pop_front(); }

private:
    struct Source {
        Reference<css::container::XEnumeration> paragraphs;
        bool cell;
    };

    void ReadParagraph(const Reference<css::uno::XInterface>& paragraph) {
        Reference<css::container::XEnumerationAccess> access(paragraph, UNO_QUERY);
        Reference<css::text::XTextRange> paragraphRange(paragraph, UNO_QUERY);
        // An element without portions or a range adds no characters of its own, though Fill still
        // adds the end mark that follows it.
        if (!access.is() || !paragraphRange.is()) return;
        const Reference<css::text::XText> story = paragraphRange->getText();
        // Sorted, as the multiple-property calls want them.
        static const char* const list[] = {"CharFontName", "CharFontNameAsian", "CharFontNameComplex", "CharHidden",
                                           "TextPortionType"};
        static const Sequence<OUString> names = Names(list);
        const Reference<css::container::XEnumeration> portions = access->createEnumeration();
        while (portions->hasMoreElements()) {
            Reference<css::uno::XInterface> object(portions->nextElement(), UNO_QUERY_THROW);
            // One call fetches the five properties, and the indexes below are positions in list: 0
            // to 2 are the fonts, 3 is the hidden flag, 4 the type. A property without a value
            // leaves the default in place, so such a portion counts as not hidden.
            const Sequence<Any> values = Reference<css::beans::XMultiPropertySet>(object, UNO_QUERY_THROW)->getPropertyValues(names);
            auto portion = std::make_shared<Portion>();
            portion->story = story;
            portion->range.set(object, UNO_QUERY_THROW);
            OUString type;
            values[4] >>= type;
            values[3] >>= portion->hidden;
            for (int script = 0; script < 3; ++script) {
                OUString font;
                values[script] >>= font;
                portion->fonts[script] = ToU16(font);
            }
            if (type == "Text") {
                portion->text = ToU16(portion->range->getString());
                ReadText(portion);
            } else if (type == "TextField") {
                // The field object is kept because InRange tells fields apart by identity, not by
                // position.
                portion->field.set(Reference<css::beans::XPropertySet>(object, UNO_QUERY_THROW)->getPropertyValue(Ascii("TextField")), UNO_QUERY);
                ready_.push_back(Character{portion, 0, 0, 1, writer_code::kObjectAnchor});
            } else if (type == "Footnote") {
                ready_.push_back(Character{portion, 0, 0, 1, writer_code::kNoteAnchor});
            } else if (type == "Annotation") {
                ready_.push_back(Character{portion, 0, 0, 1, writer_code::kCommentAnchor});
            } else if (type == "LineBreak") {
                ready_.push_back(Character{portion, 0, 0, 1, writer_code::kLineBreak});
            } else if (type == "Frame") {
                // Objects anchored as a character take one; others take none.
                Reference<css::container::XContentEnumerationAccess> contents(object, UNO_QUERY);
                if (!contents.is()) continue;
                const Reference<css::container::XEnumeration> anchored =
                    contents->createContentEnumeration(Ascii("com.sun.star.text.TextContent"));
                // One portion can hold several objects, so each is looked at in turn.
                while (anchored->hasMoreElements()) {
                    Reference<css::beans::XPropertySet> content(anchored->nextElement(), UNO_QUERY);
                    // This start value decides for an object whose anchor type cannot be read: it
                    // takes no character.
                    css::text::TextContentAnchorType anchor = css::text::TextContentAnchorType_AT_PARAGRAPH;
                    if (content.is()) content->getPropertyValue(Ascii("AnchorType")) >>= anchor;
                    if (anchor == css::text::TextContentAnchorType_AS_CHARACTER) {
                        ready_.push_back(Character{portion, 0, 0, 1, writer_code::kObjectAnchor});
                    }
                }
            } else if (type == "Bookmark" || type == "ReferenceMark" || type == "DocumentIndexMark" ||
                       type == "Redline" || type == "SoftPageBreak" || type == "AnnotationEnd" || type == "Ruby") {
                // Marks that take no character.
            } else {
                // Anything else is kept as it stands, as an object would be.
                ready_.push_back(Character{portion, 0, 0, 1, writer_code::kObjectAnchor});
            }
        }
    }

    void ReadText(const std::shared_ptr<const Portion>& portion) {
        const std::u16string& text = portion->text;
        std::int32_t steps = 0;
        // For "a", a surrogate pair and "b", the offsets are 0, 1, 3, the steps 0, 1, 2 and the
        // sizes 1, 2, 1.
        for (std::size_t i = 0; i < text.size(); ++steps) {
            const char16_t unit = text[i];
            // A surrogate without its partner is no pair: it is kept as a character of one unit,
            // with the unit as its code.
            const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                              text[i + 1] < 0xE000;
            int code = unit;
            // Each pair gets this same code, which says only that the character lies above U+FFFF.
            // FontName decodes the two units itself.
            if (pair) code = 0x10000;
            else if (unit == u'\n') code = writer_code::kLineBreak;
            ready_.push_back(Character{portion, static_cast<std::int32_t>(i), steps, pair ? 2 : 1, code});
            i += pair ? 2 : 1;
        }
    }

    // Used as a stack whose back is the text being read.
    std::vector<Source> sources_;
    // Characters of the paragraph read last that have not been taken yet.
    std::deque<Character> ready_;
};

// The controller is the one that was current when the link was made. It may be null, and then
// Select and the view settings fail with Unsupported, while the selection reads as none.
struct DocumentLink {
    Reference<css::frame::XModel> model;
    Reference<css::frame::XController> controller;
};

// A range is in one of two states. Either cursor_ holds a live cursor, or first_ and last_
// together hold walked characters whose place Span works out anew on each call. Typing,
// collapsing, MoveStart and some calls of SetEnd bring a range into the cursor state, and nothing
// brings it back.
class UnoWriterRange : public WriterRange {
public:
    // The range keeps and moves this very cursor, so the caller should hand over one that nobody
    // else moves.
    UnoWriterRange(std::shared_ptr<const DocumentLink> document, Reference<css::text::XTextCursor> cursor)
        : document_(std::move(document)), cursor_(std::move(cursor)) {}
    UnoWriterRange(std::shared_ptr<const DocumentLink> document, const Character& character)
        : document_(std::move(document)), first_(character), last_(character) {
        if (character.portion) field_ = character.portion->field;
    }

    // The selection's range: its collapsed start stays where the selection
    // began, even when a translation is typed over its first characters.
    void KeepStart() {
        Guarded([&] {
            keepStart_ = true;
            // Needs the cursor state. For a selection that starts at position 5, before_ rests at
            // 4, where text typed at 5 cannot push it.
            before_ = cursor_->getText()->createTextCursorByRange(cursor_->getStart());
            // At the start of the story there is no character to rest before, and Collapse then
            // goes to the story's start instead.
            if (!before_->goLeft(1, false)) before_.clear();
        });
    }
    // From here on Text() answers with this string in place of what the range covers, until
    // Collapse drops it.
    void SetText(std::u16string text) { text_ = std::move(text); }
    void SetField(Reference<css::uno::XInterface> field) { field_ = std::move(field); }

    std::unique_ptr<WriterRange> Duplicate() const override {
        // The plain copy shares cursor and walk with this range, so both are replaced: moving one
        // range, or taking characters from its walk, must not move the other. The copy reads from
        // its cursor's start again, however far this range's walk has come.
        auto copy = std::make_unique<UnoWriterRange>(*this);
        copy->walk_.reset();
        if (cursor_.is()) {
            copy->cursor_ = Guarded([&] { return cursor_->getText()->createTextCursorByRange(AsRange(cursor_)); });
        }
        return copy;
    }

    bool HasCharacters() const override {
        if (first_) return true;
        // Reads ahead but takes nothing. A range over one empty paragraph has no characters, since
        // the last paragraph mark is not counted.
        return Guarded([&] { return EnsureWalk().Fill(); });
    }

    std::u16string Text() const override {
        if (text_) return *text_;
        if (first_ && first_ == last_) {
            // A single walked character is answered from the text read earlier, without opening a
            // cursor. A surrogate pair gives both its units; anchors and paragraph or cell ends
            // give an empty string.
            return first_->portion && !first_->portion->text.empty()
                       ? first_->portion->text.substr(first_->offset, first_->size)
                       : std::u16string();
        }
        return Guarded([&] { return ToU16(Span()->getString()); });
    }

    std::unique_ptr<WriterRange> FirstCharacter() const override {
        if (first_) return std::make_unique<UnoWriterRange>(document_, *first_);
        return Guarded([&]() -> std::unique_ptr<WriterRange> {
            if (!EnsureWalk().Fill()) throw OfficeError(OfficeErrorKind::IndexOutOfBounds, "the range has no characters");
            // The character stays in the walk, so asking again gives the same one until MoveStart
            // takes it.
            return std::make_unique<UnoWriterRange>(document_, walk_->Front());
        });
    }

    int CharacterCode() const override { return First().code; }

    std::u16string FontName() const override {
        const Character c = First();
        if (!c.portion) return {};
        // An anchor has no text, so its value is 0 and the Western font is returned.
        char32_t value = c.portion->text.empty() ? 0 : c.portion->text[c.offset];
        // The units D842 and DFB7 give 0x10000 + (0x42 << 10) + 0x3B7 = 0x20BB7, which ScriptOf
        // counts as Asian. The character's code cannot serve here, as it is 0x10000 for each pair
        // and would come out Western.
        if (c.size == 2) value = 0x10000 + ((value - 0xD800) << 10) + (c.portion->text[c.offset + 1] - 0xDC00);
        return c.portion->fonts[ScriptOf(value)];
    }

    bool Hidden() const override {
        const Character c = First();
        return c.portion && c.portion->hidden;
    }

    bool EndsWhere(const WriterRange& other) const override {
        const auto& o = Of(other);
        // A paragraph or cell end has no place of its own to compare, and Span would throw for it.
        if (IsEndMark() || o.IsEndMark()) return false;
        return Guarded([&] {
            const Reference<css::text::XTextCursor> mine = Span();
            const Reference<css::text::XTextCursor> theirs = o.Span();
            return Compare(mine)->compareRegionEnds(AsRange(mine), AsRange(theirs)) == 0;
        });
    }

    bool InRange(const WriterRange& other) const override {
        const auto& o = Of(other);
        // Lying in a field means being its anchor character, so the field objects are compared and
        // positions play no part.
        if (o.field_.is()) return field_.is() && field_ == o.field_;
        if (IsEndMark() || o.IsEndMark()) return false;
        return Guarded([&] {
            const Reference<css::text::XTextCursor> mine = Span();
            const Reference<css::text::XTextCursor> theirs = o.Span();
            // Positions can be compared only within one text, and a table cell is a different text
            // from the body around it.
            if (mine->getText() != theirs->getText()) return false;
            const Reference<css::text::XTextRangeCompare> compare = Compare(mine);
            // The comparison gives 1 when its first argument comes earlier, 0 when level and -1
            // when later. With theirs from 2 to 9 and mine from 4 to 9, the starts give 1 and the
            // ends 0, so mine lies inside; equal ranges lie in each other too.
            return compare->compareRegionStarts(AsRange(theirs), AsRange(mine)) >= 0 &&
                   compare->compareRegionEnds(AsRange(mine), AsRange(theirs)) >= 0;
        });
    }

    // A field is one anchor character of its own portion.
    bool MayLieInField() const override { return !first_ || field_.is(); }

    void MoveStart() override {
        Guarded([&] {
            if (first_) {
                // Span reads first_ and last_, so the cursor has to be made before they are reset.
                // For a paragraph or cell end it throws, and the range stays as it was.
                cursor_ = Span();
                first_.reset();
                last_.reset();
            }
            // At the end of the range there is nothing to take, and the call does nothing.
            if (!EnsureWalk().Fill()) return;
            // Only the walk moves on. The cursor keeps its start, so Text and Span go on covering
            // the whole range.
            walk_->Pop();
        });
    }

    void SetEnd(const WriterRange& other) override {
        const auto& o = Of(other);
        // Both ends are walked characters with a place in the text, so noting the new end is
        // enough and no cursor is opened. The stretch may now reach beyond a field's anchor and no
        // longer stands for that field.
        if (first_ && o.last_ && first_->portion && o.last_->portion) {
            last_ = o.last_;
            field_.clear();
            return;
        }
        Guarded([&] {
            // In the other cases the range needs a cursor that can be stretched. As in MoveStart,
            // Span must run before the characters are reset.
            cursor_ = Span();
            first_.reset();
            last_.reset();
            field_.clear();
            cursor_->gotoRange(o.Span()->getEnd(), true);
        });
    }

    void Collapse(bool toStart) override {
        Guarded([&] {
            if (toStart && keepStart_) {
                // One character on from the one before the start: text typed
                // at the start does not push it.
                if (before_.is()) {
                    // With the start at 5, before_ is at 4 and one step right gives 5 again,
                    // whatever was typed there. A new cursor is moved, since a duplicate of this
                    // range may share before_.
                    cursor_ = before_->getText()->createTextCursorByRange(before_->getStart());
                    cursor_->goRight(1, false);
                } else {
                    // The range began with its story, so the story's start is the place to return
                    // to.
                    cursor_ = cursor_->getText()->createTextCursorByRange(cursor_->getText()->getStart());
                }
            } else {
                // Span gives a cursor of its own in either state, and this one becomes the
                // range's.
                cursor_ = Span();
                if (toStart) cursor_->collapseToStart();
                else cursor_->collapseToEnd();
            }
            // What was read or remembered belongs to the old extent. The kept start serves once: a
            // later Collapse goes by the cursor itself.
            first_.reset();
            last_.reset();
            walk_.reset();
            before_.clear();
            keepStart_ = false;
            text_.reset();
        });
    }

    void Select() override {
        Guarded([&] {
            Reference<css::view::XSelectionSupplier> supplier(document_->controller, UNO_QUERY);
            if (!supplier.is()) throw OfficeError(OfficeErrorKind::Unsupported, "the document has no view to select in");
            // Walked characters are turned into a cursor for this call only, and the range keeps
            // its state.
            supplier->select(Any(AsRange(Span())));
        });
    }

    void TypeText(const std::u16string& text) override {
        Guarded([&] {
            const Reference<css::text::XTextCursor> range = Take();
            // Checked before anything is written, so a refusal leaves the text unchanged.
            RefuseProtected(range);
            const Reference<css::text::XText> story = range->getText();
            // The format has to be read before setString, which removes the characters it may be
            // taken from.
            const Reference<css::text::XTextCursor> model = story->createTextCursorByRange(range->getStart());
            const bool collapsed = range->isCollapsed();
            std::optional<CharacterFormat> format;
            // An insertion point takes the format of the character before it, a stretch that of
            // its own first character. At the start of the story an insertion point has nothing
            // before it, the move fails, and no format is carried over.
            if (collapsed ? model->goLeft(1, true) : model->goRight(1, true)) format.emplace(model);
            // The format and the Japanese tag go to this same cursor, so both rely on it covering
            // the new text after this call.
            range->setString(Typed(text));
            if (format) format->ApplyTo(range);
            TagJapanese(range, text);
        });
    }

    void InsertBefore(const std::u16string& text) override {
        Guarded([&] {
            const Reference<css::text::XTextCursor> range = Take();
            RefuseProtected(range);
            const Reference<css::text::XText> story = range->getText();
            const Reference<css::text::XTextCursor> model = story->createTextCursorByRange(range->getStart());
            std::optional<CharacterFormat> format;
            // The model is the character after the start, also for an insertion point, where
            // TypeText would look at the one before.
            if (model->goRight(1, true)) format.emplace(model);
            // Held separately to mark the end of the old text while new text goes in at its start.
            const Reference<css::text::XTextCursor> end = story->createTextCursorByRange(range->getEnd());
            // This cursor is collapsed, so setString inserts and replaces nothing.
            const Reference<css::text::XTextCursor> inserted = story->createTextCursorByRange(range->getStart());
            inserted->setString(Typed(text));
            if (format) format->ApplyTo(inserted);
            TagJapanese(inserted, text);
            // The name range still refers to the cursor from Take after cursor_ is replaced here.
            // The result covers new and old text together: "AB" put before "cd" leaves a range
            // over "ABcd". An insertion point has no old text, so its range ends with the inserted
            // text.
            cursor_ = story->createTextCursorByRange(inserted->getStart());
            if (!range->isCollapsed()) cursor_->gotoRange(end->getEnd(), true);
            else cursor_->gotoRange(inserted->getEnd(), true);
        });
    }

    std::unique_ptr<WriterRange> WholeStory() const override {
        return Guarded([&]() -> std::unique_ptr<WriterRange> {
            // The story is the text this range lies in, such as the body or a single cell, and not
            // the whole document.
            const Reference<css::text::XTextCursor> cursor = Story()->createTextCursor();
            cursor->gotoStart(false);
            cursor->gotoEnd(true);
            return std::make_unique<UnoWriterRange>(document_, cursor);
        });
    }

    std::vector<std::unique_ptr<WriterRange>> Fields() const override {
        return Guarded([&] {
            const Reference<css::text::XText> story = Story();
            const Reference<css::text::XTextRangeCompare> compare(story, UNO_QUERY_THROW);
            struct Found {
                Reference<css::text::XTextRange> anchor;
                Reference<css::uno::XInterface> field;
            };
            std::vector<Found> found;
            Reference<css::text::XTextFieldsSupplier> supplier(document_->model, UNO_QUERY_THROW);
            const Reference<css::container::XEnumeration> fields = supplier->getTextFields()->createEnumeration();
            while (fields->hasMoreElements()) {
                Reference<css::text::XTextContent> field(fields->nextElement(), UNO_QUERY);
                if (!field.is()) continue;
                Reference<css::text::XTextRange> anchor = field->getAnchor();
                // The supplier lists the fields of the whole document. Those of other stories are
                // left out here, before the sort, because positions in different texts cannot be
                // compared.
                if (anchor.is() && anchor->getText() == story) {
                    found.push_back({anchor, Reference<css::uno::XInterface>(field, UNO_QUERY)});
                }
            }
            std::stable_sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
                // A positive result means that a starts before b, so the fields come out in
                // document order; fields at the same place keep the order in which they were
                // listed.
                return compare->compareRegionStarts(a.anchor, b.anchor) > 0;
            });
            std::vector<std::unique_ptr<WriterRange>> ranges;
            for (const Found& f : found) {
                auto range = std::make_unique<UnoWriterRange>(document_, story->createTextCursorByRange(f.anchor));
                // Lets InRange match a walked field character with this range by the field's
                // identity.
                range->SetField(f.field);
                ranges.push_back(std::move(range));
            }
            return ranges;
        });
    }

private:
    // Nothing is checked at run time: a range passed to another range's methods must be an
    // UnoWriterRange.
    static const UnoWriterRange& Of(const WriterRange& range) { return static_cast<const UnoWriterRange&>(range); }

    bool IsEndMark() const { return first_ && !first_->portion; }

    Character First() const {
        if (first_) return *first_;
        return Guarded([&] {
            if (!EnsureWalk().Fill()) throw OfficeError(OfficeErrorKind::IndexOutOfBounds, "the range has no characters");
            return walk_->Front();
        });
    }

    Walk& EnsureWalk() const {
        // Made at the first reading and then kept, so HasCharacters, FirstCharacter and MoveStart
        // go through the same characters. Const methods build it too, which is why walk_ is
        // mutable.
        if (!walk_) {
            if (!cursor_.is()) throw OfficeError(OfficeErrorKind::Unsupported, "the range cannot be walked");
            walk_ = std::make_shared<Walk>(Reference<css::text::XTextRange>(cursor_, UNO_QUERY_THROW));
        }
        return *walk_;
    }

    Reference<css::text::XText> Story() const {
        // Walked characters know their story from the portion, while a paragraph or cell end has
        // neither portion nor cursor and is refused below.
        if (first_ && first_->portion) return first_->portion->story;
        if (!cursor_.is()) throw OfficeError(OfficeErrorKind::Unsupported, "the range lies in no text");
        return cursor_->getText();
    }

    static Reference<css::text::XTextRangeCompare> Compare(const Reference<css::text::XTextCursor>& range) {
        return Reference<css::text::XTextRangeCompare>(range->getText(), UNO_QUERY_THROW);
    }

    // A cursor over the range as it stands now.
    Reference<css::text::XTextCursor> Span() const {
        if (!first_) {
            if (!cursor_.is()) throw OfficeError(OfficeErrorKind::Unsupported, "the range lies in no text");
            // A new cursor each time, so callers may move or stretch the result without touching
            // cursor_.
            return cursor_->getText()->createTextCursorByRange(AsRange(cursor_));
        }
        if (!first_->portion || !last_->portion) {
            throw OfficeError(OfficeErrorKind::Unsupported, "a paragraph or cell end has no range of its own");
        }
        const Reference<css::text::XText> story = first_->portion->story;
        const Reference<css::text::XTextCursor> cursor = story->createTextCursorByRange(first_->portion->range->getStart());
        Step(cursor, first_->steps, false);
        if (last_->portion == first_->portion) {
            // From steps 2 to steps 4 the cursor first moves 2 to the right, then expands by 4 - 2
            // + 1 = 3 characters, the last one included.
            Step(cursor, last_->steps - first_->steps + 1, true);
        } else {
            const Reference<css::text::XTextCursor> end = story->createTextCursorByRange(last_->portion->range->getStart());
            // The steps lead to the place before the last character, and one more goes past it so
            // that it is included.
            Step(end, last_->steps + 1, false);
            cursor->gotoRange(end->getStart(), true);
        }
        return cursor;
    }

    // The range becomes a cursor of its own, which follows the edits.
    Reference<css::text::XTextCursor> Take() {
        // A range that already has a cursor keeps it. The caller gets the range's own cursor, so
        // what it does to that cursor happens to the range.
        if (first_ || !cursor_.is()) cursor_ = Span();
        first_.reset();
        last_.reset();
        // The walk's portions were read before the coming edit, so the next reading has to start
        // afresh.
        walk_.reset();
        field_.clear();
        return cursor_;
    }

    std::shared_ptr<const DocumentLink> document_;
    // Null as long as first_ and last_ are set.
    Reference<css::text::XTextCursor> cursor_;
    // A stretch of walked characters, until it is edited.
    std::optional<Character> first_;
    std::optional<Character> last_;
    // The field this range stands for, if any, set from a walked field character or by Fields().
    Reference<css::uno::XInterface> field_;
    mutable std::shared_ptr<Walk> walk_;
    // The selection's range keeps where it started.
    bool keepStart_ = false;
    // Null if the start was not kept, or if it lies at the very start of the story.
    Reference<css::text::XTextCursor> before_;
    std::optional<std::u16string> text_;
};

// A table cell name ("B3") as a column and a row.
bool ParseCellName(const std::u16string& name, long* column, long* row) {
    std::size_t i = 0;
    // Starting from -1 makes the first letter count as itself: A is 0, Z is 25, a is 26, z is 51,
    // and AA is (0 + 1) * 52 + 0 = 52. "B3" gives column 1 and row 3, so columns count from 0 and
    // rows from 1.
    long value = -1;
    for (; i < name.size() && ((name[i] >= u'A' && name[i] <= u'Z') || (name[i] >= u'a' && name[i] <= u'z')); ++i) {
        const long digit = name[i] <= u'Z' ? name[i] - u'A' : 26 + (name[i] - u'a');
        value = (value + 1) * 52 + digit;
    }
    // There must be letters and then digits. A name with anything further, such as "A1.2.1", fails
    // in the loop below, and on failure the outputs are not written.
    if (i == 0 || i == name.size()) return false;
    long number = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9') return false;
        number = number * 10 + (name[i] - u'0');
    }
    *column = value;
    *row = number;
    return true;
}

// Looks up the selection afresh on each call, so its answers follow the view. The ranges it hands
// out hold the same link and do not depend on this object afterwards.
class UnoWriterDocument : public WriterDocument {
public:
    explicit UnoWriterDocument(std::shared_ptr<const DocumentLink> document) : document_(std::move(document)) {}

    WriterSelectionType SelectionType() override {
        return Guarded([&] {
            const Reference<css::uno::XInterface> selection = Selection();
            if (!selection.is()) return WriterSelectionType::None;
            if (Supports(selection, "com.sun.star.text.TextTableCursor")) {
                long firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
                CellBounds(selection, &firstColumn, &firstRow, &lastColumn, &lastRow);
                // Cells within one column, a single cell included, count as a column: "B2:B5" is
                // Column, while "A1:C1" and "A1:C4" are Row.
                return firstColumn == lastColumn ? WriterSelectionType::Column : WriterSelectionType::Row;
            }
            if (Supports(selection, "com.sun.star.text.TextFrame")) return WriterSelectionType::Frame;
            if (Supports(selection, "com.sun.star.text.TextGraphicObject") ||
                Supports(selection, "com.sun.star.text.TextEmbeddedObject")) {
                return WriterSelectionType::InlineShape;
            }
            // This test has to come before the one for index access, because a collection of
            // shapes is an index access too and would be counted as text ranges.
            if (Reference<css::drawing::XShapes>(selection, UNO_QUERY).is() ||
                Supports(selection, "com.sun.star.drawing.Shape")) {
                return WriterSelectionType::Shape;
            }
            Reference<css::container::XIndexAccess> ranges(selection, UNO_QUERY);
            if (!ranges.is() || ranges->getCount() == 0) return WriterSelectionType::None;
            // Several separate stretches of text are reported as a block; SelectionRange then uses
            // only the first of them.
            if (ranges->getCount() > 1) return WriterSelectionType::Block;
            Reference<css::text::XTextRange> range(ranges->getByIndex(0), UNO_QUERY);
            if (!range.is()) return WriterSelectionType::None;
            Reference<css::text::XTextRangeCompare> compare(range->getText(), UNO_QUERY_THROW);
            // Start and end at the same place mean that there is only a caret and no selected
            // text.
            return compare->compareRegionStarts(range->getStart(), range->getEnd()) == 0
                       ? WriterSelectionType::InsertionPoint
                       : WriterSelectionType::Normal;
        });
    }

    std::unique_ptr<WriterRange> SelectionRange() override {
        return Guarded([&]() -> std::unique_ptr<WriterRange> {
            const Reference<css::uno::XInterface> selection = Selection();
            if (Supports(selection, "com.sun.star.text.TextTableCursor")) {
                // The cells as one: it starts in the first and reads as all their texts.
                std::vector<std::unique_ptr<WriterRange>> cells = SelectionCells();
                if (cells.empty()) throw OfficeError(OfficeErrorKind::Unsupported, "the selection holds no cells");
                std::u16string text;
                // The texts are joined without separators, and this must be done before the first
                // cell is released from the list below.
                for (const auto& cell : cells) text += cell->Text();
                auto range = std::unique_ptr<UnoWriterRange>(static_cast<UnoWriterRange*>(cells.front().release()));
                range->SetText(text);
                return range;
            }
            Reference<css::container::XIndexAccess> ranges(selection, UNO_QUERY);
            Reference<css::text::XTextRange> first;
            if (ranges.is() && ranges->getCount() > 0) first.set(ranges->getByIndex(0), UNO_QUERY);
            if (!first.is()) throw OfficeError(OfficeErrorKind::Unsupported, "the selection holds no text");
            // The range gets a cursor of its own, so working on it does not move the selection.
            auto range = std::make_unique<UnoWriterRange>(document_, first->getText()->createTextCursorByRange(first));
            range->KeepStart();
            return range;
        });
    }

    std::vector<std::unique_ptr<WriterRange>> SelectionCells() override {
        return Guarded([&] {
            std::vector<std::unique_ptr<WriterRange>> cells;
            const Reference<css::uno::XInterface> selection = Selection();
            // Any other kind of selection gives an empty list, not an error.
            if (!Supports(selection, "com.sun.star.text.TextTableCursor")) return cells;
            long firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
            CellBounds(selection, &firstColumn, &firstRow, &lastColumn, &lastRow);
            Reference<css::text::XTextViewCursorSupplier> views(document_->controller, UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet> viewCursor(views->getViewCursor(), UNO_QUERY_THROW);
            // The selection gives only the names of its corner cells, so the table itself is taken
            // from the view cursor.
            Reference<css::text::XTextTable> table(viewCursor->getPropertyValue(Ascii("TextTable")), UNO_QUERY_THROW);
            for (const OUString& name : table->getCellNames()) {
                long column = 0, row = 0;
                // Cells whose names are not plain letters and digits have no column and row to
                // compare, and are left out.
                if (!ParseCellName(ToU16(name), &column, &row)) continue;
                if (column < firstColumn || column > lastColumn || row < firstRow || row > lastRow) continue;
                Reference<css::text::XText> cell(table->getCellByName(name), UNO_QUERY);
                if (!cell.is()) continue;
                const Reference<css::text::XTextCursor> cursor = cell->createTextCursor();
                cursor->gotoStart(false);
                cursor->gotoEnd(true);
                auto range = std::make_unique<UnoWriterRange>(document_, cursor);
                // Each cell keeps its start, so collapsing it after typing goes back to the cell's
                // beginning.
                range->KeepStart();
                cells.push_back(std::move(range));
            }
            return cells;
        });
    }

    bool ShowAll() override {
        return Guarded([&] {
            bool show = false;
            ViewSettings()->getPropertyValue(Ascii("ShowNonprintingCharacters")) >>= show;
            return show;
        });
    }

    void SetShowAll(bool show) override {
        Guarded([&] { ViewSettings()->setPropertyValue(Ascii("ShowNonprintingCharacters"), Any(show)); });
    }

    void SetScreenUpdating(bool on) override {
        Guarded([&] {
            // Locked controllers leave the layout until they are unlocked:
            // otherwise every edit lays the rest of the document out again.
            if (on && locked_) document_->model->unlockControllers();
            if (!on && !locked_) document_->model->lockControllers();
            // Set only after the calls have succeeded, so a call that throws leaves the flag
            // matching the lock held before.
            locked_ = !on;
        });
    }

    void Activate() override {
        Guarded([&] {
            const Reference<css::frame::XFrame> frame = document_->controller.is() ? document_->controller->getFrame()
                                                                                  : Reference<css::frame::XFrame>();
            // Without a controller or a frame there is no window to bring forward, and the call
            // does nothing.
            if (!frame.is()) return;
            frame->activate();
            Reference<css::awt::XTopWindow> window(frame->getContainerWindow(), UNO_QUERY);
            if (window.is()) window->toFront();
        });
    }

private:
    Reference<css::uno::XInterface> Selection() const {
        Reference<css::view::XSelectionSupplier> supplier(document_->controller, UNO_QUERY);
        // A document without a view reads as having no selection. Callers have to reckon with a
        // null result here, which Supports answers with false.
        if (!supplier.is()) return {};
        return Reference<css::uno::XInterface>(supplier->getSelection(), UNO_QUERY);
    }

    Reference<css::beans::XPropertySet> ViewSettings() const {
        Reference<css::view::XViewSettingsSupplier> supplier(document_->controller, UNO_QUERY);
        if (!supplier.is()) throw OfficeError(OfficeErrorKind::Unsupported, "the document has no view");
        return supplier->getViewSettings();
    }

    static void CellBounds(const Reference<css::uno::XInterface>& tableCursor, long* firstColumn, long* firstRow,
                           long* lastColumn, long* lastRow) {
        const std::u16string name =
            ToU16(Reference<css::text::XTextTableCursor>(tableCursor, UNO_QUERY_THROW)->getRangeName());
        // "B2:D5" gives columns 1 to 3 and rows 2 to 5. A single cell such as "C4" has no colon
        // and serves as both corners.
        const std::size_t colon = name.find(u':');
        const std::u16string first = name.substr(0, colon);
        const std::u16string last = colon == std::u16string::npos ? first : name.substr(colon + 1);
        if (!ParseCellName(first, firstColumn, firstRow) || !ParseCellName(last, lastColumn, lastRow)) {
            throw OfficeError(OfficeErrorKind::Unsupported, "the cell range has no name");
        }
        // The selection may have been drawn backwards, as in "D5:B2". Sorting each pair lets
        // callers test with first <= x <= last.
        if (*firstColumn > *lastColumn) std::swap(*firstColumn, *lastColumn);
        if (*firstRow > *lastRow) std::swap(*firstRow, *lastRow);
    }

    std::shared_ptr<const DocumentLink> document_;
    // Makes repeated calls harmless to the balance of locks: switching off twice takes one lock,
    // and switching on once releases it. The flag belongs to this object, so the one that switched
    // updating off must also switch it on.
    bool locked_ = false;
};

class UnoWriterApplication : public WriterApplication {
public:
    explicit UnoWriterApplication(const Reference<css::uno::XComponentContext>& context)
        : desktop_(css::frame::Desktop::create(context)) {}

    bool HasDocuments() override {
        return Guarded([&] {
            const Reference<css::container::XEnumeration> components = desktop_->getComponents()->createEnumeration();
            while (components->hasMoreElements()) {
                Reference<css::uno::XInterface> component(components->nextElement(), UNO_QUERY);
                // The first text document settles the answer; other open components, such as
                // spreadsheets, do not count.
                if (Supports(component, "com.sun.star.text.TextDocument")) return true;
            }
            return false;
        });
    }

    std::unique_ptr<WriterDocument> ActiveDocument() override {
        return Guarded([&]() -> std::unique_ptr<WriterDocument> {
            Reference<css::frame::XModel> model(desktop_->getCurrentComponent(), UNO_QUERY);
            // Null tells the caller that the current component is no text document, or that there
            // is none; it is not treated as an error.
            if (!model.is() || !Supports(model, "com.sun.star.text.TextDocument")) return nullptr;
            // Each call makes a new link and a new document object, so a screen lock taken through
            // one object is unknown to the next.
            auto link = std::make_shared<DocumentLink>();
            link->model = model;
            link->controller = model->getCurrentController();
            return std::make_unique<UnoWriterDocument>(link);
        });
    }

private:
    Reference<css::frame::XDesktop2> desktop_;
};

}  // namespace

std::unique_ptr<WriterApplication> MakeUnoWriterApplication(const Reference<css::uno::XComponentContext>& context) {
    return Guarded([&]() -> std::unique_ptr<WriterApplication> {
        return std::make_unique<UnoWriterApplication>(context);
    });
}

// Both arguments must be non-null. The link takes the controller that is current now, and the
// range gets its own cursor, so the caller's range is not moved. The start is not kept as it is
// for a selection, so Collapse goes by the cursor alone.
std::unique_ptr<WriterRange> MakeUnoWriterRange(const Reference<css::frame::XModel>& model,
                                                const Reference<css::text::XTextRange>& range) {
    return Guarded([&]() -> std::unique_ptr<WriterRange> {
        auto link = std::make_shared<DocumentLink>();
        link->model = model;
        link->controller = model->getCurrentController();
        return std::make_unique<UnoWriterRange>(link, range->getText()->createTextCursorByRange(range));
    });
}

}  // namespace mv::office
