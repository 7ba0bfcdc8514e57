/*
 * Lets the user pick a font for each listed language and shows a sample sentence in it.
 * LoadFromPreferences finds the controls and fills the lists, and the handlers depend on it having
 * run. current_ is the font being edited and lastSelected_ the row it belongs to; a change of row
 * stores the one before loading the next. The face, size and default handlers change current_ and
 * call UpdateControls, which brings the controls and the sample into line. Stored fonts go into
 * fonts_ and through WriteFont into the preferences.
 */
#include "options/font_options.h"

#include <algorithm>
#include <cstring>

#include <QComboBox>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/engine/engine_locator_wrapper.h"
#include "clientbase/qt/dialog_template.h"
#include "options/font_storage.h"
#include "options/options_report.h"
#include "options/sample_text_view.h"
#include "platform/win32/codepage.h"
#include "webproxy/page/code_pages.h"

namespace mv::client {
const DialogTemplateTable& OptionsDialogTemplates();
}

namespace mv::options {

namespace {

constexpr const char* kEnglishSample = "The quick brown fox jumped over the lazy dog";

// Each sentence as the bytes of its language's code page.
struct Sample {
    const char* language;
    const char* bytes;
};
// The bytes must be in the code page that CodePageForLanguageName gives for the language, as
// SampleTextFor decodes them with it. Some literals are split after an escape because a hex escape
// takes in every hex digit that follows: without the split, \xFC would swallow the b and e of
// "ber".
const Sample kSamples[] = {
    // 這是中國的本文的一個例子。 (Big5)
    {"Chinese", "\xB3\x6F\xAC\x4F\xA4\xA4\xB0\xEA\xAA\xBA\xA5\xBB\xA4\xE5\xAA\xBA\xA4\x40\xAD\xD3\xA8\xD2\xA4\x6C\xA1\x43"},
    {"Arabic", "Arabic sample text"},
    {"English", kEnglishSample},
    // The Latin sentences in Windows-1252.
    {"German", "Der schnelle braune Fuchs sprang \xFC" "ber den faulen Hund"},
    {"French", "Le renard brun rapide a saut\xE9 sur le chien paresseux"},
    {"Italian", "La volpe marrone e rapida salt\xF2 sul cane pigro"},
    // このフォントを使った場合の日本語表示 (Shift-JIS)
    {"Japanese", "\x82\xB1\x82\xCC\x83\x74\x83\x48\x83\x93\x83\x67\x82\xF0\x8E\x67\x82\xC1\x82\xBD\x8F\xEA\x8D\x87\x82"
                 "\xCC\x93\xFA\x96\x7B\x8C\xEA\x95\x5C\x8E\xA6"},
    // 이것이 약간의 한국(의) 견본입니다 텍스트 (code page 949)
    {"Korean", "\xC0\xCC\xB0\xCD\xC0\xCC\x20\xBE\xE0\xB0\xA3\xC0\xC7\x20\xC7\xD1\xB1\xB9\x28\xC0\xC7\x29\x20\xB0\xDF\xBA"
               "\xBB\xC0\xD4\xB4\xCF\xB4\xD9\x20\xC5\xD8\xBD\xBA\xC6\xAE"},
    {"Portuguese", "A raposa marrom r\xE1pida pulou o cachorro pregui\xE7oso"},
    {"Russian", "Russian sample text"},
    {"Spanish", "Jovencillo emponzo\xF1" "ado de whisky, \xA1qu\xE9 figurota exhibe!"},
};

struct DisplayName {
    const char* language;
    const char* japanese;
};
const DisplayName kDisplayNames[] = {
    {"English", "英語"},         {"Japanese", "日本語"},       {"Spanish", "スペイン語"}, {"Korean", "韓国語"},
    {"Arabic", "アラビア語"},    {"French", "フランス語"},     {"German", "ドイツ語"},     {"Chinese", "中国語"},
    {"Russian", "ロシア語"},     {"Italian", "イタリア語"},    {"Portuguese", "ポルトガル語"},
    {"PigLatin", "ピグラテン"},
};

const char* const kCodePageMissing[] = {
    "The codepage needed to display this language is not installed.",
    "この言語を表示するのに必要なコードページがインストールされていません。",
};

// The first conversion call returns the size needed, the second fills the buffer. The length
// leaves out the terminating NUL, so the result holds none. Empty or unconvertible bytes give an
// empty string.
std::u16string FromCodePage(int codePage, const char* bytes) {
    const int length = static_cast<int>(std::strlen(bytes));
    if (length == 0) return {};
    const UINT page = static_cast<UINT>(codePage);
    const int size = MultiByteToWideChar(page, 0, bytes, length, nullptr, 0);
    if (size <= 0) return {};
    std::u16string text(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(page, 0, bytes, length, text.data(), size);
    return text;
}

std::string UILanguageName(int uiLanguage) { return uiLanguage == 1 ? "Japanese" : "English"; }

// Returns its argument so that the registration can run inside the base class initialiser, before
// the base receives the template number.
int Registered(int dialog) {
    RegisterOptionsDialogs();
    return dialog;
}

// Exceptions from the locator are not caught here and leave LoadFromPreferences as well.
std::pair<std::vector<std::string>, std::vector<std::string>> LocatorLanguages() {
    client::EngineLocatorWrapper locator;
    auto sources = locator.SourceLanguagesA(1);
    return {std::move(sources), locator.TargetLanguagesA(1)};
}

}  // namespace

void RegisterOptionsDialogs() {
    // The local static registers on the first call; later calls do nothing.
    static const client::DialogTemplateRegistration templates(client::OptionsDialogTemplates());
}

// The match is exact and case-sensitive, and applies when the interface is Japanese (1); otherwise
// the engine's own name is shown.
std::string LanguageDisplayName(const std::string& language, int uiLanguage) {
    if (uiLanguage != 1) return language;
    for (const DisplayName& name : kDisplayNames) {
        if (language == name.language) return name.japanese;
    }
    return language;
}

std::u16string SampleTextFor(const std::string& language, int uiLanguage) {
    const int codePage = page::CodePageForLanguageName(language);
    if (!page::IsCodePageInstalled(codePage)) {
        const char* message = kCodePageMissing[uiLanguage == 1 ? 1 : 0];
        // The message is UTF-8 text in this source, so it is decoded as such and not with the
        // language's code page.
        return FromCodePage(CP_UTF8, message);
    }
    // A language without a sentence in the table, such as PigLatin, keeps the English one.
    const char* bytes = kEnglishSample;
    for (const Sample& sample : kSamples) {
        if (language == sample.language) bytes = sample.bytes;
    }
    return FromCodePage(codePage, bytes);
}

void PreferencesEditorPage::SaveIfCreated() {
    if (IsInitialised()) SaveToPreferences();
}

// An empty function is replaced by the engine locator's lists. The source is called when the page
// loads, not here, so building the page asks no engine.
FontOptions::FontOptions(LanguageSource languages)
    : PreferencesEditorPage(Registered(kFontPageTemplate)),
      languageSource_(languages ? std::move(languages) : LanguageSource(LocatorLanguages)) {}

const std::vector<int>& FontOptions::PointSizes() {
    static const std::vector<int> sizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    return sizes;
}

void FontOptions::LoadFromPreferences() {
    // A set list_ marks the page as loaded; a second pass would add the languages and connections
    // again.
    if (list_) return;
    list_ = qobject_cast<QListWidget*>(Control(1101));
    faces_ = qobject_cast<QComboBox*>(Control(1102));
    sizes_ = qobject_cast<QComboBox*>(Control(1103));
    defaultButton_ = qobject_cast<QPushButton*>(Control(1104));
    if (!list_ || !faces_ || !sizes_ || !defaultButton_) return;

    // The sample view takes the place of the placeholder text.
    QWidget* placeholder = Control(1105);
    sample_ = new EditText_Led(true, this);
    sample_->setProperty("controlId", 1105);
    if (placeholder) {
        sample_->setMinimumHeight(placeholder->sizeHint().height() * 3);
        // The placeholder sits in its group box's layout, not in the page's.
        QLayout* holder = placeholder->parentWidget() ? placeholder->parentWidget()->layout() : layout();
        // replaceWidget hands back the old layout item, which now belongs to the caller.
        if (QLayoutItem* item = holder->replaceWidget(placeholder, sample_, Qt::FindChildrenRecursively)) delete item;
        // deleteLater waits for the event loop, so the placeholder is hidden at once.
        placeholder->hide();
        placeholder->deleteLater();
    }
    // The view was made single-line; switching lets long sentences wrap. It does not allow line
    // breaks in typed text, since SetSingleLine(false) leaves that flag alone.
    if (sample_->SingleLine()) sample_->SetSingleLine(false);

    // filling_ keeps rows that the code itself adds or selects from storing a font.
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) OnLanguageChanged();
    });
    // activated fires for the user's choice and not for setCurrentIndex, so UpdateControls can set
    // both boxes without coming back here.
    connect(faces_, &QComboBox::activated, this, [this] { OnFaceChanged(); });
    connect(sizes_, &QComboBox::activated, this, [this] { OnSizeChanged(); });
    connect(defaultButton_, &QPushButton::clicked, this, [this] { OnUseDefaultFont(); });

    const int ui = client::CurrentUILanguage();
    auto [sources, targets] = languageSource_();
    filling_ = true;
    // languages_ and the list box grow together; a row number must mean the same language in both.
    for (const std::string& language : sources) {
        languages_.push_back(language);
        list_->addItem(QString::fromStdString(LanguageDisplayName(language, ui)));
    }
    for (const std::string& language : targets) {
        // The list box's own prefix search: a shown name that begins an entry counts as present.
        const QString shown = QString::fromStdString(LanguageDisplayName(language, ui));
        // The prefix match ignores case: a target "English" is skipped when a source is shown as
        // "English (US)". Skipping before both additions keeps the rows in step.
        if (!list_->findItems(shown, Qt::MatchStartsWith).isEmpty()) continue;
        list_->addItem(shown);
        languages_.push_back(language);
    }
    FillFontLists();
    filling_ = false;
    std::string listed = "languages";
    for (int row = 0; row < list_->count(); ++row) listed += "\t" + list_->item(row)->text().toStdString();
    ReportOptionsEvent(listed);

    if (list_->count() > 0) {
        // The row is selected with the signal held off and the handler is then called by hand, so
        // it runs once. lastSelected_ of -1 tells it that current_ belongs to no row yet and must
        // not be stored.
        filling_ = true;
        list_->setCurrentRow(0);
        filling_ = false;
        lastSelected_ = -1;
        OnLanguageChanged();
    }
}

