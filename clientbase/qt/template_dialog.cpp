/*
 * Turns a dialog template into Qt widgets and runs it as a modal dialog. DoModal builds the
 * controls through TemplateControls::Build on its first call, lets OnInitDialog prepare them, then
 * enters exec(). A button click goes through the command callback to OnCommand and, for numbers 1
 * and 2, on to OnOK or OnCancel, which by default end the loop with that number. Widgets are
 * looked up by control number, and ControlText and SetControlText work on their texts whatever the
 * widget type.
 */
#include "clientbase/qt/template_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/resource_icons.h"

namespace mv::client {

namespace {

// A hot-key field: it holds one combination, and each new one replaces it.
class OneCombinationEdit : public QKeySequenceEdit {
public:
    using QKeySequenceEdit::QKeySequenceEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        QKeySequenceEdit::keyPressEvent(event);
        const QKeySequence keys = keySequence();
        // The base class appends each combination to the sequence, so it is cut back to the last
        // one: Ctrl+A followed by Ctrl+B leaves Ctrl+B.
        if (keys.count() > 0) setKeySequence(QKeySequence(keys[keys.count() - 1]));
    }
};

// An icon control's style holds either one of these three constants or the number of an icon
// resource of the program.
bool IsSystemIcon(int icon) { return icon == kIconHand || icon == kIconExclamation || icon == kIconAsterisk; }

QStyle::StandardPixmap IconPixmap(int icon) {
    switch (icon) {
        case kIconHand:
            return QStyle::SP_MessageBoxCritical;
        case kIconExclamation:
            return QStyle::SP_MessageBoxWarning;
        default:
            return QStyle::SP_MessageBoxInformation;
    }
}

}  // namespace

// The widgets are children of `owner`, which deletes them; byId_ and all_ only point at them.
// Entries are added and never cleared, so one object is meant for one build.
void TemplateControls::Build(QWidget* owner, const DialogTemplate& dialog, std::function<void(int)> command) {
    auto* outer = new QVBoxLayout(owner);
    auto* body = new QHBoxLayout;
    auto* fields = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    outer->addLayout(body);
    QLabel* icon = nullptr;
    bool hasButtons = false;
    // With the second stretch added after the loop, this centres the dialog's buttons.
    buttons->addStretch();
    // A group box holds the controls that follow it, up to the next group;
    // its buttons form rows of their own inside it, but OK and Cancel stay
    // the dialog's.
    QVBoxLayout* group = nullptr;
    QHBoxLayout* groupButtons = nullptr;
    // Ending the button row here makes a later button start a new row below the field: two
    // buttons, a check box and a third button in a group give two rows.
    auto addField = [&](QWidget* control) {
        groupButtons = nullptr;
        (group ? group : fields)->addWidget(control);
    };
    for (int i = 0; i < dialog.controlCount; ++i) {
        const DialogControlTemplate& c = dialog.controls[i];
        const QString text = QString::fromUtf8(c.text);
        QWidget* control = nullptr;
        switch (c.kind) {
            case DialogControlKind::kIcon: {
                icon = new QLabel(owner);
                if (IsSystemIcon(c.style)) {
                    const int size = owner->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, owner);
                    icon->setPixmap(owner->style()->standardIcon(IconPixmap(c.style), nullptr, owner).pixmap(size, size));
                } else {
                    icon->setPixmap(ResourceIconPicture(c.style));
                }
                icon->setAlignment(Qt::AlignTop);
                control = icon;
                break;
            }
            case DialogControlKind::kText: {
                auto* label = new QLabel(text, owner);
                // Messages are shown literally; Qt's automatic format could take a text with tags
                // in it for rich text.
                label->setTextFormat(Qt::PlainText);
                label->setWordWrap(true);
                label->setMinimumWidth(300);
                if (c.style & kTextCentred) label->setAlignment(Qt::AlignCenter);
                addField(label);
                control = label;
                break;
            }
            case DialogControlKind::kCheckBox:
                control = new QCheckBox(text, owner);
                addField(control);
                break;
            case DialogControlKind::kEdit:
                control = new QLineEdit(owner);
                addField(control);
                break;
            case DialogControlKind::kHotKey:
                control = new OneCombinationEdit(owner);
                addField(control);
                break;
            case DialogControlKind::kComboBox:
                control = new QComboBox(owner);
                addField(control);
                break;
            case DialogControlKind::kListBox:
                control = new QListWidget(owner);
                addField(control);
                break;
            case DialogControlKind::kGroupBox: {
                auto* box = new QGroupBox(text, owner);
                // The box goes into `fields`, not into the current group, so groups stand one
                // below the other and do not nest.
                fields->addWidget(box);
                group = new QVBoxLayout(box);
                groupButtons = nullptr;
                control = box;
                break;
            }
            case DialogControlKind::kButton: {
                auto* button = new QPushButton(text, owner);
                const int id = c.id;
                // The lambda copies the callback and the number because the connection outlives
                // this call.
                QObject::connect(button, &QPushButton::clicked, owner, [command, id] { command(id); });
                if (id == 1) button->setDefault(true);
                if (group && id != 1 && id != 2) {
                    if (!groupButtons) {
                        groupButtons = new QHBoxLayout;
                        group->addLayout(groupButtons);
                        groupButtons->addStretch();
                    }
                    // Keeps the stretch last: the first button goes in at index 0, the second at
                    // 1, so the row sits at the left in template order.
                    groupButtons->insertWidget(groupButtons->count() - 1, button);
                } else {
                    buttons->addWidget(button);
                    hasButtons = true;
                }
                control = button;
                break;
            }
        }
        control->setProperty("controlId", c.id);
        // Controls numbered -1 cannot be looked up and are reached through all_ only. Of two
        // controls with the same number, emplace keeps the first.
        if (c.id != -1) byId_.emplace(c.id, control);
        all_.push_back(control);
    }
    // Without a control that takes height (a list, say) the controls and
    // groups keep their own height at the top of a taller page.
    if (!(fields->expandingDirections() & Qt::Vertical)) fields->addStretch();
    if (icon) {
        body->addWidget(icon);
        body->addSpacing(8);
    }
    body->addLayout(fields, 1);
    buttons->addStretch();
    if (hasButtons) {
        outer->addSpacing(6);
        outer->addLayout(buttons);
    }
}

