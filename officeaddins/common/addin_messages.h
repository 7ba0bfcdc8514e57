#pragma once
// The add-ins' message boxes and their error box (ReportAddinError). Every
// box is also written, with its title, to "OfficeAddins.log" in the user data
// folder: a headless office cancels boxes, and the log keeps what was said.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "officeaddins/common/addin_identity.h"

namespace mv::officeaddins {

enum class MessageIcon { None, Information, Warning, Error };

// What a failure that reached an add-in operation carries.
struct AddinError {
    std::int32_t number = 0;
    std::u16string description;
};

// Errors of our own code that have no number of their own.
inline constexpr std::int32_t kInternalErrorNumber = 440;
inline constexpr std::int32_t kCaretInMailHeaderError = 4605;

// An office error keeps its number; anything else is 440 with its text.
AddinError AddinErrorOf(const std::exception& error);

// The error box's text for this add-in.
std::u16string ReportAddinErrorText(const AddinIdentity& identity, const AddinError& error, std::u16string_view place);

// Shows a box (OK only) through the current presenter after logging it.
void ShowAddinMessage(std::u16string_view text, MessageIcon icon, std::u16string_view title = kAddinMessageTitle);
// The add-in's error box; `place` is the operation that failed, or empty.
void ReportAddinError(const AddinIdentity& identity, const AddinError& error, std::u16string_view place);
void ReportAddinError(const AddinIdentity& identity, const std::exception& error, std::u16string_view place);

// Shows boxes in the host; the default shows nothing (only the log).
using MessagePresenter = std::function<void(std::u16string_view title, std::u16string_view text, MessageIcon icon)>;
// An empty presenter puts back the default one.
void SetAddinMessagePresenter(MessagePresenter presenter);

inline constexpr char kAddinLogName[] = "OfficeAddins.log";
// The log's path, or empty when the user data folder is not known.
std::string AddinLogPath();

}  // namespace mv::officeaddins
