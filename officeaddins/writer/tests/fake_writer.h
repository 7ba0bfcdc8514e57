/*
 * Keeps a document as vectors of characters and lets ranges address them by half-open positions.
 * Each range shares its pair of positions with the story, which shifts the pair on every
 * replacement, so ranges held across an edit still point at the same text. Edits of a range all
 * end in the story's one replace step, where protection is checked too. The document hands out
 * ranges for its selection or cells and records the view calls made on it; the application wraps
 * the document so that callers can own and drop what they get.
 */
#pragma once
// A word processor in memory with the positions of the real one: stories of
// characters, ranges that follow edits, fields, notes, comments, objects,
// hidden text and a character format per character.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/writer_model.h"

namespace mv::officeaddins::writer::testing {

// One position in a story. Its text can be two UTF-16 units, so a count of positions may be
// smaller than the length of the text.
struct FakeCharacter {
    std::u16string text;
    int code = 0;
    std::u16string font = u"Liberation Serif";
    bool hidden = false;
    int field = 0;             // the field's identity, 0 for none
    std::string format;        // "" plain, or a name such as "bold"
};

// Half-open [start, end), so equal values are an empty range, a caret.
struct FakeSpan {
    int start = 0;
    int end = 0;
};

// Owns its characters but not the positions into them. Ranges keep a plain pointer to the story,
// so it must stay in place while they live.
struct FakeStory {
    std::vector<FakeCharacter> characters;
    // Weak, so a range that is destroyed takes its positions with it; expired entries stay in the
    // list and are skipped.
    std::vector<std::weak_ptr<FakeSpan>> spans;
    bool protectedText = false;  // edits fail as in a protected section

    // Appends text: '\t' is a tab, '\v' a line break, '\n' a paragraph end.
    FakeStory& Add(std::u16string_view text, std::string format = "", bool hidden = false,
                   std::u16string font = u"Liberation Serif") {
        for (std::size_t i = 0; i < text.size(); ++i) {
            FakeCharacter c{std::u16string(1, text[i]), text[i], font, hidden, 0, format};
            if (text[i] == u'\v') c.code = office::writer_code::kLineBreak;
            if (text[i] == u'\n') c.code = office::writer_code::kParagraphEnd;
            // A surrogate pair becomes one character: U+1F600 arrives as D83D DE00, the extra ++i
            // takes the second unit, and the code is set to 0x10000, above what a single unit can
            // hold.
            if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) {
                c.text += text[++i];
                c.code = 0x10000;
            }
            characters.push_back(c);
        }
        return *this;
    }
    // A mark takes one position like a letter. What tells marks apart is the code or the field
    // identity, since they share the same text.
    FakeStory& Mark(int code, int field = 0) {
        characters.push_back(FakeCharacter{u"\uFFF9", code, u"Liberation Serif", false, field, ""});
        return *this;
    }
    // The identity must not be 0, which stands for no field, and should be 1 to 9, since Render
    // writes it as one digit.
    FakeStory& Field(int identity) { return Mark(0x1F, identity); }
    FakeStory& Note() { return Mark(office::writer_code::kNoteAnchor); }
    FakeStory& Comment() { return Mark(office::writer_code::kCommentAnchor); }
    FakeStory& Object() { return Mark(office::writer_code::kObjectAnchor); }
    FakeStory& CellEnd() { return Mark(office::writer_code::kCellEnd); }

    // The text with marks spelled out: [F1] a field, [N] [C] [O], ↵ a line
    // break, ¶ a paragraph end, ¤ a cell end.
    std::u16string Render() const {
        std::u16string out;
        for (const FakeCharacter& c : characters) {
            // Fields are recognised by identity, before the codes are looked at. Identity 1 gives
            // '0' + 1, hence [F1].
            if (c.field) out += u"[F" + std::u16string(1, char16_t(u'0' + c.field)) + u"]";
            else if (c.code == office::writer_code::kNoteAnchor) out += u"[N]";
            else if (c.code == office::writer_code::kCommentAnchor) out += u"[C]";
            else if (c.code == office::writer_code::kObjectAnchor) out += u"[O]";
            else if (c.code == office::writer_code::kLineBreak) out += u"↵";
            else if (c.code == office::writer_code::kParagraphEnd) out += u"¶";
            else if (c.code == office::writer_code::kCellEnd) out += u"¤";
            else out += c.text;
        }
        return out;
    }
    // The formats of the characters [start, start + count).
    std::vector<std::string> Formats(std::size_t start, std::size_t count) const {
        std::vector<std::string> formats;
        // A count that runs past the end of the story gives a shorter list instead of failing.
        for (std::size_t i = start; i < start + count && i < characters.size(); ++i) {
            formats.push_back(characters[i].format);
        }
        return formats;
    }

