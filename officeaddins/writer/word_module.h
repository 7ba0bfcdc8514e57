#pragma once
// PiloAddinWordModule: one translation run of the word processor's add-in.
// The selection is walked character by character; each paragraph or cell
// goes to the translation window as soon as it ends, and its translation is
// written over the source ("訳のみ") or after it on a new line of the same
// paragraph ("対訳"). Fields, objects, notes and comments stay where they are:
// a segment they split keeps its source, the translation going before it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "officeaddins/writer/word_trans_window.h"
#include "platform/hosts/office/writer_model.h"

namespace mv::officeaddins::writer {

inline constexpr std::int16_t kEnglishToJapanese = 0;
inline constexpr std::int16_t kJapaneseToEnglish = 1;

// Result codes of the walk: above 0 done, -1 ended by the user in the window.
inline constexpr std::int32_t kWalkFailed = -2;
inline constexpr std::int32_t kSegmentTooLong = -9;
inline constexpr std::size_t kMaxSegmentCharacters = 8192;

class PiloAddinWordModule {
public:
    PiloAddinWordModule(office::WriterApplication& application, WordTransWindow& window, WordMessages& messages);

    // The click of a translation button, after the output mode was read:
    // the run, then the document's window brought forward again. An office
    // failure goes to the add-in's error box.
    void TranslateClick(std::int16_t direction, bool bilingual);

    // One run; shows its own messages.
    void TranslateSelection(std::int16_t direction, bool bilingual);
    // True to go on; otherwise `message` is what to show (possibly nothing).
    bool CheckSelection(std::u16string& message);
    std::int32_t TranslateRange(office::WriterRange& range);
    std::int32_t AppendCharacter(const office::WriterRange& character);
    std::int32_t FlushSegment();
    std::int32_t TranslateSegmentText(const std::u16string& text, std::u16string& translated);
    static std::u16string MakeProgressString(std::int16_t direction, bool bilingual);

    static bool IsSymbolFont(const std::u16string& name);

private:
    void ResetSegment();
    void JoinPiece(const office::WriterRange& character);
    void ClosePiece() { pieceOpen_ = false; }

    office::WriterApplication& application_;
    WordTransWindow& window_;
    WordMessages& messages_;

    // The request of the run under way.
    std::int16_t direction_ = kEnglishToJapanese;
    bool bilingual_ = false;

    // One TranslateRange call: the story's field anchors and the segment.
    std::vector<std::unique_ptr<office::WriterRange>> fields_;
    std::u16string segmentText_;
    std::vector<std::unique_ptr<office::WriterRange>> pieces_;
    bool pieceOpen_ = false;
    std::size_t lastField_ = 0;
    bool atSegmentStart_ = true;
};

}  // namespace mv::officeaddins::writer
