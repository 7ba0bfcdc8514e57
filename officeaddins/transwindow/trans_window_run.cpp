/*
 * Cuts a text into paragraphs, hands each non-empty one to the translator given at construction
 * and joins the results with their original line ends. Progress is a position held between two
 * bounds. Starting a run clears the stop flag, which the translation then checks before and after
 * each translator call.
 */
#include "officeaddins/transwindow/trans_window_run.h"

#include <algorithm>

namespace mv::officeaddins {

void TransWindowRun::StartTranslation(std::int32_t length) {
    open_ = true;
    stopRequested_ = false;
    SetRange(0, std::max<std::int32_t>(length, 0));
    position_ = 0;
}

void TransWindowRun::SetRange(std::int32_t lower, std::int32_t upper) {
    lower_ = lower;
    // std::clamp needs lower <= upper, so a smaller upper is raised to lower.
    upper_ = std::max(lower, upper);
    position_ = std::clamp(position_, lower_, upper_);
}

void TransWindowRun::StepIt() { SetPos(position_ + step_); }

void TransWindowRun::SetPos(std::int32_t position) { position_ = std::clamp(position, lower_, upper_); }

std::int32_t TransWindowRun::ExecuteTranslation(const std::u16string& text) {
    std::u16string out;
    std::size_t start = 0;
    // The <= lets an empty text through once, which gives 1 and an empty result.
    while (start <= text.size()) {
        if (stopRequested_) return -1;
        // A paragraph ends at CR LF, CR or LF; its end is kept as it was.
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) end = text.size();
        std::size_t after = end;
        // CR LF counts as one end: in "a\r\nb" end is 1 and after is 3.
        if (after < text.size()) after += (text[after] == u'\r' && after + 1 < text.size() && text[after + 1] == u'\n') ? 2 : 1;
        const std::u16string paragraph = text.substr(start, end - start);
        const std::u16string separator = text.substr(end, after - end);
        std::u16string translation;
        if (!paragraph.empty() && !translator_(paragraph, translation)) return 0;
        if (stopRequested_) return -1;
        if (mode_ == kModeBilingual && !paragraph.empty()) {
            out += paragraph;
            out += separator.empty() ? u"\r\n" : separator;
            out += translation;
        } else {
            out += translation;
        }
        out += separator;
        // Counts UTF-16 units including the line end, and adds up over successive texts of one
        // run.
        SetPos(position_ + static_cast<std::int32_t>(after - start));
        if (after >= text.size()) break;
        start = after;
    }
    translated_ = std::move(out);
    return 1;
}

}  // namespace mv::officeaddins
