#pragma once
// The multilingual line as the locator tests see it.

namespace mv::locator::test_line {

inline constexpr char kServerLibrary[] = "libTZTranslationEngineLocator.so";
inline constexpr char16_t kLocatorProgId[] = u"TZTranslationEngineLocator.Locator";
inline constexpr char kEngineProgram[] = "TenzoEngine";
inline constexpr char16_t kEngineName[] = u"Tenzo Ruriz E to J Translation Engine";
inline constexpr char16_t kEngineFullName[] = u"Tenzo Ruriz E to J Translation Engine 1.0";

}  // namespace mv::locator::test_line
