/*
 * Runs COM calls across a socket, in both directions over one connection. A proxy's call is
 * written as a frame, registered as pending under its call id and matched to the reply by
 * whichever thread is reading; requests from the peer are served on workers or on the thread of
 * the object's apartment. One thread at a time holds the read side: a waiting multithreaded caller
 * reads for itself, and a worker steps in when nobody does. Objects sent out are kept in an export
 * table and counted per transfer, and the peer's proxy gives those counts back on its last
 * release.
 */
#include "platform/com/remote/connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <thread>

#include "platform/com/apartment.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/remote/endpoint.h"
#include "platform/com/running_objects.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"

namespace mv::com {

namespace {

// ---- worker pool ------------------------------------------------------------

class WorkerPool {
public:
    // idle_ still counts a worker that was notified but has not woken yet, so the whole queue is
    // compared with it. With one idle worker and two quick posts, the first notifies it and the
    // second sees 2 > 1 and starts a thread.
    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        // Every waiting job needs a free worker: a call may wait for a later one.
        if (queue_.size() > idle_) {
            std::thread([this] { Work(); }).detach();
        } else {
            ready_.notify_one();
        }
    }

private:
    void Work() {
        // Workers join the multithreaded apartment, so CurrentSingleThreadedApartment gives 0 on
        // them and calls they make may read the socket themselves.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            ready_.wait(lock, [this] { return !queue_.empty(); });
            --idle_;
            auto work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            // Destroys the captures while the mutex is free. They can hold the last reference to a
            // connection or an object, and a destructor that posts more work would otherwise block
            // on this same mutex.
            work = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    std::size_t idle_ = 0;
};

WorkerPool& Workers() {
    // Never destroyed: detached workers may still run while the process ends.
    static auto* pool = new WorkerPool;
    return *pool;
}

// ---- what a value needs before and after a call ------------------------------

void* ValueIn(VARIANT& slot, VARTYPE vt) { return vt == VT_VARIANT ? static_cast<void*>(&slot) : &slot.llVal; }

// Clears exactly as many bytes as the type occupies, because value points into the caller's own
// variable: a VT_BOOL clears 2 bytes, and clearing more would overwrite its neighbours. Types
// without a case of their own take 4 bytes.
void ZeroValue(VARTYPE vt, void* value) {
    if (vt == VT_VARIANT) {
        VariantInit(static_cast<VARIANT*>(value));
        return;
    }
    switch (vt) {
        case VT_I1: case VT_UI1: std::memset(value, 0, 1); return;
        case VT_I2: case VT_UI2: case VT_BOOL: std::memset(value, 0, 2); return;
        case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: std::memset(value, 0, 8); return;
        case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: std::memset(value, 0, sizeof(void*)); return;
        default:
            // An array type is the element type with the VT_ARRAY bit added, so it matches none of
            // the cases above; its value is a pointer.
            if (vt & VT_ARRAY) {
                std::memset(value, 0, sizeof(void*));
            } else {
                std::memset(value, 0, 4);
            }
    }
}

// Every parameter's value during a served call, released afterwards.
class Arguments {
public:
    // Up to 12 parameters use the arrays inside the object, more go to the heap. Every slot is
    // initialized before anything is read into it, so the destructor can clear them all even when
    // a damaged message stops the reading halfway.
    explicit Arguments(const atl::MemberInfo& member) : member_(member) {
        const UINT count = member.param_count;
        if (count > kInline) {
            heapSlots_.resize(count);
            heapPointers_.resize(count);
            slots_ = heapSlots_.data();
            pointers_ = heapPointers_.data();
        }
        for (UINT i = 0; i < count; ++i) {
            VariantInit(&slots_[i]);
            pointers_[i] = nullptr;
        }
    }
    ~Arguments() {
        for (UINT i = 0; i < member_.param_count; ++i) wire::ClearValue(member_.params[i].type, Value(i));
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    void* Value(UINT i) { return ValueIn(slots_[i], member_.params[i].type); }
    // Null until ServeCall sets it, and still null for an out parameter the caller passed no
    // pointer for. The called method then sees the same null.
    void*& Pointer(UINT i) { return pointers_[i]; }
    void* const* Pointers() { return member_.param_count == 0 ? nullptr : pointers_; }

private:
    static constexpr UINT kInline = 12;
    const atl::MemberInfo& member_;
    VARIANT inlineSlots_[kInline];
    void* inlinePointers_[kInline];
    std::vector<VARIANT> heapSlots_;
    std::vector<void*> heapPointers_;
    VARIANT* slots_ = inlineSlots_;
    void** pointers_ = inlinePointers_;
};

// A byte buffer of this thread, one per level of nested calls, kept from
// call to call so that a round trip allocates nothing.
class Scratch {
public:
    // Takes the buffer at the current depth and goes one level deeper, so objects of this type
    // must be destroyed in reverse order of creation on the same thread. A Call uses level 0 for
    // its request and level 1 for its reply, and a request served while it waits gets level 2. The
    // pool holds pointers, so growing it does not move a buffer in use.
    Scratch() {
        auto& pool = Pool();
        if (Depth() == pool.size()) pool.push_back(std::make_unique<std::vector<std::uint8_t>>());
        bytes_ = pool[Depth()++].get();
        bytes_->clear();
    }
    ~Scratch() {
        --Depth();
        // A buffer that grew beyond 4 MiB is given back, so one large message does not occupy the
        // thread's memory for good.
        if (bytes_->capacity() > kKeepBytes) std::vector<std::uint8_t>().swap(*bytes_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::vector<std::uint8_t>& Bytes() { return *bytes_; }

private:
    static constexpr std::size_t kKeepBytes = 4 * 1024 * 1024;
    static std::vector<std::unique_ptr<std::vector<std::uint8_t>>>& Pool() {
        thread_local std::vector<std::unique_ptr<std::vector<std::uint8_t>>> pool;
        return pool;
    }
    static std::size_t& Depth() {
        thread_local std::size_t depth = 0;
        return depth;
    }
    std::vector<std::uint8_t>* bytes_;
};

// ---- work for a single-threaded apartment -----------------------------------

void RunPostedWork(LPARAM work) {
    // Takes ownership first, so the function object is deleted even if the work throws.
    std::unique_ptr<std::function<void()>> owned(reinterpret_cast<std::function<void()>*>(work));
    (*owned)();
}

void Nothing(LPARAM) {}

// Runs work on the apartment's thread, when it next takes its messages;
// false when the thread has no queue any more.
bool PostToApartment(DWORD thread, std::function<void()> work) {
    // A message carries only plain integers, so the work travels as a raw pointer. Once posted it
    // belongs to RunPostedWork; if posting fails it is deleted here.
    auto* posted = new std::function<void()>(std::move(work));
    if (PostThreadMessageW(thread, WM_MV_THREAD_CALL, reinterpret_cast<WPARAM>(&RunPostedWork),
                           reinterpret_cast<LPARAM>(posted)))
        return true;
    delete posted;
    return false;
}

// Wakes a single-threaded caller that waits in its message loop.
void WakeApartment(DWORD thread) {
    // The message does nothing when dispatched. Its arrival makes GetMessageW return in
    // WaitInApartment, whose loop then looks at its Pending again.
    PostThreadMessageW(thread, WM_MV_THREAD_CALL, reinterpret_cast<WPARAM>(&Nothing), 0);
}

// Gives the thread id to post to, or 0 for a caller outside a single-threaded apartment. The code
// below uses 0 throughout to mean that no particular thread is needed.
DWORD CurrentSingleThreadedApartment() {
    if (CurrentApartment() != ApartmentKind::SingleThreaded) return 0;
    thread_local bool queued = false;
    if (!queued) {
        // Makes sure the thread has a queue to be reached through.
        MSG message;
        PeekMessageW(&message, win32::kThreadMessagesOnly, WM_MV_THREAD_CALL, WM_MV_THREAD_CALL, PM_NOREMOVE);
        queued = true;
    }
    return GetCurrentThreadId();
}

// ---- connections left without a reader ----------------------------------------

constexpr auto kUnreadGrace = std::chrono::milliseconds(1);

// Looks every millisecond at the connections whose read side was given up and
// sends a worker to read those still unread. A caller that calls again soon
// takes the read side itself, so a busy connection needs no worker at all.
class ReaderWatch {
public:
    void Watch(std::shared_ptr<Connection> connection) {
        std::lock_guard lock(mutex_);
        watched_.push_back(std::move(connection));
        // Only the step from empty to one needs a signal: with entries in the list the thread is
        // in a timed wait and looks again by itself.
        if (watched_.size() == 1) changed_.notify_one();
    }

private:
    friend ReaderWatch& Readers();
    ReaderWatch() { std::thread([this] { Run(); }).detach(); }

    void Run() {
        // Works on a copy because CheckReader takes the connection's mutex, while NeedReaderLocked
        // calls Watch with that mutex held. Checking under the watch mutex would take the two
        // locks in opposite orders and could deadlock.
        std::vector<std::shared_ptr<Connection>> looked;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (watched_.empty()) {
                    changed_.wait(lock, [this] { return !watched_.empty(); });
                } else {
                    changed_.wait_for(lock, kUnreadGrace);
                }
                looked = watched_;
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto& connection : looked) {
                if (connection->CheckReader(now)) continue;
                // CheckReader has already cleared the connection's watched_ flag, so the
                // connection may have been added again before this lock is taken. The list then
                // holds it twice, and removing a single entry keeps the new watch.
                std::lock_guard lock(mutex_);
                auto it = std::find(watched_.begin(), watched_.end(), connection);
                if (it != watched_.end()) watched_.erase(it);
            }
            // Drops the copied references before the next wait, which may last indefinitely and
            // would keep closed connections alive.
            looked.clear();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Connection>> watched_;
};

ReaderWatch& Readers() {
    // Never destroyed: its thread runs until the process ends.
    static auto* watch = new ReaderWatch;
    return *watch;
}

// Writes a 0 byte when the thread has no error object; otherwise a 1 byte, the GUID, source,
// description, help file and help context. ReadErrorInfo reads the same order, so the two must
// change together.
void WriteErrorInfo(wire::Writer& writer) {
    ComPtr<IErrorInfo> error;
    if (GetErrorInfo(0, error.ReleaseAndGetAddressOf()) != S_OK || !error) {
        writer.U8(0);
        return;
    }
    writer.U8(1);
    GUID guid{};
    error->GetGUID(&guid);
    writer.Guid(guid);
    for (auto get : {&IErrorInfo::GetSource, &IErrorInfo::GetDescription, &IErrorInfo::GetHelpFile}) {
        BSTR text = nullptr;
        (error.Get()->*get)(&text);
        writer.Text(text);
        SysFreeString(text);
    }
    DWORD context = 0;
    error->GetHelpContext(&context);
    writer.U32(context);
}

void ReadErrorInfo(wire::Reader& reader) {
    if (reader.U8() == 0) {
        // No error on the other side clears this thread's error object too, so that an older one
        // is not taken for the result of this call.
        SetErrorInfo(0, nullptr);
        return;
    }
    const GUID guid = reader.Guid();
    // Each text is attached to an owner at once, so it is freed if a later read finds the message
    // damaged. All fields are read before the error object is created, which leaves the reader at
    // the values that follow even when creation fails.
    Bstr source = Bstr::Attach(reader.Text());
    Bstr description = Bstr::Attach(reader.Text());
    Bstr helpFile = Bstr::Attach(reader.Text());
    const DWORD context = reader.U32();
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf()))) return;
    create->SetGUID(guid);
    if (source.Get()) create->SetSource(source.Get());
    if (description.Get()) create->SetDescription(description.Get());
    if (helpFile.Get()) create->SetHelpFile(helpFile.Get());
    create->SetHelpContext(context);
    ComPtr<IErrorInfo> error;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, error.ReleaseAndGetVoidAddressOf())))
        SetErrorInfo(0, error.Get());
}

