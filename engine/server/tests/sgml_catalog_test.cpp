/*
 * Checks how a document type is turned into a file path through numbered pairs of values in the
 * user's registry, and how decoded preferences make a file location of that path. Tests first
 * write the pairs, then look types up. Each lookup builds a new catalog object, so nothing held in
 * an object carries over from one to the next.
 */
#include <gtest/gtest.h>

#include "engine/server/decore_prefs_access.h"
#include "engine/server/sgml_catalog.h"
#include "engine/server/tests/prefs_test_doubles.h"
#include "platform/win32/registry.h"

namespace mv {
namespace {

class SGMLCatalogTest : public testing::PreferencesFixture {
protected:
    // Adds to what the key already holds and removes nothing, so a second call in one test would
    // only overwrite values of the same name.
    void SetCatalog(const std::vector<std::pair<std::string, std::string>>& values) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\SGMLCatalog", 0, nullptr,
                                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        // The size includes the terminating null, which REG_SZ data is expected to carry.
        for (const auto& [name, value] : values)
            RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    std::optional<std::string> LookUp(const std::u16string& docType) {
        SGMLCatalogPrefFile catalog;
        std::string path;
        if (!catalog.LookUpCatalogFile(docType, path)) return std::nullopt;
        return path;
    }
};

TEST_F(SGMLCatalogTest, LooksUpTheFirstMatchingDocumentType) {
    // Entries 0 and 1 share a document type to show that the lower number wins. Number 3 is left
    // out on purpose: the search ends there, so entry 4 is complete but not found.
    SetCatalog({{"DocTypes0", "-//A//DTD One//EN"},
                {"FilePath0", "/schemes/one.mks"},
                {"DocTypes1", "-//A//DTD One//EN"},
                {"FilePath1", "/schemes/other.mks"},
                {"DocTypes2", "-//A//DTD Two//EN"},
                {"FilePath2", "/schemes/two.mks"},
                {"DocTypes4", "-//A//DTD Four//EN"},
                {"FilePath4", "/schemes/four.mks"},
                {"DocTypes5", "-//A//DTD NoFile//EN"}});
    struct Case {
        const char16_t* docType;
        std::optional<std::string> path;
    };
    // The lower-case spelling finds nothing, so document types are matched with regard to case.
    const Case cases[] = {
        {u"-//A//DTD One//EN", "/schemes/one.mks"},
        {u"-//A//DTD Two//EN", "/schemes/two.mks"},
        {u"-//a//dtd one//en", std::nullopt},
        {u"-//A//DTD Four//EN", std::nullopt},  // after the gap at 3
        {u"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.path, LookUp(c.docType)) << ToNarrow(c.docType);
}

TEST_F(SGMLCatalogTest, MissingCatalogIsCreatedEmpty) {
    HKEY software = nullptr;
    // Only the parent key is made, so the catalog key that is opened further down must come from
    // the lookup, which still reports no match.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &software, nullptr));
    RegCloseKey(software);
    EXPECT_EQ(std::nullopt, LookUp(u"-//A//DTD One//EN"));
    HKEY catalog = nullptr;
    EXPECT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\SGMLCatalog", 0, KEY_READ, &catalog));
    if (catalog) RegCloseKey(catalog);
}

TEST_F(SGMLCatalogTest, DecodedPreferencesGiveAFileLocation) {
    SetCatalog({{"DocTypes0", "-//A//DTD One//EN"}, {"FilePath0", "/schemes/one.mks"}});
    Dictionaries({"s.sdej"});
    Put(u"SGMLPublicDocTypeID", u"-//A//DTD One//EN");
    EXPECT_EQ("file:////schemes/one.mks", DecorePrefsAccess(prefs->AsDispatch(), nullptr, false).GetSGMLDocTypeFileURL());
    Put(u"SGMLPublicDocTypeID", u"-//A//DTD Other//EN");
    EXPECT_EQ("", DecorePrefsAccess(prefs->AsDispatch(), nullptr, false).GetSGMLDocTypeFileURL());
}

}  // namespace
}  // namespace mv
