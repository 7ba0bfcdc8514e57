/*
 * Checks the part-of-speech name table in both directions: sampled codes must give their names,
 * and those names must give the same codes back. Outside the valid codes 0 to 2084 the lookup must
 * return null, and an unlisted name must return -1.
 */
#include "engine/analysis/pos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

struct NamedCode {
    int code;
    const char* name;
};

TEST(POSNames, CodesNameTheirEntries) {
    const NamedCode cases[] = {
        {0, "<<BAD>>"},     {3, "ADJ"},          {10, "BE"},        {22, "N"},
        {42, "S"},          {50, "<t4>"},        {771, "ADJUNCT"},  {1743, "HOWADJ02"},
        {1955, "\x81\x40"}, {2051, "GONE\x81\x40"}, {2084, "BILLION_DUMMY"},
    };
    for (const NamedCode& c : cases) {
        // Stops here on null, since building a std::string from it is undefined.
        ASSERT_NE(POSName(c.code), nullptr) << c.code;
        EXPECT_EQ(std::string(POSName(c.code)), c.name) << c.code;
        EXPECT_EQ(POSCodeOfName(c.name), c.code) << c.name;
    }
}

TEST(POSNames, TableEndsWithNullAndCodesBeyondAreNameless) {
    EXPECT_EQ(POSNameCount(), 2085);
    EXPECT_EQ(DictionaryPOSNameTable()[2085], nullptr);
    for (int code : {-1, 2085, 2086, 14999, 15000, 60001}) EXPECT_EQ(POSName(code), nullptr) << code;
    EXPECT_EQ(POSCodeOfName("NoSuchCategory"), -1);
}

}  // namespace
}  // namespace mv
