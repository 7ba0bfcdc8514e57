/*
 * Carries the engine's calls from whichever thread makes them to the frame. The source gives out
 * its text under its own lock, while the sink and the progress object look up the frame under the
 * link's mutex and post their work to its call queue. Posting with that mutex held keeps the frame
 * from going between look-up and post, since its destructor needs the same mutex to empty the
 * link. Sentences and the end share one queue, so their order is kept.
 */
#include "touch/tenzo_callbacks.h"

#include <QThread>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "touch/tenzo_frame.h"

namespace mv::touch {
namespace {

// The byte size of a one-dimensional array, or -1 when the VARIANT holds none.
long long ArrayBytes(const VARIANT* value) {
    if (!value || !(V_VT(value) & VT_ARRAY)) return -1;
    // With VT_BYREF the field holds a pointer to the array pointer, which V_ARRAY would misread.
    if (V_VT(value) & VT_BYREF) return -1;
    SAFEARRAY* array = V_ARRAY(value);
    if (!array || SafeArrayGetDim(array) != 1) return -1;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return -1;
    // Both bounds are inclusive: 0 and 2 with 4-byte elements give 12, and an empty array (0 and
    // -1) gives 0, which still counts as an array.
    return static_cast<long long>(upper - lower + 1) * SafeArrayGetElemsize(array);
}

}  // namespace

HRESULT CheckWordEntryArrays(const VARIANT* const arrays[10]) {
    long long bytes[10];
    for (int i = 0; i < 10; ++i) {
        bytes[i] = ArrayBytes(arrays[i]);
        if (bytes[i] < 0) return E_INVALIDARG;
    }
    if (bytes[0] != bytes[1]) return E_INVALIDARG;
    // The groups start at 2 and 6: entries 3 to 5 are compared with 2, entries 7 to 9 with 6, and
    // the two groups may differ in size.
    for (int group = 2; group < 10; group += 4)
        for (int i = group + 1; i < group + 4; ++i)
            if (bytes[i] != bytes[group]) return E_INVALIDARG;
    return S_OK;
}

void CTenzoSource::SetText(std::u16string text) {
    std::lock_guard<std::mutex> guard(mutex_);
    text_ = std::move(text);
}

HRESULT CTenzoSource::ReadCharacters(BSTR* data) {
    if (!data) return STG_E_INVALIDPOINTER;
    std::u16string text;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The swap leaves text_ empty, so the next call returns an empty text, and the BSTR is
        // built outside the lock.
        text.swap(text_);
    }
    *data = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *data ? S_OK : E_OUTOFMEMORY;
}

HRESULT CTenzoSink::WriteSentence(VARIANT sharedDictID, VARIANT sharedDictWordLen, VARIANT srcStart,
                                  VARIANT srcLength, VARIANT srcPartOfSpeech, VARIANT srcWhichShared,
                                  VARIANT trgStart, VARIANT trgLength, VARIANT trgPartOfSpeech,
                                  VARIANT trgWhichShared, int inputTextConsumed, BSTR outputText) {
    std::unique_lock<std::mutex> guard(link_->mutex);
    TenzoFrame* frame = link_->frame;
    if (!frame) return S_OK;
    const VARIANT* const arrays[10] = {&sharedDictID, &sharedDictWordLen, &srcStart,  &srcLength, &srcPartOfSpeech,
                                       &srcWhichShared, &trgStart, &trgLength, &trgPartOfSpeech, &trgWhichShared};
    const HRESULT checked = CheckWordEntryArrays(arrays);
    if (FAILED(checked)) return checked;
    std::u16string output(BstrView(outputText));
    if (QThread::currentThread() == frame->thread()) {
        // RegisterSentence runs the frame's own code, which may come back to this link; std::mutex
        // is not recursive, so the lock goes first.
        guard.unlock();
        try {
            frame->RegisterSentence(inputTextConsumed, output);
            return S_OK;
        } catch (HRESULT failure) {
            return failure;
        } catch (...) {
            return E_FAIL;
        }
    }
    // The engine's thread: the sentence reaches the frame through its queue,
    // behind the sentences before it and ahead of the end.
    std::shared_ptr<FrameLink> link = link_;
    frame->Calls().Post([link, inputTextConsumed, output = std::move(output)] {
        TenzoFrame* target = link->frame;  // the frame's own thread empties it
        if (!target) return;
        try {
            target->RegisterSentence(inputTextConsumed, output);
        } catch (...) {
            // Shown already; the engine has moved on.
        }
    });
    return S_OK;
}

HRESULT CTenzoProgress::get_NotificationFrequency(FLOAT* frequency) {
    if (!frequency) return E_POINTER;
    *frequency = -1.0f;
    return S_OK;
}

HRESULT CTenzoProgress::Done(LONG) {
    std::lock_guard<std::mutex> guard(link_->mutex);
    TenzoFrame* frame = link_->frame;
    if (!frame) return S_OK;
    // Set before the post, since OnEndTranslation clears it; the other order could leave it set
    // after the end was handled.
    link_->done = true;
    std::shared_ptr<FrameLink> link = link_;
    frame->Calls().Post([link] {
        if (TenzoFrame* target = link->frame) target->OnEndTranslation();
    });
    return S_OK;
}

}  // namespace mv::touch
