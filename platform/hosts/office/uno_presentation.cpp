/*
 * Gives the presentation object model over a UNO document: application, window, slides, shapes and
 * text ranges. Control runs downward: the application takes the document's current controller, the
 * window classifies that controller's selection, and the selection is wrapped as slides, shapes or
 * a text range. UnoTextRange does the editing; it keeps a copy of the text beside the office's own
 * and changes both in step. A selected text must leave edit mode before a range over it is read,
 * which the window's two text methods see to. The positions used throughout are offsets into the
 * text as ReadText spells it.
 */
#include "platform/hosts/office/uno_presentation.h"

#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/DrawViewMode.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/util/URL.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <vector>

#include "platform/hosts/office/uno_errors.h"
#include "platform/hosts/office/uno_text.h"

namespace mv::office {

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// Rewrite accepts this character and LF alike as a line break, so text obtained from ReadText can
// be written back unchanged.
constexpr char16_t kLineBreak = 11;


// The character properties a replaced line keeps, Western and Asian.
css::uno::Sequence<rtl::OUString> KeptProperties() {
    // The names stand in alphabetical order, which XMultiPropertySet expects of the sequences it
    // is given; a new name belongs in its sorted place. Values come back in the same order, so the
    // one list serves both for reading and for writing them.
    static const char* const names[] = {
        "CharColor",     "CharContoured",   "CharFontName",      "CharFontNameAsian", "CharHeight",
        "CharHeightAsian", "CharPosture",   "CharPostureAsian",  "CharShadowed",      "CharStrikeout",
        "CharUnderline", "CharWeight",      "CharWeightAsian",
    };
    css::uno::Sequence<rtl::OUString> sequence(static_cast<sal_Int32>(std::size(names)));
    for (sal_Int32 i = 0; i < sequence.getLength(); ++i) sequence.getArray()[i] = Ascii(names[i]);
    return sequence;
}

// Moves a cursor in steps its 16-bit count can take.
bool Move(const Reference<css::text::XTextCursor>& cursor, std::int64_t count, bool expand) {
    // A count of 70000 is walked as 32767, 32767 and 4466. A count of zero succeeds without a
    // call. On false the cursor may already have moved part of the way, so callers give up instead
    // of going on from there.
    while (count > 0) {
        const sal_Int16 step = static_cast<sal_Int16>(count > 0x7fff ? 0x7fff : count);
        if (!cursor->goRight(step, expand)) return false;
        count -= step;
    }
    return true;
}

// A shape text's characters as the add-in reads them: paragraphs end in CR,
// a line break inside one (which the office spells LF) is 11.
std::u16string ReadText(const Reference<css::text::XText>& text) {
    std::u16string all;
    Reference<css::container::XEnumerationAccess> access(text, UNO_QUERY);
    // Without paragraph access the office's own string is returned as it is, with its own line
    // ends.
    if (!access.is()) return ToU16(text->getString());
    Reference<css::container::XEnumeration> paragraphs = access->createEnumeration();
    bool first = true;
    while (paragraphs->hasMoreElements()) {
        Reference<css::text::XTextRange> paragraph(paragraphs->nextElement(), UNO_QUERY_THROW);
        // The CR goes between paragraphs, so the last one has none after it. Paragraphs "A", LF,
        // "B" and then "C" read as A, 11, B, CR, C. A flag is used rather than a test for empty
        // text because an empty first paragraph must still be followed by its CR.
        if (!first) all += u'\r';
        first = false;
        for (char16_t c : ToU16(paragraph->getString())) all += c == u'\n' ? kLineBreak : c;
    }
    return all;
}

// The characters [start, start + length) of a shape's text. The text is read
// once and mirrored through every replacement, so the add-in's reading
// afresh after each line costs no round trip to the office.
class UnoTextRange : public PresentationTextRange {
public:
    // Takes a part of the text without reading it; the first use reads it through All. The offsets
    // must therefore fit the text as it stands at that later moment.
    UnoTextRange(Reference<css::text::XText> text, std::int64_t start, std::int64_t length)
        : text_(std::move(text)), start_(start), length_(length) {}
    // The whole text.
    explicit UnoTextRange(Reference<css::text::XText> text) : text_(std::move(text)) {
        // Reads at once, because the length of the whole text is known no other way.
        all_ = Guarded([&] { return ReadText(text_); });
        length_ = static_cast<std::int64_t>(all_.size());
        read_ = true;
    }
    // The object owns an action lock on the text, and a copy would release the same lock a second
    // time.
    UnoTextRange(const UnoTextRange&) = delete;
    UnoTextRange& operator=(const UnoTextRange&) = delete;
    // The shape's text is written back to the office once, when the range goes.
    ~UnoTextRange() override {
        // Set by the first replacement; a range that was merely read has no lock to release.
        if (!locked_.is()) return;
        try {
            locked_->removeActionLock();
        } catch (const css::uno::Exception&) {
        }
    }

