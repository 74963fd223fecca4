// Limits every picture decoder holds to before it allocates: a budget of pixels for one
// picture (all frames of an animation together) and a cap on the number of frames. Both are
// settings far above real pictures; a file that asks for more is refused with a clear error.
#pragma once

#include <cstdint>

namespace fmx {

inline constexpr int64_t DefaultImagePixelBudget = int64_t(1) << 28;  // 268 million pixels
inline constexpr int32_t DefaultImageFrameLimit = 20000;

int64_t ImagePixelBudget();
void SetImagePixelBudget(int64_t Value);
int32_t ImageFrameLimit();
void SetImageFrameLimit(int32_t Value);

}  // namespace fmx
