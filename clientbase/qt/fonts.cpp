/*
 * Picks the font for text in a language and converts between the stored bytes, LogFontA and QFont.
 * GetSharedFontForLanguage takes a stored record of the right size; otherwise
 * DefaultFontForCharset joins the face won in FindBestFontForCharset to a size worked out from the
 * system font. The winner has the highest sum of FaceNameScore and Coverage, and Quality matters
 * when sums are equal. Installed fonts, screen resolution and the system font are read through
 * CurrentFontCatalog, so replacing the catalog changes the whole chain.
 */
#include "clientbase/qt/fonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/qt/font_faces_data.h"
#include "clientbase/ui/code_page_names.h"
#include "platform/win32/codepage.h"

namespace mv::client {

namespace {

constexpr int kNormalWeight = 400;

// a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    // A zero divisor yields -1 instead of a division fault.
    if (c == 0) return -1;
    // The product of two ints can exceed 32 bits, so it is formed in 64.
    const long long product = static_cast<long long>(a) * b;
    long long quotient = product / c;
    const long long remainder = product % c;
    // Division truncates toward zero, so a remainder of at least half the divisor pushes the
    // quotient one step further from zero. 11 * 96 / 72 is 14 remainder 48, and 96 >= 72 makes it
    // 15; 10 * 96 / 72 is 13 remainder 24 and stays 13.
    if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(c))) quotient += (product < 0) != (c < 0) ? -1 : 1;
    return static_cast<int>(quotient);
}

// Sets without a case are looked up as Latin; the default set matches families of every writing
// system, which the fallback in FindBestFontForCharset relies on.
QFontDatabase::WritingSystem WritingSystemOf(int charset) {
    switch (charset) {
        case kShiftJisCharset:
            return QFontDatabase::Japanese;
        case kHangulCharset:
            return QFontDatabase::Korean;
        case kChineseBig5Charset:
            return QFontDatabase::TraditionalChinese;
        case kArabicCharset:
            return QFontDatabase::Arabic;
        case kRussianCharset:
            return QFontDatabase::Cyrillic;
        case kDefaultCharset:
            return QFontDatabase::Any;
        default:
            return QFontDatabase::Latin;
    }
}

class QtFontCatalog : public FontCatalog {
public:
    std::vector<InstalledFont> FontsForCharset(int charset) const override {
        std::vector<InstalledFont> fonts;
        for (const QString& family : QFontDatabase::families(WritingSystemOf(charset))) {
            if (QFontDatabase::isPrivateFamily(family)) continue;
            const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
            InstalledFont font;
            font.face = family.toStdString();
            font.trueType = QFontDatabase::isSmoothlyScalable(family);
            font.japanese = systems.contains(QFontDatabase::Japanese);
            font.simplifiedChinese = systems.contains(QFontDatabase::SimplifiedChinese);
            font.korean = systems.contains(QFontDatabase::Korean);
            font.traditionalChinese = systems.contains(QFontDatabase::TraditionalChinese);
            font.variablePitch = !QFontDatabase::isFixedPitch(family);
            const QStringList styles = QFontDatabase::styles(family);
            // Slant and weight come from one representative style: Regular if the family has it or
            // lists no styles, else the first one listed. A family with only a bold style is thus
            // judged by its bold weight.
            const QString style = styles.contains("Regular") || styles.isEmpty() ? QString("Regular") : styles.first();
            font.italic = QFontDatabase::italic(family, style);
            const int weight = QFontDatabase::weight(family, style);
            // Qt reports a negative weight for a style it cannot find; 400 then counts as no
            // deviation in the tie-break.
            font.weight = weight > 0 ? weight : kNormalWeight;
            fonts.push_back(std::move(font));
        }
        return fonts;
    }

    LogFontA SystemFont() const override {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        LogFontA font;
        // pointSize() is -1 for a font whose size was set in pixels, so the resolved font is asked
        // instead.
        const int points = system.pointSize() > 0 ? system.pointSize() : QFontInfo(system).pointSize();
        // A negative height means character height in pixels, without internal leading: 9 points
        // at 96 dpi become -12.
        font.lfHeight = -MulDiv(points, LogPixelsY(), 72);
        font.SetFaceName(system.family().toStdString());
        return font;
    }

    int LogPixelsY() const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Adding 0.5 before the cast rounds to the nearest whole dpi. Without a screen, 96 keeps
        // the size conversions working.
        return screen ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
    }

    int MeasuredHeight(const LogFontA& font) const override {
        QFont qfont(QString::fromStdString(font.FaceName()));
        // Qt rejects pixel sizes below 1, and lfHeight is 0 in a default LogFontA.
        qfont.setPixelSize(std::max(1, font.lfHeight));
        return QFontMetrics(qfont).height();
    }
};

// Not owned: a catalog passed to SetFontCatalog must live until another one, or null, is set.
const FontCatalog* g_catalog = nullptr;

// The system font, read once per catalog.
LogFontA g_systemFont;

