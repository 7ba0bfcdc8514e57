/*
 * Fixes the numbers that callers and the engine exchange, each as a 32-bit integer, and declares
 * the look-up that turns an error code into text.
 */
#pragma once
// The enumerations of the engine's type library, with the message of each
// error code.

#include <cstdint>
#include <string>

namespace mv::examples {

// The codes run from 0 to 20 without a gap because ExmErrorMessage uses them as indexes; a new
// code needs a message at the same position.
enum enumEWExmErrorCode : std::int32_t {
    kEWExmSuccess = 0,
    kEWExmNonSupportProduct = 1,
    kEWExmDictionaryNotFound = 2,
    kEWExmNotInitialized = 3,
    kEWExmInitEngineError = 4,
    kEWExmTermEngineError = 5,
    kEWExmGetTabsError = 6,
    kEWExmGetCategoriesError = 7,
    kEWExmGetDataError = 8,
    kEWExmDataNotFound = 9,
    kEWExmGetDetailDataError = 10,
    kEWExmGetTreeError = 11,
    kEWExmCreateEntryError = 12,
    kEWExmDeleteEntryError = 13,
    kEWExmAddMemoError = 14,
    kEWExmDeleteMemoError = 15,
    kEWExm2ndSearchProcError = 16,
    kEWExmInvalidCallback = 17,
    kEWExmSearchError = 18,
    kEWExmCreateCategoryError = 19,
    kEWExmRemoveCategoryError = 20,
};

enum enumEWExmFinishType : std::int32_t { kEWExmNormalFinish = 0, kEWExmUserCancel = 1, kEWExmUnknownError = 2 };
enum enumEWExmLangCode : std::int32_t { kEWExmLangDefault = 0 };
enum enumEWExmTabType : std::int32_t { kEWExmTabTypeNormal = 0, kEWExmTabTypeSwitch = 1 };
enum enumEWExmProductType : std::int32_t { kEWExmProductBusiness = 0, kEWExmProductSchool = 1 };
// The values are separate bits and can be added: content, title and no-case give 1 + 2 + 65536 =
// 65539.
enum enumEWExmSearchType : std::int32_t {
    kEWExmSearchContent = 1,
    kEWExmSearchTitle = 2,
    kEWExmSearchMemo = 4,
    kEWExmSearchNoCase = 65536,
};
enum enumEWExmDataType : std::int32_t { kEWExmSystemData = 0, kEWExmUserData = 1 };

// The message of an error code; empty outside 0 to 20.
std::u16string ExmErrorMessage(std::int32_t code);

}  // namespace mv::examples
