#pragma once
// Identities and behaviours of the add-in line's engine (PiloEngine).

#include "engine/pipeline/markup/html_state_record.h"

namespace mv::engine_line {

inline constexpr char kEngineProgIdText[] = "PiloEngine.TranslationEngine.5";

inline constexpr char kFullName[] = "Tenzo E to J Translation Engine 5.0";
inline constexpr char kVersionIndependentFullName[] = "Tenzo E to J Translation Engine";
inline constexpr char kFamilyName[] = "Tenzo";
inline constexpr char kMajorVersionName[] = "5.0";
inline constexpr char kLanguagePair[] = "English to Japanese";
inline constexpr char kSourceLanguage[] = "English";
inline constexpr char kTargetLanguage[] = "Japanese";

// Companion programs named in the engine list and by the engine's description.
inline constexpr char kPreferencesEditorProgId[] = "";
inline constexpr char kDictionaryBrowserProgId[] = "";
inline constexpr char kUserDictionaryEditorProgId[] = "";
inline constexpr char kTMAEditorProgId[] = "";
inline constexpr char kFuzzyMatchEditorProgId[] = "";

// The system dictionary every default dictionary list ends with.
inline constexpr char16_t kBuiltInSystemDictionary[] = u"Merovance E to J Dictionary.sdej";

// Created, owned and never closed from the first step of the program: other
// programs tell that an engine of this line runs by opening it.
inline constexpr char kRunningMutexName[] = "PiloEngine";

// The name of gross part of speech 31.
inline constexpr char16_t kPrepositionalPhraseName[] = u"PrepositionalPhrase";

// The user dictionaries of a dictionary list are opened last to first.
inline constexpr bool kUserDictionariesReversed = true;
// ValidateDictionary opens the dictionary rather than only its file, and
// keeps a "builtin://" prefix.
inline constexpr bool kValidateByOpeningDictionary = true;
// The rules of the markup chain's element state.
inline constexpr MarkupLineRules kMarkupLineRules = MarkupLineRules::kAddIn;

}  // namespace mv::engine_line
