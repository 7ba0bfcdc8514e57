#pragma once
// The commands the viewer's windows post to one another.

namespace mv::dictviewer {

inline constexpr int ID_LOOKUP_REQUEST = 32771;    // applet call or drop: look up
inline constexpr int ID_LOOKUP_ALTERNATE = 32774;  // the same look-up
inline constexpr int ID_LOOKUP = 32781;            // the look-up road of the view
inline constexpr int ID_DROPPED_TEXT = 32782;      // the drop target has text
inline constexpr int ID_LOOKUP_FINISHED = 32799;   // the control ended its look-up
inline constexpr int ID_ENGINE_PAIR_FIRST = 32800;  // the pair menu's items
inline constexpr int ID_ENGINE_PAIR_LAST = 32999;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

}  // namespace mv::dictviewer
