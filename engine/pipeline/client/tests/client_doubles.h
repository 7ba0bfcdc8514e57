/*
 * Hands scripted input to the code under test and keeps what comes back, so that a test can
 * compare both ends of a run. The sources pop one chunk or sentence per call and go on answering
 * S_OK with empty text once their queue is used up. PlainSink, FancySink and FakeProgress store a
 * write or a progress figure before they answer with the result the test has chosen, so a refused
 * call still shows in the record. The Put builders and Settings fill the three VARIANTs that a
 * SentenceSource passes out.
 */
#pragma once
// Stand-ins for the client's callback objects: sources, sinks and progress.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/pipeline/client/dict_source_info.h"
#include "engine/pipeline/client/word_entry_arrays.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/safearray.h"

namespace mv::testing {

// A plain source handing out its chunks, then empty chunks.
class ChunkSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    explicit ChunkSource(std::vector<std::u16string> chunks) : chunks_(chunks.begin(), chunks.end()) {}

    HRESULT failWith = S_OK;
    int reads = 0;

    HRESULT ReadCharacters(BSTR* data) override {
        ++reads;
        // A failing read is counted but takes no chunk off the queue and leaves *data unset;
        // clearing failWith later would resume at the same chunk.
        if (FAILED(failWith)) return failWith;
        std::u16string chunk;
        if (!chunks_.empty()) {
            chunk = chunks_.front();
            chunks_.pop_front();
        }
        *data = SysAllocStringLen(chunk.data(), static_cast<UINT>(chunk.size()));
        return S_OK;
    }

private:
    std::deque<std::u16string> chunks_;
};

// One sentence of a pre-split source: its text and how to fill the three
// setting arrays (left empty when not given).
struct SourceSentence {
    std::u16string text;
    std::function<void(VARIANT* starts, VARIANT* lengths, VARIANT* names)> settings;
};

class SentenceSource final : public atl::DispatchObject<atl::DispatchImpl<IPOSSettingTranslationSource>> {
public:
    explicit SentenceSource(std::vector<SourceSentence> sentences) : sentences_(sentences.begin(), sentences.end()) {}

    // Past the last sentence, next stays default-constructed, so the caller gets an empty string
    // and S_OK, and the three VARIANTs are left as the caller passed them.
    HRESULT ReadSentence(BSTR* sentence, VARIANT* starts, VARIANT* lengths, VARIANT* names) override {
        SourceSentence next;
        if (!sentences_.empty()) {
            next = sentences_.front();
            sentences_.pop_front();
        }
        *sentence = SysAllocStringLen(next.text.data(), static_cast<UINT>(next.text.size()));
        if (next.settings) next.settings(starts, lengths, names);
        return S_OK;
    }

private:
    std::deque<SourceSentence> sentences_;
};

// Array builders for the setting VARIANTs.
inline void PutNumbers(VARIANT* out, const std::vector<std::uint32_t>& values, VARTYPE type = VT_UI4) {
    SAFEARRAY* array = SafeArrayCreateVector(type, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        // SafeArrayPutElement copies as many bytes as the array's element type has, starting at
        // this address. A two-byte type such as VT_UI2 therefore takes the low half on a
        // little-endian machine, and a type wider than four bytes would read past the variable.
        std::uint32_t value = values[static_cast<std::size_t>(i)];
        SafeArrayPutElement(array, &i, &value);
    }
    out->vt = VT_ARRAY | type;
    out->parray = array;
}

inline void PutNames(VARIANT* out, const std::vector<std::u16string>& names) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
    for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
        // For a VT_BSTR array SafeArrayPutElement expects the BSTR itself, not its address as with
        // numbers. It stores its own copy of the string, so this local one need not outlive the
        // round.
        Bstr name{std::u16string_view(names[static_cast<std::size_t>(i)])};
        SafeArrayPutElement(array, &i, name.Get());
    }
    out->vt = VT_ARRAY | VT_BSTR;
    out->parray = array;
}