// ---- IDispatch of an object whose described interface is not known here ----

const atl::InterfaceInfo kPlainDispatchInfo = {"IDispatch", &IID_IDispatch, "IUnknown", TYPEFLAG_FDISPATCHABLE,
                                               nullptr,     0,              7,          nullptr, nullptr};

// Stands in when the peer's object answers IDispatch but no described interface is registered for
// it here. It keeps the object's identity by sending the IUnknown methods to the manager, reports
// no type information and refuses late-bound calls.
class PlainDispatchProxy final : public IDispatch, public InterfaceProxy {
public:
    explicit PlainDispatchProxy(ProxyManager* manager) : InterfaceProxy(manager, &kPlainDispatchInfo) {}
    IUnknown* ProxyInterface() override { return static_cast<IDispatch*>(this); }
    HRESULT QueryInterface(REFIID riid, void** object) override { return ProxyOuter()->QueryInterface(riid, object); }
    ULONG AddRef() override { return ProxyOuter()->AddRef(); }
    ULONG Release() override { return ProxyOuter()->Release(); }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_INVALIDARG;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    // Late binding crosses only through a described dual interface.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

}  // namespace

void PostToWorkers(std::function<void()> work) { Workers().Post(std::move(work)); }

// ---- ProxyManager -------------------------------------------------------------

ProxyManager::ProxyManager(std::shared_ptr<Connection> connection, std::uint64_t objectId)
    : connection_(std::move(connection)), objectId_(objectId) {}

ProxyManager::~ProxyManager() = default;

ULONG ProxyManager::AddRef() { return ++references_; }

// Adds a reference unless the count has already reached 0. ReadInterface can still find a manager
// in the import table after its last Release and before Forget removes it; such a manager is about
// to be deleted and must not be revived. A failed exchange reloads current, so the loop tests the
// fresh value.
bool ProxyManager::TryAddRef() {
    ULONG current = references_.load();
    while (current != 0) {
        if (references_.compare_exchange_weak(current, current + 1)) return true;
    }
    return false;
}

