/*
 * Turns the exception being handled into a report to the client or into an HRESULT. The
 * classifying functions rethrow it with a bare throw and sort it by catch clauses, so they must
 * run inside a catch block; elsewhere the bare throw would terminate the process. Clauses are
 * tried from top to bottom, so a specific type has to stand above a base class or the catch-all.
 */
#include "engine/server/com_entry_point.h"

#include <new>
#include <optional>

#include "engine/server/engine_exceptions.h"
#include "engine/server/translation_error_helper.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

struct Report {
    LONG severity = kSeverityError;
    LONG code = 9999;
    std::optional<Variant> argument;
};

// A null text becomes an empty string; the bytes are read in the system's ANSI code page.
Variant TextArgument(const char* text) { return Variant(std::u16string_view(ToWide(text ? text : "", CP_ACP))); }

Variant ErrorArgument(HRESULT value) {
    Variant v;
    V_VT(&v) = VT_ERROR;
    V_ERROR(&v) = value;
    return v;
}

// The entry of the reporting list that the current exception meets, or none
// when it must not be reported.
std::optional<Report> ClassifyCaughtException() {
    try {
        throw;
    } catch (const UserCanceledException&) {
        return Report{kSeverityCanceled, 7, std::nullopt};
    } catch (HRESULT value) {
        if (value == E_ALREADY_REPORTED) return std::nullopt;
        // The type thrown decides, not its meaning: E_OUTOFMEMORY thrown as an HRESULT is reported
        // as 13, std::bad_alloc as 15.
        return Report{kSeverityError, 13, ErrorArgument(value)};
    } catch (const CorruptDictionary& e) {
        return Report{kSeverityError, 6, TextArgument(e.FileName())};
    } catch (const OldUnsupportedFormatDictionary& e) {
        return Report{kSeverityError, 4, TextArgument(e.FileName())};
    } catch (const MultiStreamFile::FileNotFoundException& e) {
        return Report{kSeverityError, 1, TextArgument(e.FileName())};
    } catch (const FileException& e) {
        return Report{kSeverityError, 2, TextArgument(e.FileName())};
    } catch (const NoSystemDictionarySpecified&) {
        return Report{kSeverityError, 11, std::nullopt};
    } catch (const TooManySystemDictionariesSpecified&) {
        return Report{kSeverityError, 12, std::nullopt};
    } catch (const MoreThanOneTDWithSameIDSpecified&) {
        return Report{kSeverityError, 18, std::nullopt};
    } catch (const UseLearningButNoLearningDirectorySpecified&) {
        return Report{kSeverityError, 17, std::nullopt};
    } catch (const LearningDirectoryNotFullPath& e) {
        return Report{kSeverityError, 26, TextArgument(e.Directory())};
    } catch (const std::bad_alloc&) {
        return Report{kSeverityError, 15, std::nullopt};
    } catch (...) {
        return Report{kSeverityError, 9999, std::nullopt};
    }
}

}  // namespace

// The rethrow is caught within this call, so the caller's exception is current again on return and
// can be thrown on.
void ReportCaughtException(IUnknown* errorInterface) noexcept {
    if (!errorInterface) return;
    try {
        const std::optional<Report> report = ClassifyCaughtException();
        if (!report) return;
        ITranslationErrorHelper helper(errorInterface);
        helper.ReportError(report->severity, report->code, report->argument ? &*report->argument : nullptr);
    } catch (...) {
        // A report that fails changes nothing for the caller.
    }
}

// For example, a thrown S_FALSE gives E_FAIL, while a thrown E_POINTER comes back as it is.
HRESULT MapCaughtException() noexcept {
    try {
        throw;
    } catch (const UserCanceledException&) {
        return E_ABORT;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (HRESULT value) {
        // A thrown success code is still a failure of the call.
        return (value == E_ALREADY_REPORTED || SUCCEEDED(value)) ? E_FAIL : value;
    } catch (...) {
        return E_FAIL;
    }
}

// Does not single out cancel or memory failures: std::bad_alloc gives E_FAIL here, where
// MapCaughtException gives E_OUTOFMEMORY.
HRESULT MapCaughtCarriedHResult() noexcept {
    try {
        throw;
    } catch (HRESULT value) {
        return SUCCEEDED(value) ? E_FAIL : value;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace mv
