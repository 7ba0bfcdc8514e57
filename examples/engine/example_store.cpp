/*
 * Loads the example and category tables from text files, answers queries over them by scanning in
 * table order, changes them in memory and writes the user's share back. Open fills the tables in a
 * fixed order: system lines, user lines, composed templates, then memos, because a memo attaches
 * only to an example that is already there. Several queries return indexes into the tables, which
 * hold only until the next change. Nothing here takes the store's lock, so a caller holds it
 * across both the call and the use of the indexes.
 */
#include "examples/engine/example_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <unordered_set>

namespace mv::examples {
namespace {

bool HasTab(const std::string& text) { return text.find('\t') != std::string::npos; }

// A file written beside its final path and renamed over it once every file of a save is whole.
class ReplacementFile {
public:
    explicit ReplacementFile(std::string path) : path_(std::move(path)) {}
    // A temporary name that is still set means no rename took place, so the leftover file is
    // removed. After a successful Commit the name is empty and the final file is left alone.
    ~ReplacementFile() {
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Call this once per object, before Commit: temp_ remembers a single temporary file, and the
    // destructor removes only that one.
    bool Write(const std::string& bytes) {
        static std::atomic<unsigned> counter{0};
        // The process ID and the counter keep names apart between processes and between saves
        // running at once. Staying beside the final path keeps the later rename within one
        // directory.
        std::string temp = path_ + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        // The name is recorded only once O_EXCL has created the file, so the destructor cannot
        // unlink a file that belongs to someone else.
        temp_ = temp;
        std::size_t done = 0;
        // A write may take fewer bytes than asked: of 10 bytes it may take 4, and the next round
        // then offers the remaining 6. An interrupted call is repeated, while a result of 0 counts
        // as failure so the loop cannot spin.
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fd);
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        // The bytes are flushed before Commit can put the file in place of the old one. The
        // descriptor is closed even when the flush failed.
        bool ok = ::fsync(fd) == 0;
        return ::close(fd) == 0 && ok;
    }

    bool Commit() {
        if (::rename(temp_.c_str(), path_.c_str()) != 0) return false;
        temp_.clear();
        return true;
    }

private:
    std::string path_;
    std::string temp_;
};

}  // namespace

// The size is measured before anything is allocated, so an oversized file is refused unread; a
// file of exactly `limit` bytes is accepted. The flag is reset on entry, so it speaks of this call
// only.
std::optional<std::string> ReadTextFile(const std::string& path, std::uintmax_t limit, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    if (static_cast<std::uintmax_t>(size) > limit) {
        if (tooLarge) *tooLarge = true;
        return std::nullopt;
    }
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // An empty file skips the read and counts as read; a file that yields fewer bytes than
    // measured counts as unreadable.
    if (size > 0 && !in.read(bytes.data(), size)) return std::nullopt;
    return FromDiskText(bytes);
}

bool ExampleStore::Open(const std::string& systemPath, const std::string& userPath, const std::string& memoPath) {
    Clear();
    if (systemPath.empty()) return false;
    bool tooLarge = false;
    auto system = ReadTextFile(systemPath, kMaxFileBytes, &tooLarge);
    if (!system) return false;
    LoadDataText(*system);
    loaded_ = true;
    if (!userPath.empty()) {
        // The path is kept even when the file does not exist yet, so the first save creates it.
        userPath_ = userPath;
        auto user = ReadTextFile(userPath, kMaxFileBytes, &tooLarge);
        // Saving over a user file that was too large to load would lose it.
        if (tooLarge) return false;
        if (user) LoadDataText(*user);
    }
    // Templates come after both data files, since their lists may name examples of either, and
    // before the memos, since a memo may belong to a composed template.
    ComposeTemplates();
    if (!memoPath.empty()) {
        memoPath_ = memoPath;
        auto memo = ReadTextFile(memoPath, kMaxFileBytes, &tooLarge);
        if (tooLarge) return false;
        if (memo) LoadMemoText(*memo);
    }
    return true;
}

namespace {

// The separator keeps field borders visible: "ab" followed by "c" and "a" followed by "bc" give
// different keys.
std::string RowKey(const CategoryRow& row) {
    return std::to_string(row.tab) + '\x1f' + row.mainCategory + '\x1f' + row.subCategory + '\x1f' + row.titleE +
           '\x1f' + row.titleJ + '\x1f' + row.id;
}

}  // namespace

void ExampleStore::LoadDataText(const std::string& text) {
    // A line already there (the user file holds copies of system rows of the
    // user's tab) is not loaded twice, so saving never adds copies.
    std::unordered_set<std::string> rowKeys, exampleIds;
    // The sets start from what earlier calls loaded, because Open calls this once per data file.
    // Examples are compared by ID alone, so the first one loaded wins; rows are compared by all
    // their fields, so one ID may be filed in several places.
    for (const CategoryRow& row : rows_) rowKeys.insert(RowKey(row));
    for (const ExampleRecord& example : examples_) exampleIds.insert(example.id);
    std::size_t start = 0;
    // A last line without LF is not parsed.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        auto parsed = ParseDataLine(std::string_view(text).substr(start, end - start));
        if (!parsed) continue;
        if (parsed->kind == LineKind::kExample) {
            if (exampleIds.insert(parsed->example.id).second) examples_.push_back(std::move(parsed->example));
        } else if (rowKeys.insert(RowKey(parsed->row)).second) {
            rows_.push_back(std::move(parsed->row));
        }
    }
}

