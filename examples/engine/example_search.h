#pragma once
// The search over the examples of a store: the passes a search type plans,
// the count it announces, the matching of one example for one field kind,
// and the run that reports to a sink. Each run keeps its own state and reads
// the store under its shared lock, one example at a time, never across a
// call to the sink.

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "examples/engine/example_store.h"
#include "examples/engine/exm_codes.h"

namespace mv::examples {

// Field kinds: 0 every field, 1 TitleE, 2 TitleJ, 3 TextE, 4 TextJ, 5 Memo.
enum FieldKind : int { kAllFields = 0, kTitleE = 1, kTitleJ = 2, kTextE = 3, kTextJ = 4, kMemo = 5 };

struct SearchParameters {
    std::string query;  // code page 932
    std::int32_t tabFilter = 0;  // 0: every tab
    bool memoListing = false;
    std::int32_t fields = 0;  // the low three bits of the search type
    bool caseInsensitive = true;
};

SearchParameters MakeSearchParameters(std::int32_t searchType, std::string query, std::int32_t tabFilter);

// The field kinds of the passes, in order.
std::vector<int> PlanPasses(const SearchParameters& parameters);

// The query prepared once for every comparison of a run.
class SearchQuery {
public:
    SearchQuery(const std::string& query, bool caseInsensitive);
    // Whether example `e` matches for `kind` (kinds 1 to 5 and 0).
    bool Matches(const ExampleRecord& e, int kind) const;

private:
    bool FieldMatches(const std::string& field, bool singleByteKind) const;

    bool singleByte_;
    bool caseInsensitive_;
    std::u16string wide_;
    std::u16string folded_;
};

// The tab of the first row filing each ID, taken once per pass.
class FirstRowTabs {
public:
    explicit FirstRowTabs(const ExampleStore& store);
    // True when the first row filing the example's ID exists and is in `tabFilter` (0: any).
    bool Passes(const ExampleRecord& e, std::int32_t tabFilter) const;

private:
    std::unordered_map<std::string, std::int32_t> tabs_;
};

class SearchSink {
public:
    virtual ~SearchSink() = default;
    // Answers the progress interval.
    virtual std::int32_t PreSearch(std::int32_t count) = 0;
    virtual void NotifyCount(std::int32_t progress) = 0;
    virtual void FoundData(const std::string& id, const std::string& titleJ, const std::string& titleE,
                           std::int32_t dataType) = 0;
    virtual void Done(std::int32_t finishType) = 0;
};

// Runs one search to its end and calls Done; a null store counts no examples.
void RunSearch(const ExampleStore* store, const SearchParameters& parameters, const std::atomic<bool>& cancel,
               SearchSink& sink);

}  // namespace mv::examples