const LogFontA& CachedSystemFont() {
    // An empty face name marks the cache as unread, which is why SetFontCatalog resets it to a
    // blank LogFontA.
    if (g_systemFont.lfFaceName[0] == '\0') g_systemFont = CurrentFontCatalog().SystemFont();
    return g_systemFont;
}

// Counts the Asian scripts covered, with the script of the wanted set counted twice. A scalable
// font with Japanese alone scores 2 for Shift-JIS but 1 for Hangul; one with all four scores 6 for
// Big5, where both Chinese scripts earn the bonus. Sets other than Big5 and Hangul use the
// Japanese bonus.
int Coverage(const InstalledFont& font, int charset) {
    if (!font.trueType) return 0;
    const int j = font.japanese, s = font.simplifiedChinese, k = font.korean, t = font.traditionalChinese;
    int bonus = j;
    if (charset == kChineseBig5Charset) bonus = s + t;
    if (charset == kHangulCharset) bonus = k;
    return j + s + k + t + bonus;
}

// Ranges from -8 to 2 and serves only to break ties. An empty name or a leading '@', the Windows
// mark of a vertical-writing face, outweighs every other term.
int Quality(const InstalledFont& font) {
    int quality = 0;
    quality -= font.struckOut + font.underlined + font.italic;
    quality += font.trueType + font.variablePitch;
    if (font.face.empty() || font.face[0] == '@') quality -= 5;
    return quality;
}

int ScoreOfListedFace(const std::string& face, int charset, bool& listed) {
    // The -1 rows apply only when the set has no rows at all; a face missing from a set that does
    // have rows is not looked up there. `listed` tells a listed score of 0 from no entry.
    const bool setHasRows = std::any_of(font_faces::kScores, font_faces::kScores + font_faces::kScoreCount,
                                        [&](const font_faces::FaceScore& row) { return row.charset == charset; });
    const int wanted = setHasRows ? charset : -1;
    for (int i = 0; i < font_faces::kScoreCount; ++i) {
        const font_faces::FaceScore& row = font_faces::kScores[i];
        if (row.charset == wanted && face == row.face) {
            listed = true;
            return row.score;
        }
    }
    listed = false;
    return 0;
}

}  // namespace

std::string LogFontA::FaceName() const { return std::string(lfFaceName, strnlen(lfFaceName, sizeof lfFaceName)); }

void LogFontA::SetFaceName(const std::string& face) {
    // Clearing the whole buffer guarantees the terminating NUL and leaves no bytes of a longer
    // earlier name in the stored record.
    std::memset(lfFaceName, 0, sizeof lfFaceName);
    std::memcpy(lfFaceName, face.data(), std::min(face.size(), sizeof lfFaceName - 1));
}

const FontCatalog& CurrentFontCatalog() {
    static const QtFontCatalog qtCatalog;
    return g_catalog ? *g_catalog : qtCatalog;
}

void SetFontCatalog(const FontCatalog* catalog) {
    g_catalog = catalog;
    g_systemFont = LogFontA{};
}

int FaceNameScore(const std::string& face, int charset) {
    bool listed = false;
    int score = ScoreOfListedFace(face, charset, listed);
    // An installed stand-in scores as the best Windows face it stands for.
    for (int i = 0; i < font_faces::kCounterpartCount; ++i) {
        if (face != font_faces::kCounterparts[i].installedFace) continue;
        bool counterpartListed = false;
        const int counterpartScore =
            ScoreOfListedFace(font_faces::kCounterparts[i].windowsFace, charset, counterpartListed);
        // One installed face may stand for several Windows faces, so the highest score wins,
        // including over the face's own row. An unlisted face takes the first listed counterpart's
        // score even if it is negative.
        if (counterpartListed && (!listed || counterpartScore > score)) {
            score = counterpartScore;
            listed = true;
        }
    }
    // With Coverage added, an unlisted '@' face that has only Japanese reaches -5 + 2 = -3, below
    // the starting best of -1, so it cannot be chosen.
    if (!listed && charset == kShiftJisCharset && !face.empty() && face[0] == '@') return -5;
    return score;
}

LogFontA FindBestFontForCharset(int charset) {
    int bestWeight = kNormalWeight;
    // Only a sum of 0 or more can win: a sum of -1 ties, but no weight is nearer to 400 than the
    // starting 400.
    int bestScore = -1;
    int bestQuality = 0;
    bool found = false;
    LogFontA best;
    for (const InstalledFont& font : CurrentFontCatalog().FontsForCharset(charset)) {
        const int score = FaceNameScore(font.face, charset) + Coverage(font, charset);
        const int quality = Quality(font);
        bool replace = score > bestScore;
        if (!replace && score == bestScore) {
            // On equal sums a later font must meet all three conditions: no lower quality, a
            // weight strictly nearer 400, and a name that does not sort after the current one. Of
            // two fonts at weight 400, the earlier stays.
            replace = quality >= bestQuality &&
                      std::abs(font.weight - kNormalWeight) < std::abs(bestWeight - kNormalWeight) &&
                      std::strcmp(best.lfFaceName, font.face.c_str()) >= 0;
        }
        if (!replace) continue;
        best = LogFontA{};
        best.lfWeight = font.weight;
        best.lfItalic = font.italic;
        best.lfUnderline = font.underlined;
        best.lfStrikeOut = font.struckOut;
        best.lfCharSet = static_cast<std::uint8_t>(charset);
        best.SetFaceName(font.face);
        bestWeight = font.weight;
        bestScore = score;
        bestQuality = quality;
        found = true;
    }
    // The second search uses the default set, so the recursion ends there. Its result carries that
    // set in lfCharSet, and the face name is empty if nothing qualified.
    if (!found && charset != kDefaultCharset) return FindBestFontForCharset(kDefaultCharset);
    return best;
}