ULONG ProxyManager::Release() {
    const ULONG left = --references_;
    if (left != 0) return left;
    // Must come before the delete: until Forget has removed the table entry under the connection's
    // lock, another thread may reach this manager through it. Forget also reads the wire
    // references that go back to the peer.
    connection_->Forget(objectId_, this);
    delete this;
    return 0;
}

// Finds or makes the proxy for one interface; the caller holds mutex_. The returned pointer
// carries no reference of its own and lives as long as the manager, which owns all its proxies.
// Null means that this process cannot build a proxy for the interface.
IUnknown* ProxyManager::FaceLocked(REFIID iid) {
    if (auto it = faces_.find(iid); it != faces_.end()) return it->second->ProxyInterface();
    const atl::InterfaceInfo* info = nullptr;
    ProxyFactory factory = nullptr;
    std::unique_ptr<InterfaceProxy> proxy;
    // A registered proxy is preferred even for IDispatch; the plain one is the fallback.
    if (FindInterfaceProxy(iid, &info, &factory)) {
        proxy.reset(factory(this));
    } else if (iid == IID_IDispatch) {
        proxy = std::make_unique<PlainDispatchProxy>(this);
    }
    if (!proxy) return nullptr;
    IUnknown* face = proxy->ProxyInterface();
    faces_.emplace(iid, std::move(proxy));
    return face;
}

IUnknown* ProxyManager::KnownFace(REFIID iid) {
    if (iid == IID_IUnknown) return this;
    std::lock_guard lock(mutex_);
    return FaceLocked(iid);
}

}  // namespace mv::com

// An object that does not answer the private proxy id lives in this process and counts as
// connected. For a proxy the answer is the state last noted by the connection; nothing is sent to
// find out.
BOOL CoIsHandlerConnected(IUnknown* object) {
    if (!object) return FALSE;
    mv::com::ProxyManager* proxy = nullptr;
    if (FAILED(object->QueryInterface(mv::com::kProxyManagerId, reinterpret_cast<void**>(&proxy))) || !proxy)
        return TRUE;
    const bool connected = proxy->Link().IsConnected();
    proxy->Release();
    return connected ? TRUE : FALSE;
}

namespace mv::com {

// Answers from what is known here before asking the peer: identity first, then proxies already
// made, then one round trip. An interface found locally costs no message.
HRESULT ProxyManager::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == kProxyManagerId) {
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    {
        std::lock_guard lock(mutex_);
        auto it = faces_.find(riid);
        // The test for members passes over proxies whose description lists no methods.
        if (it == faces_.end() && riid == IID_IDispatch) {
            // Every described dual interface is also the object's IDispatch.
            for (it = faces_.begin(); it != faces_.end(); ++it)
                if (it->second->ProxyInfo().IsDispatchable() && it->second->ProxyInfo().member_count > 0) break;
        }
        if (it != faces_.end()) {
            AddRef();
            *object = it->second->ProxyInterface();
            return S_OK;
        }
    }
    // Asked without mutex_, because the answer can take long and this thread may serve other calls
    // meanwhile. Another thread may add the same proxy in that time; FaceLocked then returns the
    // existing one.
    const HRESULT hr = connection_->QueryRemote(objectId_, riid);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(mutex_);
    IUnknown* face = FaceLocked(riid);
    // The peer's object has the interface, but nothing here can stand in for it.
    if (!face) return E_NOINTERFACE;
    AddRef();
    *object = face;
    return S_OK;
}

IUnknown* InterfaceProxy::ProxyOuter() const { return manager_; }

HRESULT InterfaceProxy::ProxyCall(std::uint32_t memberIndex, void* const* args) {
    return manager_->Link().Call(manager_->ObjectId(), *info_, memberIndex, args);
}

// ---- Connection -----------------------------------------------------------------

Connection::Connection(int socket) : socket_(socket) {}

// The descriptor is closed only when the last reference goes. Close merely shuts the socket down,
// so a thread still reading or sending cannot end up on a reused descriptor number.
Connection::~Connection() { close(socket_); }

std::shared_ptr<Connection> Connection::Start(int socket) {
    // The reader is posted here and not in the constructor, because shared_from_this needs a
    // shared_ptr that already owns the connection.
    std::shared_ptr<Connection> connection(new Connection(socket));
    std::lock_guard lock(connection->mutex_);
    connection->PostReaderLocked();
    return connection;
}

bool Connection::IsConnected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

// Ends the connection once; later calls return at the first test. It takes mutex_ itself, so
// callers must not hold it. The flag is cleared before the waiters are woken, so they find the
// connection ended, and the shutdown then unblocks a thread waiting on the socket.
void Connection::Close() {
    {
        std::lock_guard lock(mutex_);
        if (!connected_) return;
        connected_ = false;
        answered_.notify_all();
        for (Pending* pending : pending_)
            if (pending->apartmentThread != 0) WakeApartment(pending->apartmentThread);
    }
    shutdown(socket_, SHUT_RDWR);
    // On a worker: the closing thread may be a caller whose own object waits
    // for it when released (a run that ends only when its worker returns).
    PostToWorkers([self = shared_from_this()] { self->ReleaseExports(); });
}

namespace {

// Lets an exported object go on the thread of its apartment when it has one.
void ReleaseInApartment(DWORD thread, ComPtr<IUnknown> identity,
                        std::map<IID, ComPtr<IUnknown>, wire::GuidLess> faces) {
    // Without a particular thread, or already on it, the by-value parameters release their
    // references as this function returns.
    if (thread == 0 || thread == GetCurrentThreadId()) return;
    // One shared holder, so that copies of the posted function add no references of their own.
    auto held = std::make_shared<std::pair<ComPtr<IUnknown>, std::map<IID, ComPtr<IUnknown>, wire::GuidLess>>>(
        std::move(identity), std::move(faces));
    // When the apartment is gone the references go here, with the last copy of held.
    PostToApartment(thread, [held = std::move(held)]() mutable { held.reset(); });
}

}  // namespace

void Connection::ReleaseExports() {
    std::map<std::uint64_t, Export> exports;
    LONG locks = 0;
    {
        std::lock_guard lock(mutex_);
        // Emptied in one step, so a request served late finds no entry and is answered with
        // RPC_E_DISCONNECTED. Nothing is added afterwards, because WriteInterface checks
        // connected_ under the same lock.
        exports.swap(exports_);
        exportIds_.clear();
        locks = serverLocks_;
        serverLocks_ = 0;
    }
    // The peer is gone: what it held goes now, outside the lock.
    for (; locks > 0; --locks) {
        ComPtr<IClassFactory> factory;
        if (SUCCEEDED(ServedClassObject(lockedClass_, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf())))
            factory->LockServer(FALSE);
    }
    for (auto& [id, entry] : exports)
        ReleaseInApartment(entry.apartmentThread, std::move(entry.identity), std::move(entry.faces));
    exports.clear();
}

