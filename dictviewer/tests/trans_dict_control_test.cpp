// The dictionary control and the helper stand-in, registered as the build
// makes them and driven with the real engine: the helper's engine of a pair,
// and the control's look-ups, each ending in exactly one LookupFinished on
// the main thread, with double clicks and typed words asking for the next
// look-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include "clientbase/qt/tests/qt_test_support.h"
#include "interfaces/dictcontrol.h"
#include "interfaces/dictcontrol_dispatch.h"
#include "interfaces/tzhelper.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "dictviewer/tests/viewer_fixture.h"

namespace mv::dictviewer::testing {
namespace {

// Notes each finish and each request together with the thread it came on. The members have no lock
// and rely on the calls arriving on the main thread, which the noted threads let a test confirm.
class RecordingCallback final : public atl::DispatchObject<atl::DispatchImpl<ITransDictCallback>> {
public:
    HRESULT RequestLookup(BSTR text) override {
        // The text is copied because the BSTR belongs to the caller and may be freed after the
        // call.
        requests.emplace_back(BstrView(text));
        threads.push_back(std::this_thread::get_id());
        return S_OK;
    }
    HRESULT Notify() override { return S_OK; }
    HRESULT LookupFinished() override {
        ++finished;
        threads.push_back(std::this_thread::get_id());
        return S_OK;
    }
    // The pointer is borrowed: no reference is added, and the callback member of the test keeps
    // the object alive.
    IDispatch* AsDispatch() { return static_cast<DefaultDispatch*>(this); }

    int finished = 0;
    std::vector<std::u16string> requests;
    std::vector<std::thread::id> threads;
};

// Goes the way of a client, from the ProgID to the class and on to an object. The iid must be that
// of I, since the result is written through an untyped pointer. A failed step marks the test but
// doesn't stop it, so the caller has to check for null.
template <class I>
ComPtr<I> CreateByProgId(const char16_t* progId, REFIID iid) {
    CLSID clsid{};
    EXPECT_EQ(S_OK, CLSIDFromProgID(progId, &clsid)) << Bstr(std::u16string_view(progId)).Utf8();
    ComPtr<I> object;
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.ReleaseAndGetVoidAddressOf()));
    return object;
}

class TransDictControlTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_NO_FATAL_FAILURE(RegisterBuiltComponents());
        host = std::make_unique<QWidget>();
        // The control finds its host by this object name. MakeControl passes the same "TestHost"
        // to CreateInHost.
        host->setObjectName("TestHost");
        host->resize(320, 300);
    }
    void TearDown() override {
        // The control goes before the engine it was attached to and before the host that carries
        // its view. The interface pointers made here are released before CoUninitialize closes the
        // apartment they live in.
        control.Reset();
        engine.Reset();
        helper.Reset();
        host.reset();
        CoUninitialize();
        QtTest::TearDown();
    }

    // The order matters. The helper needs a pair before it can hand out an engine, and the control
    // needs its place in the host before its view can be found there. Attaching comes last and
    // brings engine and callback together.
    void MakeControl(bool withEngine) {
        helper = CreateByProgId<ITZXlateHelper>(u"TZHelper.XlateHelper", IID_ITZXlateHelper);
        ASSERT_TRUE(helper);
        if (withEngine) {
            Bstr pair{std::u16string_view(u"English to Japanese")};
            ASSERT_EQ(S_OK, helper->SetEnginePair(pair.Get()));
            ASSERT_EQ(S_OK, helper->GetCurrentEngine(engine.ReleaseAndGetAddressOf()));
            ASSERT_TRUE(engine);
        }
        control = CreateByProgId<ITransDictControl>(u"TZDictTools.TransDictControl", IID_ITransDictControl);
        ASSERT_TRUE(control);
        ComPtr<ITransDictControlSite> site = control.As<ITransDictControlSite>();
        ASSERT_TRUE(site);
        Bstr hostName{std::u16string_view(u"TestHost")};
        ASSERT_EQ(S_OK, site->CreateInHost(hostName.Get()));
        view = host->findChild<QTextBrowser*>("TransDictControlView");
        ASSERT_NE(nullptr, view);
        ASSERT_EQ(S_OK, control->AttachEngine(engine.Get(), 0, callback->AsDispatch(), 0));
    }

    // The string is freed on return although the look-up runs later, so the control can't lean on
    // the argument once the call is over.
    HRESULT LookupText(const std::u16string& text) {
        Bstr bstr{std::u16string_view(text)};
        return control->LookupText(bstr.Get());
    }
    // Turns the loop until the control has finished `count` look-ups.
    bool WaitFinished(int count) {
        // 3000 turns of 10 ms make a limit of about 30 seconds. The count runs over the whole
        // test, so each wait passes the new total. The final comparison is for equality, so a
        // finish too many fails as well as a missing one.
        for (int i = 0; i < 3000 && callback->finished < count; ++i) QTest::qWait(10);
        QTest::qWait(20);  // and nothing more arrives
        return callback->finished == count;
    }
    std::string Shown() const { return view->toPlainText().toStdString(); }

    std::unique_ptr<QWidget> host;
    // Belongs to the widgets under host and is gone once host is reset.
    QTextBrowser* view = nullptr;
    ComPtr<ITZXlateHelper> helper;
    ComPtr<IDispatch> engine;
    ComPtr<ITransDictControl> control;
    ComPtr<RecordingCallback> callback = MakeComObject<RecordingCallback>();
};