// Names inside VARIANTs; each element is given as a VARIANT already.
inline void PutVariants(VARIANT* out, const std::vector<Variant>& elements) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(elements.size()));
    for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) {
        // The array makes its own copy of the VARIANT, including a string inside it, so the
        // caller's elements stay independent of the array.
        Variant element(elements[static_cast<std::size_t>(i)]);
        SafeArrayPutElement(array, &i, &element);
    }
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
}

inline std::function<void(VARIANT*, VARIANT*, VARIANT*)> Settings(std::vector<std::uint32_t> starts,
                                                                  std::vector<std::uint32_t> lengths,
                                                                  std::vector<std::u16string> names) {
    // Captures by value, because the vectors are parameters of Settings and the returned function
    // runs later, when the source is read. Each call builds fresh arrays for the caller.
    return [=](VARIANT* s, VARIANT* l, VARIANT* n) {
        PutNumbers(s, starts);
        PutNumbers(l, lengths);
        PutNames(n, names);
    };
}

class PlainSink final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSink>> {
public:
    HRESULT failWith = S_OK;
    std::vector<std::u16string> written;

    HRESULT WriteCharacters(BSTR data) override {
        // Stored even when failWith is a failure, so written counts attempts and not accepted
        // sentences.
        written.emplace_back(BstrView(data));
        return failWith;
    }
};

// What one WriteSentence call carried, unpacked again.
struct FancyCall {
    // One element per word entry, rebuilt from the ten parallel arrays.
    std::vector<DictSourceInfo> infos;
    int inputTextConsumed = 0;
    std::u16string outputText;
    // Element counts of the ten arrays in parameter order, which lets a test tell empty arrays
    // from missing ones.
    std::vector<std::size_t> arraySizes;
};

class FancySink final : public atl::DispatchObject<atl::DispatchImpl<IFancyTranslationSink>> {
public:
    HRESULT failWith = S_OK;
    std::vector<FancyCall> calls;

    HRESULT WriteSentence(VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT a5, VARIANT a6, VARIANT a7,
                          VARIANT a8, VARIANT a9, VARIANT a10, INT inputTextConsumed, BSTR outputText) override {
        FancyCall call;
        UnpackDictSourceInfoFromVariants(call.infos, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9, &a10);
        for (const VARIANT* v : {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9, &a10}) {
            EXPECT_EQ(v->vt, VT_ARRAY | VT_UI4);
            // The -1 gives a size of 0 if the bound cannot be read. A zero-based array of n
            // elements has the upper bound n - 1, so an empty one also comes out as 0.
            LONG upper = -1;
            SafeArrayGetUBound(v->parray, 1, &upper);
            call.arraySizes.push_back(static_cast<std::size_t>(upper + 1));
        }
        call.inputTextConsumed = inputTextConsumed;
        call.outputText = std::u16string(BstrView(outputText));
        calls.push_back(std::move(call));
        return failWith;
    }
};

// Offers both sink interfaces.
class BothSink final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSink>,
                                                  atl::DispatchImpl<IFancyTranslationSink>> {
public:
    int plainCalls = 0;
    int fancyCalls = 0;

    HRESULT WriteCharacters(BSTR) override {
        ++plainCalls;
        return S_OK;
    }
    HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, INT,
                          BSTR) override {
        ++fancyCalls;
        return S_OK;
    }
};

class FakeProgress final : public atl::DispatchObject<atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    explicit FakeProgress(float frequency, HRESULT frequencyResult = S_OK)
        : frequency_(frequency), frequencyResult_(frequencyResult) {}

    HRESULT failNotes = S_OK;
    std::vector<int> notes;

    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        *frequency = frequency_;
        // The frequency is filled in even when the result is a failure, so a caller has to go by
        // the HRESULT and not by the value.
        return frequencyResult_;
    }
    HRESULT NoteBytesProcessed(INT characters) override {
        notes.push_back(characters);
        return failNotes;
    }
    HRESULT Done(LONG) override { return S_OK; }

private:
    float frequency_;
    HRESULT frequencyResult_;
};

}  // namespace mv::testing