    // Cuts the range out of the mirrored whole text, so replacements already made are included.
    std::u16string Text() override { return All().substr(start_, length_); }
    std::int32_t Length() override {
        All();
        return static_cast<std::int32_t>(length_);
    }

    // Replaces the first exact match at or after offset `after`, counted from the start of the
    // range. It returns false, changing nothing, for an empty search text, a negative offset or no
    // match. The two unnamed flags have no effect here.
    bool Replace(const std::u16string& find, const std::u16string& replacement, std::int32_t after, bool,
                 bool) override {
        const std::u16string text = Text();
        if (find.empty() || after < 0) return false;
        const std::size_t at = text.find(find, static_cast<std::size_t>(after));
        if (at == std::u16string::npos) return false;
        // Only what differs is rewritten, so the kept characters keep their runs.
        std::size_t prefix = 0;
        while (prefix < find.size() && prefix < replacement.size() && find[prefix] == replacement[prefix]) ++prefix;
        // The suffix may not reach into the prefix, or shared characters would be counted twice.
        // Replacing "aa" by "aaa" gives prefix 2 and suffix 0, so nothing is removed and one "a"
        // is inserted.
        std::size_t suffix = 0;
        while (suffix < find.size() - prefix && suffix < replacement.size() - prefix &&
               find[find.size() - 1 - suffix] == replacement[replacement.size() - 1 - suffix]) {
            ++suffix;
        }
        // Turns an offset in the match into one in the whole text. With "the old house" replaced
        // by "the new house", prefix is 4 and suffix is 6, so 3 characters are removed and "new"
        // is inserted. If the range starts at 10 and the match is at 5 within it, the position is
        // 19.
        const std::int64_t position = start_ + static_cast<std::int64_t>(at + prefix);
        const std::int64_t removed = static_cast<std::int64_t>(find.size() - prefix - suffix);
        const std::u16string inserted = replacement.substr(prefix, replacement.size() - prefix - suffix);
        Guarded([&] {
            // Unlocked, every edit writes the whole text back to the shape.
            if (!locked_.is()) {
                // Not every text can be locked; when the query gives nothing, edits proceed
                // without a lock and the destructor has nothing to do.
                locked_.set(text_, UNO_QUERY);
                if (locked_.is()) locked_->addActionLock();
            }
            // The office is changed before the mirror: Rewrite checks against the old length in
            // all_, and if it throws, the mirror is left untouched.
            Rewrite(position, removed, inserted);
        });
        // The mirror must hold what ReadText would return after the edit, where LF never appears
        // inside a paragraph; CR is already spelled the same way.
        std::u16string mirrored = inserted;
        for (char16_t& c : mirrored) {
            if (c == u'\n') c = kLineBreak;
        }
        all_.replace(static_cast<std::size_t>(position), static_cast<std::size_t>(removed), mirrored);
        // The range grows or shrinks with its text while its start stays put: 3 characters
        // replaced by 5 add 2 to the length.
        length_ += static_cast<std::int64_t>(inserted.size()) - removed;
        return true;
    }

private:
    const std::u16string& All() {
        if (!read_) {
            all_ = Guarded([&] { return ReadText(text_); });
            read_ = true;
        }
        return all_;
    }