TEST_F(TransDictControlTest, TheHelperHandsOutTheEngineOfAnInstalledPairOnly) {
    MakeControl(true);
    ComPtr<IDispatch> again;
    Bstr pair{std::u16string_view(u"English to Japanese")};
    ASSERT_EQ(S_OK, helper->SetEnginePair(pair.Get()));
    ASSERT_EQ(S_OK, helper->GetCurrentEngine(again.ReleaseAndGetAddressOf()));
    EXPECT_EQ(again.Get(), engine.Get()) << "the engine of the same pair is kept";
    Bstr missing{std::u16string_view(u"Klingon to English")};
    EXPECT_TRUE(FAILED(helper->SetEnginePair(missing.Get())));
    EXPECT_EQ(E_NOTIMPL, helper->Unused8());
    EXPECT_EQ(E_NOTIMPL, helper->Unused18());
}

TEST_F(TransDictControlTest, AWordIsLookedUpInTheEnginesDictionaries) {
    MakeControl(true);
    ASSERT_EQ(S_OK, LookupText(u"dog"));
    // LookupText only accepts the text. The result and the finish come when the event loop turns,
    // which is why the tests wait before they read the view.
    EXPECT_EQ(callback->finished, 0) << "the look-up runs after the call";
    ASSERT_TRUE(WaitFinished(1));
    EXPECT_NE(Shown().find("dog"), std::string::npos) << Shown();
    EXPECT_NE(Shown().find("犬"), std::string::npos) << Shown();
    EXPECT_NE(Shown().find("[名詞]"), std::string::npos) << Shown();
    for (std::thread::id id : callback->threads) EXPECT_EQ(id, std::this_thread::get_id());
    host->show();
    client::testing::SaveScreenshot(host.get(), "dictviewer_control_dog");

    // An inflected form comes through the rough pass.
    ASSERT_EQ(S_OK, LookupText(u"dogs"));
    ASSERT_TRUE(WaitFinished(2));
    EXPECT_NE(Shown().find("犬"), std::string::npos) << Shown();
}

TEST_F(TransDictControlTest, EveryAcceptedTextEndsOnceAlsoWhenReplacedOrFailing) {
    MakeControl(true);
    ASSERT_EQ(S_OK, LookupText(u"dog"));
    ASSERT_EQ(S_OK, LookupText(u"cat"));
    // The loop hasn't turned since "dog" was accepted, so that look-up is still open. Its finish
    // is reported inside the call for "cat". Two texts give two finishes in all, but only the
    // result of the second is shown.
    EXPECT_EQ(callback->finished, 1) << "the replaced look-up ends at once";
    ASSERT_TRUE(WaitFinished(2));
    EXPECT_NE(Shown().find("cat"), std::string::npos) << Shown();
    EXPECT_EQ(Shown().find("dog"), std::string::npos) << Shown();

    ASSERT_EQ(S_OK, LookupText(u""));
    ASSERT_TRUE(WaitFinished(3));
    EXPECT_EQ(Shown(), "");

    // A word that isn't found is an ordinary end with a message in the view. Without an engine the
    // message is a different one, so a reader can tell the two apart.
    ASSERT_EQ(S_OK, LookupText(u"qzxqzxqzx"));
    ASSERT_TRUE(WaitFinished(4));
    EXPECT_NE(Shown().find("見つかりませんでした"), std::string::npos) << Shown();

    // Attaching null is accepted. The lack of an engine shows only at the look-up, as text in the
    // view and not as a failed HRESULT, and that look-up still finishes once.
    ASSERT_EQ(S_OK, control->AttachEngine(nullptr, 0, callback->AsDispatch(), 0));
    ASSERT_EQ(S_OK, LookupText(u"dog"));
    ASSERT_TRUE(WaitFinished(5));
    EXPECT_NE(Shown().find("辞書を引けませんでした"), std::string::npos) << Shown();
}

