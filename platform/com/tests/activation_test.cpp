/*
 * Exercises class activation end to end: a test writes ProgID and server entries into the
 * registry, asks for an object or class object, and checks the result code and which server
 * answered. The server library keeps counts of objects created and destroyed that outlast a single
 * test, so tests compare them with an earlier reading instead of a fixed number. The later tests
 * register a LocalFactory as a class object of the test process itself and follow when it is
 * found, hidden and dropped. Registry entries and class objects are shared by the whole process,
 * which is why tests use their own class ids or revoke what they registered.
 */
#include <dlfcn.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/categories.h"
#include "platform/com/memory.h"
#include "platform/com/registry_access.h"
#include "platform/com/tests/com_test_support.h"
#include "platform/com/tests/test_server/test_interfaces.h"
#include "testsupport/temp_dir.h"

namespace {

using mv::com::WriteRegistryString;
using test_server::kCounterClass;
using test_server::kUnservedClass;

const std::filesystem::path kServerLibrary = COM_TEST_SERVER;  // .../libComTestServer.so
// A library that loads but lacks the class-object entry point, used for the CO_E_ERRORINDLL case.
const std::filesystem::path kRuntimeLibrary = COM_RUNTIME_LIBRARY;

std::u16string Wide(const std::string& text) { return mv::Bstr(std::string_view(text)).Str(); }
std::u16string ClassKey(const CLSID& clsid) { return u"CLSID\\" + mv::FormatGuidW(clsid); }

// Writes the link in both directions, since CLSIDFromProgID and ProgIDFromCLSID each start from a
// different key. A failed ASSERT in these helpers leaves only the helper; the calling test is
// marked failed but runs on.
void RegisterProgId(const std::u16string& progId, const CLSID& clsid) {
    ASSERT_EQ(WriteRegistryString(HKEY_CLASSES_ROOT, progId + u"\\CLSID", u"", mv::FormatGuidW(clsid)), ERROR_SUCCESS);
    ASSERT_EQ(WriteRegistryString(HKEY_CLASSES_ROOT, ClassKey(clsid) + u"\\ProgID", u"", progId), ERROR_SUCCESS);
}

void RegisterInproc(const CLSID& clsid, const std::filesystem::path& library) {
    // The empty value name addresses the key's default value, which is where the server path is
    // kept.
    ASSERT_EQ(WriteRegistryString(HKEY_CLASSES_ROOT, ClassKey(clsid) + u"\\InprocServer32", u"", Wide(library.string())),
              ERROR_SUCCESS);
}

void RegisterLocal(const CLSID& clsid, const std::u16string& commandLine) {
    ASSERT_EQ(WriteRegistryString(HKEY_CLASSES_ROOT, ClassKey(clsid) + u"\\LocalServer32", u"", commandLine),
              ERROR_SUCCESS);
}

// What the server library has destroyed, read from the loaded copy.
LONG ServerObjectsDestroyed() {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking for the
    // count cannot load it. It still adds a reference, which the dlclose below gives back. A
    // result of -1 means not loaded or no such function.
    void* handle = dlopen(kServerLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return -1;
    auto read = reinterpret_cast<LONG (*)()>(dlsym(handle, "TestServerObjectsDestroyed"));
    const LONG value = read ? read() : -1;
    dlclose(handle);
    return value;
}

// Reads the library-wide count through whichever object is passed, so two objects from the same
// loaded copy report the same number. Gives -1 when the object lacks ITestModule.
LONG CreatedSoFar(IUnknown* object) {
    mv::ComPtr<ITestModule> module;
    EXPECT_EQ(object->QueryInterface(module.GetAddressOf()), S_OK);
    LONG count = -1;
    if (module) module->ObjectsCreated(&count);
    return count;
}

class Activation : public ::testing::Test {
protected:
    // Tests of one process share its registry; each starts from no registration of the class.
    void SetUp() override { mv::com::DeleteRegistryTree(HKEY_CLASSES_ROOT, ClassKey(kCounterClass)); }

    // Constructed before SetUp and destroyed after the test body, so the pointers local to a test
    // are released while the apartment still exists.
    mv::testing::ApartmentScope apartment_;
    mv::testing::TempDir dir_;
};

// Follows one object from ProgID lookup to destruction, checking that its identity holds across
// interfaces and that it dies with its last reference.
TEST_F(Activation, ObjectByProgIdAnswersItsInterfacesAndDiesOnce) {
    RegisterProgId(u"ComTests.Counter.1", kCounterClass);
    RegisterInproc(kCounterClass, kServerLibrary);

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"ComTests.Counter.1", &clsid), S_OK);
    EXPECT_EQ(clsid, kCounterClass);
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kCounterClass, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"ComTests.Counter.1");
    CoTaskMemFree(progId);

    mv::ComPtr<ITestCounter> counter;
    ASSERT_EQ(mv::CreateInstance(u"ComTests.Counter.1", CLSCTX_INPROC_SERVER, &counter), S_OK);
    // Read after creation because the library has to be loaded by then; a reading of -1 would make
    // the later comparisons meaningless.
    const LONG destroyedBefore = ServerObjectsDestroyed();
    ASSERT_GE(destroyedBefore, 0);

    LONG value = 0;
    counter->Increment(&value);
    counter->Increment(&value);
    EXPECT_EQ(value, 2);

    auto module = counter.As<ITestModule>();
    ASSERT_TRUE(module);
    EXPECT_TRUE(mv::IsSameObject(module.Get(), counter.Get()));
    mv::ComPtr<IUnknown> identity;
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddressOf()), S_OK);
    EXPECT_EQ(static_cast<void*>(identity.Get()), static_cast<void*>(counter.Get()));  // first declared

    for (const IID& absent : {mv::IidOf<ITestMissing>(), IID_IDispatch, IID_IClassFactory}) {
        // Preset to a non-null value so the check below proves that a refused query clears the
        // pointer.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(counter->QueryInterface(absent, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }

    // Two of the three references go first and the destroyed count must not move; releasing
    // counter then raises it by exactly one.
    module.Reset();
    identity.Reset();
    EXPECT_EQ(ServerObjectsDestroyed(), destroyedBefore);
    counter.Reset();
    EXPECT_EQ(ServerObjectsDestroyed(), destroyedBefore + 1);
}

