#pragma once
// How the engine chooser's menus name the languages of a pair.

#include <string>

namespace mv::client {

// The menu text of a language as a source ("From &English", "英語から(&E)",
// "Inglés") or a target ("To &Japanese", "日本語へ(&J)", "Japonés") in the
// user-interface language; a language without a label shows its own name.
std::string LanguageMenuLabel(const std::string& language, bool source, int uiLanguage);

}  // namespace mv::client
