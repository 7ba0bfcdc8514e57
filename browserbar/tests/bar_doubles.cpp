/*
 * Stands in for the bar and for the engine's side of a sentence. The recording bar logs each
 * property it is given and joins the HTML parts, while plain word lists are sorted into ten
 * columns, packed as arrays and passed on to a sink. The arrays belong to their holder from
 * construction to destruction.
 */
#include "browserbar/tests/bar_doubles.h"

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace mv::browserbar::testing {

HRESULT RecordingBar::put_DisplayHTML(BSTR text) {
    // A null text clears the result area, while an empty string that is not null is logged and
    // adds nothing.
    if (!text) {
        calls.push_back(u"DisplayHTML(null)");
        shown.clear();
    } else {
        calls.push_back(u"DisplayHTML:" + std::u16string(BstrView(text)));
        shown += BstrView(text);
    }
    return S_OK;
}

HRESULT RecordingBar::put_EnabledViewType(LONG value) {
    calls.push_back(value ? u"EnabledViewType:1" : u"EnabledViewType:0");
    enabledViewType = value;
    return S_OK;
}

HRESULT RecordingBar::put_VisibleStop(LONG value) {
    calls.push_back(value ? u"VisibleStop:1" : u"VisibleStop:0");
    visibleStop = value;
    return S_OK;
}

WordArrays::WordArrays(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
                       const std::vector<Word>& source, const std::vector<Word>& target) {
    // Put clears the old value first, so every VARIANT has to be initialized before the first Put.
    for (VARIANT& value : values) VariantInit(&value);
    std::vector<std::uint32_t> columns[kWordEntryArrayCount];
    for (const auto& [id, length] : entries) {
        columns[0].push_back(id);
        columns[1].push_back(length);
    }
    const auto side = [&](const std::vector<Word>& words, int first) {
        for (const Word& word : words) {
            columns[first].push_back(word.start);
            columns[first + 1].push_back(word.length);
            columns[first + 2].push_back(word.pos);
            columns[first + 3].push_back(word.entry);
        }
    };
    // Source words fill columns 2 to 5 and target words 6 to 9, after the entry ids in 0 and the
    // lengths in 1.
    side(source, 2);
    side(target, 6);
    for (int i = 0; i < kWordEntryArrayCount; ++i) Put(i, columns[i]);
}

WordArrays::~WordArrays() {
    for (VARIANT& value : values) VariantClear(&value);
}

void WordArrays::Put(int which, const std::vector<std::uint32_t>& numbers) {
    VariantClear(&values[which]);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(numbers.size()));
    for (LONG i = 0; i < static_cast<LONG>(numbers.size()); ++i) {
        std::uint32_t number = numbers[static_cast<std::size_t>(i)];
        SafeArrayPutElement(array, &i, &number);
    }
    // From here the VARIANT owns the array; the next Put or the destructor frees it with
    // VariantClear.
    V_VT(&values[which]) = VT_ARRAY | VT_UI4;
    V_ARRAY(&values[which]) = array;
}

HRESULT WriteSentence(IFancyTranslationSink* sink, const WordArrays& arrays, int consumed,
                      std::u16string_view output) {
    const VARIANT* v = arrays.values;
    // The temporary Bstr lives until the call has returned, so the sink can read the text during
    // the call.
    return sink->WriteSentence(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], consumed,
                               Bstr(output).Get());
}

}  // namespace mv::browserbar::testing
