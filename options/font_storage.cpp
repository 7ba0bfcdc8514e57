/*
 * Decides how a language's font reaches the shared preferences and strips a font down to what the
 * page lets the user choose. WriteFont compares with the language's default through
 * SameFontSettings, then deletes or writes the value.
 */
#include "options/font_storage.h"

#include <cstring>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/ui/code_page_names.h"

namespace mv::options {

bool SameFontSettings(const client::LogFontA& a, const client::LogFontA& b) {
    return a.lfStrikeOut == b.lfStrikeOut && a.lfUnderline == b.lfUnderline && a.lfItalic == b.lfItalic &&
           a.lfPitchAndFamily == b.lfPitchAndFamily && a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth &&
           a.lfWeight == b.lfWeight && std::strncmp(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0;
}

void WriteFont(const std::string& language, const client::LogFontA& font) {
    const client::LogFontA standard = client::GetSharedFontForLanguage(language, false);
    try {
        client::MVPrefsFile_FontPrefs prefs;
        if (SameFontSettings(font, standard)) {
            prefs.DeleteValue(language.c_str());
        } else {
            const auto bytes = client::PackLogFontA(font);
            prefs.WriteBinary(language.c_str(), bytes.data(), bytes.size());
        }
    } catch (const client::RegistryEntryNotFound&) {
    }
}

client::LogFontA NormalisedFont(const client::LogFontA& font) {
    // Height, weight, italic, underline, strike-out and face name carry over from the given font.
    client::LogFontA normal = font;
    normal.lfWidth = normal.lfEscapement = normal.lfOrientation = 0;
    normal.lfCharSet = client::kDefaultCharset;
    normal.lfOutPrecision = normal.lfClipPrecision = normal.lfQuality = normal.lfPitchAndFamily = 0;
    return normal;
}

}  // namespace mv::options
