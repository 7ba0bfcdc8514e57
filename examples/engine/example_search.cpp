/*
 * Searches the example store and reports hits to a sink, in one or more passes over all examples.
 * MakeSearchParameters decodes the request, PlanPasses chooses the fields, and RunSearch walks the
 * store, matching with SearchQuery and filtering with FirstRowTabs. The store's shared lock is
 * taken anew for each example and released before the sink hears of a hit, so the store may change
 * during a search. RunSearch reports its end through Done, also after a standard exception.
 */
#include "examples/engine/example_search.h"

#include <exception>
#include <mutex>
#include <optional>

#include "platform/win32/codepage.h"

namespace mv::examples {
namespace {

bool IsSingleByte(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Only the letters a to z are folded.
void FoldAscii(std::u16string& text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
}

// Any kind other than the four named ones gives the memo, so kAllFields must be resolved before
// this is called.
const std::string& FieldOf(const ExampleRecord& e, int kind) {
    switch (kind) {
        case kTitleE: return e.titleE;
        case kTitleJ: return e.titleJ;
        case kTextE: return e.textE;
        case kTextJ: return e.textJ;
        default: return e.memo;
    }
}

// A copy of what the sink needs, so that nothing refers into the store once the lock is released.
struct Hit {
    std::string id, titleJ, titleE;
    std::int32_t dataType = 0;
};

Hit HitOf(const ExampleRecord& e) { return {e.id, e.titleJ, e.titleE, e.dataType}; }

// Keeps a large count from turning negative in the 32-bit value given to the sink.
std::int32_t Clamp(std::size_t n) {
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(n);
}

}  // namespace

SearchParameters MakeSearchParameters(std::int32_t searchType, std::string query, std::int32_t tabFilter) {
    SearchParameters p;
    // Must come before the query is moved from. An empty query with exactly the memo type lists
    // the examples that have memos instead of matching text.
    p.memoListing = query.empty() && searchType == kEWExmSearchMemo;
    p.query = std::move(query);
    p.tabFilter = tabFilter;
    p.fields = searchType & 7;
    p.caseInsensitive = (searchType & kEWExmSearchNoCase) == 0;
    return p;
}

// Each pass is a full walk, so an example that matches in both its text and its title is reported
// twice when content and title are asked for. With all three field bits set there is one pass, and
// it is reported once.
std::vector<int> PlanPasses(const SearchParameters& p) {
    if (p.memoListing) return {kMemo};
    if (p.fields == 7) return {kAllFields};
    std::vector<int> passes;
    if (p.fields & kEWExmSearchContent) passes.insert(passes.end(), {kTextE, kTextJ});
    if (p.fields & kEWExmSearchTitle) passes.insert(passes.end(), {kTitleE, kTitleJ});
    if (p.fields & kEWExmSearchMemo) passes.push_back(kMemo);
    return passes;
}

SearchQuery::SearchQuery(const std::string& query, bool caseInsensitive)
    : singleByte_(IsSingleByte(query)), caseInsensitive_(caseInsensitive), wide_(ToWide(query, CP_SJIS)) {
    folded_ = wide_;
    FoldAscii(folded_);
}

bool SearchQuery::FieldMatches(const std::string& field, bool singleByteKind) const {
    if (field.empty()) return false;
    // Compares in UTF-16, because in code page 932 bytes a match could begin in the middle of a
    // double-byte character.
    std::u16string text = ToWide(field, CP_SJIS);
    if (singleByteKind && caseInsensitive_) {
        FoldAscii(text);
        return text.find(folded_) != std::u16string::npos;
    }
    return text.find(wide_) != std::u16string::npos;
}

bool SearchQuery::Matches(const ExampleRecord& e, int kind) const {
    if (kind == kAllFields) {
        // Relies on kTitleE to kMemo being consecutive, and stops at the first field that matches.
        for (int k = kTitleE; k <= kMemo; ++k)
            if (Matches(e, k)) return true;
        return false;
    }
    // The memo counts with the Japanese fields here. An empty query counts as ASCII and is found
    // in any English field that is not empty.
    bool singleByteKind = kind == kTitleE || kind == kTextE;
    // An all-ASCII query is looked for only in the English fields, any other only in the Japanese ones.
    if (singleByteKind != singleByte_) return false;
    return FieldMatches(FieldOf(e, kind), singleByteKind);
}

// emplace keeps the first entry for an ID, so an example with rows in tabs 2 and 5, in that order,
// passes only for 2. The caller holds the store's lock.
FirstRowTabs::FirstRowTabs(const ExampleStore& store) {
    for (const CategoryRow& row : store.rows()) tabs_.emplace(row.id, row.tab);
}

bool FirstRowTabs::Passes(const ExampleRecord& e, std::int32_t tabFilter) const {
    if (tabFilter == 0) return true;
    auto it = tabs_.find(e.id);
    // With a filter set, an example without any category row is left out.
    return it != tabs_.end() && it->second == tabFilter;
}

void RunSearch(const ExampleStore* store, const SearchParameters& p, const std::atomic<bool>& cancel,
               SearchSink& sink) {
    try {
        const std::vector<int> passes = PlanPasses(p);
        auto exampleCount = [&]() -> std::size_t {
            if (!store) return 0;
            std::shared_lock lock(store->lock());
            return store->loaded() ? store->examples().size() : 0;
        };
        // Collects IDs instead of indexes, since indexes may shift once the lock is released.
        auto memoIds = [&]() {
            std::vector<std::string> ids;
            if (!store) return ids;
            std::shared_lock lock(store->lock());
            for (std::size_t i : store->MemoExamples()) ids.push_back(store->examples()[i].id);
            return ids;
        };
        // The total covers all passes: four passes over 100 examples announce 400. It is an
        // estimate, as the store may change before the walk.
        std::size_t count = 0;
        if (p.memoListing)
            count = memoIds().size();
        else
            for (std::size_t i = 0; i < passes.size(); ++i) count += exampleCount();

        std::int32_t interval = sink.PreSearch(Clamp(count));
        // The sink may answer zero or less; the interval is a divisor below and must be at least
        // 1.
        if (interval <= 0) interval = 1;
        const SearchQuery query(p.query, p.caseInsensitive);
        std::int64_t n = 0;
        for (int kind : passes) {
            std::vector<std::string> listed;
            std::size_t total = 0;
            std::optional<FirstRowTabs> tabs;
            if (p.tabFilter != 0 && store) {
                std::shared_lock lock(store->lock());
                tabs.emplace(*store);
            }
            if (p.memoListing) {
                listed = memoIds();
                total = listed.size();
            } else {
                total = exampleCount();
            }
            // Without a store the total is 0, so the body never touches the null pointer. n runs
            // on across passes to match the announced total, while i starts again.
            for (std::size_t i = 0; i < total && !cancel.load(); ++i, ++n) {
                if (n % interval == 0) sink.NotifyCount(static_cast<std::int32_t>(n));
                std::optional<Hit> hit;
                {
                    std::shared_lock lock(store->lock());
                    const auto& examples = store->examples();
                    if (p.memoListing) {
                        // Looks the ID up again, and gives no hit if the example has been removed
                        // since the list was made.
                        std::size_t e = store->FindExample(listed[i]);
                        if (e != ExampleStore::npos) hit = HitOf(examples[e]);
                    } else if (i < examples.size() && (!tabs || tabs->Passes(examples[i], p.tabFilter)) &&
                               query.Matches(examples[i], kind)) {
                        hit = HitOf(examples[i]);
                    }
                }
                // Called with the lock released, so a slow sink does not hold up a writer.
                if (hit) sink.FoundData(hit->id, hit->titleJ, hit->titleE, hit->dataType);
            }
        }
        // A cancel that arrives after the last example is still reported as a cancel.
        sink.Done(cancel.load() ? kEWExmUserCancel : kEWExmNormalFinish);
    } catch (const std::exception&) {
        sink.Done(kEWExmUnknownError);
    }
}

}  // namespace mv::examples
