// The removal object driven through its dispatch interface: the method by the
// application's id, both arguments by reference, and what it says when it fails.

#include "addinsetup/removal_object.h"

#include <gtest/gtest.h>

#include <string>

#include "examples/applet/com_error_message.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"

namespace mv::addinsetup {
namespace {

// Keeps what the last call handed over; fails as told.
class FakeRemovalComponent final : public ComObject<IDispatch> {
public:
    // Stays DISPID_UNKNOWN until Invoke is called, so a call that never arrived can be told from
    // one with a wrong id.
    DISPID member = DISPID_UNKNOWN;
    LONG waitTime = 0;
    std::u16string progID;
    bool byReference = false;
    // When set, the call fails with an exception holding these texts.
    HRESULT raise = S_OK;
    std::u16string source;
    std::u16string description;

    // Type information and name lookup are refused, so a caller gets through only if it already
    // knows the method's id.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO* exception,
                   UINT*) override {
        // Noted before the arguments are checked, so the id is known even when the call is turned
        // down.
        member = id;
        if (!(flags & DISPATCH_METHOD) || params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        // Dispatch arguments are stored last first: rgvarg[0] is the program ID, the second
        // argument, and rgvarg[1] the wait time, the first.
        byReference = params->rgvarg[0].vt == (VT_BSTR | VT_BYREF) && params->rgvarg[1].vt == (VT_I4 | VT_BYREF);
        if (!byReference) return DISP_E_TYPEMISMATCH;
        // Copied into the fake's own string, because the caller's BSTR is freed just below.
        progID = BstrView(*params->rgvarg[0].pbstrVal);
        waitTime = *params->rgvarg[1].plVal;
        // A by-reference string may come back replaced; the caller frees the new one.
        SysFreeString(*params->rgvarg[0].pbstrVal);
        *params->rgvarg[0].pbstrVal = SysAllocString(u"changed");
        if (raise == S_OK) return S_OK;
        // The real code travels in scode while the call returns DISP_E_EXCEPTION. An empty text
        // becomes a null BSTR, and Detach hands each filled one to the caller, who has to free it.
        exception->scode = raise;
        exception->bstrSource = source.empty() ? nullptr : Bstr(source).Detach();
        exception->bstrDescription = description.empty() ? nullptr : Bstr(description).Detach();
        return DISP_E_EXCEPTION;
    }
};

TEST(RemovalObjectTest, TheApplicationsMethodGetsTheWaitAndTheProgIDByReference) {
    auto component = MakeComObject<FakeRemovalComponent>();
    DispatchOfficeAddinRemover remover(component);
    // Starts filled to show that a successful removal empties the text instead of leaving an old
    // failure in it.
    std::string failure = "left over";
    EXPECT_EQ(remover.Remove(Application::kExcel, 3000, "PiloExcel.アドイン", failure), S_OK);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(component->member, RemovalDispatchId(Application::kExcel));
    EXPECT_TRUE(component->byReference);
    EXPECT_EQ(component->waitTime, 3000);
    // The narrow program ID arrives as UTF-16 with its Japanese part intact. The fake's "changed"
    // does not show here, since progID was copied before the replacement.
    EXPECT_EQ(component->progID, u"PiloExcel.アドイン");
}

TEST(RemovalObjectTest, AFailingComponentIsReportedWithItsOwnWords) {
    struct Case {
        std::u16string source, description;
        std::string said;
    };
    // The expected prefix is "[source] description" and a newline when the component gave its
    // texts, and nothing at all when it gave none.
    const Case cases[] = {
        {u"Remover", u"The add-in is in use.", "[Remover] The add-in is in use.\n"},
        {u"", u"", ""},
    };
    for (const Case& c : cases) {
        auto component = MakeComObject<FakeRemovalComponent>();
        component->raise = E_ACCESSDENIED;
        component->source = c.source;
        component->description = c.description;
        DispatchOfficeAddinRemover remover(component);
        std::string failure;
        // The returned code is the one from scode, not the DISP_E_EXCEPTION that Invoke itself
        // returned.
        EXPECT_EQ(remover.Remove(Application::kWord, 5, "PiloWord.PiloTXWordDesigner", failure), E_ACCESSDENIED);
        EXPECT_EQ(failure, c.said + applet::ComErrorText(E_ACCESSDENIED) + "\nCPiloAddinSetupDoc::RemoveVersionAddin()\n");
    }
}

TEST(RemovalObjectTest, AnyMethodCanBeCalledWithTheSameArguments) {
    auto component = MakeComObject<FakeRemovalComponent>();
    EXCEPINFO exception{};
    // The id is passed on as given, without going through RemovalDispatchId, so methods that
    // belong to no Application value can be called too.
    EXPECT_EQ(InvokeRemoval(*component.Get(), 0x60030000, 7, u"Pilo.Addin", exception), S_OK);
    EXPECT_EQ(component->member, 0x60030000);
    EXPECT_EQ(component->waitTime, 7);
    EXPECT_EQ(component->progID, u"Pilo.Addin");
}

}  // namespace
}  // namespace mv::addinsetup
