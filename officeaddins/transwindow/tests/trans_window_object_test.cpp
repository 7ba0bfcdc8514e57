// The add-ins' translation-window client talking to a window object by name,
// through activation by ProgID.

#include <gtest/gtest.h>

#include "officeaddins/common/tests/recording_dispatch.h"
#include "officeaddins/common/tx_trans.h"
#include "officeaddins/transwindow/trans_window_object.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/guid.h"

namespace mv::officeaddins {
namespace {

// Hands out windows that share one TransWindowRun, so whatever a client does to its window by name
// can be read back from the run the test holds.
class Factory final : public ComObject<IClassFactory> {
public:
    explicit Factory(std::shared_ptr<TransWindowRun> run) : run_(std::move(run)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        // Aggregation is refused, because the window objects are built without any outer object to
        // delegate to.
        if (outer) return CLASS_E_NOAGGREGATION;
        return MakeComObject<TransWindowObject>(run_)->QueryInterface(riid, out);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    std::shared_ptr<TransWindowRun> run_;
};

// Changes only ASCII a to z and always reports success, so a result other than 1 in these tests
// can't come from the translator.
bool Upper(const std::u16string& paragraph, std::u16string& translation) {
    translation = paragraph;
    for (char16_t& c : translation)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return true;
}

class TransWindowObjectTest : public ::testing::Test {
protected:
    // The ProgID is tied to a freshly made CLSID and the factory is registered under that same
    // CLSID. A client that asks for the window by name therefore ends at this factory and not at
    // an installed program.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        CLSID clsid{};
        CoCreateGuid(&clsid);
        testing::WriteProgIdClass(kEnglishToJapaneseWindow, clsid);
        ComPtr<IClassFactory> factory(new Factory(run_));
        ASSERT_EQ(CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
    }
    // The class object is withdrawn while the apartment still exists, so the order is the reverse
    // of SetUp.
    void TearDown() override {
        CoRevokeClassObject(cookie_);
        CoUninitialize();
    }

    // The fixture keeps its own share, so the state stays readable after the client has released
    // its window.
    std::shared_ptr<TransWindowRun> run_ = std::make_shared<TransWindowRun>(Upper);
    DWORD cookie_ = 0;
};

TEST_F(TransWindowObjectTest, TheClientsRunsReachTheWindow) {
    {
        SCOPED_TRACE("the mail add-ins' run, bilingual");
        OutlookTXTrans client;
        ASSERT_TRUE(client.CreateTransWindow(0));
        std::u16string title = u"英和翻訳", text = u"a pen.\r\nan apple.", translated;
        EXPECT_TRUE(client.ShowTransWindow(title, 17));
        EXPECT_TRUE(client.SetTransOutputMode(3));
        EXPECT_EQ(client.TranslateByTransWindow(text, translated), 1);
        // Mode 3 puts each source paragraph before its translation. The first paragraph's own \r\n
        // is used twice, and the last one has no break, so \r\n is put between "an apple." and "AN
        // APPLE.".
        EXPECT_EQ(translated, u"a pen.\r\nA PEN.\r\nan apple.\r\nAN APPLE.");
        EXPECT_EQ(run_->Title(), u"英和翻訳");
        // The text is 6 + 2 + 9 = 17 code units, the length given to ShowTransWindow, and a
        // finished translation leaves the position at that upper bound.
        EXPECT_EQ(run_->Position(), 17);
        EXPECT_TRUE(client.StopTransWindow());
        EXPECT_FALSE(run_->IsOpen());
        client.ReleaseTransWindow();
    }
    {
        SCOPED_TRACE("the spreadsheet's progress, and the user's Stop");
        ExcelTXTrans client;
        ASSERT_TRUE(client.CreateTransWindow(0));
        std::u16string title = u"英和翻訳", text = u"x", translated = u"kept";
        EXPECT_TRUE(client.ShowTransWindow(title, 0));
        EXPECT_EQ(client.SetTransRange(0, 36), 1);
        EXPECT_EQ(client.SetTransStep(4), 1);
        EXPECT_EQ(client.StepTransWindow(), 1);
        EXPECT_EQ(client.SetTransPos(9), 1);
        EXPECT_EQ(run_->Upper(), 36);
        // SetPos is absolute: the earlier step of 4 isn't added to the 9.
        EXPECT_EQ(run_->Position(), 9);
        // Sets the stop on the run itself, as there is no button here. The next translation then
        // answers -1 and must leave the caller's string as it was.
        run_->RequestStop();
        EXPECT_EQ(client.TranslateByTransWindow(text, translated), -1);
        EXPECT_EQ(translated, u"kept");
    }
}

TEST_F(TransWindowObjectTest, BadCallsAreRefused) {
    auto object = MakeComObject<TransWindowObject>(run_);
    std::u16string name = u"Translate";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    name = u"SetRange";
    // This id serves the two Invoke calls below that must fail on their arguments and not on the
    // member.
    ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    Variant one(LONG{1});
    // One argument, where SetRange takes two.
    DISPPARAMS params{&one, nullptr, 1, 0};
    EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    Variant words(u"many"), lower(LONG{0});
    VARIANT both[] = {words, lower};  // last argument first: upper "many"
    DISPPARAMS typed{both, nullptr, 2, 0};
    EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &typed, nullptr, nullptr, nullptr),
              DISP_E_TYPEMISMATCH);
    // Ids run from 1 to 10, and the id is checked before the arguments, so the wrong argument
    // count in params doesn't matter here.
    EXPECT_EQ(object->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

}  // namespace
}  // namespace mv::officeaddins