// An empty line ends the reading, but a last line without LF still counts here. A memo whose ID is
// unknown is dropped, and a later line for the same ID replaces the earlier memo.
void ExampleStore::LoadMemoText(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        if (line.empty()) break;
        if (auto memo = ParseMemoLine(line)) SetMemo(memo->first, memo->second);
        start = end + 1;
    }
}

// The number is padded to at least four digits: 0 gives H#0000, 12 gives H#0012 and 12345 gives
// H#12345.
std::string ExampleStore::NewTemplateId() {
    char id[32];
    std::snprintf(id, sizeof id, "H#%04d", templateCounter_++);
    return id;
}

// Turns each template row whose ID field holds a TAB-separated list into one example. A list of A,
// <tab> and B, each followed by a TAB, gives A's text, a TAB and B's text, each ended by CR LF.
void ExampleStore::ComposeTemplates() {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].tab != kTemplateTab || !HasTab(rows_[r].id)) continue;
        std::string textE, textJ;
        // This view looks into the row's own ID, so the ID may be replaced only after the list has
        // been walked.
        std::string_view list = rows_[r].id;
        // Each piece followed by a TAB is a token; what follows the last TAB is ignored.
        for (std::size_t tab; (tab = list.find('\t')) != std::string_view::npos; list.remove_prefix(tab + 1)) {
            std::string token(list.substr(0, tab));
            if (token.empty()) continue;
            if (token == "<tab>") {
                textE += '\t';
                textJ += '\t';
            } else if (std::size_t e = FindExample(token); e != npos) {
                textE += examples_[e].textE;
                textJ += examples_[e].textJ;
            }
            // An unknown ID still gets its line end and so leaves a blank line, whereas an empty
            // token adds nothing.
            textE += "\r\n";
            textJ += "\r\n";
        }
        ExampleRecord composed;
        composed.id = NewTemplateId();
        composed.titleE = rows_[r].titleE;
        composed.titleJ = rows_[r].titleJ;
        composed.textE = std::move(textE);
        composed.textJ = std::move(textJ);
        composed.dataType = kSystemData;
        // The row now files the composed example. Its ID no longer holds a TAB, so a second call
        // passes over it.
        rows_[r].id = composed.id;
        examples_.push_back(std::move(composed));
    }
}

bool ExampleStore::Save() const { return SaveTo(userPath_, memoPath_); }

bool ExampleStore::SaveTo(const std::string& userPath, const std::string& memoPath) const {
    if (userPath.empty()) return false;
    std::string user, memo;
    for (const ExampleRecord& e : examples_) {
        // The ID decides whether an example is the user's, but memos are kept for examples of both
        // kinds.
        if (e.id.find("#User-") != std::string::npos) user += FormatUserExampleLine(e) + '\n';
        if (!memoPath.empty() && !e.memo.empty()) memo += FormatMemoLine(e) + '\n';
    }
    for (const CategoryRow& row : rows_)
        if (row.tab == kUserTab || row.id.starts_with("#User-")) user += FormatCategoryLine(row) + '\n';

    // Both temporary files are complete before the first rename, so a failed write leaves both old
    // files as they were.
    ReplacementFile userFile(userPath);
    if (!userFile.Write(ToDiskText(user))) return false;
    if (memoPath.empty()) return userFile.Commit();
    ReplacementFile memoFile(memoPath);
    if (!memoFile.Write(ToDiskText(memo))) return false;
    return userFile.Commit() && memoFile.Commit();
}

