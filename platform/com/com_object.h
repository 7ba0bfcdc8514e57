#pragma once
// A base for COM objects made in this process: an interlocked reference
// count, QueryInterface over the listed interfaces in their order, and
// destruction exactly once, by the Release that brings the count to zero.
//
//   class Sink final : public mv::ComObject<ITranslationSink> { ... };
//   mv::ComPtr<Sink> sink = mv::MakeComObject<Sink>(args...);
//
// A class that must answer more (an IDispatch base shared by two dual
// interfaces, an aggregate) overrides QueryInterface with its own
// mv::QueryInterfaceTable.

#include <type_traits>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/interface_table.h"
#include "platform/com/ref_count.h"

namespace mv {

template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        return QueryInterfaceTable<Interfaces...>(this, riid, out);
    }
    ULONG AddRef() override { return refs_.Increment(); }
    ULONG Release() override {
        const ULONG left = refs_.Decrement();
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

private:
    RefCount refs_;
};

// Makes an object and hands back the first reference.
template <class T, class... Args>
ComPtr<T> MakeComObject(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace mv
