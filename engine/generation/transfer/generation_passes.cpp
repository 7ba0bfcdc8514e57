/*
 * Connects the generate step to the transfer passes. The installed callback builds a fresh context
 * from the switches of each run, hands the tree to RunGenerationPasses and, when tracing is on,
 * writes the tree to standard error before and after.
 */
#include "engine/generation/transfer/generation_passes.h"

#include <cstdlib>
#include <iostream>

#include "engine/generation/japanese_generation.h"
#include "engine/generation/transfer/generation_driver.h"
#include "engine/generation/transfer/generation_tree_text.h"

namespace mv {

void InstallTransferPasses() {
    InstallGenerationPasses([](GenerationTree& root, const GenerationPassInput& input) {
        GenerationPassContext context;
        context.flatReading = input.flatReading;
        context.options.values[0] = input.switches.politeness;
        context.options.values[1] = input.switches.mode;
        // Slots 0 and 1 hold politeness and mode, so option i goes to slot 2 + i; values needs at
        // least two more slots than there are options.
        for (std::size_t i = 0; i < input.switches.options.size(); ++i) context.options.values[2 + i] = input.switches.options[i];
        context.options.showGloms = input.switches.showGLOMs ? 1 : 0;
        if (input.bracedSourceText) {
            // The lambda holds a reference to input, so context must not be kept after this
            // callback returns.
            context.sourceText = [&input](int first, int last) {
                return input.bracedSourceText(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last));
            };
        }
        // The switch that traces parses (mvtranslate --trace-parse) shows the tree around the passes.
        const bool trace = std::getenv("MV_TRACE_PARSE") != nullptr;
        if (trace) std::cerr << "generation tree\n" << GenerationTreeText(root.get()) << std::flush;
        RunGenerationPasses(root.get(), context);
        if (trace) std::cerr << "after the rules\n" << GenerationTreeText(root.get()) << std::flush;
    });
}

}  // namespace mv
