// Listing a key by index, as mvreg query and export and every caller of
// RegEnumValue and RegEnumKeyEx do: the cost per entry must not grow with
// the key's size (compare the 1,000 and 10,000 runs' items per second).

#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace {

// A registry of its own with one key of the given number of values or
// sub-keys, made once per size.
HKEY FilledKey(int entries, bool subKeys) {
    // mkdtemp writes the final name over the X's, so this must be a writable array; it is static
    // because the exit handler still reads it after this function has returned.
    static char folder[] = "/tmp/mv-registry-bench-XXXXXX";
    // A local static is initialised once, so both benchmarks and all sizes share one folder and
    // one exit handler.
    static const bool made = [] {
        if (!mkdtemp(folder)) abort();
        mv::registry::UseFolder(folder);
        atexit([] {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        });
        return true;
    }();
    (void)made;
    // Kind and size are both in the path, as in Software\Bench\Values1000, so the four sets of
    // entries never mix.
    const std::u16string path = u"Software\\Bench\\" + std::u16string(subKeys ? u"Keys" : u"Values") +
                                mv::ToWide(std::to_string(entries), CP_UTF8);
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        abort();
    // The library may call a benchmark function several times while it settles the iteration
    // count; only the call that creates the key fills it.
    if (disposition == REG_CREATED_NEW_KEY) {
        for (int i = 0; i < entries; ++i) {
            const std::u16string name = u"entry" + mv::ToWide(std::to_string(i), CP_UTF8);
            if (subKeys) {
                HKEY child = nullptr;
                if (RegCreateKeyExW(key, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr) !=
                    ERROR_SUCCESS)
                    abort();
                RegCloseKey(child);
            } else {
                const DWORD value = static_cast<DWORD>(i);
                if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) !=
                    ERROR_SUCCESS)
                    abort();
            }
        }
    }
    // The caller owns the open handle and must close it.
    return key;
}

void ListValues(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    HKEY key = FilledKey(entries, false);
    for (auto _ : state) {
        char16_t name[64];
        BYTE data[16];
        for (DWORD index = 0;; ++index) {
            // The lengths are in-out: each call overwrites them with what it returned, so they are
            // set again for every index.
            DWORD length = 64, size = sizeof data, type = 0;
            if (RegEnumValueW(key, index, name, &length, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
            benchmark::DoNotOptimize(data[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * entries);
    RegCloseKey(key);
}

void ListSubKeys(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    HKEY key = FilledKey(entries, true);
    for (auto _ : state) {
        char16_t name[256];
        for (DWORD index = 0;; ++index) {
            // Counted in characters with the terminating null: a registry key name has at most
            // 255.
            DWORD length = 256;
            if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            benchmark::DoNotOptimize(name[0]);
        }
    }
    // Five passes over 1,000 sub-keys count as 5,000 items, which makes the rates of the two sizes
    // comparable.
    state.SetItemsProcessed(state.iterations() * entries);
    RegCloseKey(key);
}

}  // namespace

BENCHMARK(ListValues)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ListSubKeys)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
