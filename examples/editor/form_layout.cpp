#include "examples/editor/form_layout.h"

namespace mv::examples {

FormRects LayoutControls(const FormRects& current, int width, int height) {
    FormRects out = current;
    auto at = [&out](int id) -> FormRect& { return out[id]; };
    // 1-3. The group box and the value column.
    FormRect& group = at(1007);
    group.width = width - 3 * group.x;
    FormRect& database = at(1020);
    database.width = group.width - database.x - at(1004).x;
    const int column = database.x;
    const int columnWidth = database.width;
    for (int id : {1021, 1022}) {
        at(id).x = column;
        at(id).width = columnWidth;
    }
    // 4. Measured before anything below the group box moves.
    const FormRect titleJ = at(1023);
    const FormRect textJ = at(1024);
    const int gap = titleJ.y - group.Bottom();
    const int below = height - titleJ.y;
    const int step = textJ.y - titleJ.y;
    const int textHeight = 400 * below / 1000 - 2 * gap;
    auto titleField = [&](int field, const FormRect& label) {
        at(field) = {column, label.y - 4, columnWidth, label.height + 8};
    };
    auto textField = [&](int field, const FormRect& label) {
        at(field) = {column, label.y - 4, columnWidth, textHeight - label.height + 4};
    };
    // 5-7. The Japanese pair under its labels.
    titleField(1009, titleJ);
    textField(1010, textJ);
    // 8-9. The English pair below it.
    FormRect& titleE = at(1025);
    titleE.y = at(1010).Bottom() + gap + 4;
    titleField(1011, titleE);
    FormRect& textE = at(1026);
    textE.y = titleE.y + step;
    textField(1012, textE);
    // 10. The memo at the bottom.
    FormRect& memo = at(1014);
    memo.y = at(1012).Bottom() + gap + 4;
    at(1013) = {column, memo.y - 4, columnWidth, 200 * below / 1000 - memo.height - 2 * gap + 4};
    return out;
}

}  // namespace mv::examples
