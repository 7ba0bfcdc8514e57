/*
 * Appends each event to the file named by the environment, opening and closing it on every call.
 */
#include "examples/editor/editor_report.h"

#include <cstdlib>
#include <fstream>

namespace mv::examples {

void ReportEditorEvent(const std::string& line) {
    const char* file = std::getenv(kEditorReportVariable);
    if (!file || !*file) return;
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line << '\n';
}

}  // namespace mv::examples
