#pragma once
// The preferences editor's description of itself, and the start of its
// two-language user interface: the framework's texts, alerts and file-error
// reports come in English or Japanese only, so every other language the
// common preferences or the locale name means English here.

#include <string>

#include "clientbase/qt/application_info.h"

namespace mv::options {

inline constexpr char kApplicationName[] = "TenzoOptions";  // string 100

// The sheet's caption, which is the program's title, in the language.
std::string SheetCaption(int uiLanguage);

class TenzoOptionsInfo : public client::ApplicationInfo {
public:
    TenzoOptionsInfo() = default;
    std::string ApplicationName() const override { return kApplicationName; }
    std::string DisplayTitle() const override;
};

// Settles the process's user-interface language from the common preferences
// as the framework does ("UseOSUserDefaultUILanguage" set: the locale, else
// "CurrentUILanguage"), but to 0 or 1 only. Returns the index it set.
int SettleEditorUILanguage();

}  // namespace mv::options
