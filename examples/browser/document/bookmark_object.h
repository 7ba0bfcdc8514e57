#pragma once
// One example location kept in the browser's lists (bookmarks, memo list,
// change locations): tab, main category, sub category, example ID and the
// title the lists show.

#include <string>

namespace mv::examples {

// The C library's multibyte comparison in code page 932: double-byte
// characters compare as one unit; the sign is that of the first difference.
int MultibyteCompare932(const std::string& left, const std::string& right);

class CBookmarkObject {
public:
    CBookmarkObject() = default;
    CBookmarkObject(std::string tab, std::string main, std::string sub, std::string id, std::string title);

    void Set(const std::string& tab, const std::string& main, const std::string& sub, const std::string& id,
             const std::string& title);
    void Get(std::string& tab, std::string& main, std::string& sub, std::string& id, std::string& title) const;
    // The first non-zero comparison of the fields in order, else 0.
    int Compare(const std::string& tab, const std::string& main, const std::string& sub, const std::string& id,
                const std::string& title) const;
    int SameID(const CBookmarkObject& other) const { return MultibyteCompare932(id_, other.id_); }
    int CompareID(const std::string& text) const { return MultibyteCompare932(id_, text); }
    void SetID(const std::string& id) { id_ = id; }

    const std::string& Tab() const { return tab_; }
    const std::string& MainCategory() const { return main_; }
    const std::string& SubCategory() const { return sub_; }
    const std::string& ID() const { return id_; }
    const std::string& Title() const { return title_; }

    bool operator==(const CBookmarkObject&) const = default;

private:
    std::string tab_;
    std::string main_;
    std::string sub_;
    std::string id_;
    std::string title_;
};

}  // namespace mv::examples
