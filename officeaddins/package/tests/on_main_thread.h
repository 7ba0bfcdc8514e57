#pragma once
// Work run on the office's main thread, as its own events are: the office
// calls back into the test, and calls the test makes from there are carried
// out on that thread, which holds the office's lock meanwhile.

#include <functional>
#include <future>

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

namespace mv::officeaddins::testing {

class OnMainThread : public cppu::WeakImplHelper1<com::sun::star::awt::XCallback> {
public:
    explicit OnMainThread(std::function<void()> work) : work_(std::move(work)) {}
    void SAL_CALL notify(const com::sun::star::uno::Any&) override {
        try {
            work_();
        } catch (...) {
            // An office killed meanwhile; the test says so.
        }
        done_.set_value();
    }

    // Posts the work; the future is ready once it ran.
    static std::future<void> Post(const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context,
                                  std::function<void()> work) {
        rtl::Reference<OnMainThread> callback(new OnMainThread(std::move(work)));
        std::future<void> done = callback->done_.get_future();
        com::sun::star::awt::AsyncCallback::create(context)->addCallback(
            com::sun::star::uno::Reference<com::sun::star::awt::XCallback>(callback.get()),
            com::sun::star::uno::Any());
        return done;
    }

private:
    std::function<void()> work_;
    std::promise<void> done_;
};

}  // namespace mv::officeaddins::testing
