/*
 * Keeps both limits in independent process-wide atomics, which threads may read and set without a
 * lock.
 */
#include "fmx/image_limits.h"

#include <atomic>

namespace fmx {

namespace {
std::atomic<int64_t> GPixelBudget{DefaultImagePixelBudget};
std::atomic<int32_t> GFrameLimit{DefaultImageFrameLimit};
}  // namespace

int64_t ImagePixelBudget() { return GPixelBudget.load(std::memory_order_relaxed); }
// A negative budget is stored as 0, not as the default: -5 reads back as 0.
void SetImagePixelBudget(int64_t Value) { GPixelBudget.store(Value > 0 ? Value : 0, std::memory_order_relaxed); }
int32_t ImageFrameLimit() { return GFrameLimit.load(std::memory_order_relaxed); }
void SetImageFrameLimit(int32_t Value) { GFrameLimit.store(Value > 0 ? Value : 0, std::memory_order_relaxed); }

}  // namespace fmx