    Reference<css::text::XTextCursor> CursorAt(std::int64_t position) {
        Reference<css::text::XTextCursor> cursor = text_->createTextCursor();
        cursor->gotoStart(false);
        // The mirror says the position exists, so a cursor that cannot reach it shows that the
        // text was changed by someone else since it was read.
        if (!Move(cursor, position, false)) {
            throw OfficeError(OfficeErrorKind::IndexOutOfBounds, "the text changed under the translation");
        }
        return cursor;
    }

    // Replaces `removed` characters at `position` by `inserted`, which takes
    // the character properties of the first character it replaces (or of the
    // one before it when it only inserts).
    void Rewrite(std::int64_t position, std::int64_t removed, const std::u16string& inserted) {
        // One cursor walks from the text's start once: moving is what costs.
        const std::int64_t model = removed > 0 || position == 0 ? position : position - 1;
        const css::uno::Sequence<rtl::OUString> names = KeptProperties();
        css::uno::Sequence<css::uno::Any> properties;
        Reference<css::text::XTextCursor> cursor = CursorAt(model);
        // The model character is selected so that its properties can be read. In an empty text
        // there is none: the properties stay empty and the inserted text is left with whatever the
        // office gives it.
        if (model < static_cast<std::int64_t>(all_.size()) && cursor->goRight(1, true)) {
            properties = Reference<css::beans::XMultiPropertySet>(cursor, UNO_QUERY_THROW)->getPropertyValues(names);
            // Leaves the cursor at `position` in both cases: before the model character if it is
            // the first one replaced or follows the insertion point, after it if it precedes the
            // insertion.
            if (model == position) {
                cursor->collapseToStart();
            } else {
                cursor->collapseToEnd();
            }
        }
        // Extends the selection over the characters to be removed; with none to remove it stays
        // collapsed.
        if (!Move(cursor, removed, true)) {
            throw OfficeError(OfficeErrorKind::IndexOutOfBounds, "the text changed under the translation");
        }
        // Deletes the selection first and inserts afterwards, since the new text may contain
        // breaks that have to go in as control characters.
        cursor->setString(rtl::OUString());
        cursor->collapseToStart();
        const Reference<css::text::XTextRange> at(cursor, UNO_QUERY_THROW);
        std::u16string piece;
        // Plain characters are gathered in `piece` and sent in one call per run, which keeps round
        // trips few. It has to run before each break, to keep the order, and once more after the
        // loop for the last run.
        auto flush = [&] {
            if (piece.empty()) return;
            text_->insertString(at, ToOUString(piece), false);
            piece.clear();
        };
        for (char16_t c : inserted) {
            // "a", CR, "b" becomes an insertion of a, a paragraph break and an insertion of b.
            if (c == u'\r' || c == u'\n' || c == kLineBreak) {
                flush();
                text_->insertControlCharacter(at,
                                              c == u'\r' ? css::text::ControlCharacter::PARAGRAPH_BREAK
                                                         : css::text::ControlCharacter::LINE_BREAK,
                                              false);
            } else {
                piece += c;
            }
        }
        flush();
        // The lengths match only if a model was read. With nothing inserted there is nothing to
        // format, and the kept neighbours must not be touched.
        if (properties.getLength() == names.getLength() && !inserted.empty()) {
            cursor->collapseToEnd();
            // Selects the inserted text backwards from its end, each break counting as one
            // character. The steps are split for the 16-bit count, as in Move.
            std::int64_t back = static_cast<std::int64_t>(inserted.size());
            while (back > 0) {
                const sal_Int16 step = static_cast<sal_Int16>(back > 0x7fff ? 0x7fff : back);
                cursor->goLeft(step, true);
                back -= step;
            }
            Reference<css::beans::XMultiPropertySet>(cursor, UNO_QUERY_THROW)->setPropertyValues(names, properties);
        }
    }

