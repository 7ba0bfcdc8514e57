/*
 * Looks up command prompts by id and language, splits them into status and tooltip text, and
 * chooses the engine state text.
 */
#include "quick/window/command_prompts.h"

namespace mv::quick {
namespace {

int LanguageIndex(int language) { return language >= 0 && language <= 2 ? language : 0; }

// Cuts UTF-8 text after `count` characters, never inside one.
std::string FirstCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
        // Takes the lead byte, then the loop takes its continuation bytes (10xxxxxx). For "あb" and
        // a count of 1 this gives the three bytes of "あ".
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(text.substr(0, end));
}

const char* const kEngineStateTexts[3][3] = {
    {"No Translation Engine", "翻訳エンジンアンロード", "No hay máquina de traducción"},
    {"Idle", "待機中", "Inactivo"},
    {"Translating...", "翻訳中...", "Traduciendo..."},
};
const char* const kErrorTexts[3] = {"Error", "エラー", "Error"};

}  // namespace

std::string CommandPrompt(int id, int language) {
    // Ranges include both ends, and the first matching row wins, so row order matters if ranges
    // overlap.
    for (int i = 0; i < kPromptRowCount; ++i) {
        const PromptRow& row = kPromptRows[i];
        if (id >= row.first && id <= row.last) return row.text[LanguageIndex(language)];
    }
    return {};
}

// Without a line feed, find returns npos and substr keeps the whole prompt.
std::string PromptStatus(std::string_view prompt) { return std::string(prompt.substr(0, prompt.find('\n'))); }

std::string PromptTooltip(std::string_view prompt) {
    const std::size_t feed = prompt.find('\n');
    return feed == std::string_view::npos ? std::string() : FirstCharacters(prompt.substr(feed + 1), kTooltipLength);
}

std::string StatusText(int id, int language) { return PromptStatus(CommandPrompt(id, language)); }

std::string TooltipText(int id, int language) { return PromptTooltip(CommandPrompt(id, language)); }

std::string EngineStateText(int state, bool engineError, int language) {
    const int index = LanguageIndex(language);
    // Tested before the error, so a missing engine hides it. Below, states above 2 count as
    // translating.
    if (state <= 0) return kEngineStateTexts[0][index];
    if (engineError) return kErrorTexts[index];
    return kEngineStateTexts[state >= 2 ? 2 : 1][index];
}

}  // namespace mv::quick
