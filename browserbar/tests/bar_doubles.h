#pragma once
// Doubles of the bar's tests: a recording bar (what the session shows), and
// word-entry arrays made from plain lists.

#include <cstdint>
#include <string>
#include <vector>

#include "browserbar/sentence_record.h"
#include "interfaces/browserbar.h"
#include "interfaces/browserbar_dispatch.h"
#include "interfaces/engine.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/variant.h"

namespace mv::browserbar::testing {

// Records every call and keeps what the page's result area would show.
class RecordingBar final : public ComObject<atl::DispatchImpl<IPiloTranslationBar>> {
public:
    std::vector<std::u16string> calls;
    std::u16string shown;
    long enabledViewType = -1;
    long visibleStop = -1;

    HRESULT get_DisplayHTML(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_DisplayHTML(BSTR text) override;
    HRESULT get_SideBySide(LONG*) override { return E_NOTIMPL; }
    HRESULT put_SideBySide(LONG) override { return E_NOTIMPL; }
    HRESULT put_EnabledViewType(LONG value) override;
    HRESULT put_VisibleStop(LONG value) override;
    HRESULT ScriptStopTranslate() override { return E_NOTIMPL; }
    HRESULT ReTranslate(IDispatch*) override { return E_NOTIMPL; }
    HRESULT OnClickContents(IDispatch*) override { return E_NOTIMPL; }
};

// One word of a side: start, length, part of speech, shared entry.
struct Word {
    std::uint32_t start, length, pos, entry;
};

// The ten arrays of one sentence.
struct WordArrays {
    VARIANT values[kWordEntryArrayCount];

    WordArrays(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries, const std::vector<Word>& source,
               const std::vector<Word>& target);
    WordArrays() : WordArrays({}, {}, {}) {}
    ~WordArrays();
    WordArrays(const WordArrays&) = delete;
    WordArrays& operator=(const WordArrays&) = delete;

    // Replaces one array with these numbers.
    void Put(int which, const std::vector<std::uint32_t>& numbers);
};

// Calls WriteSentence with the arrays.
HRESULT WriteSentence(IFancyTranslationSink* sink, const WordArrays& arrays, int consumed, std::u16string_view output);

}  // namespace mv::browserbar::testing
