#pragma once
// The editor form's layout: the control rectangles of form 101 are moved for
// the view's client size. A function of the measured rectangles, so the
// window and tests run the same arithmetic.

#include <map>

namespace mv::examples {

struct FormRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int Bottom() const { return y + height; }
    bool operator==(const FormRect&) const = default;
};

// Control number → rectangle in view client coordinates.
using FormRects = std::map<int, FormRect>;

// The group box, the value column and the five fields placed for a client
// area of `width` × `height`; the labels above the group box, 1023 and
// 1024 keep their places; 1025, 1026 and 1014 move with the fields.
// Missing controls count as empty rectangles.
FormRects LayoutControls(const FormRects& current, int width, int height);

}  // namespace mv::examples
