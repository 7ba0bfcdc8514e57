// The cost of a late-bound call through metadata against the vtable call it
// ends in: a progress callback (no conversion) and a sink write whose number
// argument is converted to the declared string.

#include <benchmark/benchmark.h>

#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace {

// Offers both interfaces from one object, so the three benchmarks share the same cheap targets.
// The methods do little more than add to a total, which leaves the cost of the call itself to be
// measured.
class Callbacks final
    : public mv::atl::DispatchObject<mv::atl::DispatchImpl<ISimpleTranslationProgress>,
                                     mv::atl::DispatchImpl<ITranslationSink>> {
public:
    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        *frequency = 0;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(INT characters) override {
        processed_ += characters;
        return S_OK;
    }
    HRESULT Done(LONG) override { return S_OK; }
    HRESULT WriteCharacters(BSTR data) override {
        // SysStringLen gives the length in characters and accepts a null string as 0.
        written_ += SysStringLen(data);
        return S_OK;
    }

private:
    long long processed_ = 0;
    long long written_ = 0;
};

void VtableCall(benchmark::State& state) {
    auto object = mv::MakeComObject<Callbacks>();
    ISimpleTranslationProgress* progress = object.Get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(progress);  // keeps the call virtual
        benchmark::DoNotOptimize(progress->NoteBytesProcessed(1));
    }
}
BENCHMARK(VtableCall);

void InvokeWithoutConversion(benchmark::State& state) {
    auto object = mv::MakeComObject<Callbacks>();
    // The cast picks one interface first, because the object reaches IDispatch through both and a
    // direct conversion would be ambiguous.
    IDispatch* dispatch = static_cast<ISimpleTranslationProgress*>(object.Get());
    mv::Variant count(LONG{1});
    // Retags the value to match the declared INT, so Invoke has nothing to convert.
    count.vt = VT_INT;
    // One positional argument and no named ones.
    DISPPARAMS params{&count, nullptr, 1, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(dispatch->Invoke(0x2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));
    }
}
BENCHMARK(InvokeWithoutConversion);

void InvokeConvertingNumberToText(benchmark::State& state) {
    auto object = mv::MakeComObject<Callbacks>();
    IDispatch* dispatch = static_cast<ITranslationSink*>(object.Get());
    // A number where WriteCharacters declares a string: each call has to turn 123456 into text,
    // which adds 6 to written_.
    mv::Variant number(LONG{123456});
    DISPPARAMS params{&number, nullptr, 1, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(dispatch->Invoke(0x1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));
    }
}
BENCHMARK(InvokeConvertingNumberToText);

}  // namespace
