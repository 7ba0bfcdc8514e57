#pragma once
// What the multilingual line's engine is expected to call itself.

namespace mv::expected_line {

inline constexpr char16_t kShortVersion[] = u"1.0.5.82";
inline constexpr char16_t kLongVersion[] = u"Tenzo Ruriz E to J Translation Engine [1.0.5.82]";
inline constexpr char16_t kFullName[] = u"Tenzo Ruriz E to J Translation Engine 1.0";
inline constexpr char16_t kVersionIndependentFullName[] = u"Tenzo Ruriz E to J Translation Engine";
inline constexpr char16_t kFamilyName[] = u"Tenzo Ruriz";
inline constexpr char16_t kMajorVersionName[] = u"1.0";
inline constexpr char16_t kEngineProgId[] = u"TenzoEngine.TranslationEngine.1";
inline constexpr char16_t kDictionaryBrowserProgId[] = u"TenzoDictViewer.Application";
inline constexpr char16_t kPrepositionalPhraseName[] = u"Prepositional Phrase";
// ITranslationEngine3 of the other line.
inline constexpr char kOtherLineEngine3[] = "C3144070-1103-11D4-8D4C-00E0292B5B69";

}  // namespace mv::expected_line
