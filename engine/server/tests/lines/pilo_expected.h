#pragma once
// What the add-in line's engine is expected to call itself.

namespace mv::expected_line {

inline constexpr char16_t kShortVersion[] = u"5.0.5.1571";
inline constexpr char16_t kLongVersion[] = u"Tenzo E to J Translation Engine [5.0.5.1571]";
inline constexpr char16_t kFullName[] = u"Tenzo E to J Translation Engine 5.0";
inline constexpr char16_t kVersionIndependentFullName[] = u"Tenzo E to J Translation Engine";
inline constexpr char16_t kFamilyName[] = u"Tenzo";
inline constexpr char16_t kMajorVersionName[] = u"5.0";
inline constexpr char16_t kEngineProgId[] = u"PiloEngine.TranslationEngine.5";
inline constexpr char16_t kDictionaryBrowserProgId[] = u"";
inline constexpr char16_t kPrepositionalPhraseName[] = u"PrepositionalPhrase";
// ITranslationEngine3 of the other line.
inline constexpr char kOtherLineEngine3[] = "5256018C-A999-4347-990A-613AA4EE6FE0";

}  // namespace mv::expected_line