    Reference<css::text::XText> text_;
    // Empty until the first replacement; from then on it marks the lock that the destructor gives
    // back.
    Reference<css::document::XActionLockable> locked_;
    // Start and length are counted in UTF-16 units within all_, which holds the whole text and not
    // just this range.
    std::int64_t start_ = 0;
    std::int64_t length_ = 0;
    std::u16string all_;
    bool read_ = false;
};

// The default is an unknown shape without text, which KindOf returns when no service matches.
struct ShapeKind {
    int type = shape_type::kOther;
    bool text_frame = false;
};

bool IsPresentationObject(const Reference<css::uno::XInterface>& shape) {
    Reference<css::beans::XPropertySet> properties(shape, UNO_QUERY);
    if (!properties.is()) return false;
    Reference<css::beans::XPropertySetInfo> info = properties->getPropertySetInfo();
    bool placeholder = false;
    // The property is looked for first because reading an unknown one raises an exception.
    if (info.is() && info->hasPropertyByName(Ascii("IsPresentationObject")))
        properties->getPropertyValue(Ascii("IsPresentationObject")) >>= placeholder;
    return placeholder;
}

// A shape's kind from the services it supports: one round trip.
ShapeKind KindOf(const Reference<css::uno::XInterface>& shape) {
    static const struct {
        const char* service;
        int type;
        bool text_frame;
    } kinds[] = {
        // Placeholders that hold text: titles, outlines, subtitles, notes,
        // and the header, footer, date and number fields.
        {"com.sun.star.presentation.TitleTextShape", shape_type::kPlaceholder, true},
        {"com.sun.star.presentation.OutlinerShape", shape_type::kPlaceholder, true},
        {"com.sun.star.presentation.SubtitleShape", shape_type::kPlaceholder, true},
        {"com.sun.star.presentation.NotesShape", shape_type::kPlaceholder, true},
        {"com.sun.star.presentation.HeaderShape", shape_type::kPlaceholder, true},
        {"com.sun.star.presentation.FooterShape", shape_type::kPlaceholder, true},
        {"com.sun.star.presentation.DateTimeShape", shape_type::kPlaceholder, true},
        {"com.sun.star.presentation.SlideNumberShape", shape_type::kPlaceholder, true},
        {"com.sun.star.presentation.TableShape", shape_type::kTable, false},
        {"com.sun.star.drawing.GroupShape", shape_type::kGroup, false},
        {"com.sun.star.drawing.TableShape", shape_type::kTable, false},
        {"com.sun.star.drawing.TextShape", shape_type::kTextBox, true},
        {"com.sun.star.drawing.GraphicObjectShape", shape_type::kPicture, false},
        {"com.sun.star.drawing.MediaShape", shape_type::kMedia, false},
        {"com.sun.star.drawing.PluginShape", shape_type::kMedia, false},
        {"com.sun.star.drawing.OLE2Shape", shape_type::kEmbedded, false},
        {"com.sun.star.drawing.AppletShape", shape_type::kEmbedded, false},
        {"com.sun.star.drawing.FrameShape", shape_type::kEmbedded, false},
        {"com.sun.star.drawing.LineShape", shape_type::kLine, false},
        {"com.sun.star.drawing.ConnectorShape", shape_type::kLine, false},
        {"com.sun.star.drawing.MeasureShape", shape_type::kLine, false},
        {"com.sun.star.drawing.CustomShape", shape_type::kAutoShape, true},
        {"com.sun.star.drawing.RectangleShape", shape_type::kAutoShape, true},
        {"com.sun.star.drawing.EllipseShape", shape_type::kAutoShape, true},
        {"com.sun.star.drawing.PolyPolygonShape", shape_type::kAutoShape, true},
        {"com.sun.star.drawing.ClosedBezierShape", shape_type::kAutoShape, true},
        {"com.sun.star.drawing.PolyLineShape", shape_type::kAutoShape, true},
        {"com.sun.star.drawing.OpenBezierShape", shape_type::kAutoShape, true},
        // Any other presentation object: a picture, chart or object placeholder.
        {"com.sun.star.presentation.Shape", shape_type::kPlaceholder, false},
    };
    // The query throws for an object that cannot name its services, so such a shape is an error
    // rather than kOther.
    const css::uno::Sequence<rtl::OUString> services =
        Reference<css::lang::XServiceInfo>(shape, UNO_QUERY_THROW)->getSupportedServiceNames();
    // A table read from a file names no table service: its model tells.
    if (Reference<css::beans::XPropertySet> properties{shape, UNO_QUERY}; properties.is()) {
        Reference<css::beans::XPropertySetInfo> info = properties->getPropertySetInfo();
        if (info.is() && info->hasPropertyByName(Ascii("Model")) &&
            Reference<css::table::XColumnRowRange>(properties->getPropertyValue(Ascii("Model")), UNO_QUERY).is()) {
            return {shape_type::kTable, false};
        }
    }
    // The outer loop runs over the table, so the order of its rows decides, not the order in which
    // the shape lists its services. A title naming both TitleTextShape and presentation.Shape
    // matches the first row and keeps its text frame; the general row has to stay last.
    for (const auto& kind : kinds) {
        for (const rtl::OUString& service : services) {
            if (service.equalsAscii(kind.service)) {
                // The table says that this kind can hold text; the shape must also offer the text
                // interface.
                const bool text_frame = kind.text_frame && Reference<css::text::XText>(shape, UNO_QUERY).is();
                // A placeholder read from a file may name only a plain shape's
                // service; it still says that it is a presentation object.
                if ((kind.type == shape_type::kTextBox || kind.type == shape_type::kAutoShape) &&
                    IsPresentationObject(shape)) {
                    return {shape_type::kPlaceholder, text_frame};
                }
                return {kind.type, text_frame};
            }
        }
    }
    return {};
}

// Wraps either a shape on a slide or a cell of a table. The flag is needed because a cell is not a
// drawing shape: its type and text frame are answered directly, without asking KindOf about
// services.
class UnoShape : public PresentationShape {
public:
    // A shape, or (with `cell`) a table cell.
    explicit UnoShape(Reference<css::uno::XInterface> shape, bool cell = false) : shape_(std::move(shape)), cell_(cell) {}