void FontOptions::FillFontLists() {
    if (faceNames_.empty()) {
        for (const client::InstalledFont& font : client::CurrentFontCatalog().FontsForCharset(1)) {
            // Faces beginning with @ are the Windows variants for vertical writing and are left
            // out. The names are gathered once per page, unless none were found.
            if (!font.face.empty() && font.face[0] != '@') faceNames_.push_back(font.face);
        }
    }
    faces_->clear();
    QStringList faces;
    for (const std::string& face : faceNames_) faces << QString::fromStdString(face);
    faces.sort();
    faces_->addItems(faces);
    sizes_->clear();
    for (int size : PointSizes()) sizes_->addItem(QString::number(size));
}

std::string FontOptions::LanguageAt(int row) const {
    // Row -1, which Qt uses for no selection, gives an empty name.
    if (row < 0 || row >= static_cast<int>(languages_.size())) return {};
    return languages_[static_cast<std::size_t>(row)];
}

std::string FontOptions::SelectedLanguage() const { return list_ ? LanguageAt(list_->currentRow()) : std::string(); }

// A font stored during this session comes before the shared one.
client::LogFontA FontOptions::FontForLanguage(const std::string& language) const {
    const auto found = fonts_.find(language);
    return found != fonts_.end() ? found->second : client::GetSharedFontForLanguage(language, true);
}