std::vector<std::string> ExampleStore::MainCategories(std::int32_t tab) const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const CategoryRow& row : rows_)
        if (row.tab == tab && seen.insert(row.mainCategory).second) names.push_back(row.mainCategory);
    return names;
}

std::vector<std::string> ExampleStore::SubCategories(std::int32_t tab, const std::string& main) const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const CategoryRow& row : rows_)
        if (row.tab == tab && row.mainCategory == main && seen.insert(row.subCategory).second)
            names.push_back(row.subCategory);
    return names;
}

// The rows give a set of IDs, and the examples table gives the order: rows filing X then Y return
// Y first if Y stands earlier among the examples. IDs without an example are left out.
std::vector<std::size_t> ExampleStore::ExamplesOf(std::int32_t tab, const std::string& main,
                                                  const std::string& sub) const {
    std::unordered_set<std::string> ids;
    std::size_t rowCount = 0;
    for (const CategoryRow& row : rows_) {
        if (row.tab == tab && row.mainCategory == main && row.subCategory == sub) {
            ids.insert(row.id);
            ++rowCount;
        }
    }
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < examples_.size() && found.size() < rowCount; ++i)
        if (ids.count(examples_[i].id)) found.push_back(i);
    return found;
}

// A category without any example also counts as the user's.
bool ExampleStore::UserOnly(std::int32_t tab, const std::string& main, const std::string& sub) const {
    if (tab == kUserTab) return true;
    for (std::size_t i : ExamplesOf(tab, main, sub))
        if (examples_[i].dataType == kSystemData) return false;
    return true;
}

std::vector<std::size_t> ExampleStore::RowsOfId(const std::string& id) const {
    std::vector<std::size_t> found;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].id == id) found.push_back(r);
    return found;
}

bool ExampleStore::CategoryExists(std::int32_t tab, const std::string& main, const std::string& sub) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const CategoryRow& row) {
        return row.tab == tab && row.mainCategory == main && (sub.empty() || row.subCategory == sub);
    });
}

std::size_t ExampleStore::FindExample(const std::string& id) const {
    for (std::size_t i = 0; i < examples_.size(); ++i)
        if (examples_[i].id == id) return i;
    return npos;
}

std::vector<std::size_t> ExampleStore::MemoExamples() const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < examples_.size(); ++i)
        if (!examples_[i].memo.empty()) found.push_back(i);
    return found;
}

void ExampleStore::AddRow(CategoryRow row, const ExampleRecord* example) {
    rows_.push_back(std::move(row));
    if (example) examples_.push_back(*example);
}

// An empty memo clears the old one, and the example then drops out of MemoExamples and of the
// saved memo file.
bool ExampleStore::SetMemo(const std::string& id, const std::string& memo) {
    std::size_t i = FindExample(id);
    if (i == npos) return false;
    examples_[i].memo = memo;
    return true;
}

// Pass an ID that does not refer into the tables, because the row is erased before the example is
// looked up.
void ExampleStore::RemoveExample(const std::string& id) {
    auto rows = RowsOfId(id);
    if (!rows.empty()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(rows.front()));
    std::size_t i = FindExample(id);
    if (i != npos) examples_.erase(examples_.begin() + static_cast<std::ptrdiff_t>(i));
}

// A null `sub` takes the whole main category. The remaining rows keep their order.
void ExampleStore::RemoveCategory(std::int32_t tab, const std::string& main, const std::string* sub) {
    std::vector<CategoryRow> kept;
    std::vector<std::string> removedIds;
    for (CategoryRow& row : rows_) {
        if (row.tab == tab && row.mainCategory == main && (!sub || row.subCategory == *sub))
            removedIds.push_back(std::move(row.id));
        else
            kept.push_back(std::move(row));
    }
    rows_ = std::move(kept);
    for (const std::string& id : removedIds) {
        std::size_t i = FindExample(id);
        if (i != npos) examples_.erase(examples_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ExampleStore::Clear() {
    examples_.clear();
    rows_.clear();
    userPath_.clear();
    memoPath_.clear();
    loaded_ = false;
    // Restarting the count gives templates the same IDs on each load of the same rows, so saved
    // memos find them again.
    templateCounter_ = 0;
}

}  // namespace mv::examples
