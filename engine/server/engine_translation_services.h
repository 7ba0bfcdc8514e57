#pragma once
// The analysis and generation the translator of this engine uses, installed
// once per process before the first engine object serves a client.

namespace mv {

void InstallEngineTranslationServices();

}  // namespace mv
