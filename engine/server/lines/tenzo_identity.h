#pragma once
// Identities of the multilingual line's engine (TenzoEngine).

namespace mv::engine_line {

inline constexpr char kEngineProgIdText[] = "TenzoEngine.TranslationEngine.1";

inline constexpr char kFullName[] = "Tenzo Ruriz E to J Translation Engine 1.0";
inline constexpr char kVersionIndependentFullName[] = "Tenzo Ruriz E to J Translation Engine";
inline constexpr char kFamilyName[] = "Tenzo Ruriz";
inline constexpr char kMajorVersionName[] = "1.0";
inline constexpr char kLanguagePair[] = "English to Japanese";
inline constexpr char kSourceLanguage[] = "English";
inline constexpr char kTargetLanguage[] = "Japanese";

// Companion programs named in the engine list and by the engine's description.
inline constexpr char kPreferencesEditorProgId[] = "";
inline constexpr char kDictionaryBrowserProgId[] = "TenzoDictViewer.Application";
inline constexpr char kUserDictionaryEditorProgId[] = "";
inline constexpr char kTMAEditorProgId[] = "";
inline constexpr char kFuzzyMatchEditorProgId[] = "";

// The outside component that may supply default preferences; empty for none.
inline constexpr char16_t kConnectorProgId[] = u"OrrelConnector.Connector.1";

// The system dictionary every default dictionary list ends with.
inline constexpr char16_t kBuiltInSystemDictionary[] = u"Merovance E to J Dictionary.sdej";

}  // namespace mv::engine_line
