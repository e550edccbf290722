#include "VectorVersions.h"

#include <atomic>

namespace bo::dsp::vectorVersions
{

namespace
{
    // Read once when the library loads, so the audio thread only loads a flag.
    const bool processorHasAvx2 = []
    {
       #if BO_HAS_AVX2_VERSIONS
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
       #else
        return false;
       #endif
    }();

    std::atomic<bool> baselineRequested { false };
}

bool avx2Active() noexcept
{
    return processorHasAvx2 && ! baselineRequested.load (std::memory_order_relaxed);
}

void setBaselineOnly (bool baselineOnly) noexcept
{
    baselineRequested.store (baselineOnly, std::memory_order_relaxed);
}

} // namespace bo::dsp::vectorVersions