void FontOptions::StoreFont(const std::string& language, const client::LogFontA& font) {
    fonts_[language] = font;
    WriteFont(language, font);
}

void FontOptions::OnLanguageChanged() {
    // current_ still holds the font of the row being left, so it is stored before lastSelected_
    // moves. Going from row 0 to row 2 stores it under row 0, then loads row 2.
    if (lastSelected_ != -1) StoreFont(LanguageAt(lastSelected_), current_);
    lastSelected_ = list_->currentRow();
    const std::string language = LanguageAt(lastSelected_);
    const int ui = client::CurrentUILanguage();
    sample_->SetText(SampleTextFor(language, ui));
    if (page::IsCodePageInstalled(page::CodePageForLanguageName(language))) {
        sample_->SetLanguageA(language);
        current_ = FontForLanguage(language);
    } else {
        // Without the code page the sample speaks the user-interface language.
        sample_->SetLanguageA(UILanguageName(ui));
        // SetLanguageA has to come first, because Language() returns what it set.
        current_ = client::GetSharedFontForLanguage(sample_->Language(), false);
    }
    UpdateControls();
}

void FontOptions::OnFaceChanged() {
    if (faces_->currentIndex() < 0) return;
    client::LogFontA font = NormalisedFont(current_);
    // The face name field has 32 bytes including the terminating NUL, which leaves 31.
    font.SetFaceName(faces_->currentText().toStdString().substr(0, 31));
    current_ = font;
    UpdateControls();
}