TEST_F(TransDictControlTest, ADoubleClickOnAWordOfTheResultAsksForItsLookUp) {
    MakeControl(true);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ASSERT_EQ(S_OK, LookupText(u"dog"));
    ASSERT_TRUE(WaitFinished(1));
    const QTextCursor found = view->document()->find(QString::fromUtf8("犬"));
    ASSERT_FALSE(found.isNull()) << Shown();
    QTextCursor at(view->document());
    // One past the start puts the cursor at the right edge of 犬. Moving 4 pixels to the left from
    // there brings the click onto the character itself.
    at.setPosition(found.selectionStart() + 1);
    const QPoint point = view->cursorRect(at).center() - QPoint(4, 0);
    // The viewport gets the click because cursorRect gives its coordinates relative to the
    // viewport.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
    ASSERT_FALSE(callback->requests.empty());
    // The request has to begin with 犬 but may run on, since the double click decides where the
    // word ends.
    EXPECT_EQ(Bstr(std::u16string_view(callback->requests.back())).Utf8().find("犬"), 0u)
        << Bstr(std::u16string_view(callback->requests.back())).Utf8();
}


// The headwords a look-up shows: the lines that do not start with a blank.
std::vector<std::string> Headwords(const std::string& shown) {
    std::vector<std::string> heads;
    for (std::size_t start = 0; start < shown.size();) {
        // Without a further line break find gives npos, which min turns into the end of the text.
        // The last line is thus kept, and the next start ends the loop.
        const std::size_t end = std::min(shown.find('\n', start), shown.size());
        // A no-break space is C2 A0 in UTF-8, so its first byte is tested beside the plain blank.
        // Of "dog", an empty line and " 犬" only "dog" is kept.
        if (end > start && shown[start] != ' ' && shown[start] != '\xc2') heads.push_back(shown.substr(start, end - start));
        start = end + 1;
    }
    return heads;
}

// An inflected form leads to its base word, a phrase reads as itself, and a
// Japanese word (of a result, say) to the English headwords it translates;
// each headword is shown once.
TEST_F(TransDictControlTest, EachTextFindsItsHeadwordsOnce) {
    struct Case {
        const char16_t* text;
        const char* headword;
        const char* translation;
    };
    const Case cases[] = {
        {u"looked", "look", "見る"},
        {u"look at", "look at", "眺める"},
        {u"犬", "dog", "犬"},
        {u"駐車する", "park", "駐車する"},
        {u"駐車", "parking", "駐車"},
    };
    MakeControl(true);
    int looked = 0;
    for (const Case& c : cases) {
        const std::string text = Bstr(std::u16string_view(c.text)).Utf8();
        ASSERT_EQ(S_OK, LookupText(c.text));
        ASSERT_TRUE(WaitFinished(++looked)) << text;
        const std::string shown = Shown();
        std::vector<std::string> heads = Headwords(shown);
        EXPECT_NE(std::find(heads.begin(), heads.end(), c.headword), heads.end()) << text << ":\n" << shown;
        EXPECT_NE(shown.find(c.translation), std::string::npos) << text << ":\n" << shown;
        EXPECT_EQ(shown.find("見つかりませんでした"), std::string::npos) << text << ":\n" << shown;
        // Sorting brings equal headwords next to each other, and adjacent_find compares neighbours
        // only.
        std::sort(heads.begin(), heads.end());
        EXPECT_EQ(std::adjacent_find(heads.begin(), heads.end()), heads.end()) << text << ":\n" << shown;
        for (const std::string& head : heads) {
            const std::size_t blank = head.rfind(' ');
            if (blank == std::string::npos) continue;
            // The last word is taken with the blank before it. "look at at" gives " at" and ends
            // in " at at", so it is caught, while "look at" passes. The size check asks for
            // something in front of the doubled word.
            const std::string last = head.substr(blank);
            EXPECT_FALSE(head.size() > 2 * last.size() && head.ends_with(last + last)) << "a word twice: " << head;
        }
    }
}

TEST_F(TransDictControlTest, AWordTypedIntoTheFieldAsksForItsLookUp) {
    MakeControl(true);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    auto* input = host->findChild<QLineEdit*>("TransDictControlInput");
    ASSERT_NE(nullptr, input);
    EXPECT_TRUE(input->hasFocus()) << "a user can type at once";
    QTest::keyClicks(input, "  walked ");
    QTest::keyClick(input, Qt::Key_Return);
    // The request is made during the key press, so no wait is needed. The outer blanks are cut,
    // but the word is passed on as typed and not as its base form.
    ASSERT_EQ(callback->requests.size(), 1u);
    EXPECT_EQ(callback->requests.back(), u"walked");
    input->clear();
    QTest::keyClicks(input, "   ");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(callback->requests.size(), 1u) << "blanks ask for nothing";

    // A text handed to the control shows in the field.
    ASSERT_EQ(S_OK, LookupText(u"cat"));
    // The field is filled within the call, before the look-up has finished.
    EXPECT_EQ(input->text().toStdString(), "cat");
    ASSERT_TRUE(WaitFinished(1));
    client::testing::SaveScreenshot(host.get(), "dictviewer_control_typed");
}

}  // namespace
}  // namespace mv::dictviewer::testing
