/*
 * Creates the form's controls from a template table and keeps them in a map by control number,
 * through which the lookups and the layout reach them. On each resize the current rectangles go
 * through the layout function and the results are applied to the widgets. The widgets are children
 * of the view, which deletes them; the map only refers to them.
 */
#include "examples/editor/program/editor_form_view.h"

#include <cstring>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>

#include "examples/applet/qt/dialog_units.h"

namespace mv::examples {

CPiloExampleEditorView::CPiloExampleEditorView(const QFont& font, QWidget* parent) : QWidget(parent) {
    setFont(font);
    // The group box first, so that it lies below the controls it frames.
    for (int i = 0; i < kEditorFormTemplateCount; ++i) {
        const FormTemplateRow& row = kEditorFormTemplate[i];
        const QString text = QString::fromUtf8(row.text);
        QWidget* control = nullptr;
        if (std::strcmp(row.kind, "group") == 0) {
            control = new QGroupBox(text, this);
        } else if (std::strcmp(row.kind, "field") == 0) {
            // Fields are numbered from 1009: 1009 and 1011 are titles with kind -1, while 1010,
            // 1012 and 1013 get the kinds 0, 1 and 2.
            const int index = row.id - 1009;
            // Titles are single-line and have no kind; the texts and the memo 0, 1, 2.
            const bool title = index == 0 || index == 2;
            control = new ExampleEditCtrl(title ? -1 : index == 1 ? 0 : index == 3 ? 1 : 2, title, this);
        } else {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            control = label;
        }
        control->setObjectName(QStringLiteral("control%1").arg(row.id));
        control->setGeometry(applet::DialogUnitsToPixels(font, row.x, row.y, row.width, row.height));
        controls_[row.id] = control;
    }
    // The group box goes to the back.
    if (QWidget* group = Control(1007)) group->lower();
    setMinimumSize(0, 0);
}

QWidget* CPiloExampleEditorView::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// Gives null both for an unknown number and for a control of another type; Field does the same.
QLabel* CPiloExampleEditorView::Value(int id) const { return dynamic_cast<QLabel*>(Control(id)); }

ExampleEditCtrl* CPiloExampleEditorView::Field(int id) const { return dynamic_cast<ExampleEditCtrl*>(Control(id)); }

FormRects CPiloExampleEditorView::ControlRects() const {
    FormRects rects;
    for (const auto& [id, control] : controls_) {
        const QRect r = control->geometry();
        rects[id] = {r.x(), r.y(), r.width(), r.height()};
    }
    return rects;
}

void CPiloExampleEditorView::LayoutControls() {
    // The qualifier is needed because the member of the same name hides the free function.
    const FormRects placed = examples::LayoutControls(ControlRects(), width(), height());
    for (const auto& [id, r] : placed) {
        // The layout adds empty rectangles for numbers it misses, so a result may have no widget.
        // In a small window the computed sizes can fall below zero and are raised to 0.
        if (QWidget* control = Control(id)) control->setGeometry(r.x, r.y, std::max(r.width, 0), std::max(r.height, 0));
    }
}

void CPiloExampleEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
    update();
}

}  // namespace mv::examples