    int Type() override {
        if (cell_) return shape_type::kTextBox;
        return Guarded([&] { return KindOf(shape_).type; });
    }

    bool HasTextFrame() override {
        if (cell_) return true;
        return Guarded([&] { return KindOf(shape_).text_frame; });
    }

    bool HasText() override {
        return Guarded([&] {
            Reference<css::text::XText> text(shape_, UNO_QUERY);
            // A text frame that is present but empty counts as having no text, and so does an
            // object without a text interface.
            return text.is() && !text->getString().isEmpty();
        });
    }

    std::unique_ptr<PresentationTextRange> TextRange() override {
        // The query throws for a shape that has no text, so HasTextFrame is the question to ask
        // first.
        return std::make_unique<UnoTextRange>(Guarded([&] { return Reference<css::text::XText>(shape_, UNO_QUERY_THROW); }));
    }

    std::vector<std::unique_ptr<PresentationShape>> GroupItems() override {
        return Guarded([&] {
            std::vector<std::unique_ptr<PresentationShape>> items;
            Reference<css::drawing::XShapes> group(shape_, UNO_QUERY);
            // A shape that is not a group gives an empty list. Only direct members are listed; a
            // group inside the group is one item with its own GroupItems.
            if (group.is()) {
                for (sal_Int32 i = 0; i < group->getCount(); ++i) {
                    items.push_back(std::make_unique<UnoShape>(Reference<css::uno::XInterface>(group->getByIndex(i), UNO_QUERY)));
                }
            }
            return items;
        });
    }

