/*
 * Exercises the worker thread's life cycle, the socket notifier and the auto-reset event with real
 * threads and local socket pairs. Blocking waits run in std::async, where a 50 ms timeout shows
 * that the wait still blocks and a 5 s limit bounds the time it may take to wake. Socket buffers
 * are filled or drained first to decide whether a wait for writing can end.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "mailproxy/server/async_socket_notifier.h"
#include "mailproxy/server/zthin_thread.h"
#include "platform/win32/sync_event.h"

namespace mv::mail {
namespace {

using namespace std::chrono_literals;

// OnStart wakes the thread itself, so the first DoWork pass needs no call from the test. With
// failStart the stop flag is already up when ThreadProc first tests it, so no pass runs although
// the wake was made.
class CountingThread final : public ZThinThread {
public:
    explicit CountingThread(bool failStart) : failStart_(failStart) {}
    std::atomic<int> work{0};
    std::atomic<int> stops{0};

protected:
    void OnStart() override {
        if (failStart_) RequestStop();
        Wake();
    }
    void DoWork() override { ++work; }
    void OnStop() override { ++stops; }

private:
    bool failStart_;
};

TEST(ZThinThreadTest, WorkPassesAndStops) {
    CountingThread thread(false);
    thread.Start();
    while (thread.work.load() == 0) std::this_thread::sleep_for(1ms);
    thread.Wake();
    while (thread.work.load() < 2) std::this_thread::sleep_for(1ms);
    thread.Stop();
    EXPECT_EQ(1, thread.stops.load());
    EXPECT_TRUE(thread.Finished());
    const auto before = std::chrono::steady_clock::now();
    // finished_ is still true and the thread is already joined, so this call returns at once and
    // OnStop does not run again.
    thread.Stop();  // already ended
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_EQ(1, thread.stops.load());
}

TEST(ZThinThreadTest, FailedStartSkipsWorkButStops) {
    CountingThread thread(true);
    thread.Start();
    while (!thread.Finished()) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(0, thread.work.load());
    EXPECT_EQ(1, thread.stops.load());
    thread.Stop();
}

TEST(AsyncSocketNotifierTest, CloseWakesEveryKindOfWait) {
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    // The masks are 32+1, 32+2 and 32+8. They share the close bit 32, and Wait answers with the
    // position of the bit counted from the lowest, hence 1 each time.
    for (int mask : {33, 34, 40}) {
        AsyncSocketNotifier notifier;
        notifier.Select(pair[0], mask == 34 ? 35 : mask);
        if (mask == 34) {
            // Fill the socket so that it cannot be written.
            const std::string block(65536, 'x');
            while (send(pair[0], block.data(), block.size(), MSG_DONTWAIT) > 0) {
            }
        }
        auto waited = std::async(std::launch::async, [&] { return notifier.Wait(mask); });
        EXPECT_EQ(std::future_status::timeout, waited.wait_for(50ms)) << mask;
        notifier.SetEvents(AsyncSocketNotifier::kClose);
        ASSERT_EQ(std::future_status::ready, waited.wait_for(5s)) << mask;
        EXPECT_EQ(1, waited.get()) << "the close bit comes second in each mask";
        // Drain what the other end holds.
        char buffer[65536];
        // Empties the buffer filled for mask 34, so the next round starts with a socket that has
        // room.
        while (recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }
    close(pair[0]);
    close(pair[1]);
}

// A client socket is selected for reading; sending to it must still wait
// for room, not for the client to speak.
TEST(AsyncSocketNotifierTest, SenderWaitsForRoomOnASocketSelectedForReading) {
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    AsyncSocketNotifier notifier;
    notifier.Select(pair[0], AsyncSocketNotifier::kRead | AsyncSocketNotifier::kClose);
    const std::string block(65536, 'x');
    while (send(pair[0], block.data(), block.size(), MSG_DONTWAIT) > 0) {
    }
    auto waited = std::async(std::launch::async, [&] { return notifier.Wait(34); });
    EXPECT_EQ(std::future_status::timeout, waited.wait_for(50ms)) << "full";
    // The two directions of a socket pair are buffered apart, so these four bytes make pair[0]
    // readable but no more writable.
    ASSERT_EQ(4, send(pair[1], "NOOP", 4, 0));
    EXPECT_EQ(std::future_status::timeout, waited.wait_for(50ms)) << "the peer's data gives no room";
    char buffer[65536];
    while (recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    ASSERT_EQ(std::future_status::ready, waited.wait_for(5s)) << "room made by the peer's reading";
    EXPECT_EQ(0, waited.get());
    close(pair[1]);
    EXPECT_EQ(1, notifier.Wait(34)) << "the peer gone";
    close(pair[0]);
}

TEST(AsyncSocketNotifierTest, AnEventSetBeforeTheWaitIsKeptForIt) {
    AsyncSocketNotifier notifier;
    notifier.Select(-1, 0);  // nothing to cancel
    notifier.SetEvents(AsyncSocketNotifier::kClose | AsyncSocketNotifier::kRead);
    // Both events are pending, and each Wait takes one, the lowest bit first: 0 for reading, then
    // 1 for closing.
    EXPECT_EQ(0, notifier.Wait(33));
    EXPECT_EQ(1, notifier.Wait(33));
    auto waited = std::async(std::launch::async, [&] { return notifier.Wait(33); });
    EXPECT_EQ(std::future_status::timeout, waited.wait_for(50ms)) << "each set wakes one wait";
    notifier.SetEvents(AsyncSocketNotifier::kClose);
    waited.get();
}

TEST(SyncEventTest, AutoResetAndPumpingWait) {
    SyncEvent event;
    HANDLE handle = event.Handle();
    EXPECT_EQ(handle, event.Handle());
    event.Set();
    EXPECT_EQ(WAIT_OBJECT_0, WaitPumpingMessages(1, &handle));
    // The wait above used up the signal, so a poll with no timeout finds the event unset.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(handle, 0)) << "auto-reset";
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        event.Set();
    });
    EXPECT_EQ(WAIT_OBJECT_0, WaitPumpingMessages(1, &handle));
    // The thread holds a reference to event, so it must end before event goes out of scope.
    setter.join();
}

}  // namespace
}  // namespace mv::mail