std::size_t Connection::ExportCount() {
    std::lock_guard lock(mutex_);
    return exports_.size();
}

std::uint32_t Connection::NextCallId() { return nextCallId_.fetch_add(1, std::memory_order_relaxed); }

bool Connection::Send(const std::vector<std::uint8_t>& message) {
    // A lock of its own keeps frames from different threads whole without holding mutex_ during a
    // write that may block; answers can still be delivered meanwhile.
    std::lock_guard lock(sendMutex_);
    return SendFrame(socket_, message);
}

// ---- the read side ------------------------------------------------------------------

void Connection::PostReaderLocked() {
    // readerPosted_ stays set until the worker starts, so repeated requests for a reader bring
    // just one.
    if (readerPosted_ || !connected_) return;
    readerPosted_ = true;
    PostToWorkers([self = shared_from_this()] { self->ReadInBackground(); });
}

void Connection::NeedReaderLocked() {
    if (!connected_) return;
    // A single-threaded caller cannot read: a worker reads for it at once.
    if (apartmentCallers_ > 0) {
        PostReaderLocked();
        return;
    }
    // Otherwise the socket stays unread for a short while, in the hope that the next call takes it
    // over; the watch posts a worker if none does.
    unread_ = true;
    unreadSince_ = std::chrono::steady_clock::now();
    if (!watched_) {
        watched_ = true;
        Readers().Watch(shared_from_this());
    }
}

void Connection::LeaveReadSideLocked() {
    reading_ = false;
    backgroundReading_ = false;
    if (readyCallers_ > 0) {
        // All are woken because a single wake could reach a caller that is already answered and
        // simply returns, leaving the read side to nobody.
        answered_.notify_all();
    } else {
        NeedReaderLocked();
    }
}

// True keeps the connection on the watch list. It leaves the list when it is closed, when a worker
// reads it, or when this call posts one. If the read side was given up at 0 ms, a look at 0.4 ms
// keeps watching and one at 1.2 ms posts the worker. A caller that is reading also keeps the
// entry, since it will leave the read side again.
bool Connection::CheckReader(std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    const bool settled = !connected_ || (reading_ && backgroundReading_);
    const bool forgotten = unread_ && !reading_ && readyCallers_ == 0 && now - unreadSince_ >= kUnreadGrace;
    if (!settled && !forgotten) return true;
    if (forgotten) PostReaderLocked();
    watched_ = false;
    return false;
}

void Connection::ErasePendingLocked(Pending* pending) {
    auto it = std::find(pending_.begin(), pending_.end(), pending);
    if (it == pending_.end()) return;
    *it = pending_.back();
    pending_.pop_back();
}

bool Connection::DeliverLocked(const std::uint8_t* data, std::size_t size, Answered* answered) {
    std::uint32_t callId = 0;
    // A reply starts with its kind in byte 0 and the call id in bytes 1 to 4, so fewer than 5
    // bytes cannot name a call. False makes TakeFrame end the connection.
    if (size < 1 + sizeof callId) return false;
    std::memcpy(&callId, data + 1, sizeof callId);
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](Pending* p) { return p->callId == callId; });
    if (it == pending_.end()) return false;  // an answer nobody asked for
    Pending* pending = *it;
    *it = pending_.back();
    pending_.pop_back();
    // Copied because data points into the input buffer, which the next frame reuses.
    pending->reply->assign(data, data + size);
    // The caller's Pending lives on its stack: once done is seen it may be
    // gone, so what it says is taken and its caller woken here, under the
    // lock that the caller reads done under.
    answered->callId = callId;
    answered->apartmentThread = pending->apartmentThread;
    pending->done = true;
    if (answered->apartmentThread != 0) {
        WakeApartment(answered->apartmentThread);
    } else {
        answered_.notify_all();
    }
    return true;
}

void Connection::TakeReadSideLocked(bool background) {
    reading_ = true;
    backgroundReading_ = background;
    unread_ = false;
}

// Reads one frame; only the holder of the read side may call it, and without mutex_, since the
// read blocks. A reply is delivered here, and any other kind is left to the caller, with data
// usable until the next read. After kEnded the read side is already given up and the connection
// closed.
Connection::Frame Connection::TakeFrame(const std::uint8_t** data, std::size_t* size, Answered* answered) {
    if (input_.Next(socket_, data, size) && *size > 0) {
        if (static_cast<wire::MessageKind>((*data)[0]) != wire::MessageKind::kReply) return Frame::kCall;
        std::lock_guard lock(mutex_);
        if (DeliverLocked(*data, *size, answered)) return Frame::kAnswer;
    }
    // The end of the connection, or a damaged frame.
    {
        std::lock_guard lock(mutex_);
        reading_ = false;
        backgroundReading_ = false;
    }
    Close();
    return Frame::kEnded;
}

void Connection::ReadInBackground() {
    {
        std::lock_guard lock(mutex_);
        // Cleared before the test, so that a reader can be posted again even when this one leaves
        // at once.
        readerPosted_ = false;
        // Someone else reads, or a waiting caller is about to.
        if (!connected_ || reading_ || readyCallers_ > 0) return;
        TakeReadSideLocked(true);
    }
    Scratch request;
    for (;;) {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        Answered answered;
        switch (TakeFrame(&data, &size, &answered)) {
            case Frame::kEnded: return;
            case Frame::kAnswer: {
                std::lock_guard lock(mutex_);
                // A multithreaded caller reads for itself from now on.
                if (answered.apartmentThread == 0) {
                    LeaveReadSideLocked();
                    return;
                }
                break;
            }
            case Frame::kCall: {
                // Served here, with the read side free for others meanwhile.
                request.Bytes().assign(data, data + size);
                {
                    std::lock_guard lock(mutex_);
                    // The request was copied first: once the read side is free, another thread may
                    // read the next frame into the same input buffer.
                    LeaveReadSideLocked();
                }
                Dispatch(request.Bytes().data(), request.Bytes().size(), true);
                std::lock_guard lock(mutex_);
                // After serving, this worker goes on reading only if nobody reads, waits to read
                // or has been posted to read. Otherwise it ends and returns to the pool.
                if (!connected_ || reading_ || readyCallers_ > 0 || readerPosted_) return;
                TakeReadSideLocked(true);
                break;
            }
        }
    }
}

// Reads on the caller's own thread until its answer comes. On entry the caller holds the read side
// and no longer counts in readyCallers_. Answers to other callers are delivered on the way, and
// requests from the peer go to other threads.
bool Connection::ReadUntilAnswered(Pending& mine) {
    for (;;) {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        Answered answered;
        switch (TakeFrame(&data, &size, &answered)) {
            case Frame::kEnded: {
                std::lock_guard lock(mutex_);
                // The Pending lives on the stack of the calling Request, so it must be off the
                // list before this returns.
                ErasePendingLocked(&mine);
                return mine.done;
            }
            case Frame::kAnswer:
                if (answered.callId == mine.callId) {
                    std::lock_guard lock(mutex_);
                    LeaveReadSideLocked();
                    return true;
                }
                break;
            case Frame::kCall:
                // The peer's call waits for a worker: this thread waits for its answer.
                Dispatch(data, size, false);
                break;
        }
    }
}