    std::vector<std::unique_ptr<PresentationShape>> TableCells() override {
        return Guarded([&] {
            std::vector<std::unique_ptr<PresentationShape>> cells;
            Reference<css::beans::XPropertySet> properties(shape_, UNO_QUERY_THROW);
            // The cells belong to the table model, not to the shape. A shape without one ends in
            // OfficeError, so this is for shapes whose type is kTable.
            Reference<css::table::XCellRange> table(properties->getPropertyValue(Ascii("Model")), UNO_QUERY_THROW);
            Reference<css::table::XColumnRowRange> extent(table, UNO_QUERY_THROW);
            const sal_Int32 rows = extent->getRows()->getCount();
            const sal_Int32 columns = extent->getColumns()->getCount();
            for (sal_Int32 row = 0; row < rows; ++row) {
                for (sal_Int32 column = 0; column < columns; ++column) {
                    // The cells come row by row, while getCellByPosition takes the column first.
                    // For 2 rows of 3 columns the calls are (0,0), (1,0), (2,0), (0,1), (1,1),
                    // (2,1).
                    cells.push_back(std::make_unique<UnoShape>(
                        Reference<css::uno::XInterface>(table->getCellByPosition(column, row), UNO_QUERY_THROW), true));
                }
            }
            return cells;
        });
    }

private:
    Reference<css::uno::XInterface> shape_;
    bool cell_;
};

// Has no exception handling of its own: callers run it inside Guarded. An empty reference gives an
// empty list, because the loop tests it before asking for the count.
std::vector<std::unique_ptr<PresentationShape>> ShapesOf(const Reference<css::container::XIndexAccess>& shapes) {
    std::vector<std::unique_ptr<PresentationShape>> list;
    for (sal_Int32 i = 0; shapes.is() && i < shapes->getCount(); ++i) {
        list.push_back(std::make_unique<UnoShape>(Reference<css::uno::XInterface>(shapes->getByIndex(i), UNO_QUERY)));
    }
    return list;
}

class UnoSlide : public PresentationSlide {
public:
    explicit UnoSlide(Reference<css::drawing::XDrawPage> page) : page_(std::move(page)) {}
    std::vector<std::unique_ptr<PresentationShape>> Shapes() override {
        return Guarded([&] { return ShapesOf(Reference<css::container::XIndexAccess>(page_, UNO_QUERY_THROW)); });
    }

private:
    Reference<css::drawing::XDrawPage> page_;
};

// Every question about the selection asks the controller again through Selection, so the answers
// follow what the user has selected at that moment and two calls in a row may differ.
class UnoPresentationWindow : public PresentationWindow {
public:
    explicit UnoPresentationWindow(Reference<css::frame::XController> controller) : controller_(std::move(controller)) {}

    PresentationViewType ViewType() override {
        return Guarded([&] {
            Reference<css::beans::XPropertySet> properties(controller_, UNO_QUERY_THROW);
            // The sorter and outline views are told apart by the services of the sub-controller.
            // They are tested before the drawing mode, which distinguishes the notes page from the
            // remaining views.
            Reference<css::lang::XServiceInfo> sub(properties->getPropertyValue(Ascii("SubController")), UNO_QUERY);
            if (sub.is() && sub->supportsService(Ascii("com.sun.star.presentation.SlidesView"))) {
                return PresentationViewType::SlideSorter;
            }
            if (sub.is() && sub->supportsService(Ascii("com.sun.star.presentation.OutlineView"))) {
                return PresentationViewType::Outline;
            }
            // Keeps the normal view as the answer if the property holds no usable mode.
            css::drawing::DrawViewMode mode = css::drawing::DrawViewMode_DRAW;
            properties->getPropertyValue(Ascii("DrawViewMode")) >>= mode;
            return mode == css::drawing::DrawViewMode_NOTES ? PresentationViewType::NotesPage : PresentationViewType::Normal;
        });
    }

    PresentationSelectionType SelectionType() override {
        return Guarded([&] {
            // Has to come first, because this call is what fills slides_.
            Reference<css::uno::XInterface> selection = Selection();
            if (!slides_.empty()) return PresentationSelectionType::Slides;
            // Also the answer for a sequence without a single page: Selection returns nothing and
            // slides_ is empty.
            if (!selection.is()) return PresentationSelectionType::None;
            if (Reference<css::drawing::XShape>(selection, UNO_QUERY).is()) return PresentationSelectionType::Shapes;
            if (Reference<css::drawing::XShapes> shapes{selection, UNO_QUERY}; shapes.is()) {
                // A collection of shapes may be empty, which counts as no selection.
                return shapes->getCount() > 0 ? PresentationSelectionType::Shapes : PresentationSelectionType::None;
            }
            if (Reference<css::drawing::XDrawPage>(selection, UNO_QUERY).is()) return PresentationSelectionType::Slides;
            if (Reference<css::container::XIndexAccess> pages{selection, UNO_QUERY}; pages.is()) {
                if (pages->getCount() == 0) return PresentationSelectionType::None;
                // The first element stands for the whole collection; if it is no page, the tests
                // below still get their turn.
                if (Reference<css::drawing::XDrawPage>(pages->getByIndex(0), UNO_QUERY).is()) {
                    return PresentationSelectionType::Slides;
                }
            }
            if (Reference<css::text::XTextRange>(selection, UNO_QUERY).is()) return PresentationSelectionType::Text;
            return PresentationSelectionType::Other;
        });
    }