// Activates the same class as a local and as an in-process server and shows that both come from
// one loaded copy of the library.
TEST_F(Activation, LocalServerRunsFromTheLibraryBesideItsProgramWithOneModuleState) {
    // The registered program need not exist; its library beside it does.
    const auto program = kServerLibrary.parent_path() / "ComTestServer.exe";
    // The path is quoted and followed by a switch, so the program name has to be cut out of the
    // command line before its library can be found.
    RegisterLocal(kCounterClass, u"\"" + Wide(program.string()) + u"\" -Embedding");
    RegisterInproc(kCounterClass, kServerLibrary);

    mv::ComPtr<IUnknown> local;
    ASSERT_EQ(CoCreateInstance(kCounterClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               local.ReleaseAndGetVoidAddressOf()),
              S_OK);
    const LONG first = CreatedSoFar(local.Get());
    mv::ComPtr<IUnknown> inproc;
    ASSERT_EQ(CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               inproc.ReleaseAndGetVoidAddressOf()),
              S_OK);
    // Only the in-process object was made since the first reading, so one shared counter must read
    // first + 1; a second copy of the library would keep a count of its own.
    EXPECT_EQ(CreatedSoFar(inproc.Get()), first + 1);  // the same copy of the library

    // Aggregation never reaches a local server.
    int destroyed = 0;
    // Serves only as a non-null outer object; both activations below must refuse it.
    auto outer = mv::MakeComObject<mv::testing::Tracked>(&destroyed);
    mv::ComPtr<IUnknown> aggregated;
    EXPECT_EQ(CoCreateInstance(kCounterClass, outer.Get(), CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               aggregated.ReleaseAndGetVoidAddressOf()),
              CLASS_E_NOAGGREGATION);
    // The in-process factory refuses it itself.
    EXPECT_EQ(CoCreateInstance(kCounterClass, outer.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                               aggregated.ReleaseAndGetVoidAddressOf()),
              CLASS_E_NOAGGREGATION);
}

