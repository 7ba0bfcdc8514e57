#pragma once
// The word-entry arrays: a sentence's correspondences as ten parallel
// VT_ARRAY|VT_UI4 VARIANTs (one-dimensional, lower bound 0), in the order of
// the parameters of IFancyTranslationSink::WriteSentence:
//   entry DictID, entry DictWordLen,
//   source word Start, Length, PartOfSpeech, WhichSharedWordEntry,
//   target word Start, Length, PartOfSpeech, WhichSharedWordEntry.
// Failures are thrown as HRESULT values.

#include <vector>

#include "engine/pipeline/client/dict_source_info.h"
#include "platform/com/variant.h"

namespace mv {

// The outputs are overwritten without being cleared (the caller passes empty
// VARIANTs) and the caller owns the arrays, also those made before a failure.
void PackDictSourceInfoToVariants(const std::vector<DictSourceInfo>& infos, VARIANT* dictID, VARIANT* dictWordLen,
                                  VARIANT* sourceStart, VARIANT* sourceLength, VARIANT* sourcePartOfSpeech,
                                  VARIANT* sourceWhich, VARIANT* targetStart, VARIANT* targetLength,
                                  VARIANT* targetPartOfSpeech, VARIANT* targetWhich);

// Reads the arrays (every element as a 32-bit value, whatever the element
// type) and replaces infos only on success. E_INVALIDARG for a VARIANT
// without a one-dimensional array or for arrays of one group whose sizes
// differ.
void UnpackDictSourceInfoFromVariants(std::vector<DictSourceInfo>& infos, const VARIANT* dictID,
                                      const VARIANT* dictWordLen, const VARIANT* sourceStart,
                                      const VARIANT* sourceLength, const VARIANT* sourcePartOfSpeech,
                                      const VARIANT* sourceWhich, const VARIANT* targetStart,
                                      const VARIANT* targetLength, const VARIANT* targetPartOfSpeech,
                                      const VARIANT* targetWhich);

// The per-side halves.
void PackWordEntries(const std::vector<WordEntry>& words, VARIANT* start, VARIANT* length, VARIANT* partOfSpeech,
                     VARIANT* which);
void UnpackWordEntries(std::vector<WordEntry>& words, const VARIANT* start, const VARIANT* length,
                       const VARIANT* partOfSpeech, const VARIANT* which);

}  // namespace mv