    std::vector<std::unique_ptr<PresentationSlide>> SlideRange() override {
        return Guarded([&] {
            std::vector<std::unique_ptr<PresentationSlide>> slides;
            Reference<css::uno::XInterface> selection = Selection();
            // The two sources do not overlap: when slides_ has entries, the selection returned is
            // empty and the branches below add nothing.
            for (const auto& page : slides_) slides.push_back(std::make_unique<UnoSlide>(page));
            if (Reference<css::drawing::XDrawPage> page{selection, UNO_QUERY}; page.is()) {
                slides.push_back(std::make_unique<UnoSlide>(page));
            } else if (Reference<css::container::XIndexAccess> pages{selection, UNO_QUERY}; pages.is()) {
                for (sal_Int32 i = 0; i < pages->getCount(); ++i) {
                    Reference<css::drawing::XDrawPage> each(pages->getByIndex(i), UNO_QUERY);
                    // Elements that are not pages are skipped.
                    if (each.is()) slides.push_back(std::make_unique<UnoSlide>(each));
                }
            }
            return slides;
        });
    }

    std::vector<std::unique_ptr<PresentationShape>> ShapeRange() override {
        return Guarded([&]() -> std::vector<std::unique_ptr<PresentationShape>> {
            Reference<css::uno::XInterface> selection = Selection();
            // A collection is opened into its members, while a lone shape becomes a list of one. A
            // selection of slides given as a sequence yields an empty list, since Selection then
            // returns no object.
            if (Reference<css::drawing::XShapes> shapes{selection, UNO_QUERY}; shapes.is()) {
                return ShapesOf(Reference<css::container::XIndexAccess>(shapes, UNO_QUERY));
            }
            std::vector<std::unique_ptr<PresentationShape>> one;
            if (Reference<css::drawing::XShape>(selection, UNO_QUERY).is()) one.push_back(std::make_unique<UnoShape>(selection));
            return one;
        });
    }

    std::unique_ptr<PresentationTextRange> SelectedTextRange() override {
        return Guarded([&] {
            // Throws when the selection is not text, so the caller should have seen
            // PresentationSelectionType::Text.
            Reference<css::text::XTextRange> range(Selection(), UNO_QUERY_THROW);
            Reference<css::text::XText> text = range->getText();
            // The start is found by measuring: a cursor stretched from the selection back to the
            // beginning holds the text before it. With "cd" selected in "abcdef" that text is
            // "ab", so start is 2 and length is 2.
            Reference<css::text::XTextCursor> before = text->createTextCursorByRange(range);
            before->collapseToStart();
            before->gotoStart(true);
            const std::int64_t start = before->getString().getLength();
            const std::int64_t length = range->getString().getLength();
            // Comes after the measuring, because it replaces the text selection by the whole
            // shape, and before the range reads anything, so the range sees the finished text.
            EndTextEdit(text);
            return std::make_unique<UnoTextRange>(text, start, length);
        });
    }

    std::unique_ptr<PresentationTextRange> SelectedTextFrameRange() override {
        return std::make_unique<UnoTextRange>(Guarded([&] {
            Reference<css::text::XText> text = Reference<css::text::XTextRange>(Selection(), UNO_QUERY_THROW)->getText();
            // The lambda is evaluated before the range's constructor, which reads the text at
            // once, so the edit has ended by then.
            EndTextEdit(text);
            return text;
        }));
    }

