#pragma once
// The editor's form: the controls of template 101 placed from their dialog
// units (converted with the form's font) and laid out again on every resize.

#include <map>

#include <QWidget>

#include "examples/editor/form_layout.h"
#include "examples/applet/qt/example_edit_ctrl.h"

class QLabel;

namespace mv::examples {

struct FormTemplateRow {
    int id;
    const char* kind;  // "group", "label", "value", "field"
    int x, y, width, height;
    const char* text;
};
extern const FormTemplateRow kEditorFormTemplate[];
extern const int kEditorFormTemplateCount;

class CPiloExampleEditorView final : public QWidget {
public:
    explicit CPiloExampleEditorView(const QFont& font, QWidget* parent = nullptr);

    QWidget* Control(int id) const;
    QLabel* Value(int id) const;
    ExampleEditCtrl* Field(int id) const;
    // The controls' rectangles now, by control number.
    FormRects ControlRects() const;
    void LayoutControls();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::map<int, QWidget*> controls_;
};

}  // namespace mv::examples
