/*
 * Converts one remembered font between Qt's QFont, the logical font stored in the registry and the
 * character format of rich-text panes. Load starts from SystemDefaultFont, or FallbackFont without
 * a GUI application, and lays the Profile's values over it. The choose methods pass copies of
 * font_ and pointSize_ through the process-wide chooser and take over a result only when it is
 * confirmed. FillCharFormat then derives the pane's format from the two members. loaded_ lets Load
 * do its work once, and saved_ keeps Save from writing again until a choice is confirmed.
 */
#include "examples/applet/qt/font_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QScreen>

#include "examples/applet/registry_helpers.h"
#include "platform/win32/errors.h"
#include "platform/win32/registry.h"

namespace mv::applet {

namespace {

constexpr char kFontAssociationKey[] = "System\\CurrentControlSet\\control\\FontAssoc\\Associated DefaultFonts";
constexpr char kDefaultJapaneseFace[] = "ＭＳ ゴシック";

// Falls back to 96 when there is no screen or the resolution rounds to zero, so callers can divide
// by the result.
int ScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 0;
    return dpi > 0 ? dpi : 96;
}

// Qt's font database, screens and dialogs need a QGuiApplication. With no application, or only a
// QCoreApplication, the cast gives null and callers take their path without Qt.
bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// A positive point size, in tenths, wins over lfHeight; otherwise the height's magnitude is used
// as pixels. If both are zero, Qt's default size stays.
QFont QtFont(const LogFont& font, int pointSize) {
    QFont qt(QString::fromUtf8(font.lfFaceName));
    if (pointSize > 0) {
        qt.setPointSizeF(pointSize / 10.0);
    } else if (font.lfHeight != 0) {
        qt.setPixelSize(std::abs(font.lfHeight));
    }
    // Qt accepts weights from 1 to 1000; zero or a negative weight becomes the normal 400.
    qt.setWeight(static_cast<QFont::Weight>(font.lfWeight > 0 ? std::clamp(font.lfWeight, 1, 1000) : 400));
    qt.setItalic(font.lfItalic != 0);
    qt.setUnderline(font.lfUnderline != 0);
    qt.setStrikeOut(font.lfStrikeOut != 0);
    return qt;
}

// The logical font of a Qt font: the cell height is negative (character height).
void FromQtFont(const QFont& qt, LogFont& font, int& pointSize) {
    font = LogFont{};
    // pointSizeF is -1 for a font sized in pixels, so the size is then worked out from the pixels:
    // 16 pixels at 96 dpi are 12 points, giving lfHeight -16 and pointSize 120.
    const double points = qt.pointSizeF() > 0 ? qt.pointSizeF() : qt.pixelSize() * 72.0 / ScreenDpi();
    font.lfHeight = -static_cast<std::int32_t>(std::lround(points * ScreenDpi() / 72.0));
    font.lfWeight = qt.weight();
    font.lfItalic = qt.italic() ? 1 : 0;
    font.lfUnderline = qt.underline() ? 1 : 0;
    font.lfStrikeOut = qt.strikeOut() ? 1 : 0;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfPitchAndFamily = qt.fixedPitch() ? 0x31 : 0x22;
    SetFaceName(font.lfFaceName, qt.family().toStdString());
    pointSize = static_cast<int>(std::lround(points * 10));
}

// Both arguments are written only after OK; on cancel, or without a GUI application, they keep
// their values.
bool ChooseWithQt(LogFont& font, int& pointSize) {
    if (!HaveGuiApplication()) return false;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, QtFont(font, pointSize));
    if (!ok) return false;
    FromQtFont(chosen, font, pointSize);
    return true;
}

// Guards the function object returned by Chooser(). Hold it for every read or assignment through
// that reference.
std::mutex chooserMutex;
FontChooser& Chooser() {
    static FontChooser chooser = ChooseWithQt;
    return chooser;
}

bool Choose(LogFont& font, int& pointSize) {
    FontChooser chooser;
    {
        // The chooser is copied under the lock and called after its release. A modal dialog thus
        // never blocks SetFontChooser, and a chooser may itself call SetFontChooser without
        // deadlocking on this non-recursive mutex.
        std::lock_guard lock(chooserMutex);
        chooser = Chooser();
    }
    return chooser(font, pointSize);
}

