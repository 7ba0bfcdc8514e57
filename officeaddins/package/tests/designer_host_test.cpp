// The designer host in this process over command bars in memory: a command
// posted while a click holds the host never waits and runs right after that
// click; the host's listeners learn each change of a designer's output mode.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/load_behavior.h"
#include "officeaddins/common/tests/memory_command_bars.h"
#include "officeaddins/package/designer_host.h"

namespace mv::officeaddins {
namespace {

using namespace std::chrono_literals;

const std::u16string kWord = u"PiloWord.PiloTXWordDesigner";

// A translation click that holds the host until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};
Gate gate;

class HeldDesigner final : public AddinDesigner {
public:
    HeldDesigner() : AddinDesigner(IdentityOf(AddinHost::Word), office::DocumentKind::Text) {}

protected:
    void OnTranslate(std::int16_t) override {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.entered = true;
        gate.changed.notify_all();
        gate.changed.wait(lock, [] { return gate.open; });
    }
};

struct Told {
    std::u16string progId, entry;
    std::thread::id thread;
    bool operator==(const Told& other) const {
        return progId == other.progId && entry == other.entry && thread == other.thread;
    }
};

TEST(DesignerHost, APostedCommandNeverWaitsRunsAfterTheClickAndTheListenersFollowTheMode) {
    testing::AddinLogFolder log;
    testing::WriteLoadBehavior(AddinHost::Word, 3);
    testing::MemoryCommandBars bars;
    DesignerHost& host = DesignerHost::Instance();

    std::mutex toldMutex;
    std::vector<Told> told;
    const int listener = host.AddOutputModeListener([&](std::u16string_view progId, std::u16string_view entry) {
        std::lock_guard<std::mutex> guard(toldMutex);
        told.push_back({std::u16string(progId), std::u16string(entry), std::this_thread::get_id()});
    });
    const auto takeTold = [&] {
        std::lock_guard<std::mutex> guard(toldMutex);
        return std::exchange(told, {});
    };
    const auto self = std::this_thread::get_id();

    host.ConnectAll(std::make_unique<testing::BarsOnlyApplication>(bars));
    ASSERT_TRUE(host.IsConnected(kWord));
    EXPECT_EQ(takeTold(), (std::vector<Told>{{kWord, u"対訳", self}}));  // the connection set it up

    std::thread click([&] { host.Dispatch(kWord, u"V4_EJTrans"); });
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ASSERT_TRUE(gate.changed.wait_for(lock, 10s, [] { return gate.entered; }));
    }
    auto posted = std::async(std::launch::async, [&] { host.Post(kWord, u"V4_TXOutputMode=訳のみ"); });
    const bool returned = posted.wait_for(5s) == std::future_status::ready;
    EXPECT_TRUE(returned) << "posting waited for the click";
    EXPECT_TRUE(takeTold().empty());
    std::u16string text;
    EXPECT_FALSE(host.OutputComboText(kWord, text));  // busy: no answer, no wait
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    const auto clickThread = click.get_id();
    click.join();
    posted.wait();
    // The click's thread ran the posted choice and told the listener.
    EXPECT_EQ(takeTold(), (std::vector<Told>{{kWord, u"訳のみ", clickThread}}));
    ASSERT_TRUE(host.OutputComboText(kWord, text));
    EXPECT_EQ(text, u"訳のみ");

    // A free host runs a posted command at once; an unchanged mode tells nobody.
    host.Post(kWord, u"V4_TXOutputMode=対訳");
    EXPECT_EQ(takeTold(), (std::vector<Told>{{kWord, u"対訳", self}}));
    EXPECT_TRUE(host.Dispatch(kWord, u"V4_TXOutputMode=対訳"));
    EXPECT_TRUE(host.Dispatch(kWord, u"V4_TXOutputMode=bogus"));
    EXPECT_TRUE(takeTold().empty());

    // A listener taken off hears nothing more.
    host.RemoveOutputModeListener(listener);
    host.Post(kWord, u"V4_TXOutputMode=訳のみ");
    EXPECT_TRUE(takeTold().empty());
    EXPECT_FALSE(host.Dispatch(u"Other.Designer", u"V4_EJTrans"));
    host.DisconnectAll();
    EXPECT_EQ(log.Log(), "");
}

}  // namespace

std::vector<PackageDesigner> PackageDesigners() {
    return {{&IdentityOf(AddinHost::Word), [] { return std::make_unique<HeldDesigner>(); }}};
}

}  // namespace mv::officeaddins
