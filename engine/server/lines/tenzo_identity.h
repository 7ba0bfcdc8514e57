#pragma once
// Identities of the multilingual line's engine (TenzoEngine).

#include "engine/pipeline/markup/html_state_record.h"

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

// The outside component that may supply default preferences.
inline constexpr char16_t kConnectorProgId[] = u"OrrelConnector.Connector.1";

// The system dictionary every default dictionary list ends with.
inline constexpr char16_t kBuiltInSystemDictionary[] = u"Merovance E to J Dictionary.sdej";

// No mutex marks a running engine of this line.
inline constexpr char kRunningMutexName[] = "";

// The name of gross part of speech 31.
inline constexpr char16_t kPrepositionalPhraseName[] = u"Prepositional Phrase";

// The user dictionaries of a dictionary list are opened in their order.
inline constexpr bool kUserDictionariesReversed = false;
// ValidateDictionary only opens the file, after taking off a "builtin://" prefix.
inline constexpr bool kValidateByOpeningDictionary = false;
// The rules of the markup chain's element state.
inline constexpr MarkupLineRules kMarkupLineRules = MarkupLineRules::kMultilingual;

}  // namespace mv::engine_line
