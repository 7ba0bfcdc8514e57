#pragma once
// The remembered display font of a text pane: loaded from the program's
// profile (HKCU\<profile key>\<section>) with the system's defaults, changed
// through the font dialog, saved back, and handed to rich-text panes as a
// character format. With the product type 1 (HKLM SOFTWARE\Merovance\TenzoIP
// ProductType) the font is fixed: the system font at 11 points, never read
// from or written to the profile.

#include <cstdint>
#include <functional>
#include <string>

#include <QTextCharFormat>

#include "clientbase/qt/fonts.h"

namespace mv::applet {

// A font as the profile keeps it: the framework's 60-byte logical font.
using LogFont = client::LogFontA;

inline constexpr std::uint32_t CFM_BOLD = 0x00000001;
inline constexpr std::uint32_t CFM_ITALIC = 0x00000002;
inline constexpr std::uint32_t CFM_CHARSET = 0x08000000;
inline constexpr std::uint32_t CFM_FACE = 0x20000000;
inline constexpr std::uint32_t CFM_SIZE = 0x80000000;
inline constexpr std::uint32_t CFE_BOLD = 0x00000001;
inline constexpr std::uint32_t CFE_ITALIC = 0x00000002;
inline constexpr std::uint8_t SHIFTJIS_CHARSET = 128;

// The character format of a rich-text pane (the platform's 60-byte form).
struct CharFormat {
    std::uint32_t cbSize = 60;
    std::uint32_t dwMask = 0;
    std::uint32_t dwEffects = 0;
    std::int32_t yHeight = 0;  // twips
    std::int32_t yOffset = 0;
    std::uint32_t crTextColor = 0;
    std::uint8_t bCharSet = 0;
    std::uint8_t bPitchAndFamily = 0;
    char szFaceName[32] = {};

    // The Qt format of the fields the mask names.
    QTextCharFormat ToQTextCharFormat() const;
};

// Shows the font dialog on `font` and `pointSize` (tenths of a point); on OK
// both hold the choice and the answer is true.
using FontChooser = std::function<bool(LogFont& font, int& pointSize)>;

class FontSettings {
public:
    // profileKey: the program's key below HKCU ("Software\Merovance\PiloExampleBrowser").
    explicit FontSettings(std::string profileKey);
    virtual ~FontSettings() = default;

    virtual bool ChooseFont(LogFont& font);
    virtual bool ChooseFontForCharFormat(CharFormat& format);
    virtual void Load();
    virtual bool Save();

    // Sets the section (null: "Font"), loads, and fills the format.
    void GetCharFormat(CharFormat& format, const char* section);

    void SetSection(std::string section) { section_ = std::move(section); }
    const std::string& Section() const { return section_; }
    const LogFont& Font() const { return font_; }
    int PointSize() const { return pointSize_; }

    // The dialog of every FontSettings in the process; empty puts back Qt's.
    static void SetFontChooser(FontChooser chooser);

private:
    void FillCharFormat(CharFormat& format) const;

    std::string profileKey_;
    std::string section_;
    bool loaded_ = false;
    bool saved_ = false;
    LogFont font_;
    int pointSize_ = 0;
};

// The system's default font as a logical font with its point size (tenths):
// Qt's general system font at the screen's logical resolution. False without
// a Qt GUI application.
bool SystemDefaultFont(LogFont& font, int& pointSize);

// The system's default Japanese face: FontPackage of the font association
// key, else "ＭＳ ゴシック".
std::string DefaultJapaneseFaceName();

// Copies a face name into the 32-byte field: at most 31 bytes, never half a character.
void SetFaceName(char (&field)[32], const std::string& name);

// a * b / c rounded half away from zero, as the platform's MulDiv; -1 when c is 0.
int MulDiv(int a, int b, int c);

}  // namespace mv::applet