// Keeps a single-threaded apartment responsive while it waits, so a call from the peer back into
// its objects runs here instead of deadlocking. The answer is checked before each wait; a wake
// posted between the check and GetMessageW stays in the queue and is not lost.
bool Connection::WaitInApartment(Pending& mine) {
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (mine.done || !connected_) {
                --apartmentCallers_;
                if (!mine.done) ErasePendingLocked(&mine);
                break;
            }
        }
        // Only the calls of COM run while the apartment waits.
        MSG message;
        const BOOL got = GetMessageW(&message, win32::kThreadMessagesOnly, WM_MV_THREAD_CALL, WM_MV_THREAD_CALL);
        if (got > 0) {
            DispatchMessageW(&message);
        } else if (got == 0) {
            // The thread's own loop still has to see it.
            quit = true;
            quitCode = static_cast<int>(message.wParam);
        } else {
            // GetMessageW failed; the short pause keeps the loop from spinning until the answer
            // comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Put back only after the loop: reposted inside it, the quit message would end each following
    // GetMessageW at once.
    if (quit) PostQuitMessage(quitCode);
    return mine.done;
}

// Sends one request and blocks until its reply is copied into reply; false means the connection
// ended first. Single-threaded callers wait in their message loop, while others take turns reading
// the socket.
bool Connection::Request(wire::Writer& request, std::uint32_t callId, std::vector<std::uint8_t>* reply) {
    Pending pending;
    pending.callId = callId;
    pending.reply = reply;
    pending.apartmentThread = CurrentSingleThreadedApartment();
    {
        std::lock_guard lock(mutex_);
        if (!connected_) return false;
        // Registered before the request is sent, because the reply may be read by another thread
        // before Send even returns.
        pending_.push_back(&pending);
        if (pending.apartmentThread != 0) {
            ++apartmentCallers_;
            if (!reading_) PostReaderLocked();
        } else {
            ++readyCallers_;
        }
    }
    // A failed send closes the connection, which lets the waits below end with false.
    if (!Send(request.Bytes())) Close();
    if (pending.apartmentThread != 0) return WaitInApartment(pending);
    std::unique_lock lock(mutex_);
    for (;;) {
        // Tested before connected_, so an answer that arrived just before the connection ended
        // still counts.
        if (pending.done) {
            // Answered by another reader: the read side may be left to nobody.
            --readyCallers_;
            if (!reading_ && readyCallers_ == 0) NeedReaderLocked();
            return true;
        }
        if (!connected_) {
            --readyCallers_;
            ErasePendingLocked(&pending);
            return false;
        }
        if (!reading_) {
            // readyCallers_ counts those waiting for a turn. The new reader takes itself off, so
            // that when it leaves, the count shows whether another caller is there to follow.
            --readyCallers_;
            TakeReadSideLocked(false);
            lock.unlock();
            return ReadUntilAnswered(pending);
        }
        answered_.wait(lock);
    }
}

// ---- serving ------------------------------------------------------------------------

void Connection::Dispatch(const std::uint8_t* data, std::size_t size, bool here) {
    // Calls and questions to an object of a single-threaded apartment go to its thread.
    DWORD apartment = 0;
    const auto kind = static_cast<wire::MessageKind>(data[0]);
    std::uint64_t objectId = 0;
    // Both kinds start with 1 byte of kind, 4 of call id and 8 of object id, 13 in all. A shorter
    // frame is passed on to Serve, whose reader finds the damage.
    if ((kind == wire::MessageKind::kCall || kind == wire::MessageKind::kQueryInterface) &&
        size >= 1 + 4 + sizeof objectId) {
        std::memcpy(&objectId, data + 1 + 4, sizeof objectId);
        std::lock_guard lock(mutex_);
        if (auto it = exports_.find(objectId); it != exports_.end()) apartment = it->second.apartmentThread;
    }
    if (apartment != 0 && apartment != GetCurrentThreadId()) {
        // The message is copied because data belongs to the reading thread's buffer, which will be
        // reused before the apartment gets to the work.
        auto work = [self = shared_from_this(), message = std::vector<std::uint8_t>(data, data + size)] {
            self->Serve(message.data(), message.size());
        };
        if (PostToApartment(apartment, work)) return;
        // The apartment is gone: its objects are gone with it.
        std::uint32_t callId = 0;
        std::memcpy(&callId, data + 1, sizeof callId);
        Scratch bytes;
        wire::Writer reply(bytes.Bytes());
        reply.U8(static_cast<std::uint8_t>(wire::MessageKind::kReply));
        reply.U32(callId);
        reply.U32(static_cast<std::uint32_t>(RPC_E_DISCONNECTED));
        // A call's reply has an error-info flag after the HRESULT, here 0 for none. The reply to a
        // query must stay at exactly 9 bytes, which PlainAnswer checks.
        if (kind == wire::MessageKind::kCall) reply.U8(0);
        if (!Send(reply.Bytes())) Close();
        return;
    }
    // A background worker serves the request itself. A caller that is only reading for its own
    // answer hands it to the pool, so that its answer is not held up.
    if (here) {
        Serve(data, size);
        return;
    }
    PostToWorkers([self = shared_from_this(), message = std::vector<std::uint8_t>(data, data + size)] {
        self->Serve(message.data(), message.size());
    });
}

// Builds the whole reply before sending any of it, so a damaged request produces no partial
// answer. A release writes nothing, and the empty reply is not sent.
void Connection::Serve(const std::uint8_t* data, std::size_t size) {
    wire::Reader reader(data, size);
    Scratch bytes;
    wire::Writer reply(bytes.Bytes());
    try {
        const auto kind = static_cast<wire::MessageKind>(reader.U8());
        switch (kind) {
            case wire::MessageKind::kCall: ServeCall(reader, reply); break;
            case wire::MessageKind::kQueryInterface: ServeQueryInterface(reader, reply); break;
            case wire::MessageKind::kCreateInstance: ServeCreateInstance(reader, reply); break;
            case wire::MessageKind::kLockServer: ServeLockServer(reader, reply); break;
            case wire::MessageKind::kRunningObject: ServeRunningObject(reader, reply); break;
            case wire::MessageKind::kRelease: ServeRelease(reader); break;
            default: throw wire::Malformed();
        }
    } catch (const wire::Malformed&) {
        // A peer that sends damaged messages is not served any longer.
        Close();
        return;
    }
    if (!reply.Bytes().empty() && !Send(reply.Bytes())) Close();
}

