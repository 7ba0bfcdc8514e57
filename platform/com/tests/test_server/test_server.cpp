// A server library as activation loads it: DllGetClassObject hands out the
// class object of one class whose objects count themselves.

#include <atomic>

#include "platform/com/com_object.h"
#include "platform/com/tests/test_server/test_interfaces.h"

namespace {

// The first two counters only grow; liveObjects also falls, so created minus destroyed equals
// liveObjects whenever no constructor or destructor is running.
std::atomic<LONG> created{0};
std::atomic<LONG> destroyed{0};
std::atomic<LONG> liveObjects{0};
std::atomic<LONG> serverLocks{0};

class Counter final : public mv::ComObject<ITestCounter, ITestModule> {
public:
    Counter() {
        created.fetch_add(1);
        liveObjects.fetch_add(1);
    }
    ~Counter() override {
        destroyed.fetch_add(1);
        liveObjects.fetch_sub(1);
    }

    HRESULT Increment(LONG* value) override {
        if (!value) return E_POINTER;
        *value = ++count_;
        return S_OK;
    }
    HRESULT ObjectsCreated(LONG* count) override {
        if (!count) return E_POINTER;
        *count = created.load();
        return S_OK;
    }

private:
    LONG count_ = 0;
};

class CounterFactory final : public mv::ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The temporary holds the first reference and drops it at the end of the statement. A
        // successful QueryInterface leaves the caller as sole owner; a failed one destroys the new
        // Counter here, after it was counted in created and destroyed.
        return mv::MakeComObject<Counter>()->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        // Locks add up: two calls with a nonzero argument need two with zero before serverLocks is
        // back at 0.
        serverLocks.fetch_add(lock ? 1 : -1);
        return S_OK;
    }
};

}  // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != test_server::kCounterClass) return CLASS_E_CLASSNOTAVAILABLE;
    return mv::MakeComObject<CounterFactory>()->QueryInterface(riid, object);
}

// Both counts must be zero: a living Counter or an outstanding lock each give S_FALSE.
extern "C" HRESULT DllCanUnloadNow() { return liveObjects.load() == 0 && serverLocks.load() == 0 ? S_OK : S_FALSE; }

extern "C" LONG TestServerObjectsDestroyed() { return destroyed.load(); }
