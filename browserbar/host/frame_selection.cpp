/*
 * Picks one selection text from the page's list of frames in a single pass, keeping the smallest
 * path seen so far and its text.
 */
#include "browserbar/host/frame_selection.h"

#include <vector>

namespace mv::browserbar::host {

namespace {

// An empty array is a good path, the top document's; a negative or non-numeric index rejects the
// frame.
bool ReadPath(const Json::Value& value, std::vector<unsigned>& path) {
    if (!value.isArray()) return false;
    for (const auto& index : value) {
        if (!index.isUInt()) return false;
        path.push_back(index.asUInt());
    }
    return true;
}

}  // namespace

std::optional<std::string> PickSelection(const Json::Value& frames) {
    if (!frames.isArray()) return std::nullopt;
    // Depth first is the paths' lexicographic order: a frame before its
    // children, children in their order.
    std::optional<std::vector<unsigned>> bestPath;
    std::string best;
    for (const auto& frame : frames) {
        if (!frame.isObject() || !frame["text"].isString() || frame["text"].asString().empty()) continue;
        std::vector<unsigned> path;
        if (!ReadPath(frame["path"], path)) continue;
        // Paths order as [] < [0] < [0,2] < [1], whatever order the frames arrive in; of equal
        // paths the first stays.
        if (!bestPath || path < *bestPath) {
            bestPath = std::move(path);
            best = frame["text"].asString();
        }
    }
    if (!bestPath) return std::nullopt;
    return best;
}

}  // namespace mv::browserbar::host