void FontOptions::OnSizeChanged() {
    if (sizes_->currentIndex() < 0) return;
    const int size = sizes_->currentText().toInt();
    client::LogFontA font = NormalisedFont(current_);
    const int dpi = client::CurrentFontCatalog().LogPixelsY();
    // A negative lfHeight asks for a character height instead of a cell height. Adding 36, half of
    // 72, rounds to the nearest pixel: 11 points at 96 dpi give (1056 + 36) / 72 = 15, so -15.
    font.lfHeight = -static_cast<LONG>((static_cast<long long>(size) * dpi + 36) / 72);
    current_ = font;
    UpdateControls();
}

void FontOptions::OnUseDefaultFont() {
    // This changes the working font; the preferences follow when the row is left or the page
    // saved.
    current_ = client::GetSharedFontForLanguage(SelectedLanguage(), false);
    UpdateControls();
}

void FontOptions::UpdateControls() {
    if (!list_) return;
    if (list_->currentRow() < 0) {
        faces_->setEnabled(false);
        sizes_->setEnabled(false);
        return;
    }
    faces_->setEnabled(true);
    sizes_->setEnabled(true);
    // findText returns -1 for a face or size not in the list, 13 points for example, and the box
    // then shows no choice.
    faces_->setCurrentIndex(faces_->findText(QString::fromLatin1(current_.lfFaceName), Qt::MatchExactly));
    sizes_->setCurrentIndex(sizes_->findText(QString::number(client::FontPointSize(current_)), Qt::MatchExactly));

    const client::LogFontA standard = client::GetSharedFontForLanguage(SelectedLanguage(), false);
    // Height, width and face decide here, fewer fields than SameFontSettings compares before a
    // value is deleted.
    const bool isDefault = current_.lfHeight == standard.lfHeight && current_.lfWidth == standard.lfWidth &&
                           std::strncmp(current_.lfFaceName, standard.lfFaceName, sizeof current_.lfFaceName) == 0;
    defaultButton_->setEnabled(!isDefault);

    const QFont font = client::QFontFromLogFont(current_);
    // Text already in the document keeps its own character format, so the font is merged into all
    // of it; the two calls below cover text typed later and the document's default.
    if (!sample_->document()->isEmpty()) {
        QTextCursor all(sample_->document());
        all.select(QTextCursor::Document);
        QTextCharFormat format;
        format.setFont(font);
        all.mergeCharFormat(format);
    }
    sample_->setCurrentFont(font);
    sample_->document()->setDefaultFont(font);
}

void FontOptions::SaveToPreferences() {
    if (!list_) return;
    const std::string selected = SelectedLanguage();
    // The selected row may have been edited without being left, so its font is stored first. The
    // loop then writes all fonts of this session again, with the same result for those already
    // written.
    if (!selected.empty()) StoreFont(selected, current_);
    for (const auto& [language, font] : fonts_) WriteFont(language, font);
}

}  // namespace mv::options
