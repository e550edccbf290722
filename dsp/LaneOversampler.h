#pragma once

#include <algorithm>
#include <array>
#include <cstring>

namespace bo::dsp
{

/** Eight floats that arithmetic treats lane by lane: one AVX register, or two SSE registers in
    code built for the baseline. */
#if defined (__GNUC__) || defined (__clang__)
using Lanes = float __attribute__ ((vector_size (8 * sizeof (float))));
#else
struct Lanes
{
    float v[8];

    float& operator[] (int l) noexcept       { return v[l]; }
    float operator[] (int l) const noexcept  { return v[l]; }
    friend Lanes operator+ (Lanes a, Lanes b) noexcept { for (int l = 0; l < 8; ++l) a.v[l] += b.v[l]; return a; }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { for (int l = 0; l < 8; ++l) a.v[l] -= b.v[l]; return a; }
    friend Lanes operator* (float s, Lanes a) noexcept { for (int l = 0; l < 8; ++l) a.v[l] = s * a.v[l]; return a; }
    friend Lanes operator* (Lanes a, float s) noexcept { for (int l = 0; l < 8; ++l) a.v[l] *= s; return a; }
};
#endif

// Lanes pass by reference only: by value they would have two calling conventions, with and
// without AVX.
inline void loadLanes (Lanes& v, const float* p) noexcept   { std::memcpy (&v, p, sizeof (v)); }
inline void storeLanes (float* p, const Lanes& v) noexcept  { std::memcpy (p, &v, sizeof (v)); }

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
    [[gnu::always_inline]] static inline void cascade (const Path& path, int from, int to, Lanes* state, Lanes& x) noexcept;
    [[gnu::always_inline]] static inline void upStage (const Path& path, StageState& s, const float* in, float* out, int numSamples) noexcept;
    [[gnu::always_inline]] static inline void downStage (const Path& path, StageState& s, const float* in, float* out, int numSamples) noexcept;

    std::array<StageState, maxFactor> states {};
    Lanes thiranIn {}, thiranOut {};
    alignas (32) std::array<float, maxChunkUp * lanes> scratch {};
    int factor = 1;
};

//==================================================================================================
void LaneOversampler::cascade (const Path& path, int from, int to, Lanes* state, Lanes& x) noexcept
{
    for (int n = from; n < to; ++n)
    {
        const auto alpha = path.coefficients[(size_t) n];
        const Lanes output = alpha * x + state[n];
        state[n] = x - alpha * output;
        x = output;
    }
}

void LaneOversampler::upStage (const Path& path, StageState& s, const float* in, float* out, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        Lanes direct, delayed;
        loadLanes (direct, in + i * lanes);
        delayed = direct;
        cascade (path, 0, path.direct, s.up, direct);
        cascade (path, path.direct, path.count, s.up, delayed);
        storeLanes (out + (2 * i) * lanes, direct);
        storeLanes (out + (2 * i + 1) * lanes, delayed);
    }
}

void LaneOversampler::downStage (const Path& path, StageState& s, const float* in, float* out, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        Lanes direct, delayed;
        loadLanes (direct, in + (2 * i) * lanes);
        loadLanes (delayed, in + (2 * i + 1) * lanes);
        cascade (path, 0, path.direct, s.down, direct);
        cascade (path, path.direct, path.count, s.down, delayed);
        const Lanes sum = (s.delayDown + direct) * 0.5f;
        storeLanes (out + i * lanes, sum);
        s.delayDown = delayed;
    }
}

void LaneOversampler::up (const float* in, float* out, int numSamples) noexcept
{
    // Stage by stage, alternating between the scratch buffer and out so the last stage ends in out.
    const auto& d = design();
    const float* source = in;

    for (int stage = 0; stage < factor; ++stage)
    {
        auto* target = (factor - 1 - stage) % 2 == 0 ? out : scratch.data();
        upStage (d.stages[(size_t) stage].up, states[(size_t) stage], source, target, numSamples << stage);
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
        downStage (d.stages[(size_t) stage].down, states[(size_t) stage], source, target, numSamples << stage);
        source = target;
    }

    if (d.thiranOn[(size_t) factor])
    {
        const auto alpha = d.thiranAlpha[(size_t) factor];

        for (int i = 0; i < numSamples; ++i)
        {
            Lanes x;
            loadLanes (x, out + i * lanes);
            thiranOut = thiranIn + alpha * (x - thiranOut);
            thiranIn = x;
            storeLanes (out + i * lanes, thiranOut);
        }
    }
}

} // namespace bo::dsp