// The all-zero font with the Part's fallback fields.
LogFont FallbackFont() {
    LogFont font;
    font.lfWeight = 400;
    font.lfPitchAndFamily = 0x31;
    font.lfCharSet = SHIFTJIS_CHARSET;
    SetFaceName(font.lfFaceName, DefaultJapaneseFaceName());
    return font;
}

// The program's profile: integers as DWORDs, texts as strings.
class Profile {
public:
    Profile(const std::string& key, const std::string& section, bool write) {
        const std::string path = key + "\\" + section;
        // Writing creates the key if it is missing; reading only opens it, so loading settings
        // leaves no empty key behind.
        if (write) {
            RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        } else {
            RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key_);
        }
    }
    ~Profile() {
        if (key_) RegCloseKey(key_);
    }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    int GetInt(const char* name, int fallback) const {
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof value;
        // A missing value, another type or another size all give the fallback, so a damaged entry
        // affects only its own field.
        if (!key_ || RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != 0 ||
            type != REG_DWORD || size != sizeof value) {
            return fallback;
        }
        // Negative heights survive the trip through the unsigned DWORD: -13 is stored as
        // 4294967283 and cast back to -13.
        return static_cast<int>(value);
    }
    std::string GetString(const char* name, const std::string& fallback) const {
        std::string value;
        if (!key_ || !ReadRegistryString(key_, "", name, value)) return fallback;
        return value;
    }
    void WriteInt(const char* name, int value) {
        const DWORD stored = static_cast<DWORD>(value);
        if (key_) RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof stored);
    }
    void WriteString(const char* name, const std::string& value) {
        if (key_) {
            RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
        }
    }

private:
    HKEY key_ = nullptr;
};

}  // namespace

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long product = static_cast<long long>(a) * b;
    // Adding half the divisor to the magnitude before dividing rounds halves away from zero: 7 * 1
    // / 2 gives (7 + 1) / 2 = 4, and -7 gives -4. The product is formed in 64 bits, so it cannot
    // overflow.
    const long long half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

void SetFaceName(char (&field)[32], const std::string& name) {
    // The 32nd byte stays free for the terminating zero. A name of eleven three-byte characters
    // has 33 bytes: the cut at 31 falls inside the last character, so the length backs off to 30
    // and ten whole characters remain.
    std::size_t length = std::min<std::size_t>(name.size(), 31);
    // Back off to the start of a UTF-8 character.
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name.data(), length);
}

std::string DefaultJapaneseFaceName() {
    std::string face;
    if (ReadRegistryString(HKEY_LOCAL_MACHINE, kFontAssociationKey, "FontPackage", face)) return face;
    return kDefaultJapaneseFace;
}

bool SystemDefaultFont(LogFont& font, int& pointSize) {
    if (!HaveGuiApplication()) return false;
    int ignored = 0;
    FromQtFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), font, ignored);
    // FromQtFont gives a negative height, while this function reports a positive one. The point
    // size is recomputed from it in whole points: 10 points at 96 dpi become height 13, and
    // MulDiv(13, 72, 96) * 10 gives 100.
    if (font.lfHeight < 0) font.lfHeight = -font.lfHeight;
    pointSize = MulDiv(font.lfHeight, 72, ScreenDpi()) * 10;
    return true;
}