    // The caller gets the owning pointer; the story follows the positions for as long as the
    // caller keeps it.
    std::shared_ptr<FakeSpan> Track(int start, int end) {
        auto span = std::make_shared<FakeSpan>(FakeSpan{start, end});
        spans.push_back(span);
        return span;
    }
    void Replace(int start, int end, const std::vector<FakeCharacter>& inserted) {
        // Thrown before anything changes, so a refused edit leaves characters and ranges as they
        // were.
        if (protectedText) throw office::OfficeError(office::OfficeErrorKind::Runtime, "protected");
        const int removed = end - start;
        const int added = static_cast<int>(inserted.size());
        characters.erase(characters.begin() + start, characters.begin() + end);
        characters.insert(characters.begin() + start, inserted.begin(), inserted.end());
        // Carries a tracked position across the edit. Replacing [2, 5) by four characters moves 7
        // to 8, 5 to 6, the end of the new text, and 3 to 2, while 2 stays. In a pure insertion a
        // position right at the insertion point stays before the new text.
        auto move = [&](int& at) {
            if (at > end) at += added - removed;
            else if (at > start) at = start + (at == end ? added : 0);
        };
        for (const auto& weak : spans) {
            if (auto span = weak.lock()) {
                move(span->start);
                move(span->end);
            }
        }
    }
};

// A range is a story pointer plus a tracked pair of positions, so an edit made through one range
// also moves the others on that story.
class FakeRange : public office::WriterRange {
public:
    FakeRange(FakeStory* story, int start, int end) : story_(story), span_(story->Track(start, end)) {}

    // The copy gets positions of its own and can be collapsed or moved independently. It carries
    // no document, so selecting it has no effect.
    std::unique_ptr<WriterRange> Duplicate() const override {
        return std::make_unique<FakeRange>(story_, span_->start, span_->end);
    }
    bool HasCharacters() const override { return span_->start < span_->end; }
    std::u16string Text() const override {
        std::u16string text;
        for (int i = span_->start; i < span_->end; ++i) text += story_->characters[i].text;
        return text;
    }
    // Makes a one-character range even at the end of the story; reading its code, font or hidden
    // state there throws from First.
    std::unique_ptr<WriterRange> FirstCharacter() const override {
        return std::make_unique<FakeRange>(story_, span_->start, span_->start + 1);
    }
    int CharacterCode() const override { return First().code; }
    std::u16string FontName() const override { return First().font; }
    bool Hidden() const override { return First().hidden; }
    // Compares end positions alone; unlike InRange it does not ask whether both ranges lie in the
    // same story.
    bool EndsWhere(const WriterRange& other) const override {
        return span_->end == Of(other).span_->end;
    }
    bool InRange(const WriterRange& other) const override {
        const FakeRange& o = Of(other);
        return o.story_ == story_ && span_->start >= o.span_->start && span_->end <= o.span_->end;
    }
    // One step is one character of the story, so a surrogate pair is passed in a single move.
    void MoveStart() override { ++span_->start; }
    void SetEnd(const WriterRange& other) override { span_->end = Of(other).span_->end; }
    void Collapse(bool toStart) override {
        if (toStart) span_->end = span_->start;
        else span_->start = span_->end;
    }
    void Select() override;
    void TypeText(const std::u16string& text) override {
        // The new text takes the format of the first character it replaces, for a caret that of
        // the character before it, and at the start of the story none. Typing over "Hi " and a
        // bold "you" therefore gives plain text.
        const std::string format = span_->start < span_->end ? First().format
                                   : span_->start > 0        ? story_->characters[span_->start - 1].format
                                                             : "";
        const int start = span_->start;
        const auto inserted = Characters(text, format);
        story_->Replace(start, span_->end, inserted);
        // Replace leaves a caret in front of the inserted text, so the range is set by hand to
        // cover what was typed.
        span_->start = start;
        span_->end = start + static_cast<int>(inserted.size());
    }
    void InsertBefore(const std::u16string& text) override {
        // Takes the format of the character that will follow the insertion, or none at the end of
        // the story.
        const std::string format = span_->start < static_cast<int>(story_->characters.size()) ? First().format : "";
        const int start = span_->start;
        const int end = span_->end;
        const auto inserted = Characters(text, format);
        // Start and end are both the insertion point, so nothing is removed. The range is then
        // widened by the inserted length to hold new and old text together.
        story_->Replace(start, start, inserted);
        span_->start = start;
        span_->end = end + static_cast<int>(inserted.size());
    }
    std::unique_ptr<WriterRange> WholeStory() const override {
        return std::make_unique<FakeRange>(story_, 0, static_cast<int>(story_->characters.size()));
    }
    std::vector<std::unique_ptr<WriterRange>> Fields() const override {
        std::vector<std::unique_ptr<WriterRange>> fields;
        // Searches the whole story, not just this range; a caller that wants the fields of a range
        // has to filter, for instance with InRange.
        for (std::size_t i = 0; i < story_->characters.size(); ++i) {
            if (story_->characters[i].field) {
                fields.push_back(std::make_unique<FakeRange>(story_, int(i), int(i) + 1));
            }
        }
        return fields;
    }