// Finds the interface of an exported object, from the cache or by asking the object. The object is
// queried outside mutex_, as its code may call back into this connection; the local identity
// reference keeps it alive meanwhile. On null, failure holds the reason.
ComPtr<IUnknown> Connection::ExportedFace(std::uint64_t objectId, REFIID iid, HRESULT* failure) {
    ComPtr<IUnknown> identity;
    {
        std::lock_guard lock(mutex_);
        auto it = exports_.find(objectId);
        if (it == exports_.end()) {
            *failure = RPC_E_DISCONNECTED;
            return nullptr;
        }
        if (auto face = it->second.faces.find(iid); face != it->second.faces.end()) return face->second;
        identity = it->second.identity;
    }
    ComPtr<IUnknown> face;
    *failure = identity->QueryInterface(iid, face.ReleaseAndGetVoidAddressOf());
    if (FAILED(*failure)) return nullptr;
    std::lock_guard lock(mutex_);
    // Looked up again because the peer may have released the object during the query. If another
    // thread stored the same interface first, emplace keeps that one.
    if (auto it = exports_.find(objectId); it != exports_.end()) it->second.faces.emplace(iid, face);
    return face;
}

// Reads the arguments into local storage, makes the call through the interface description and
// writes back the HRESULT, the error object and the out values. The layout mirrors
// Connection::Call, and both walk the parameters by the same description, so they must agree on
// order and flags.
void Connection::ServeCall(wire::Reader& reader, wire::Writer& reply) {
    const std::uint32_t callId = reader.U32();
    const std::uint64_t objectId = reader.U64();
    const IID iid = reader.Guid();
    const std::uint32_t memberIndex = reader.U32();
    const atl::InterfaceInfo* info = nullptr;
    ProxyFactory factory = nullptr;
    HRESULT hr = S_OK;
    ComPtr<IUnknown> face;
    // An interface not described here gets an ordinary E_NOINTERFACE, whereas a member index
    // beyond the description can only come from a damaged message and ends the connection.
    if (!FindInterfaceProxy(iid, &info, &factory)) {
        hr = E_NOINTERFACE;
    } else if (memberIndex >= info->member_count) {
        throw wire::Malformed();
    } else {
        face = ExportedFace(objectId, iid, &hr);
    }
    reply.U8(static_cast<std::uint8_t>(wire::MessageKind::kReply));
    reply.U32(callId);
    if (!face) {
        reply.U32(static_cast<std::uint32_t>(hr));
        reply.U8(0);
        return;
    }
    const atl::MemberInfo& member = info->members[memberIndex];
    Arguments args(member);
    for (UINT i = 0; i < member.param_count; ++i) {
        const atl::ParamInfo& param = member.params[i];
        if (!param.IsOut()) {
            wire::ReadValue(reader, param.type, args.Value(i), *this);
            args.Pointer(i) = args.Value(i);
            continue;
        }
        if (reader.U8() == 0) continue;  // the caller passed no pointer
        if (param.IsIn()) wire::ReadValue(reader, param.type, args.Value(i), *this);
        args.Pointer(i) = args.Value(i);
    }
    // Checked before the call is made, so a message of the wrong length never reaches the object.
    if (reader.Left() != 0) throw wire::Malformed();
    // Clears what an earlier call left on this thread; WriteErrorInfo then sends back only an
    // error set by this call.
    SetErrorInfo(0, nullptr);
    hr = member.call(face.Get(), args.Pointers());
    reply.U32(static_cast<std::uint32_t>(hr));
    WriteErrorInfo(reply);
    // Out values are written even when the method failed, and Call reads them in that case too.
    for (UINT i = 0; i < member.param_count; ++i) {
        const atl::ParamInfo& param = member.params[i];
        if (!param.IsOut() || !args.Pointer(i)) continue;
        if (FAILED(wire::WriteValue(reply, param.type, args.Value(i), *this))) {
            // A value that cannot cross: the caller gets an empty one.
            VARIANT empty;
            VariantInit(&empty);
            wire::WriteValue(reply, param.type == VT_VARIANT ? VT_VARIANT : VT_EMPTY, &empty, *this);
        }
    }
}

// Answers only whether the object has the interface. The peer's reference count stays as it is; a
// successful answer leaves the interface cached for the calls that follow.
void Connection::ServeQueryInterface(wire::Reader& reader, wire::Writer& reply) {
    const std::uint32_t callId = reader.U32();
    const std::uint64_t objectId = reader.U64();
    const IID iid = reader.Guid();
    if (reader.Left() != 0) throw wire::Malformed();
    HRESULT hr = S_OK;
    ComPtr<IUnknown> face = ExportedFace(objectId, iid, &hr);
    reply.U8(static_cast<std::uint8_t>(wire::MessageKind::kReply));
    reply.U32(callId);
    reply.U32(static_cast<std::uint32_t>(hr));
}

void Connection::ServeRelease(wire::Reader& reader) {
    const std::uint64_t objectId = reader.U64();
    const std::uint32_t references = reader.U32();
    if (reader.Left() != 0) throw wire::Malformed();
    ComPtr<IUnknown> released;
    std::map<IID, ComPtr<IUnknown>, wire::GuidLess> faces;
    DWORD apartment = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = exports_.find(objectId);
        // The peer can give back only what it was sent. An object written three times has 3
        // references: a release of 3 drops the entry, while a release of 4 is treated as damage.
        if (it == exports_.end() || it->second.references < references) throw wire::Malformed();
        it->second.references -= references;
        // References remain when the object was sent again while this release was on its way, for
        // example 4 sent and 3 returned. The export then stays.
        if (it->second.references != 0) return;
        released = std::move(it->second.identity);
        faces.swap(it->second.faces);
        apartment = it->second.apartmentThread;
        exportIds_.erase(released.Get());
        exports_.erase(it);
    }
    // Outside the lock, since releasing the object can run its destructor and call back into this
    // connection.
    ReleaseInApartment(apartment, std::move(released), std::move(faces));
}

void Connection::ServeCreateInstance(wire::Reader& reader, wire::Writer& reply) {
    const std::uint32_t callId = reader.U32();
    const CLSID clsid = reader.Guid();
    const IID iid = reader.Guid();
    if (reader.Left() != 0) throw wire::Malformed();
    ComPtr<IClassFactory> factory;
    DWORD apartment = 0;
    HRESULT hr = ServedClassObject(clsid, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf(), &apartment);
    auto create = [&] {
        ComPtr<IUnknown> object;
        // Asked again on the thread that makes the object: a last release
        // served there first may have suspended the class objects, and an
        // object made after it would end with the server, unanswered.
        if (SUCCEEDED(hr)) hr = ServedClassObject(clsid, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf());
        if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, iid, object.ReleaseAndGetVoidAddressOf());
        reply.U8(static_cast<std::uint8_t>(wire::MessageKind::kReply));
        reply.U32(callId);
        reply.U32(static_cast<std::uint32_t>(hr));
        // Has to run on the thread that made the object, because WriteInterface records the
        // current apartment as the one its calls will go to.
        WriteInterface(reply, SUCCEEDED(hr) ? object.Get() : nullptr, iid);
    };
    // A class registered by a single-threaded apartment makes its objects on
    // that apartment's thread, so that their calls go there too.
    if (SUCCEEDED(hr) && apartment != 0 && apartment != GetCurrentThreadId()) {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        // The posted work uses create and the reply by reference, so this thread stays here until
        // done is set. Serve sends the finished reply afterwards.
        if (PostToApartment(apartment, [&create, done] {
                create();
                done->set_value();
            })) {
            finished.wait();
            return;
        }
    }
    // Reached when the class has no apartment of its own, when this is already its thread, when
    // the class was not found, or when the apartment can no longer be posted to.
    create();
}

