#pragma once
// One learning step of a weight in single precision: w + (1 - w) x 0.0025,
// never above 1.0.

namespace mv {

inline float IncrementLearningWeight(float weight) noexcept {
    const float next = weight + (1.0f - weight) * 0.0025f;
    return next > 1.0f ? 1.0f : next;
}

}  // namespace mv