    // Set by FakeDocument::SelectionRange; on other ranges it stays null and Select does nothing.
    class FakeDocument* document = nullptr;
    FakeStory* story() const { return story_; }
    int start() const { return span_->start; }
    int end() const { return span_->end; }

private:
    // An unchecked cast: a range passed in must come from this fake.
    static const FakeRange& Of(const WriterRange& range) { return static_cast<const FakeRange&>(range); }
    const FakeCharacter& First() const {
        // Tests against the end of the story, not of the range, so an empty range in mid-story
        // still reads the character after it.
        if (span_->start >= static_cast<int>(story_->characters.size())) {
            throw office::OfficeError(office::OfficeErrorKind::IndexOutOfBounds, "past the end");
        }
        return story_->characters[span_->start];
    }
    static std::vector<FakeCharacter> Characters(const std::u16string& text, const std::string& format) {
        // Goes through Add so that typed text gets the same codes and surrogate handling as text
        // built by a test. Font and hidden state fall back to the defaults.
        FakeStory scratch;
        scratch.Add(text, format);
        return scratch.characters;
    }

    FakeStory* story_;
    std::shared_ptr<FakeSpan> span_;
};

// The selection is stored as plain numbers that edits do not move; it changes when a test sets it
// or a range that knows the document is selected.
class FakeDocument : public office::WriterDocument {
public:
    FakeStory body;
    // Held by pointer, so a reference returned by AddCell and the ranges on a cell stay valid when
    // more cells are added.
    std::vector<std::unique_ptr<FakeStory>> cells;
    office::WriterSelectionType type = office::WriterSelectionType::Normal;
    FakeStory* selectedStory = &body;
    int selectionStart = 0;
    int selectionEnd = 0;
    bool showAll = false;
    // Each call is recorded in order, so a test can see both the switch at the start of a run and
    // the restoring at its end.
    std::vector<bool> showAllSet;
    std::vector<bool> screenUpdatingSet;
    int activations = 0;

    FakeStory& AddCell() {
        cells.push_back(std::make_unique<FakeStory>());
        return *cells.back();
    }
    // Leaves the selection type alone; a test that set a special type keeps it.
    void SelectAll() {
        selectedStory = &body;
        selectionStart = 0;
        selectionEnd = static_cast<int>(body.characters.size());
    }

    office::WriterSelectionType SelectionType() override { return type; }
    std::unique_ptr<office::WriterRange> SelectionRange() override {
        auto range = std::make_unique<FakeRange>(selectedStory, selectionStart, selectionEnd);
        range->document = this;
        return range;
    }
    std::vector<std::unique_ptr<office::WriterRange>> SelectionCells() override {
        std::vector<std::unique_ptr<office::WriterRange>> ranges;
        for (const auto& cell : cells) {
            ranges.push_back(std::make_unique<FakeRange>(cell.get(), 0, int(cell->characters.size())));
        }
        return ranges;
    }
    bool ShowAll() override { return showAll; }
    void SetShowAll(bool show) override {
        showAll = show;
        showAllSet.push_back(show);
    }
    void SetScreenUpdating(bool on) override { screenUpdatingSet.push_back(on); }
    void Activate() override { ++activations; }
};

// Stands after FakeDocument because it needs the complete class.
inline void FakeRange::Select() {
    if (!document) return;
    document->selectedStory = story_;
    document->selectionStart = span_->start;
    document->selectionEnd = span_->end;
}

class FakeApplication : public office::WriterApplication {
public:
    FakeDocument* active = nullptr;

    bool HasDocuments() override { return active != nullptr; }
    // The caller owns and destroys the result, while the test owns the document. The view forwards
    // each call, so selection and records outlive it.
    std::unique_ptr<office::WriterDocument> ActiveDocument() override {
        if (!active) return nullptr;
        struct View : office::WriterDocument {
            FakeDocument& d;
            explicit View(FakeDocument& document) : d(document) {}
            office::WriterSelectionType SelectionType() override { return d.SelectionType(); }
            std::unique_ptr<office::WriterRange> SelectionRange() override { return d.SelectionRange(); }
            std::vector<std::unique_ptr<office::WriterRange>> SelectionCells() override { return d.SelectionCells(); }
            bool ShowAll() override { return d.ShowAll(); }
            void SetShowAll(bool show) override { d.SetShowAll(show); }
            void SetScreenUpdating(bool on) override { d.SetScreenUpdating(on); }
            void Activate() override { d.Activate(); }
        };
        return std::make_unique<View>(*active);
    }
};

}  // namespace mv::officeaddins::writer::testing
