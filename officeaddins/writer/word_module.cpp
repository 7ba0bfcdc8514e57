/*
 * Walks the selection character by character, gathers text into a segment until a paragraph or
 * other control mark ends it, sends the segment to the translation window and writes the answer
 * back into the document. The segment's text and its pieces, the document ranges that text came
 * from, grow side by side: the text is what gets translated, the pieces decide where the result
 * goes. Result codes pass up unchanged through the walk, and the first one that isn't positive
 * ends the run. TranslateSelection frames all this by preparing the view and the window and
 * restoring both on success and on an office error.
 */
#include "officeaddins/writer/word_module.h"

#include <algorithm>
#include <array>

#include "platform/hosts/office/office_error.h"

namespace mv::officeaddins::writer {

namespace {

using office::WriterRange;
using office::WriterSelectionType;
namespace code = office::writer_code;

constexpr char16_t kNoDocument[] = u"開かれているドキュメントがありません。";
constexpr char16_t kSelectText[] = u"翻訳したい文章を選択してください。";
constexpr char16_t kBlockSelection[] = u"ブロック選択時には翻訳を実行することができません。";
constexpr char16_t kNotTranslatable[] = u"選択されたものは翻訳することができません。";
constexpr char16_t kWindowMissing[] =
    u"翻訳モジュールの起動に失敗しました。\r\n"
    u"テンゾ英和！ルリズ翻訳が正しくインストールされていることを確認してください。";
constexpr char16_t kParagraphTooLong[] =
    u"段落のサイズが大きすぎます。翻訳実行できる１段落のサイズは８Ｋバイトまでです。";
constexpr char16_t kRunFailed[] = u"翻訳処理中にエラーが発生しました。処理を中断します。";

constexpr char16_t kFieldMark[] = u"＃";
constexpr char16_t kSourceLabel[] = u"原文：";
// Breaks the line without ending the paragraph, so a translation stays in the paragraph of its
// source.
constexpr char16_t kLineBreak = 11;

// The word processor's symbol fonts, and the office's own.
constexpr std::array<std::u16string_view, 9> kSymbolFonts = {
    u"Webdings", u"Wingdings", u"Wingdings 2", u"Wingdings 3", u"Marlett",
    u"Monotype Sorts", u"MS Outlook", u"MT Extra", u"OpenSymbol",
};

}  // namespace

PiloAddinWordModule::PiloAddinWordModule(office::WriterApplication& application, WordTransWindow& window,
                                         WordMessages& messages)
    : application_(application), window_(window), messages_(messages) {}

// The whole name must match, case included.
bool PiloAddinWordModule::IsSymbolFont(const std::u16string& name) {
    return std::find(kSymbolFonts.begin(), kSymbolFonts.end(), name) != kSymbolFonts.end();
}

std::u16string PiloAddinWordModule::MakeProgressString(std::int16_t direction, bool bilingual) {
    std::u16string title = direction == kEnglishToJapanese ? u"英和翻訳中" : u"和英翻訳中";
    title += bilingual ? u"(対訳)" : u"(訳文のみ)";
    return title;
}

// The document is fetched before the run so that the same one is brought forward afterwards.
// Errors inside the walk are dealt with lower down; those caught here come from finding the
// document, checking the selection or activating the window.
void PiloAddinWordModule::TranslateClick(std::int16_t direction, bool bilingual) {
    try {
        std::unique_ptr<office::WriterDocument> active = application_.ActiveDocument();
        TranslateSelection(direction, bilingual);
        if (active) active->Activate();
    } catch (const office::OfficeError& e) {
        messages_.ReportAddinError(e.number(), e.what(), u"");
    }
}

bool PiloAddinWordModule::CheckSelection(std::u16string& message) {
    message.clear();
    std::unique_ptr<office::WriterDocument> document;
    if (application_.HasDocuments()) document = application_.ActiveDocument();
    if (!document) {
        message = kNoDocument;
        return false;
    }
    switch (document->SelectionType()) {
        case WriterSelectionType::None:
        case WriterSelectionType::InsertionPoint: message = kSelectText; return false;
        // Refused with an empty message, so the click ends without a box.
        case WriterSelectionType::Frame: return false;
        case WriterSelectionType::Block: message = kBlockSelection; return false;
        case WriterSelectionType::InlineShape:
        case WriterSelectionType::Shape: message = kNotTranslatable; return false;
        case WriterSelectionType::Normal:
        case WriterSelectionType::Column:
        case WriterSelectionType::Row: return true;
    }
    return false;
}

void PiloAddinWordModule::TranslateSelection(std::int16_t direction, bool bilingual) {
    std::u16string message;
    if (!CheckSelection(message)) {
        if (!message.empty()) messages_.ShowMessage(message);
        return;
    }
    // Nothing has been changed or acquired yet at this point, so a plain return is enough; from
    // here on, every way out goes through finish.
    if (!window_.CreateTransWindow(direction)) {
        messages_.ShowMessage(kWindowMissing);
        return;
    }
    if (direction == kEnglishToJapanese) window_.SetTransOutputMode(-1);
    direction_ = direction;
    bilingual_ = bilingual;

    // Declared outside the try block so that finish can still use them after an exception.
    std::unique_ptr<office::WriterDocument> document;
    bool showAllChanged = false;
    bool screenFrozen = false;
    bool savedShowAll = false;
    bool finished = false;
    // Stops the window and gives the view its setting back, once, whatever happened.
    auto finish = [&] {
        // If Collapse or Select throws after the normal call, the handler calls finish again; the
        // flag keeps the window from being stopped and released twice.
        if (finished) return;
        finished = true;
        window_.StopTransWindow();
        // The two view flags are set only after their calls succeeded, so a set flag also proves
        // that document is not null. Each restore swallows its own error, so that the window is
        // released in any case.
        if (screenFrozen) {
            try {
                document->SetScreenUpdating(true);
            } catch (const office::OfficeError&) {
            }
        }
        if (showAllChanged) {
            try {
                document->SetShowAll(savedShowAll);
            } catch (const office::OfficeError&) {
            }
        }
        window_.ReleaseTransWindow();
    };
    try {
        document = application_.ActiveDocument();
        if (!document) throw office::OfficeError(office::OfficeErrorKind::Disposed, "the document went away");
        savedShowAll = document->ShowAll();
        document->SetShowAll(true);
        showAllChanged = true;
        // Taken before anything is written, so that the cursor can be put at the start of the
        // former selection at the end.
        std::unique_ptr<WriterRange> remembered = document->SelectionRange();
        std::u16string title = MakeProgressString(direction, bilingual);
        // The length counts two bytes for each UTF-16 unit: 100 characters give 200.
        window_.ShowTransWindow(title, static_cast<std::int32_t>(remembered->Text().size() * 2));

        // Starts as done, so an empty list of cells ends without a message.
        std::int32_t result = 1;
        const WriterSelectionType type = document->SelectionType();
        std::vector<std::unique_ptr<WriterRange>> targets;
        if (type == WriterSelectionType::Column || type == WriterSelectionType::Row) {
            // Cell by cell, so that every cell is a segment of its own.
            targets = document->SelectionCells();
        } else {
            targets.push_back(document->SelectionRange());
        }
        document->SetScreenUpdating(false);
        screenFrozen = true;
        for (const auto& target : targets) {
            // Stops at the first cell that fails or that the user ends; translations already
            // written stay in the document.
            result = TranslateRange(*target);
            if (result <= 0) break;
        }

        finish();
        // -1 is the user's own stop and needs no message. -9 gets the paragraph size text, and
        // other results of 0 or below the general failure.
        if (result <= 0 && result != -1) {
            messages_.ShowMessage(result == kSegmentTooLong ? kParagraphTooLong : kRunFailed);
        }
        remembered->Collapse(true);
        remembered->Select();
    } catch (const office::OfficeError&) {
        finish();
        messages_.ShowMessage(kRunFailed);
    }
}

void PiloAddinWordModule::ResetSegment() {
    segmentText_.clear();
    pieces_.clear();
    pieceOpen_ = false;
    lastField_ = 0;
    atSegmentStart_ = true;
}

std::int32_t PiloAddinWordModule::TranslateRange(WriterRange& range) {
    try {
        fields_ = range.WholeStory()->Fields();
        ResetSegment();
        while (range.HasCharacters()) {
            std::unique_ptr<WriterRange> c = range.FirstCharacter();
            if (c->CharacterCode() == code::kParagraphEnd && c->EndsWhere(range)) break;
            // Steps past the character before the tests below, since their continue would
            // otherwise meet the same character forever.
            range.MoveStart();
            if (c->Hidden()) continue;
            // Skips leading symbols such as bullets. The start flag stays set, so several in a row
            // are skipped, and as they precede the first piece they survive the replacement. After
            // the first ordinary character, symbol fonts are treated as text.
            if (atSegmentStart_ && IsSymbolFont(c->FontName())) continue;
            atSegmentStart_ = false;
            const std::int32_t result = AppendCharacter(*c);
            if (result <= 0) return result;
        }
        // Sends what is left when the range ends without a control mark of its own; with an empty
        // segment this simply returns 1.
        return FlushSegment();
    } catch (const office::OfficeError&) {
        return kWalkFailed;
    }
}

// Extends the open piece to this character or starts a new one after a break. Hidden characters
// passed over in between don't close a piece, so they end up inside it.
void PiloAddinWordModule::JoinPiece(const WriterRange& character) {
    if (pieceOpen_) {
        pieces_.back()->SetEnd(character);
    } else {
        pieces_.push_back(character.Duplicate());
        pieceOpen_ = true;
    }
}

std::int32_t PiloAddinWordModule::AppendCharacter(const WriterRange& c) {
    for (std::size_t i = 0; i < fields_.size() && c.MayLieInField(); ++i) {
        if (c.InRange(*fields_[i])) {
            // A field adds one mark however long it is. lastField_ holds the index plus one, with
            // 0 for none: for three characters in field 0, the first finds 0, adds the mark and
            // stores 1, and the other two add nothing.
            if (lastField_ != i + 1) segmentText_ += kFieldMark;
            lastField_ = i + 1;
            ClosePiece();
            return 1;
        }
    }
    const bool englishToJapanese = direction_ == kEnglishToJapanese;
    const int characterCode = c.CharacterCode();
    if (characterCode >= 32) {
        std::u16string text = c.Text();
        // Changes only the text sent, not the document: the full-width space and the curly
        // apostrophe become their ASCII forms for English.
        if (englishToJapanese && text == u"\u3000") text = u" ";
        if (englishToJapanese && text == u"\u2019") text = u"'";
        segmentText_ += text;
        JoinPiece(c);
    } else if (characterCode == code::kTab) {
        segmentText_ += u' ';
        JoinPiece(c);
    } else if (characterCode == code::kLineBreak) {
        // Japanese lines are joined without a gap, as a break there usually falls inside a
        // sentence; for English the break is sent along.
        if (englishToJapanese) segmentText_ += u"\r\n";
        JoinPiece(c);
    } else if (characterCode == code::kObjectAnchor) {
        if (englishToJapanese) segmentText_ += u' ';
        ClosePiece();
    } else if (characterCode == code::kNoteAnchor || characterCode == code::kCommentAnchor) {
        // Adds nothing to the text but splits the pieces, which later makes FlushSegment keep the
        // source and its anchor.
        ClosePiece();
    } else {
        // Any other control code ends the segment. The result is saved first because the reset
        // must happen whether or not the flush worked.
        const std::int32_t result = FlushSegment();
        ResetSegment();
        return result;
    }
    // A segment already too long fails at its flush whatever follows: no
    // need to walk the rest of a huge paragraph first.
    if (segmentText_.size() > kMaxSegmentCharacters && !pieces_.empty()) return kSegmentTooLong;
    return 1;
}

std::int32_t PiloAddinWordModule::FlushSegment() {
    ClosePiece();
    // Without pieces there is no source text to replace or follow, for instance in a paragraph
    // holding just a field; that counts as done.
    if (segmentText_.empty() || pieces_.empty()) return 1;
    std::u16string translated;
    const std::int32_t result = TranslateSegmentText(segmentText_, translated);
    if (result <= 0) return result;

    // Spans from the first piece to the last, including whatever split them. Working on a
    // duplicate leaves the pieces as they were.
    std::unique_ptr<WriterRange> target = pieces_.front()->Duplicate();
    if (pieces_.size() > 1) target->SetEnd(*pieces_.back());
    if (bilingual_) {
        // Collapsed to its end, the range overwrites nothing and the translation follows the
        // source.
        target->Collapse(false);
        target->TypeText(kLineBreak + translated);
    } else if (pieces_.size() == 1) {
        target->TypeText(translated);
    } else {
        // The source keeps its fields, objects and marks: the translation goes before it.
        target->Collapse(true);
        // For "ab", a note and "cd", the window gets "abcd"; its translation, a line break and the
        // label then go before "ab", and the note stays in place.
        target->InsertBefore(translated + kLineBreak + kSourceLabel);
    }
    return result;
}

std::int32_t PiloAddinWordModule::TranslateSegmentText(const std::u16string& text, std::u16string& translated) {
    // Counted in UTF-16 units: 8192 still go through, 8193 do not.
    if (text.size() > kMaxSegmentCharacters) return kSegmentTooLong;
    // The window takes its text by non-const reference, so it works on a copy.
    std::u16string sent = text;
    const std::int32_t result = window_.TranslateByTransWindow(sent, translated);
    // The space keeps an English translation apart from whatever follows it.
    if (result > 0 && direction_ == kJapaneseToEnglish) translated += u' ';
    return result;
}

}  // namespace mv::officeaddins::writer
