/*
 * Opens, appends to and closes the report file for each event, so its line is handed over before
 * returning.
 */
#include "options/options_report.h"

#include <cstdlib>
#include <fstream>

namespace mv::options {

void ReportOptionsEvent(const std::string& line) {
    const char* file = std::getenv(kOptionsReportVariable);
    if (!file || !*file) return;
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line << '\n';
}

}  // namespace mv::options
