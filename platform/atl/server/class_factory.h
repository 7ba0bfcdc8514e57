#pragma once
// The class object of a creatable class: CreateInstance makes a new T
// (aggregation is refused) and LockServer holds the server module's lock
// count. T is a COM object made with `new T()` whose first reference the
// factory takes; QueryInterface then hands out the asked interface.
//
//   CoRegisterClassObject(CLSID_TranslationEngine, mv::atl::ClassFactory<TranslationEngine>::Create().Get(), …);

#include <new>

#include "platform/atl/server/server_module.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"

namespace mv::atl {

template <class T>
class ClassFactory final : public ComObject<IClassFactory> {
public:
    static ComPtr<IClassFactory> Create() { return ComPtr<IClassFactory>(new ClassFactory()); }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        try {
            ComPtr<T> instance(new T());
            return instance->QueryInterface(riid, object);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (HRESULT failure) {
            return FAILED(failure) ? failure : E_FAIL;
        } catch (...) {
            return E_FAIL;
        }
    }

    HRESULT LockServer(BOOL lock) override {
        ServerModule* module = ServerModule::Current();
        if (!module) return E_UNEXPECTED;
        if (lock) {
            module->Lock();
        } else {
            module->Unlock();
        }
        return S_OK;
    }

private:
    ClassFactory() = default;
};

}  // namespace mv::atl
