#pragma once
// The find dialog (104): the find text and the three search flags. The
// typed text is kept even when the dialog is cancelled; the flags only at OK.

#include "clientbase/qt/template_dialog.h"
#include "quick/window/text_search.h"

namespace mv::quick {

class FindDialog final : public client::TemplateDialog {
    Q_OBJECT

public:
    FindDialog(SearchParameters parameters, QWidget* parent);
    const SearchParameters& Parameters() const { return parameters_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FindTextChanged();

    SearchParameters parameters_;
};

class MainWindowEditView;

// The replace dialog (105) over one pane: Find, Replace and Replace All act
// at once with the parameters read from the controls (and stored); the
// replace text starts empty at every opening.
class ReplaceDialog final : public client::TemplateDialog {
    Q_OBJECT

public:
    ReplaceDialog(SearchParameters parameters, MainWindowEditView& pane);
    const SearchParameters& Parameters() const { return parameters_; }

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void ReadControls();
    void UpdateButtons();

    SearchParameters parameters_;
    MainWindowEditView& pane_;
};

}  // namespace mv::quick