// Each form must lead to the same library: without an extension, with .EXE or .exe, followed by a
// switch, or in quotes. Each pass overwrites the one registry value, so a form is tried on its
// own.
TEST_F(Activation, LocalServerCommandLineForms) {
    const auto dir = kServerLibrary.parent_path().string();
    const std::u16string forms[] = {
        Wide(dir + "/ComTestServer"),
        Wide(dir + "/ComTestServer.EXE"),
        Wide(dir + "/ComTestServer.exe -Embedding"),
        Wide(dir + "/ComTestServer /Automation"),
        u"\"" + Wide(dir + "/ComTestServer") + u"\"",
    };
    for (const auto& form : forms) {
        RegisterLocal(kCounterClass, form);
        mv::ComPtr<ITestCounter> counter;
        EXPECT_EQ(mv::CreateInstance(kCounterClass, CLSCTX_LOCAL_SERVER, &counter), S_OK)
            << mv::Bstr(form).Utf8();
    }
}

// Gives each failure its own class id, so the registrations do not affect one another, and runs
// them through one table.
TEST_F(Activation, FailuresAsThePlatformReportsThem) {
    const CLSID unknownClass = mv::MakeGuid("0E0E0E0E-0000-0000-0000-0000000000AA");
    const CLSID missingLibrary = mv::MakeGuid("0E0E0E0E-0000-0000-0000-0000000000AB");
    const CLSID missingProgram = mv::MakeGuid("0E0E0E0E-0000-0000-0000-0000000000AC");
    const CLSID noEntry = mv::MakeGuid("0E0E0E0E-0000-0000-0000-0000000000AD");
    const CLSID inprocOnly = mv::MakeGuid("0E0E0E0E-0000-0000-0000-0000000000AE");
    // Nothing creates libAbsent.so or Absent.exe in the temporary directory, so both registrations
    // point at missing files.
    RegisterInproc(missingLibrary, dir_ / "libAbsent.so");
    RegisterLocal(missingProgram, Wide((dir_ / "Absent.exe").string()));
    RegisterInproc(noEntry, kRuntimeLibrary);
    // The library loads and has its entry point but does not know this class, so the refusal comes
    // from the server and not from the registry lookup.
    RegisterInproc(kUnservedClass, kServerLibrary);
    RegisterInproc(inprocOnly, kServerLibrary);

    struct Case {
        const char* what;
        CLSID clsid;
        DWORD context;
        HRESULT expected;
    } cases[] = {
        {"class not in the registry", unknownClass, CLSCTX_ALL, REGDB_E_CLASSNOTREG},
        {"in-process library missing", missingLibrary, CLSCTX_INPROC_SERVER, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {"local server library missing", missingProgram, CLSCTX_LOCAL_SERVER, CO_E_SERVER_EXEC_FAILURE},
        {"library without the class-object entry", noEntry, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
        {"library that does not serve the class", kUnservedClass, CLSCTX_INPROC_SERVER, CLASS_E_CLASSNOTAVAILABLE},
        {"no server for the context asked", inprocOnly, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
    };
    for (const auto& c : cases) {
        // Starts non-null so that the second check shows every failure resets the result pointer.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.context, IID_IUnknown, &out), c.expected) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    // The class is registered and could be served, so the null result pointer is the sole reason
    // for the failure.
    EXPECT_EQ(CoCreateInstance(inprocOnly, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);

    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"ComTests.Nothing", &clsid), CO_E_CLASSSTRING);
    LPOLESTR progId = nullptr;
    EXPECT_EQ(ProgIDFromCLSID(unknownClass, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);
}

// ComTests.Counter gets no CLSID here, only a CurVer naming ComTests.Counter.2, so the lookup has
// to take one extra step to reach the class.
TEST_F(Activation, VersionIndependentProgIdFollowsCurVer) {
    RegisterProgId(u"ComTests.Counter.2", kCounterClass);
    ASSERT_EQ(WriteRegistryString(HKEY_CLASSES_ROOT, u"ComTests.Counter\\CurVer", u"", u"ComTests.Counter.2"),
              ERROR_SUCCESS);
    // A CurVer loop ends in failure, not a hang.
    ASSERT_EQ(WriteRegistryString(HKEY_CLASSES_ROOT, u"ComTests.LoopA\\CurVer", u"", u"ComTests.LoopB"), ERROR_SUCCESS);
    ASSERT_EQ(WriteRegistryString(HKEY_CLASSES_ROOT, u"ComTests.LoopB\\CurVer", u"", u"ComTests.LoopA"), ERROR_SUCCESS);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"ComTests.Counter", &clsid), S_OK);
    EXPECT_EQ(clsid, kCounterClass);
    EXPECT_EQ(CLSIDFromProgID(u"ComTests.LoopA", &clsid), CO_E_CLASSSTRING);
}

// A class object of the test process itself.
class LocalFactory final : public mv::ComObject<IClassFactory> {
public:
    explicit LocalFactory(int* made) : made_(made) {}
    // Counts every request, even one whose interface is refused. The temporary pointer holds the
    // new object until the statement ends, so a successful query leaves the caller with the sole
    // reference and a failed one lets the object go at once.
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** object) override {
        ++*made_;
        return mv::MakeComObject<mv::testing::Tracked>(&destroyed_)->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    // Points at a counter in the test body, which has to outlive the factory.
    int* made_;
    int destroyed_ = 0;
};

// Compares the factory's own count before and after each change, because creation succeeds
// throughout and only made tells who served it.
TEST_F(Activation, OwnClassObjectsComeFirstAndObeySuspendResumeAndRevoke) {
    // With the class in the registry too, a request still succeeds while the factory is suspended
    // or revoked.
    RegisterInproc(kCounterClass, kServerLibrary);
    RegisterLocal(kCounterClass, Wide((kServerLibrary.parent_path() / "ComTestServer").string()));
    int made = 0;
    auto factory = mv::MakeComObject<LocalFactory>(&made);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kCounterClass, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);

    // The object is released as the lambda returns; only the result code is of interest.
    auto create = [&] {
        mv::ComPtr<IUnknown> object;
        return CoCreateInstance(kCounterClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                object.ReleaseAndGetVoidAddressOf());
    };
    EXPECT_EQ(create(), S_OK);
    EXPECT_EQ(create(), S_OK);
    EXPECT_EQ(made, 2);

    ASSERT_EQ(CoSuspendClassObjects(), S_OK);
    EXPECT_EQ(create(), S_OK);  // served from the registry instead
    EXPECT_EQ(made, 2);
    ASSERT_EQ(CoResumeClassObjects(), S_OK);
    EXPECT_EQ(create(), S_OK);
    // The count goes 2 after two creations, stays 2 while suspended, becomes 3 after resuming and
    // stays 3 once revoked.
    EXPECT_EQ(made, 3);

    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revocation; the second attempt reports that nothing is registered
    // under it.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    EXPECT_EQ(create(), S_OK);
    EXPECT_EQ(made, 3);
    // One reference is left, the test's own.
    EXPECT_EQ(mv::testing::RefCountOf(factory.Get()), 1u);  // the table let go
}

// The class id has no registry entry, so when the class object is unavailable nothing else can
// serve it and the request fails.
TEST_F(Activation, SingleUseAndSuspendedRegistrations) {
    const CLSID own = mv::MakeGuid("0E0E0E0E-0000-0000-0000-0000000000B0");
    int made = 0;
    auto factory = mv::MakeComObject<LocalFactory>(&made);
    DWORD single = 0;
    ASSERT_EQ(CoRegisterClassObject(own, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE, &single), S_OK);
    mv::ComPtr<IClassFactory> got;
    EXPECT_EQ(CoGetClassObject(own, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, got.ReleaseAndGetVoidAddressOf()),
              S_OK);
    // The first request used up the single-use registration, so the same call now finds nothing.
    EXPECT_EQ(CoGetClassObject(own, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, got.ReleaseAndGetVoidAddressOf()),
              REGDB_E_CLASSNOTREG);
    // The result is not checked here, as the registration has already been consumed.
    CoRevokeClassObject(single);

    DWORD suspended = 0;
    // REGCLS_SUSPENDED enters the class object hidden; it can be found only after
    // CoResumeClassObjects.
    ASSERT_EQ(CoRegisterClassObject(own, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED,
                                    &suspended),
              S_OK);
    EXPECT_EQ(CoGetClassObject(own, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, got.ReleaseAndGetVoidAddressOf()),
              REGDB_E_CLASSNOTREG);
    CoResumeClassObjects();
    EXPECT_EQ(CoGetClassObject(own, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, got.ReleaseAndGetVoidAddressOf()),
              S_OK);
    CoRevokeClassObject(suspended);
}

// Walks the process count through 1, 2, 1 and 0 and checks that the class object is still found at
// 1 and gone at 0.
TEST_F(Activation, ServerProcessCountSuspendsAtZero) {
    const CLSID own = mv::MakeGuid("0E0E0E0E-0000-0000-0000-0000000000B1");
    int made = 0;
    auto factory = mv::MakeComObject<LocalFactory>(&made);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(own, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    EXPECT_EQ(CoAddRefServerProcess(), 1u);
    EXPECT_EQ(CoAddRefServerProcess(), 2u);
    EXPECT_EQ(CoReleaseServerProcess(), 1u);
    mv::ComPtr<IClassFactory> got;
    EXPECT_EQ(CoGetClassObject(own, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, got.ReleaseAndGetVoidAddressOf()),
              S_OK);
    EXPECT_EQ(CoReleaseServerProcess(), 0u);
    EXPECT_EQ(CoGetClassObject(own, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, got.ReleaseAndGetVoidAddressOf()),
              REGDB_E_CLASSNOTREG);
    // A release at zero stays at zero and does not wrap round to a huge unsigned count.
    EXPECT_EQ(CoReleaseServerProcess(), 0u);
    // Reaching zero hides the class object without ending its registration, so the cookie is still
    // given back here.
    CoRevokeClassObject(cookie);
}

// The first CoFreeUnusedLibraries runs while counter is alive, the second after its release.
TEST_F(Activation, FreeUnusedLibrariesKeepsLibrariesInUse) {
    RegisterInproc(kCounterClass, kServerLibrary);
    mv::ComPtr<ITestCounter> counter;
    ASSERT_EQ(mv::CreateInstance(kCounterClass, CLSCTX_INPROC_SERVER, &counter), S_OK);
    CoFreeUnusedLibraries();
    LONG value = 0;
    // Runs code inside the library, which would crash had it been unmapped under the live object.
    EXPECT_EQ(counter->Increment(&value), S_OK);  // still mapped
    counter.Reset();
    CoFreeUnusedLibraries();
    // Creation has to work whether or not the call above unloaded the library.
    ASSERT_EQ(mv::CreateInstance(kCounterClass, CLSCTX_INPROC_SERVER, &counter), S_OK);  // loads again
}

}  // namespace