void Connection::ServeLockServer(wire::Reader& reader, wire::Writer& reply) {
    const std::uint32_t callId = reader.U32();
    const CLSID clsid = reader.Guid();
    const bool lockIt = reader.U8() != 0;
    if (reader.Left() != 0) throw wire::Malformed();
    ComPtr<IClassFactory> factory;
    HRESULT hr = ServedClassObject(clsid, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf());
    if (SUCCEEDED(hr)) {
        std::lock_guard lock(mutex_);
        // Unlocks never outnumber this client's locks; the rest go when it leaves.
        if (!lockIt && serverLocks_ == 0) {
            hr = S_OK;
            factory = nullptr;
        } else {
            // Counted so that a vanished client's locks can be undone: after two locks and one
            // unlock the count is 1, and ReleaseExports unlocks once more.
            serverLocks_ += lockIt ? 1 : -1;
            lockedClass_ = clsid;
        }
    }
    // Called after mutex_ is released, because the factory is foreign code. An unlock without a
    // matching lock has cleared factory and succeeds without reaching it.
    if (factory) hr = factory->LockServer(lockIt ? TRUE : FALSE);
    reply.U8(static_cast<std::uint8_t>(wire::MessageKind::kReply));
    reply.U32(callId);
    reply.U32(static_cast<std::uint32_t>(hr));
}

// Makes one remote call from an array of argument pointers in parameter order, and blocks until
// the answer is in. An in value is read through its pointer, and an out value is stored through
// it.
HRESULT Connection::Call(std::uint64_t objectId, const atl::InterfaceInfo& info, std::uint32_t memberIndex,
                         void* const* args) {
    const atl::MemberInfo& member = info.members[memberIndex];
    for (UINT i = 0; i < member.param_count; ++i) {
        const atl::ParamInfo& param = member.params[i];
        // Pure out values are zeroed before anything can fail, so the caller finds a defined value
        // even when the connection is lost.
        if (param.IsOut() && !param.IsIn() && args[i]) ZeroValue(param.type, args[i]);
    }
    const std::uint32_t callId = NextCallId();
    Scratch requestBytes;
    wire::Writer request(requestBytes.Bytes());
    request.U8(static_cast<std::uint8_t>(wire::MessageKind::kCall));
    request.U32(callId);
    request.U64(objectId);
    request.Guid(*info.iid);
    request.U32(memberIndex);
    for (UINT i = 0; i < member.param_count; ++i) {
        const atl::ParamInfo& param = member.params[i];
        if (param.IsOut()) {
            request.U8(args[i] ? 1 : 0);
            // A pure out parameter sends just the flag that says whether a pointer was given. An
            // in-out parameter sends the flag and then its current value.
            if (!args[i] || !param.IsIn()) continue;
        }
        const HRESULT hr = wire::WriteValue(request, param.type, args[i], *this);
        if (FAILED(hr)) return hr;
    }
    Scratch replyBytes;
    std::vector<std::uint8_t>& reply = replyBytes.Bytes();
    if (!Request(request, callId, &reply)) return RPC_E_DISCONNECTED;
    wire::Reader reader(reply.data(), reply.size());
    try {
        // Kind and call id were already matched by DeliverLocked and are only skipped here.
        reader.U8();
        reader.U32();
        const auto hr = static_cast<HRESULT>(reader.U32());
        ReadErrorInfo(reader);
        // A call that never reached its object sends no values back.
        if (FAILED(hr) && reader.Left() == 0) return hr;
        for (UINT i = 0; i < member.param_count; ++i) {
            const atl::ParamInfo& param = member.params[i];
            if (!param.IsOut() || !args[i]) continue;
            // The old value of an in-out parameter is released before the new one overwrites it;
            // otherwise its string or interface reference would leak.
            if (param.IsIn()) wire::ClearValue(param.type, args[i]);
            wire::ReadValue(reader, param.type, args[i], *this);
        }
        if (reader.Left() != 0) throw wire::Malformed();
        return hr;
    } catch (const wire::Malformed&) {
        Close();
        return RPC_E_DISCONNECTED;
    }
}

HRESULT Connection::PlainAnswer(wire::Writer& request, std::uint32_t callId) {
    std::vector<std::uint8_t> reply;
    if (!Request(request, callId, &reply)) return RPC_E_DISCONNECTED;
    // Kind, call id and the HRESULT, nothing more.
    if (reply.size() != 9) {
        Close();
        return RPC_E_DISCONNECTED;
    }
    std::uint32_t hr = 0;
    // The HRESULT follows 1 byte of kind and 4 bytes of call id, hence offset 5.
    std::memcpy(&hr, reply.data() + 5, sizeof hr);
    return static_cast<HRESULT>(hr);
}

HRESULT Connection::QueryRemote(std::uint64_t objectId, REFIID iid) {
    const std::uint32_t callId = NextCallId();
    wire::Writer request;
    request.U8(static_cast<std::uint8_t>(wire::MessageKind::kQueryInterface));
    request.U32(callId);
    request.U64(objectId);
    request.Guid(iid);
    return PlainAnswer(request, callId);
}

// Gives back references in one message that has no call id and gets no answer, so the releasing
// thread does not wait. On a closed connection nothing is sent, as the peer drops its exports
// itself.
void Connection::ReleaseRemote(std::uint64_t objectId, std::uint32_t references) {
    wire::Writer message;
    message.U8(static_cast<std::uint8_t>(wire::MessageKind::kRelease));
    message.U64(objectId);
    message.U32(references);
    if (IsConnected() && !Send(message.Bytes())) Close();
}

HRESULT Connection::InterfaceAnswer(wire::Writer& request, std::uint32_t callId, REFIID iid, HRESULT whenNone,
                                    void** object) {
    std::vector<std::uint8_t> reply;
    if (!Request(request, callId, &reply)) return RPC_E_DISCONNECTED;
    wire::Reader reader(reply.data(), reply.size());
    try {
        reader.U8();
        reader.U32();
        const auto hr = static_cast<HRESULT>(reader.U32());
        IUnknown* answered = ReadInterface(reader, iid);
        if (reader.Left() != 0) throw wire::Malformed();
        // Success without an interface can happen when the object could not be exported. It
        // becomes the caller's own error code, so success never comes with a null pointer.
        if (SUCCEEDED(hr) && !answered) return whenNone;
        *object = answered;
        return hr;
    } catch (const wire::Malformed&) {
        Close();
        return RPC_E_DISCONNECTED;
    }
}

