#pragma once
// One translation run on the worker of a BackgroundTranslation: decodes the
// preferences, takes the dictionary gate (alone when the settings name
// translation-memory archives), holds the dictionaries' file locks, builds
// and runs the chain and takes everything down again, on every path.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

namespace mv {

struct RunBlock;

// The texts of a start context that offers IStringArrayTranslationContext;
// an empty list for any other object and when reading fails.
std::vector<std::u16string> ReadStartContextStrings(IUnknown* startContext);

// Runs the translation; a failure is thrown.
void RunTranslation(RunBlock& block);
// As RunTranslation; a failure is first reported once to the run's error
// interface (when it has a usable one), then thrown again.
void RunReportingErrors(RunBlock& block);

// The alternate translations of the source's sentence, written to the sink
// under the dictionary gate and the dictionaries' file locks. A region of
// 0xFFFFFFFF at either end marks nothing. A context that cannot be read
// ends the request with its failure. Failures are thrown.
void RunAlternateTranslation(IDispatch* preferences, IUnknown* source, IUnknown* sink, IUnknown* context,
                             IDispatch* errorInterface, std::uint32_t selStart, std::uint32_t selEnd);

}  // namespace mv
