#pragma once
// The add-in line as the locator tests see it.

namespace mv::locator::test_line {

inline constexpr char kServerLibrary[] = "libTenzoEngineLocator.so";
inline constexpr char16_t kLocatorProgId[] = u"TenzoEngineLocator.Locator";
inline constexpr char kEngineProgram[] = "PiloEngine";
inline constexpr char16_t kEngineName[] = u"Tenzo E to J Translation Engine";
inline constexpr char16_t kEngineFullName[] = u"Tenzo E to J Translation Engine 5.0";

}  // namespace mv::locator::test_line
