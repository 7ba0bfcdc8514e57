#pragma once
// The search field: an editable combo box whose list is the search history,
// newest first, each text once.

#include <functional>
#include <string>
#include <vector>

#include <QComboBox>

#include "platform/win32/types.h"

namespace mv::examples {

class CHistoryComboBox final : public QComboBox {
public:
    explicit CHistoryComboBox(QWidget* parent = nullptr);

    // Puts `text` first and selects it; drops its older copy, else the entry
    // past `maximum`. An empty text changes nothing.
    void AddToHistory(DWORD maximum, const std::string& text);
    void SetHistory(const std::vector<std::string>& history);
    std::vector<std::string> GetHistory() const;

    // Called at Enter in the field.
    void SetOnEnter(std::function<void()> onEnter) { onEnter_ = std::move(onEnter); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onEnter_;
};

}  // namespace mv::examples
