#pragma once
// A trace of the editor's hand-over for tests of the real program: when the
// environment names a file in PILOEXAMPLEEDITOR_REPORT, each event is appended
// to it as one line. Without the variable nothing is written.

#include <string>

namespace mv::examples {

inline constexpr char kEditorReportVariable[] = "PILOEXAMPLEEDITOR_REPORT";

void ReportEditorEvent(const std::string& line);

}  // namespace mv::examples
