// Round trips of an empty method and MB/s of a 1 MB BSTR argument, called
// directly in this process and through a proxy into a forked server process.

#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/connection.h"

namespace {

using namespace mv;

// A sink that counts what it receives; a null text is the empty call.
class Counter final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSink>> {
public:
    // SysStringByteLen gives 0 for a null BSTR, so the empty call adds nothing, while the 1 MB
    // text adds 1,048,576 to bytes_ per call.
    HRESULT WriteCharacters(BSTR data) override {
        bytes_ += SysStringByteLen(data);
        return S_OK;
    }
    std::size_t bytes_ = 0;
};

// The proxy of a sink that lives in a child process, made once.
ITranslationSink* RemoteSink() {
    // The lambda runs on the first call and its result stays in the static, so the library can run
    // a benchmark function several times to settle its iteration count without forking another
    // server.
    static ITranslationSink* sink = [] {
        // The socket pair carries the COM connection in both directions, with pair[0] for the
        // child and pair[1] for the parent. The pipe is used once, to bring the marshalled sink
        // reference from the child to the parent.
        int pair[2];
        int handover[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 || pipe(handover) != 0) std::abort();
        // The fork comes before CoInitializeEx and Connection::Start, so parent and child each set
        // up their own. A fork copies just the calling thread, so a thread started earlier would
        // be missing in the child.
        if (fork() == 0) {
            close(pair[1]);
            close(handover[0]);
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            auto server = com::Connection::Start(pair[0]);
            auto counter = MakeComObject<Counter>();
            com::wire::Writer writer;
            server->WriteInterface(writer, static_cast<ITranslationSink*>(counter.Get()), IidOf<ITranslationSink>());
            const auto& bytes = writer.Bytes();
            if (write(handover[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(1);
            close(handover[1]);
            // Serves until the benchmark process goes.
            while (server->IsConnected()) usleep(10000);
            // _exit skips the exit handlers and static destructors that the child inherited from
            // the benchmark process.
            _exit(0);
        }
        close(pair[0]);
        // The parent must drop its own write end before reading. Otherwise a child that died
        // without writing would leave the read below waiting forever instead of ending it with 0
        // bytes.
        close(handover[1]);
        std::uint8_t bytes[64];
        // The read blocks until the child has written its reference, which has to fit into the 64
        // bytes of the buffer.
        const ssize_t size = read(handover[0], bytes, sizeof bytes);
        close(handover[0]);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Static, because the returned proxy makes its calls over this connection long after the
        // lambda has ended.
        static auto client = com::Connection::Start(pair[1]);
        com::wire::Reader reader(bytes, size > 0 ? static_cast<std::size_t>(size) : 0);
        return static_cast<ITranslationSink*>(static_cast<void*>(client->ReadInterface(reader, IidOf<ITranslationSink>())));
    }();
    return sink;
}

ITranslationSink* LocalSink() {
    // Detach gives up the smart pointer's reference without releasing it, so the object lives
    // until the process ends.
    static auto* counter = MakeComObject<Counter>().Detach();
    return counter;
}

void EmptyCall(benchmark::State& state, ITranslationSink* sink) {
    for (auto _ : state) benchmark::DoNotOptimize(sink->WriteCharacters(nullptr));
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}

void MegabyteText(benchmark::State& state, ITranslationSink* sink) {
    // 524,288 characters of 2 bytes each make 1,048,576 bytes, the same 1024 * 1024 that is
    // reported per iteration below.
    Bstr text(std::u16string(512 * 1024, u'x'));  // 1 MB of UTF-16
    for (auto _ : state) benchmark::DoNotOptimize(sink->WriteCharacters(text.Get()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024 * 1024);
}

void BM_EmptyCall_InProcess(benchmark::State& state) { EmptyCall(state, LocalSink()); }
void BM_EmptyCall_CrossProcess(benchmark::State& state) { EmptyCall(state, RemoteSink()); }
void BM_MegabyteBstr_InProcess(benchmark::State& state) { MegabyteText(state, LocalSink()); }
void BM_MegabyteBstr_CrossProcess(benchmark::State& state) { MegabyteText(state, RemoteSink()); }

BENCHMARK(BM_EmptyCall_InProcess);
// The server works in another process while this thread waits, and that wait uses no CPU time
// here. Real time makes the rates count the full round trip.
BENCHMARK(BM_EmptyCall_CrossProcess)->UseRealTime();
BENCHMARK(BM_MegabyteBstr_InProcess);
BENCHMARK(BM_MegabyteBstr_CrossProcess)->UseRealTime();

}  // namespace
