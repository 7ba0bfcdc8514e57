#pragma once
// The window's command prompts: the text before a prompt's first line feed is
// the status-bar description of the command, the text after it the tooltip.
// Languages are the interface-language index (0 English, 1 Japanese,
// 2 Spanish; others count as English). Texts are UTF-8.

#include <string>
#include <string_view>

namespace mv::quick {

struct PromptRow {
    int first;
    int last;
    const char* text[3];
};
extern const PromptRow kPromptRows[];
extern const int kPromptRowCount;

// The prompt shown while the window is idle.
inline constexpr int kIdleMessageId = 57345;
// Status-bar controls: the engine chooser button and its options control.
inline constexpr int kEngineChooserButtonId = 813;
inline constexpr int kEngineOptionsControlId = 814;
// The status-bar pane showing the engine's state.
inline constexpr int kEngineStatePaneId = 23402;
// Tooltips are cut to this many characters.
inline constexpr std::size_t kTooltipLength = 79;

// The command's prompt; empty for a command without one.
std::string CommandPrompt(int id, int language);
// The part before the first line feed, or the whole prompt.
std::string PromptStatus(std::string_view prompt);
// The part after the first line feed (further line feeds included), at most
// kTooltipLength characters; empty when the prompt has no line feed.
std::string PromptTooltip(std::string_view prompt);
// The same of the command's prompt.
std::string StatusText(int id, int language);
std::string TooltipText(int id, int language);

// The state pane's text: state 0 no engine, 1 idle, 2 translating; an engine
// error shows "Error" unless there is no engine.
std::string EngineStateText(int state, bool engineError, int language);

}  // namespace mv::quick