std::int16_t FontPointSize(const LogFontA& font) {
    const FontCatalog& catalog = CurrentFontCatalog();
    const int dpi = catalog.LogPixelsY();
    // Negative heights convert directly, so -12 at 96 dpi gives 9 points. Zero and positive
    // heights are measured through the catalog first.
    if (font.lfHeight < 0) return static_cast<std::int16_t>(MulDiv(-font.lfHeight, 72, dpi));
    return static_cast<std::int16_t>(MulDiv(catalog.MeasuredHeight(font), 72, dpi));
}

LogFontA DefaultFontForCharset(int charset) {
    const LogFontA found = FindBestFontForCharset(charset);
    // The limits apply in points, before scaling. A 9 point system font gives 11, which at 96 dpi
    // is 14.67 pixels and is stored as -15.
    const int size = std::clamp(FontPointSize(CachedSystemFont()) + 2, 8, 14);
    LogFontA font;
    font.lfHeight = -MulDiv(size, CurrentFontCatalog().LogPixelsY(), 72);
    font.lfCharSet = found.lfCharSet;
    std::memcpy(font.lfFaceName, found.lfFaceName, sizeof font.lfFaceName);
    return font;
}

std::array<std::uint8_t, 60> PackLogFontA(const LogFontA& font) {
    std::array<std::uint8_t, 60> bytes{};
    std::size_t at = 0;
    for (std::int32_t value : {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight}) {
        const auto bits = static_cast<std::uint32_t>(value);
        // Shifting fixes the byte order whatever the host's: -12 is written as F4 FF FF FF. The
        // fields fill 20 + 8 + 32 = 60 bytes.
        for (int shift = 0; shift < 32; shift += 8) bytes[at++] = static_cast<std::uint8_t>(bits >> shift);
    }
    for (std::uint8_t value : {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
                               font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        bytes[at++] = value;
    std::memcpy(bytes.data() + at, font.lfFaceName, sizeof font.lfFaceName);
    return bytes;
}

// The caller must supply at least 60 readable bytes; no length is checked here.
LogFontA UnpackLogFontA(const std::uint8_t* bytes) {
    LogFontA font;
    std::size_t at = 0;
    for (std::int32_t* field : {&font.lfHeight, &font.lfWidth, &font.lfEscapement, &font.lfOrientation, &font.lfWeight}) {
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) bits |= static_cast<std::uint32_t>(bytes[at++]) << shift;
        *field = static_cast<std::int32_t>(bits);
    }
    for (std::uint8_t* field : {&font.lfItalic, &font.lfUnderline, &font.lfStrikeOut, &font.lfCharSet,
                                &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality, &font.lfPitchAndFamily})
        *field = bytes[at++];
    std::memcpy(font.lfFaceName, bytes + at, sizeof font.lfFaceName);
    font.lfFaceName[sizeof font.lfFaceName - 1] = '\0';
    return font;
}

LogFontA GetSharedFontForLanguage(const std::string& language, bool useStored) {
    if (useStored) {
        MVPrefsFile_FontPrefs prefs;
        std::vector<BYTE> bytes;
        // The size test meets UnpackLogFontA's precondition. A missing value or one of another
        // length falls through to the default font.
        if (prefs.ReadBinary(language.c_str(), bytes) && bytes.size() == sizeof(LogFontA)) {
            return UnpackLogFontA(bytes.data());
        }
    }
    return DefaultFontForCharset(CharsetForLanguage(language));
}

LogFontA GetSharedFontForLanguage(const std::u16string& language, bool useStored) {
    return GetSharedFontForLanguage(ToNarrow(language, CP_ACP), useStored);
}

QFont QFontFromLogFont(const LogFontA& font) {
    QFont qfont(QString::fromStdString(font.FaceName()));
    // Either sign is used as a pixel size, and a height of 0 keeps Qt's default size.
    if (font.lfHeight < 0) {
        qfont.setPixelSize(-font.lfHeight);
    } else if (font.lfHeight > 0) {
        qfont.setPixelSize(font.lfHeight);
    }
    // Weight 0 leaves Qt's default; others are held to 1 to 1000, the range Qt accepts.
    if (font.lfWeight > 0) qfont.setWeight(static_cast<QFont::Weight>(std::clamp<int>(font.lfWeight, 1, 1000)));
    qfont.setItalic(font.lfItalic != 0);
    qfont.setUnderline(font.lfUnderline != 0);
    qfont.setStrikeOut(font.lfStrikeOut != 0);
    return qfont;
}

}  // namespace mv::client
