/*
 * Shows the states of a look-up as HTML in a text browser and turns a double click back into a
 * word to look up. Head words and translations are written as links whose address holds the whole
 * word, and WordAt decodes that address again. Text outside such links is resolved to the word
 * under the pointer. Each Show call replaces the whole document.
 */
#include "dictviewer/control/dict_result_view.h"

#include <QMouseEvent>
#include <QTextCursor>
#include <QUrl>

#include <string_view>
#include <utility>

namespace mv::dictviewer {

namespace {

QString FromU16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text) { return text.toStdU16String(); }

// A word of the result as a link that names it.
QString WordLink(const std::u16string& word, const char* style) {
    // The address is percent-encoded and so plain ASCII, and a quote in the word cannot end the
    // attribute; the visible text is escaped separately. All three values go into one arg call on
    // purpose: in chained calls, an encoded byte such as "%81" would be taken for a place marker.
    const QString text = FromU16(word);
    return QString("<a href=\"word:%1\" style=\"%2\">%3</a>")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(text)), QString::fromLatin1(style), text.toHtmlEscaped());
}

// The engine's part-of-speech names as the viewer's Japanese shows them;
// a name not listed is shown as it came.
QString PartOfSpeechText(const std::u16string& name) {
    static const std::pair<std::u16string_view, const char*> kNames[] = {
        {u"Noun", "名詞"},           {u"Verb", "動詞"},
        {u"Adjective", "形容詞"},    {u"Adverb", "副詞"},
        {u"Auxiliary", "助動詞"},    {u"Conjunction", "接続詞"},
        {u"Preposition", "前置詞"},  {u"Pronoun", "代名詞"},
        {u"Interjection", "間投詞"}, {u"Article", "冠詞"},
        {u"Determiner", "限定詞"},   {u"Noun Phrase", "名詞句"},
        {u"Verb Phrase", "動詞句"},  {u"Prepositional Phrase", "前置詞句"},
        {u"Adjective Phrase", "形容詞句"}, {u"Adverb Phrase", "副詞句"},
    };
    for (const auto& [english, japanese] : kNames)
        if (english == name) return QString::fromUtf8(japanese);
    return FromU16(name);
}

}  // namespace

DictResultView::DictResultView(QWidget* parent) : QTextBrowser(parent) {
    // Otherwise a click would make the browser try to load the "word:" address as a document.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

void DictResultView::ShowLookingUp(const std::u16string& text) {
    setHtml(QString("<p style=\"color:gray\">%1 …</p>").arg(FromU16(text).toHtmlEscaped()));
}

void DictResultView::ShowEntries(const std::u16string& text, const std::vector<DictEntry>& entries) {
    // No text at all clears the view; the not-found message needs a text to name.
    if (entries.empty()) {
        setHtml(text.empty() ? QString()
                             : QString::fromUtf8("<p><b>%1</b></p><p style=\"color:gray\">見つかりませんでした。</p>")
                                   .arg(FromU16(text).toHtmlEscaped()));
        return;
    }
    QString html;
    const std::u16string* head = nullptr;
    for (const DictEntry& entry : entries) {
        // Only neighbouring entries share a heading: dog, dog, cat gives two paragraphs, but dog,
        // cat, dog gives three.
        if (!head || *head != entry.headWord) {
            if (head) html += "</p>";
            head = &entry.headWord;
            html += "<p style=\"margin-top:6px\">" +
                    WordLink(entry.headWord, "color:#003399;font-weight:bold;text-decoration:none") + "<br>";
        }
        html += "&nbsp;&nbsp;";
        if (!entry.partOfSpeech.empty())
            html += QString("<span style=\"color:#806000\">[%1]</span> ").arg(PartOfSpeechText(entry.partOfSpeech).toHtmlEscaped());
        html += WordLink(entry.translation, "color:black;text-decoration:none") + "<br>";
    }
    html += "</p>";
    setHtml(html);
}

void DictResultView::ShowFailure(const std::u16string& text) {
    setHtml(QString::fromUtf8("<p><b>%1</b></p><p style=\"color:gray\">辞書を引けませんでした。</p>")
                .arg(FromU16(text).toHtmlEscaped()));
}

std::u16string DictResultView::WordAt(const QPoint& point) {
    const QString anchor = anchorAt(point);
    // Skips the five characters of "word:" and undoes the encoding of WordLink, so a phrase such
    // as "give up" comes back whole.
    if (anchor.startsWith("word:")) return ToU16(QUrl::fromPercentEncoding(anchor.mid(5).toLatin1()));
    QTextCursor cursor = cursorForPosition(point);
    cursor.select(QTextCursor::WordUnderCursor);
    return ToU16(cursor.selectedText().trimmed());
}

void DictResultView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Read before the base class handles the click; the request comes last because it may replace
    // the document.
    const std::u16string word = WordAt(event->position().toPoint());
    QTextBrowser::mouseDoubleClickEvent(event);
    if (!word.empty() && request_) request_(word);
}

}  // namespace mv::dictviewer
