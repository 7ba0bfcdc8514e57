/*
 * Stores and compares the five strings that identify a bookmarked example location. The comparison
 * walks code page 932 text one character at a time, and the record's field-wise Compare is built
 * on it, so records differ exactly when some character value differs.
 */
#include "examples/browser/document/bookmark_object.h"

#include <utility>

#include "platform/win32/codepage.h"

namespace mv::examples {

namespace {

// The next character of `text` at `at` as one number: a lead byte and its
// trail byte together, a lead byte before the end alone.
unsigned NextCharacter(const std::string& text, std::size_t& at) {
    // Stepping `at` first means the test below asks whether a trail byte is really there. The
    // bytes 82 A0 give 0x82A0, while a final 82 alone gives 0x82.
    const auto byte = static_cast<unsigned char>(text[at++]);
    if (IsDBCSLeadByteEx(CP_SJIS, byte) && at < text.size()) {
        return (static_cast<unsigned>(byte) << 8) | static_cast<unsigned char>(text[at++]);
    }
    return byte;
}

}  // namespace

// Each string has its own position because a character may take one byte on one side and two on
// the other. "A" (0x41) against the bytes 82 A0 gives -1, as 0x41 is below 0x82A0.
int MultibyteCompare932(const std::string& left, const std::string& right) {
    std::size_t l = 0;
    std::size_t r = 0;
    while (l < left.size() && r < right.size()) {
        const unsigned a = NextCharacter(left, l);
        const unsigned b = NextCharacter(right, r);
        if (a != b) return a < b ? -1 : 1;
    }
    // The shared part is equal here, so the longer string is greater: "ab" against "a" gives 1,
    // and two empty strings give 0.
    if (l < left.size()) return 1;
    if (r < right.size()) return -1;
    return 0;
}

CBookmarkObject::CBookmarkObject(std::string tab, std::string main, std::string sub, std::string id,
                                 std::string title)
    : tab_(std::move(tab)), main_(std::move(main)), sub_(std::move(sub)), id_(std::move(id)), title_(std::move(title)) {}

void CBookmarkObject::Set(const std::string& tab, const std::string& main, const std::string& sub,
                          const std::string& id, const std::string& title) {
    tab_ = tab;
    main_ = main;
    sub_ = sub;
    id_ = id;
    title_ = title;
}

void CBookmarkObject::Get(std::string& tab, std::string& main, std::string& sub, std::string& id,
                          std::string& title) const {
    tab = tab_;
    main = main_;
    sub = sub_;
    id = id_;
    title = title_;
}

int CBookmarkObject::Compare(const std::string& tab, const std::string& main, const std::string& sub,
                             const std::string& id, const std::string& title) const {
    // The pairs hold references, so no string is copied. Their order sets the sort order: the
    // title counts only when the other four fields are equal.
    for (const auto& [mine, theirs] : {std::pair<const std::string&, const std::string&>{tab_, tab},
                                       {main_, main},
                                       {sub_, sub},
                                       {id_, id},
                                       {title_, title}}) {
        if (const int result = MultibyteCompare932(mine, theirs)) return result;
    }
    return 0;
}

}  // namespace mv::examples
