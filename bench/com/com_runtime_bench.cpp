// Costs of the COM runtime on the paths every call crosses: strings and
// variants handed across interfaces, QueryInterface, and the small stream
// writes that preference persistence makes one number at a time.

#include <benchmark/benchmark.h>

#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/safearray.h"
#include "platform/com/stream.h"

namespace {

// Each benchmark isolates one runtime operation and undoes it within the same iteration: a string
// is freed, a copied variant cleared, an interface pointer released, a stream dropped. Memory use
// thus stays level however many iterations run, and the time includes the clean-up. Input that can
// be shared, such as the source array or the object queried, is built once before the loop.
void BM_BstrAllocFree(benchmark::State& state) {
    const std::u16string text(static_cast<std::size_t>(state.range(0)), u'x');
    for (auto _ : state) {
        BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        benchmark::DoNotOptimize(b);
        SysFreeString(b);
    }
}
BENCHMARK(BM_BstrAllocFree)->Arg(16)->Arg(4096);

void BM_VariantCopyOfStringArray(benchmark::State& state) {
    const auto count = static_cast<ULONG>(state.range(0));
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_ARRAY | VT_BSTR;
    source.parray = SafeArrayCreateVector(VT_BSTR, 0, count);
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
        mv::Bstr word(std::u16string_view(u"translation"));
        // The array stores its own copy of the string, so word may be freed at the end of each
        // pass.
        SafeArrayPutElement(source.parray, &i, word.Get());
    }
    for (auto _ : state) {
        VARIANT copy;
        // VariantCopy clears its destination first, so copy must hold a valid empty variant. The
        // array is copied in depth: with 1,000 elements each iteration allocates and frees 1,000
        // strings.
        VariantInit(&copy);
        VariantCopy(&copy, &source);
        VariantClear(&copy);
    }
    VariantClear(&source);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VariantCopyOfStringArray)->Arg(10)->Arg(1000);

void BM_VariantChangeTypeToText(benchmark::State& state) {
    mv::Variant number(LONG{123456});
    for (auto _ : state) {
        mv::Variant text;
        VariantChangeType(&text, &number, 0, VT_BSTR);
        benchmark::DoNotOptimize(text.bstrVal);
    }
}
BENCHMARK(BM_VariantChangeTypeToText);

// The interface asked for is listed second, so a search in list order passes IDispatch before it
// matches.
class Plain final : public mv::ComObject<IDispatch, ISupportErrorInfo> {
public:
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
};

void BM_QueryInterfaceLastEntry(benchmark::State& state) {
    auto object = mv::MakeComObject<Plain>();
    for (auto _ : state) {
        void* out = nullptr;
        object->QueryInterface(IID_ISupportErrorInfo, &out);
        // Gives back the reference QueryInterface added; without it the count would grow with each
        // iteration.
        static_cast<IUnknown*>(out)->Release();
    }
}
BENCHMARK(BM_QueryInterfaceLastEntry);

void BM_MemoryStreamSmallWrites(benchmark::State& state) {
    const DWORD number = 0x01020304;
    for (auto _ : state) {
        mv::ComPtr<IStream> stream;
        // With a null handle and TRUE the stream allocates its own memory and frees it on the last
        // release, so each iteration starts empty and the 4,000 bytes written include the cost of
        // growth.
        CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
        for (int i = 0; i < 1000; ++i) stream->Write(&number, sizeof number, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MemoryStreamSmallWrites);

}  // namespace