    void Unselect() override {
        // Selecting an empty value clears the selection.
        Guarded([&] { Reference<css::view::XSelectionSupplier>(controller_, UNO_QUERY_THROW)->select(css::uno::Any()); });
    }

private:
    // Text being edited lives in the editor until the edit ends, and the
    // editor's copy would be written over the translations: the edit ends
    // first, the shape staying selected.
    void EndTextEdit(const Reference<css::text::XText>& text) {
        Reference<css::drawing::XShape> shape(text, UNO_QUERY);
        // Text that is not itself a shape has nothing to select afterwards, so its edit is left
        // alone.
        if (!shape.is()) return;
        // The selection tool ends the edit; selecting alone does not.
        css::util::URL command;
        command.Complete = Ascii(".uno:SelectObject");
        command.Main = command.Complete;
        command.Protocol = Ascii(".uno:");
        command.Path = Ascii("SelectObject");
        Reference<css::frame::XDispatchProvider> frame(controller_->getFrame(), UNO_QUERY_THROW);
        if (Reference<css::frame::XDispatch> dispatch = frame->queryDispatch(command, rtl::OUString(), 0); dispatch.is()) {
            // Asks for the command to finish before dispatch returns; otherwise the selection
            // below could run while the edit is still open.
            css::beans::PropertyValue synchronous;
            synchronous.Name = Ascii("SynchronMode");
            synchronous.Value <<= true;
            dispatch->dispatch(command, css::uno::Sequence<css::beans::PropertyValue>(&synchronous, 1));
        }
        // Runs even when no dispatch was found, so the shape ends up selected in both cases.
        Reference<css::view::XSelectionSupplier>(controller_, UNO_QUERY_THROW)->select(css::uno::Any(shape));
    }

    // The selection; the slide sorter gives its slides as a sequence.
    Reference<css::uno::XInterface> Selection() {
        Reference<css::view::XSelectionSupplier> supplier(controller_, UNO_QUERY_THROW);
        const css::uno::Any selection = supplier->getSelection();
        css::uno::Sequence<Reference<css::uno::XInterface>> items;
        // A sequence of slides is stored in slides_ and nothing is returned; any other selection
        // is returned and slides_ is emptied. Clearing in both branches keeps slides left from an
        // earlier call out of the answer.
        if (selection >>= items) {
            slides_.clear();
            for (const auto& item : items) {
                Reference<css::drawing::XDrawPage> page(item, UNO_QUERY);
                if (page.is()) slides_.push_back(page);
            }
            return nullptr;
        }
        slides_.clear();
        return Reference<css::uno::XInterface>(selection, UNO_QUERY);
    }

    Reference<css::frame::XController> controller_;
    // The slides of the last selection that came as a sequence. Valid right after a call to
    // Selection and overwritten by the next one.
    std::vector<Reference<css::drawing::XDrawPage>> slides_;
};

// Stands for one document, so there is at most one window: the document's current controller.
class UnoPresentationApplication : public PresentationApplication {
public:
    explicit UnoPresentationApplication(Reference<css::lang::XComponent> document) : document_(std::move(document)) {}

    int WindowsCount() override { return Controller().is() ? 1 : 0; }

    std::unique_ptr<PresentationWindow> ActiveWindow() override {
        Reference<css::frame::XController> controller = Controller();
        // No window is a null pointer, not an error, and goes together with a WindowsCount of 0.
        if (!controller.is()) return nullptr;
        return std::make_unique<UnoPresentationWindow>(controller);
    }

private:
    Reference<css::frame::XController> Controller() {
        return Guarded([&] {
            Reference<css::lang::XServiceInfo> info(document_, UNO_QUERY);
            // An empty document reference and a document of another kind both give no controller,
            // so they look like a presentation program without a window.
            if (!info.is() || !info->supportsService(Ascii("com.sun.star.presentation.PresentationDocument"))) {
                return Reference<css::frame::XController>();
            }
            return Reference<css::frame::XModel>(document_, UNO_QUERY_THROW)->getCurrentController();
        });
    }

    Reference<css::lang::XComponent> document_;
};

}  // namespace

std::unique_ptr<PresentationApplication> MakeUnoPresentationApplication(const Reference<css::lang::XComponent>& document) {
    return std::make_unique<UnoPresentationApplication>(document);
}

}  // namespace mv::office
