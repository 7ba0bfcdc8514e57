#pragma once
// The pictures of toolbars 129 and 130 (16 x 15), drawn here.

#include <QIcon>

namespace mv::addinsetup {

// The picture of a toolbar button's command; toolbar 130 draws the user data
// folder's differently.
QIcon ToolbarImage(int toolbar, int command);

}  // namespace mv::addinsetup
