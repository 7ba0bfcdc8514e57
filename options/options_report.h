#pragma once
// A trace for tests of the real program: when the environment names a file
// in TENZOOPTIONS_REPORT, each event is appended to it as one line (fields
// separated by tabs). Without the variable nothing is written.

#include <string>

namespace mv::options {

inline constexpr char kOptionsReportVariable[] = "TENZOOPTIONS_REPORT";

void ReportOptionsEvent(const std::string& line);

}  // namespace mv::options