// Fields outside the mask stay unset, so merging the result leaves those properties of the text
// alone. A masked effect that is off is set explicitly, which lets it remove bold or italic.
QTextCharFormat CharFormat::ToQTextCharFormat() const {
    QTextCharFormat format;
    if (dwMask & CFM_FACE) format.setFontFamilies({QString::fromUtf8(szFaceName)});
    if (dwMask & CFM_SIZE) format.setFontPointSize(yHeight / 20.0);
    if (dwMask & CFM_BOLD) format.setFontWeight((dwEffects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
    if (dwMask & CFM_ITALIC) format.setFontItalic((dwEffects & CFE_ITALIC) != 0);
    return format;
}

FontSettings::FontSettings(std::string profileKey) : profileKey_(std::move(profileKey)) {}

void FontSettings::SetFontChooser(FontChooser chooser) {
    std::lock_guard lock(chooserMutex);
    Chooser() = chooser ? std::move(chooser) : FontChooser(ChooseWithQt);
}

void FontSettings::Load() {
    if (loaded_) return;
    const bool fixed = ReadProductType() == 1;
    if (!SystemDefaultFont(font_, pointSize_)) {
        font_ = FallbackFont();
        pointSize_ = 100;
        // Ten points at 96 dpi are 13.3 pixels, rounded to 13; the sign marks a character height.
        // The pair 110 and -15 below follows in the same way from 14.7.
        font_.lfHeight = -13;
    }
    if (fixed) {
        pointSize_ = 110;
        font_.lfHeight = -15;
    } else {
        // Each current value serves as its own fallback, so a profile holding only some entries
        // changes just those and keeps the defaults for the rest.
        const Profile profile(profileKey_, section_.empty() ? "Font" : section_, false);
        pointSize_ = profile.GetInt("PointSize", pointSize_);
        font_.lfHeight = profile.GetInt("Height", font_.lfHeight);
        font_.lfWeight = profile.GetInt("Weight", font_.lfWeight);
        font_.lfItalic = static_cast<std::uint8_t>(profile.GetInt("Italic", font_.lfItalic));
        font_.lfUnderline = static_cast<std::uint8_t>(profile.GetInt("Underline", font_.lfUnderline));
        font_.lfPitchAndFamily = static_cast<std::uint8_t>(profile.GetInt("PitchAndFamily", font_.lfPitchAndFamily));
        font_.lfCharSet = static_cast<std::uint8_t>(profile.GetInt("CharSet", font_.lfCharSet));
        // GetString returns a separate string, so SetFaceName can clear the field without wiping
        // the name it is about to copy.
        SetFaceName(font_.lfFaceName, profile.GetString("FaceName", font_.lfFaceName));
    }
    loaded_ = true;
}

// Call Load first: saved_ starts out false, so the first Save writes whatever font_ and pointSize_
// hold, even if nothing was chosen. The answer is false when the product type fixes the font.
bool FontSettings::Save() {
    if (saved_) return true;
    if (ReadProductType() == 1) return false;
    Profile profile(profileKey_, section_.empty() ? "Font" : section_, true);
    profile.WriteInt("Height", font_.lfHeight);
    profile.WriteInt("Weight", font_.lfWeight);
    profile.WriteInt("Italic", font_.lfItalic);
    profile.WriteInt("Underline", font_.lfUnderline);
    profile.WriteInt("PitchAndFamily", font_.lfPitchAndFamily);
    profile.WriteInt("CharSet", font_.lfCharSet);
    profile.WriteString("FaceName", font_.lfFaceName);
    profile.WriteInt("PointSize", pointSize_);
    saved_ = true;
    return true;
}

bool FontSettings::ChooseFont(LogFont& font) {
    // The caller's font is replaced before the dialog opens, so after a cancel it holds the
    // current font and not its earlier contents.
    font = font_;
    int pointSize = pointSize_;
    if (!Choose(font, pointSize)) return false;
    font_ = font;
    // A confirmed change is written by the next Save, however many came before.
    saved_ = false;
    return true;
}

// On cancel neither the members nor the format are touched. On OK the format is filled from the
// members just updated.
bool FontSettings::ChooseFontForCharFormat(CharFormat& format) {
    LogFont font = font_;
    int pointSize = pointSize_;
    if (!Choose(font, pointSize)) return false;
    font_ = font;
    pointSize_ = pointSize;
    saved_ = false;
    FillCharFormat(format);
    return true;
}

void FontSettings::GetCharFormat(CharFormat& format, const char* section) {
    // The section has to be set before Load, which builds the profile path from it.
    section_ = section ? section : "Font";
    Load();
    FillCharFormat(format);
}

void FontSettings::FillCharFormat(CharFormat& format) const {
    format = CharFormat{};
    format.cbSize = 60;
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_CHARSET | CFM_FACE | CFM_SIZE;
    // Bold is reported for a weight of exactly 700 only.
    format.dwEffects = (font_.lfWeight == 700 ? CFE_BOLD : 0) | (font_.lfItalic ? CFE_ITALIC : 0);
    // Tenths of a point to twips, at 20 twips a point: 100 becomes 200, which ToQTextCharFormat
    // divides by 20 to get 10 points.
    format.yHeight = pointSize_ * 2;
    format.bCharSet = font_.lfCharSet;
    format.bPitchAndFamily = font_.lfPitchAndFamily;
    SetFaceName(format.szFaceName, font_.lfFaceName);
}

}  // namespace mv::applet
