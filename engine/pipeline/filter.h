#pragma once
// A stage in the middle of a chain: a consumer of the stage before it and a
// producer for the stage after it, which links to its Producer side.

#include "engine/pipeline/consumer.h"
#include "engine/pipeline/producer.h"

namespace mv {

class Filter : public Consumer, public Producer {
protected:
    Filter() = default;
};

}  // namespace mv