HRESULT Connection::CreateInstance(REFCLSID clsid, REFIID iid, void** object) {
    *object = nullptr;
    const std::uint32_t callId = NextCallId();
    wire::Writer request;
    request.U8(static_cast<std::uint8_t>(wire::MessageKind::kCreateInstance));
    request.U32(callId);
    request.Guid(clsid);
    request.Guid(iid);
    return InterfaceAnswer(request, callId, iid, E_NOINTERFACE, object);
}

HRESULT Connection::LockServer(REFCLSID clsid, bool lock) {
    const std::uint32_t callId = NextCallId();
    wire::Writer request;
    request.U8(static_cast<std::uint8_t>(wire::MessageKind::kLockServer));
    request.U32(callId);
    request.Guid(clsid);
    request.U8(lock ? 1 : 0);
    return PlainAnswer(request, callId);
}

void Connection::ServeRunningObject(wire::Reader& reader, wire::Writer& reply) {
    const std::uint32_t callId = reader.U32();
    const std::uint32_t length = reader.Count(1);
    std::string name(length, '\0');
    reader.Raw(name.data(), length);
    if (reader.Left() != 0) throw wire::Malformed();
    ComPtr<IUnknown> object;
    const HRESULT hr = LocalRunningObject(name, object.ReleaseAndGetAddressOf());
    reply.U8(static_cast<std::uint8_t>(wire::MessageKind::kReply));
    reply.U32(callId);
    reply.U32(static_cast<std::uint32_t>(hr));
    // An interface is written on failure too, as a single 0 byte, because InterfaceAnswer reads
    // one in either case.
    WriteInterface(reply, SUCCEEDED(hr) ? object.Get() : nullptr, IID_IUnknown);
}

HRESULT Connection::RunningObject(const std::string& name, IUnknown** object) {
    *object = nullptr;
    const std::uint32_t callId = NextCallId();
    wire::Writer request;
    request.U8(static_cast<std::uint8_t>(wire::MessageKind::kRunningObject));
    request.U32(callId);
    request.U32(static_cast<std::uint32_t>(name.size()));
    request.Raw(name.data(), name.size());
    return InterfaceAnswer(request, callId, IID_IUnknown, MK_E_UNAVAILABLE, reinterpret_cast<void**>(object));
}

void Connection::Forget(std::uint64_t objectId, ProxyManager* manager) {
    std::uint32_t references = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = imports_.find(objectId);
        // The entry may already belong to a newer manager: ReadInterface replaces one whose count
        // has reached 0. Only this manager's own entry is removed.
        if (it != imports_.end() && it->second == manager) imports_.erase(it);
        // Read under the lock that ReadInterface counts under. If the object was received three
        // times through this manager, all 3 references go back in one message.
        references = manager->wireReferences_;
    }
    if (references > 0) ReleaseRemote(objectId, references);
}

// Writes 0 for no interface, 1 for an object exported by this side, or 2 for an object that lives
// at the peer, the last two followed by the object id and the interface id. Each 1 adds a
// reference that the peer must give back, while a 2 adds none.
void Connection::WriteInterface(wire::Writer& writer, IUnknown* object, REFIID iid) {
    if (!object) {
        writer.U8(0);
        return;
    }
    ProxyManager* proxy = nullptr;
    if (SUCCEEDED(object->QueryInterface(kProxyManagerId, reinterpret_cast<void**>(&proxy))) && proxy) {
        // A proxy that belongs to another connection is not the peer's object and is exported
        // below like a local one.
        const bool ours = &proxy->Link() == this;
        const std::uint64_t objectId = proxy->ObjectId();
        proxy->Release();
        if (ours) {
            writer.U8(2);
            writer.U64(objectId);
            writer.Guid(iid);
            return;
        }
    }
    ComPtr<IUnknown> identity;
    ComPtr<IUnknown> face;
    if (FAILED(object->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddressOf())) ||
        FAILED(object->QueryInterface(iid, face.ReleaseAndGetVoidAddressOf()))) {
        writer.U8(0);
        return;
    }
    const DWORD apartment = CurrentSingleThreadedApartment();
    std::lock_guard lock(mutex_);
    if (!connected_) {
        writer.U8(0);
        return;
    }
    std::uint64_t objectId = 0;
    // The IUnknown pointer is the object's identity, so an object sent twice keeps its id. The
    // pointer cannot be reused by another object while listed, because the export holds a
    // reference to it.
    if (auto it = exportIds_.find(identity.Get()); it != exportIds_.end()) {
        objectId = it->second;
    } else {
        objectId = nextObjectId_++;
        exportIds_[identity.Get()] = objectId;
        exports_[objectId].identity = identity;
        // Its calls will run in the apartment it was handed out from.
        exports_[objectId].apartmentThread = apartment;
    }
    Export& entry = exports_[objectId];
    // Counted under the same lock as the lookup, so a release served at this moment cannot remove
    // the entry in between.
    ++entry.references;
    entry.faces.emplace(iid, face);
    writer.U8(1);
    writer.U64(objectId);
    writer.Guid(iid);
}

// Returns a pointer the caller must release, or null when none was sent or the object lacks iid.
// An id for one of our own exports that cannot be resolved is treated as damage, as is an unknown
// kind.
IUnknown* Connection::ReadInterface(wire::Reader& reader, REFIID iid) {
    const std::uint8_t kind = reader.U8();
    if (kind == 0) return nullptr;
    if (kind != 1 && kind != 2) throw wire::Malformed();
    const std::uint64_t objectId = reader.U64();
    const IID sent = reader.Guid();
    if (kind == 2) {
        // One of our own objects, coming home.
        HRESULT hr = S_OK;
        ComPtr<IUnknown> face = ExportedFace(objectId, sent, &hr);
        if (!face) throw wire::Malformed();
        IUnknown* asked = nullptr;
        face->QueryInterface(iid, reinterpret_cast<void**>(&asked));
        return asked;
    }
    ProxyManager* manager = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = imports_.find(objectId);
        // Reuses the manager while it is alive, so that one remote object has one identity here.
        // If its last release is under way, a new manager takes its place in the table.
        if (it != imports_.end() && it->second->TryAddRef()) {
            manager = it->second;
        } else {
            manager = new ProxyManager(shared_from_this(), objectId);
            manager->AddRef();
            imports_[objectId] = manager;
        }
        manager->AddWireReference();
    }
    // The sender vouched for its interface: no question crosses for it.
    manager->KnownFace(sent);
    IUnknown* asked = nullptr;
    manager->QueryInterface(iid, reinterpret_cast<void**>(&asked));
    // Drops the reference held during the lookup. If the query failed and nobody else uses the
    // manager, this is its last one, and the wire reference just received goes back to the peer.
    manager->Release();
    return asked;
}

}  // namespace mv::com