QWidget* TemplateControls::Control(int id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

bool TemplateControls::IsChecked(int id) const {
    // QAbstractButton covers check boxes and push buttons alike; an unknown number or another kind
    // of control counts as not checked.
    const auto* box = qobject_cast<const QAbstractButton*>(Control(id));
    return box && box->isChecked();
}

void TemplateControls::SetChecked(int id, bool checked) {
    if (auto* box = qobject_cast<QAbstractButton*>(Control(id))) box->setChecked(checked);
}

// A null pointer or a kind not listed, such as a list box or a hot-key field, gives an empty
// string.
QString ControlText(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
    return {};
}

void SetControlText(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A combo box that is not editable only selects an entry with this text, and stays as it
        // is when there is none.
        combo->setCurrentText(text);
    }
}

// template_ is looked up from templateName_, so the name must stay declared before it in the
// class. A later change of language does not affect this dialog.
TemplateDialog::TemplateDialog(int number, QWidget* parent)
    : QDialog(parent),
      templateName_(DialogTemplateName(number, CurrentUILanguage())),
      template_(FindDialogTemplate(templateName_)) {}

int TemplateDialog::DoModal() {
    if (!template_) return -1;
    // A second DoModal keeps the widgets and whatever they hold, but runs OnInitDialog again.
    if (!built_) {
        controls_.Build(this, *template_, [this](int id) { OnCommand(id); });
        if (template_->caption) {
            setWindowTitle(QString::fromUtf8(template_->caption));
        } else {
            setWindowFlag(Qt::FramelessWindowHint);
        }
        built_ = true;
    }
    OnInitDialog();
    return exec();
}

void TemplateDialog::OnCommand(int id) {
    // Escape does not pass through here: QDialog calls reject(), which goes straight to OnCancel.
    if (id == 1) {
        OnOK();
    } else if (id == 2) {
        OnCancel();
    }
}

}  // namespace mv::client
