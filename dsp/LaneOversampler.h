#pragma once

#include "VectorVersions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace bo::dsp
{

/** Oversampling by 2, 4, 8 or 16 of up to eight independent signals at once, the "lanes", stored
    sample by sample (lane l of sample i at data[i * lanes + l]), so that each filter step works
    on all lanes with one vector instruction (or two) where the framework's oversampler works on
    one channel after the other.

    The filters are the framework's: per factor of two a polyphase IIR half-band pair of all-pass
    cascades of maximum quality, and after the way down its first-order Thiran fractional delay
    that rounds the latency up to a whole number of samples. Each lane goes through the same
    arithmetic in the same order as a channel of juce::dsp::Oversampling (half-band polyphase IIR,
    maximum quality, whole-number latency), snapping the same states to zero at the end of a
    block, so its samples are that oversampler's bit for bit.

    Use: setFactor, then per block any number of up / down pairs of at most maxChunk base-rate
    samples each, then endBlock. Nothing allocates. */
class LaneOversampler
{
public:
    static constexpr int lanes = 8;
    static constexpr int maxFactor = 4;
    static constexpr int maxChunk = 16;                        // base-rate samples per up / down call
    static constexpr int maxChunkUp = maxChunk << maxFactor;   // oversampled samples per call

    /** Makes the shared filter designs (once per process), so the audio thread never does. */
    LaneOversampler() { design(); }

    /** 1 to 4 (2x to 16x); clears the filter states. */
    void setFactor (int factor) noexcept;
    int getFactor() const noexcept { return factor; }

    void reset() noexcept;

    /** numSamples (at most maxChunk) base-rate samples of every lane from in, to
        numSamples << factor samples in out. */
    [[gnu::always_inline]] inline void up (const float* in, float* out, int numSamples) noexcept;

    /** The way back: numSamples << factor samples from in (which the call may overwrite) to
        numSamples base-rate samples in out. */
    [[gnu::always_inline]] inline void down (float* in, float* out, int numSamples) noexcept;

    /** Snaps the filter memories to zero where they are tiny, as the framework does once per block. */
    void endBlock() noexcept;

private:
    static constexpr int maxCoefficients = 8;

    /** One factor-of-two stage's all-pass coefficients: the direct path's first, then the
        delayed path's. */
    struct Path
    {
        std::array<float, maxCoefficients> coefficients {};
        int count = 0, direct = 0;
    };

    struct StageDesign
    {
        Path up, down;
    };

    struct Design
    {
        std::array<StageDesign, maxFactor> stages;
        std::array<float, maxFactor + 1> thiranAlpha {};   // per factor; used when thiranOn
        std::array<bool, maxFactor + 1> thiranOn {};
    };

    /** The framework's designs, made once. */
    static const Design& design();

    struct StageState
    {
        Lanes up[maxCoefficients], down[maxCoefficients], delayDown;
    };

    /** Runs x through the all-passes from to to (exclusive) of a path, in place. */
    [[gnu::always_inline]] static inline void cascade (const float* alphas, int from, int to, Lanes* state, Lanes& x) noexcept;

    /** One factor-of-two stage up or down. With count, the number of all-passes of the path, fixed
        at compile time, the path's states stay in registers for the whole run of samples instead
        of going through memory from one sample to the next; count 0 takes it from the path. The
        operations and their order are the same either way. */
    template <int count>
    [[gnu::always_inline]] static inline void upStage (const Path& path, StageState& s, const float* in, float* out, int numSamples) noexcept;
    template <int count>
    [[gnu::always_inline]] static inline void downStage (const Path& path, StageState& s, const float* in, float* out, int numSamples) noexcept;

    /** Calls run with the path's all-pass count as a compile-time constant for the counts the
        designs have (3 to 7), else with 0. */
    template <typename Run>
    [[gnu::always_inline]] static inline void withCount (int count, Run&& run) noexcept;

    std::array<StageState, maxFactor> states {};
    Lanes thiranIn {}, thiranOut {};
    alignas (32) std::array<float, maxChunkUp * lanes> scratch {};
    int factor = 1;
};

//==================================================================================================
void LaneOversampler::cascade (const float* alphas, int from, int to, Lanes* state, Lanes& x) noexcept
{
    for (int n = from; n < to; ++n)
    {
        const auto alpha = alphas[n];
        const Lanes output = alpha * x + state[n];
        state[n] = x - alpha * output;
        x = output;
    }
}

template <typename Run>
void LaneOversampler::withCount (int count, Run&& run) noexcept
{
    switch (count)
    {
        case 3:  run (std::integral_constant<int, 3>()); break;
        case 4:  run (std::integral_constant<int, 4>()); break;
        case 5:  run (std::integral_constant<int, 5>()); break;
        case 6:  run (std::integral_constant<int, 6>()); break;
        case 7:  run (std::integral_constant<int, 7>()); break;
        default: run (std::integral_constant<int, 0>()); break;
    }
}

template <int count>
void LaneOversampler::upStage (const Path& path, StageState& s, const float* in, float* out, int numSamples) noexcept
{
    // The states and coefficients are copied into locals: with a fixed count the loops over them
    // unroll and the compiler keeps them in registers.
    constexpr auto fixed = (size_t) (count > 0 ? count : maxCoefficients);
    const auto total = count > 0 ? count : path.count;
    const auto direct = count > 0 ? count - count / 2 : path.direct;
    float alphas[fixed];
    Lanes state[fixed];

    for (int n = 0; n < total; ++n)
    {
        alphas[n] = path.coefficients[(size_t) n];
        state[n] = s.up[n];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        Lanes direct0, delayed;
        loadLanes (direct0, in + i * lanes);
        delayed = direct0;
        cascade (alphas, 0, direct, state, direct0);
        cascade (alphas, direct, total, state, delayed);
        storeLanes (out + (2 * i) * lanes, direct0);
        storeLanes (out + (2 * i + 1) * lanes, delayed);
    }

    for (int n = 0; n < total; ++n)
        s.up[n] = state[n];
}

template <int count>
void LaneOversampler::downStage (const Path& path, StageState& s, const float* in, float* out, int numSamples) noexcept
{
    constexpr auto fixed = (size_t) (count > 0 ? count : maxCoefficients);
    const auto total = count > 0 ? count : path.count;
    const auto direct = count > 0 ? count - count / 2 : path.direct;
    float alphas[fixed];
    Lanes state[fixed];
    auto delayDown = s.delayDown;

    for (int n = 0; n < total; ++n)
    {
        alphas[n] = path.coefficients[(size_t) n];
        state[n] = s.down[n];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        Lanes direct0, delayed;
        loadLanes (direct0, in + (2 * i) * lanes);
        loadLanes (delayed, in + (2 * i + 1) * lanes);
        cascade (alphas, 0, direct, state, direct0);
        cascade (alphas, direct, total, state, delayed);
        const Lanes sum = (delayDown + direct0) * 0.5f;
        storeLanes (out + i * lanes, sum);
        delayDown = delayed;
    }

    for (int n = 0; n < total; ++n)
        s.down[n] = state[n];

    s.delayDown = delayDown;
}

void LaneOversampler::up (const float* in, float* out, int numSamples) noexcept
{
    // Stage by stage, alternating between the scratch buffer and out so the last stage ends in out.
    const auto& d = design();
    const float* source = in;

    for (int stage = 0; stage < factor; ++stage)
    {
        auto* target = (factor - 1 - stage) % 2 == 0 ? out : scratch.data();
        const auto& path = d.stages[(size_t) stage].up;
        auto& state = states[(size_t) stage];
        withCount (path.count, [&] (auto count) { upStage<decltype (count)::value> (path, state, source, target, numSamples << stage); });
        source = target;
    }
}

void LaneOversampler::down (float* in, float* out, int numSamples) noexcept
{
    // From the top stage down, alternating between in and the scratch buffer; the first stage
    // writes out.
    const auto& d = design();
    float* source = in;

    for (int stage = factor - 1; stage >= 0; --stage)
    {
        auto* target = stage == 0 ? out : (source == in ? scratch.data() : in);
        const auto& path = d.stages[(size_t) stage].down;
        auto& state = states[(size_t) stage];
        withCount (path.count, [&] (auto count) { downStage<decltype (count)::value> (path, state, source, target, numSamples << stage); });
        source = target;
    }

    if (d.thiranOn[(size_t) factor])
    {
        const auto alpha = d.thiranAlpha[(size_t) factor];
        auto previousIn = thiranIn, previousOut = thiranOut;

        for (int i = 0; i < numSamples; ++i)
        {
            Lanes x;
            loadLanes (x, out + i * lanes);
            previousOut = previousIn + alpha * (x - previousOut);
            previousIn = x;
            storeLanes (out + i * lanes, previousOut);
        }

        thiranIn = previousIn;
        thiranOut = previousOut;
    }
}

} // namespace bo::dsp
