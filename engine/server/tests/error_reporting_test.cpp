/*
 * Exercises the path from a failure to the client. ITranslationErrorHelper passes severity, code,
 * arguments and summary to the client's error object and leaves the summary as the thread's COM
 * error info, while the entry-point wrappers turn thrown values into HRESULTs. One table of thrown
 * values drives both the reporting checks and the checks that the result stays the same whatever
 * happens to the report. The fixture gives each test its own apartment and recording client.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "engine/server/com_entry_point.h"
#include "engine/server/engine_exceptions.h"
#include "engine/server/tests/server_test_support.h"
#include "engine/server/translation_error_helper.h"
#include "platform/com/error_info.h"

namespace mv {
namespace {

using testing::RecordingTranslationError;

// The description of the thread's error object, or nothing when there is none.
std::optional<std::u16string> TakeErrorDescription() {
    // GetErrorInfo hands the object over and clears it from the thread, so a second call finds
    // nothing until an error is set again. With no object it returns S_FALSE, a success code,
    // hence the comparison with S_OK.
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) return std::nullopt;
    Bstr description;
    info->GetDescription(description.ReleaseAndGetAddressOf());
    return description.Str();
}

class ErrorReportingTest : public ::testing::Test {
protected:
    // Declared before client, so that the apartment is entered before the object is made and left
    // only after it is released.
    testing::ApartmentScope apartment;
    ComPtr<RecordingTranslationError> client = MakeComObject<RecordingTranslationError>();
    // The pointer is borrowed: no reference is added, so it is valid only while client holds the
    // object.
    IUnknown* ClientObject() { return static_cast<ITranslationError*>(client.Get()); }
};

TEST_F(ErrorReportingTest, ReportFormatsTheMessageAndSetsErrorInfo) {
    ITranslationErrorHelper helper(ClientObject());
    Variant name(u"dict.sdej");
    helper.ReportError(3, 2, &name);
    ASSERT_EQ(1u, client->entries.size());
    EXPECT_EQ(3, client->entries[0].severity);
    EXPECT_EQ(2, client->entries[0].code);
    EXPECT_EQ(VT_BSTR, V_VT(&client->entries[0].arg1));
    EXPECT_EQ(u"Cannot open the dictionary 'dict.sdej'", client->entries[0].summary);
    // The error info must carry the finished summary with the name filled in, not the bare
    // pattern.
    EXPECT_EQ(u"Cannot open the dictionary 'dict.sdej'", TakeErrorDescription());
}

TEST_F(ErrorReportingTest, GivenSummaryIsPassedAsItIs) {
    ITranslationErrorHelper helper(ClientObject());
    // The four null pointers are the message arguments; the summary follows them. An argument left
    // out reaches the client as an empty variant, not as a missing value.
    helper.ReportError(3, 1, nullptr, nullptr, nullptr, nullptr, std::u16string(u"my own words"));
    ASSERT_EQ(1u, client->entries.size());
    EXPECT_EQ(u"my own words", client->entries[0].summary);
    EXPECT_EQ(VT_EMPTY, V_VT(&client->entries[0].arg1));
}

TEST_F(ErrorReportingTest, WithoutAClientErrorObjectNothingIsReported) {
    // An object that is no ITranslationError, and no object at all.
    ComPtr<testing::OlderPreferences> stranger = MakeComObject<testing::OlderPreferences>();
    for (IUnknown* object : {static_cast<IUnknown*>(static_cast<ITranslationPreferences*>(stranger.Get())),
                             static_cast<IUnknown*>(nullptr)}) {
        ITranslationErrorHelper helper(object);
        helper.ReportError(3, 1);
        // Without a client object the error info stays unset as well, so a report leaves no trace
        // at all.
        EXPECT_FALSE(TakeErrorDescription().has_value());
    }
}

TEST_F(ErrorReportingTest, FailingLogErrorIsRaised) {
    client->failWith = E_ACCESSDENIED;
    ITranslationErrorHelper helper(ClientObject());
    // EXPECT_THROW checks only the type, so the inner handler compares the value and throws it on.
    EXPECT_THROW(
        {
            try {
                helper.ReportError(3, 1);
            } catch (HRESULT result) {
                EXPECT_EQ(E_ACCESSDENIED, result);
                throw;
            }
        },
        HRESULT);
}

TEST_F(ErrorReportingTest, MissingCodePageIsReportedWithItsNumber) {
    EXPECT_TRUE(RequireCodePage(ClientObject(), 932));
    EXPECT_TRUE(client->entries.empty());
    // The number is written in hexadecimal: 12345 is 0x3039.
    EXPECT_FALSE(RequireCodePage(ClientObject(), 12345));
    ASSERT_EQ(1u, client->entries.size());
    EXPECT_EQ(4, client->entries[0].severity);
    EXPECT_EQ(33, client->entries[0].code);
    EXPECT_EQ(u"Missing required code page: '0x3039'", client->entries[0].summary);
    // The answer must not depend on there being anyone to tell.
    EXPECT_FALSE(RequireCodePage(nullptr, 12345));
}

// What one exception thrown inside a reporting method becomes.
struct ThrownCase {
    const char* what;
    std::function<void()> raise;
    // When false, severity, code and argument are not compared; only the result is.
    bool reported;
    LONG severity;
    LONG code;
    std::u16string argument;  // the text argument 1 carries, when it is a BSTR
    // Expected from both ReportingEntryPoint and MappingEntryPoint, so a new row must hold for the
    // two of them.
    HRESULT result;
};

// A thrown HRESULT comes back as itself and is logged under code 13, except E_ALREADY_REPORTED,
// which is not logged again and becomes E_FAIL. A type with no row of its own, such as the double
// 1.5, ends as code 9999.
std::vector<ThrownCase> ThrownCases() {
    return {
        {"cancel", [] { throw UserCanceledException(); }, true, 2, 7, u"", E_ABORT},
        {"carried HRESULT", [] { throw E_INVALIDARG; }, true, 3, 13, u"", E_INVALIDARG},
        {"already reported", [] { throw E_ALREADY_REPORTED; }, false, 0, 0, u"", E_FAIL},
        {"corrupt dictionary", [] { throw CorruptDictionary("sys.sdej"); }, true, 3, 6, u"sys.sdej", E_FAIL},
        {"old dictionary", [] { throw OldUnsupportedFormatDictionary("old.sdej"); }, true, 3, 4, u"old.sdej", E_FAIL},
        {"missing user dictionary", [] { throw MultiStreamFile::FileNotFoundException("u.ud"); }, true, 3, 1, u"u.ud",
         E_FAIL},
        {"other file failure", [] { throw FileAccessDenied("f.td"); }, true, 3, 2, u"f.td", E_FAIL},
        {"no system dictionary", [] { throw NoSystemDictionarySpecified(); }, true, 3, 11, u"", E_FAIL},
        {"two system dictionaries", [] { throw TooManySystemDictionariesSpecified(); }, true, 3, 12, u"", E_FAIL},
        {"technical id twice", [] { throw MoreThanOneTDWithSameIDSpecified(); }, true, 3, 18, u"", E_FAIL},
        {"learning without folder", [] { throw UseLearningButNoLearningDirectorySpecified(); }, true, 3, 17, u"",
         E_FAIL},
        {"relative learning folder", [] { throw LearningDirectoryNotFullPath("learn"); }, true, 3, 26, u"learn",
         E_FAIL},
        {"out of memory", [] { throw std::bad_alloc(); }, true, 3, 15, u"", E_OUTOFMEMORY},
        {"anything else", [] { throw 1.5; }, true, 3, 9999, u"", E_FAIL},
    };
}

TEST_F(ErrorReportingTest, ReportingListReportsOnceAndMappingListMaps) {
    for (const ThrownCase& c : ThrownCases()) {
        SCOPED_TRACE(c.what);
        // All cases share one client, so the entry of the case before has to go first.
        client->entries.clear();
        const HRESULT result = ReportingEntryPoint(ClientObject(), [&]() -> HRESULT {
            c.raise();
            return S_OK;
        });
        EXPECT_EQ(c.result, result);
        ASSERT_EQ(c.reported ? 1u : 0u, client->entries.size());
        if (!c.reported) continue;
        const auto& entry = client->entries[0];
        EXPECT_EQ(c.severity, entry.severity);
        EXPECT_EQ(c.code, entry.code);
        // An empty argument means the row makes no claim about argument 1, which may still be
        // filled, as the next test shows for a thrown HRESULT.
        if (!c.argument.empty()) {
            ASSERT_EQ(VT_BSTR, V_VT(&entry.arg1));
            EXPECT_EQ(c.argument, BstrView(V_BSTR(&entry.arg1)));
        }
    }
}

TEST_F(ErrorReportingTest, CarriedHResultIsLoggedAsItsValue) {
    ReportingEntryPoint(ClientObject(), []() -> HRESULT { throw E_NOTIMPL; });
    ASSERT_EQ(1u, client->entries.size());
    ASSERT_EQ(VT_ERROR, V_VT(&client->entries[0].arg1));
    EXPECT_EQ(E_NOTIMPL, V_ERROR(&client->entries[0].arg1));
    EXPECT_EQ(u"Unknown error message (HRESULT = E_NOTIMPL).", client->entries[0].summary);
}

TEST_F(ErrorReportingTest, TheResultDoesNotDependOnTheReport) {
    // Makes the report itself fail. ReportError then throws that HRESULT, and the wrapper must not
    // let it replace the first result: a cancel still gives E_ABORT, not E_UNEXPECTED.
    client->failWith = E_UNEXPECTED;
    for (const ThrownCase& c : ThrownCases()) {
        SCOPED_TRACE(c.what);
        auto body = [&]() -> HRESULT {
            c.raise();
            return S_OK;
        };
        EXPECT_EQ(c.result, ReportingEntryPoint(ClientObject(), body));  // failing LogError
        EXPECT_EQ(c.result, ReportingEntryPoint(nullptr, body));         // no error object
        EXPECT_EQ(c.result, MappingEntryPoint(body));                    // no reporting at all
    }
}

TEST_F(ErrorReportingTest, CarriedListKeepsEveryThrownValue) {
    // Here a thrown HRESULT is returned unchanged, even E_ALREADY_REPORTED, and other exceptions
    // become E_FAIL: a cancel loses its E_ABORT and bad_alloc its E_OUTOFMEMORY. A returned
    // success code such as S_FALSE passes through.
    EXPECT_EQ(E_ALREADY_REPORTED, CarriedHResultEntryPoint([]() -> HRESULT { throw E_ALREADY_REPORTED; }));
    EXPECT_EQ(E_FAIL, CarriedHResultEntryPoint([]() -> HRESULT { throw UserCanceledException(); }));
    EXPECT_EQ(E_FAIL, CarriedHResultEntryPoint([]() -> HRESULT { throw std::bad_alloc(); }));
    EXPECT_EQ(S_FALSE, CarriedHResultEntryPoint([]() -> HRESULT { return S_FALSE; }));
}

}  // namespace
}  // namespace mv
