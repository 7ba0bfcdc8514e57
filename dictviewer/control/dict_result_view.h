#pragma once
// The control's window: the entries of the last look-up, one line each (head
// word, part of speech, translation). A double click on a word of the result
// asks for that word's look-up: a head word or translation as a whole, any
// other text by the word under the pointer.

#include <functional>
#include <vector>

#include <QTextBrowser>

#include "dictviewer/control/dictionary_lookup.h"

namespace mv::dictviewer {

class DictResultView : public QTextBrowser {
    Q_OBJECT

public:
    explicit DictResultView(QWidget* parent = nullptr);

    void ShowLookingUp(const std::u16string& text);
    void ShowEntries(const std::u16string& text, const std::vector<DictEntry>& entries);
    void ShowFailure(const std::u16string& text);

    // Called with the word of a double click.
    void SetWordRequest(std::function<void(const std::u16string&)> request) { request_ = std::move(request); }
    // The word a double click at the point (viewport coordinates) asks for.
    std::u16string WordAt(const QPoint& point);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::function<void(const std::u16string&)> request_;
};

}  // namespace mv::dictviewer
