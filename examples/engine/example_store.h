#pragma once
// The store of example sentences: the examples table and the category table,
// loaded from the system, user and memo files and saved back to the user and
// memo files. Both tables keep file order, then order of creation. Look-ups
// by ID take the first entry in table order.
//
// The store has no lock of its own; `lock()` is the lock its users share:
// readers (searches, queries) take it shared, changes take it exclusively.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "examples/engine/example_lines.h"

namespace mv::examples {

class ExampleStore {
public:
    // Larger data files are refused: the open fails.
    static constexpr std::uintmax_t kMaxFileBytes = 256u * 1024 * 1024;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Loads the system file (required), then the user file and the memo file
    // when their paths are given (a missing or unreadable one is no failure),
    // and composes the templates. False when the system file cannot be read,
    // or when any of the files is larger than kMaxFileBytes.
    bool Open(const std::string& systemPath, const std::string& userPath, const std::string& memoPath);
    bool loaded() const { return loaded_; }

    // Writes the user's examples and rows to the user file and every memo to
    // the memo file, through temporary files renamed over the old ones. False,
    // with both old files unchanged, when either cannot be written whole.
    bool Save() const;
    // Whether the store was opened with a user file to save to.
    bool HasUserFile() const { return !userPath_.empty(); }
    bool SaveTo(const std::string& userPath, const std::string& memoPath) const;

    // The parsing steps of the loader, on text already in memory (LF line ends).
    void LoadDataText(const std::string& text);
    void LoadMemoText(const std::string& text);
    void ComposeTemplates();

    const std::vector<ExampleRecord>& examples() const { return examples_; }
    const std::vector<CategoryRow>& rows() const { return rows_; }

    // Queries.
    std::vector<std::string> MainCategories(std::int32_t tab) const;
    std::vector<std::string> SubCategories(std::int32_t tab, const std::string& main) const;
    // Examples filed under (tab, main, sub), in examples-table order, at most
    // as many as there are such rows.
    std::vector<std::size_t> ExamplesOf(std::int32_t tab, const std::string& main, const std::string& sub) const;
    bool UserOnly(std::int32_t tab, const std::string& main, const std::string& sub) const;
    std::vector<std::size_t> RowsOfId(const std::string& id) const;
    // With an empty sub-category any row of (tab, main) counts.
    bool CategoryExists(std::int32_t tab, const std::string& main, const std::string& sub) const;
    std::size_t FindExample(const std::string& id) const;
    std::vector<std::size_t> MemoExamples() const;

    // Changes.
    void AddRow(CategoryRow row, const ExampleRecord* example = nullptr);
    bool SetMemo(const std::string& id, const std::string& memo);
    // The first row filing the ID, then the first example with it.
    void RemoveExample(const std::string& id);
    // Every row of (tab, main), or of (tab, main, *sub), each with the first example of its ID.
    void RemoveCategory(std::int32_t tab, const std::string& main, const std::string* sub);
    void Clear();

    std::shared_mutex& lock() const { return lock_; }

private:
    std::string NewTemplateId();

    std::vector<ExampleRecord> examples_;
    std::vector<CategoryRow> rows_;
    std::string userPath_;
    std::string memoPath_;
    bool loaded_ = false;
    int templateCounter_ = 0;
    mutable std::shared_mutex lock_;
};

// Reads a whole file as text (CR LF to LF). Nothing when it cannot be read or
// is larger than `limit`; `tooLarge` tells which.
std::optional<std::string> ReadTextFile(const std::string& path, std::uintmax_t limit, bool* tooLarge = nullptr);

}  // namespace mv::examples
