// Template layout: a group box frames the controls that follow it, so its
// title sits above them and not above an empty frame.

#include "clientbase/qt/template_dialog.h"

#include <QGroupBox>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"

namespace mv::client {
namespace {

class TemplateControlsTest : public testing::QtTest {};

// Every corner of the control lies inside the box, in the owner's coordinates.
bool Encloses(const QWidget* box, const QWidget* control, const QWidget* owner) {
    const QRect frame(box->mapTo(owner, QPoint(0, 0)), box->size());
    const QRect inner(control->mapTo(owner, QPoint(0, 0)), control->size());
    return frame.contains(inner);
}

TEST_F(TemplateControlsTest, AGroupBoxFramesTheControlsUpToTheNextGroup) {
    for (int language : {kUILanguageEnglish, kUILanguageJapanese}) {
        const DialogTemplate* dialog = FindDialogTemplate(DialogTemplateName(912, language));
        ASSERT_NE(dialog, nullptr);
        QWidget owner;
        TemplateControls controls;
        int pressed = 0;
        controls.Build(&owner, *dialog, [&](int id) { pressed = id; });
        owner.adjustSize();
        owner.show();

        auto* engine = qobject_cast<QGroupBox*>(controls.Control(1210));
        auto* dictionaries = qobject_cast<QGroupBox*>(controls.Control(1220));
        ASSERT_TRUE(engine && dictionaries);
        const struct {
            int id;
            QWidget* box;
        } cases[] = {{1201, nullptr}, {1211, engine},      {1212, engine}, {1213, engine}, {1214, engine},
                     {1215, engine},  {1221, dictionaries}, {1, nullptr},   {2, nullptr}};
        for (const auto& c : cases) {
            QWidget* control = controls.Control(c.id);
            ASSERT_NE(control, nullptr) << c.id;
            for (QWidget* box : {static_cast<QWidget*>(engine), static_cast<QWidget*>(dictionaries)}) {
                const bool inside = box == c.box;
                EXPECT_EQ(box->isAncestorOf(control), inside) << language << " " << c.id;
                EXPECT_EQ(Encloses(box, control, &owner), inside) << language << " " << c.id;
            }
        }
        // The group's buttons share a row and still report their numbers;
        // the text above the groups stays above them.
        EXPECT_EQ(controls.Control(1213)->y(), controls.Control(1214)->y());
        EXPECT_LT(controls.Control(1213)->x(), controls.Control(1214)->x());
        EXPECT_LT(controls.Control(1201)->y(), engine->y());
        EXPECT_LT(engine->y(), dictionaries->y());
        EXPECT_GT(controls.Control(1)->y(), dictionaries->y() + dictionaries->height() - 1);
        qobject_cast<QPushButton*>(controls.Control(1214))->click();
        EXPECT_EQ(pressed, 1214);
        testing::SaveScreenshot(&owner, "template_groups_" + std::to_string(language));
    }
}

// A page taller than its controls (the sheet is as tall as its tallest
// page) keeps them together at the top.
TEST_F(TemplateControlsTest, ControlsWithoutAListStayAtTheTopOfATallPage) {
    const DialogTemplate* dialog = FindDialogTemplate(DialogTemplateName(910, kUILanguageEnglish));
    ASSERT_NE(dialog, nullptr);
    QWidget owner;
    TemplateControls controls;
    controls.Build(&owner, *dialog, [](int) {});
    owner.resize(400, 800);
    owner.show();
    const QWidget* first = controls.Control(1001);
    const QWidget* last = controls.Control(1004);
    EXPECT_LT(first->y(), 30);
    EXPECT_LT(last->y() - first->y(), 4 * (first->height() + last->height()));
}

}  // namespace
}  // namespace mv::client
