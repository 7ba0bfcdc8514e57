/*
 * Checks that the codes 1 to 20 each have a message and that 0, 21 and -1 give an empty text; two
 * messages are compared in full after conversion to UTF-8.
 */
#include "examples/engine/exm_codes.h"

#include <gtest/gtest.h>

#include "platform/win32/codepage.h"

namespace mv::examples {
namespace {

TEST(ExmErrorMessages, EveryCodeAndNoneOutside) {
    EXPECT_EQ(ExmErrorMessage(kEWExmSuccess), u"");
    EXPECT_EQ(ToNarrow(ExmErrorMessage(kEWExmRemoveCategoryError), CP_UTF8), "カテゴリの削除に失敗しました。");
    EXPECT_EQ(ToNarrow(ExmErrorMessage(kEWExmNotInitialized), CP_UTF8), "TMAエンジンが初期化されていません。");
    for (std::int32_t code = 1; code <= 20; ++code) EXPECT_FALSE(ExmErrorMessage(code).empty()) << code;
    EXPECT_EQ(ExmErrorMessage(21), u"");
    EXPECT_EQ(ExmErrorMessage(-1), u"");
}

}  // namespace
}  // namespace mv::examples
