#pragma once

#include "EffectShape.h"
#include "LaneOversampler.h"
#include "ToneBiquad.h"
#include "TptSection.h"
#include "WaveshaperCurveModel.h"
#include "blocks/BypassFader.h"
#include "blocks/ModulatedParameter.h"
#include "blocks/TransitionFade.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>
#include <memory>

namespace bo::dsp
{

/** One band of the saturator: its 20 Hz high-pass in front of the soft clip, the soft clip's
    anti-aliasing memory, and the band's drive, makeup gain, shape B and anti-aliasing flag. */
struct SaturatorBand
{
    /** Designs the 20 Hz high-pass for the rate the band runs at and clears the band's state. */
    void prepare (double rate, int numChannels) noexcept;
    void clearState() noexcept;

    BiquadCoefficients highPass;
    std::array<BiquadState, 2> highPassState;
    std::array<float, 2> previousDriven {};
    float drive = 1.0f, makeup = 1.0f;
    std::atomic<float> b { 1.0f };
    std::atomic<bool> antiAliasing { true };
};

/** The amp stage of the tone section. Splits the signal into three bands with Linkwitz-Riley
    crossovers and drives each band into two parallel nonlinearities, a smooth algebraic soft clip
    x / sqrt(x^2 + B) and the drawable waveshaper curve, each with first-order antiderivative
    anti-aliasing; per band asymmetry, drive, wet and dry; a 20 Hz high-pass on the sum. The
    nonlinear part can run 2x to 16x oversampled (a global setting of the processor).

    The saturator always delays its signal by getLatencySamples(), whether it is on, off or
    fading, on a stereo or a mono bus, so the latency the host compensates is the true one. */
class MultibandSaturator : public juce::AudioProcessorValueTreeState::Listener
{
public:
    MultibandSaturator();
    ~MultibandSaturator() override;

    void attach (juce::AudioProcessorValueTreeState* tree);
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Clears the sound state (filters, oversamplers, anti-aliasing memories, compensation delays)
        and settles the wet and mix ramps. */
    void reset() noexcept;

    /** 0 to 4 (1x to 16x). Takes effect at the start of the next processing call; asking for the
        factor in effect cancels an earlier request. Any thread. */
    void setOversamplingFactor (int factor) noexcept;
    int getOversamplingFactor() const noexcept { return factorInEffect; }

    /** The whole delay of the saturator, in samples, for the factor it uses from its next
        processing call on (a pending factor counts). Safe on any thread; allocates nothing. */
    int getLatencySamples() const noexcept;
    static int latencyForFactor (int factor) noexcept;

    /** Sets the anti-aliasing flag of all three bands. */
    void setAntiAliasing (bool on) noexcept;
    SaturatorBand& getBand (int index) noexcept { return bands[(size_t) index]; }

    WaveshaperCurveModel& getCurveModel() noexcept { return curve; }
    TransitionFade& getTransitionFade() noexcept   { return transitionFade; }
    /** The enabled parameter's state (the bypass fader's desired state). */
    bool isEnabled() const noexcept                { return fader.getDesiredState(); }

    std::atomic<bool> meterEnabled { true };
    float getInputPeak() const noexcept  { return inputPeak.load (std::memory_order_relaxed); }
    float getOutputPeak() const noexcept { return outputPeak.load (std::memory_order_relaxed); }

private:
    enum { low = 0, mid = 1, high = 2, numBands = 3 };

    /** A delay of up to 15 samples: latency compensation of the dry paths. */
    struct ShortDelay
    {
        std::array<float, 16> ring {};   // the last 16 inputs, the newest at position - 1
        int position = 0;

        /** Delays a block by delay samples (0 to 15); in and out may be the same. */
        void process (const float* in, float* out, int numSamples, int delay) noexcept;

        void clear() noexcept { ring.fill (0.0f); position = 0; }
    };

    /** Per lane of the oversampler (band b, channel ch in lane 2b + ch): the block values and
        the soft clip's filter and anti-aliasing memories. */
    struct alignas (32) LaneValues
    {
        static constexpr int lanes = LaneOversampler::lanes;

        float asymmetry[lanes], driveStart[lanes], driveStep[lanes], makeupStart[lanes], makeupStep[lanes], b[lanes];
        float b0[lanes], b1[lanes], b2[lanes], a1[lanes], a2[lanes];
        float s1[lanes], s2[lanes], previous[lanes];
        float previousRoot[lanes];   // sqrt (previous^2 + b): the root the last step computed
        bool adaa[lanes];
        int usedLanes;
    };

    struct BlockValues
    {
        std::array<float, numBands> asymmetry {}, driveStart {}, driveStep {}, makeupStart {}, makeupStep {}, bValue {};
        std::array<bool, numBands> clipAdaa {};
        bool runClip = true, runShaper = true, shaperAdaa = true;
    };

    void applyFactor (int factor) noexcept;
    void updateCrossovers() noexcept;
    void prepareBlockValues (BlockValues& v, int numSamples) noexcept;
    void splitBands (float* const* channels, int numChannels, int numSamples) noexcept;
    void processOversampled (float* const* channels, int numChannels, int numSamples, const BlockValues& v) noexcept;

    /** The oversampled nonlinear part of all bands and channels, in the band buffers, in the two
        vector versions of VectorVersions.h. */
    void oversampleBandsBaseline (int channelCount, int numSamples, const BlockValues& v, float ms, float mw) noexcept;
    void oversampleBandsAvx2 (int channelCount, int numSamples, const BlockValues& v, float ms, float mw) noexcept;
    [[gnu::always_inline]] inline void oversampleBands (int channelCount, int numSamples, const BlockValues& v, float ms, float mw) noexcept;

    template <int clipMode>
    [[gnu::always_inline]] inline void laneSteps (LaneValues& lv, float* data, int count, int firstIndex, float scale,
                                                  float ms, float mw, const BlockValues& v) noexcept;
    void processBaseRate (float* const* channels, int numChannels, int numSamples, const BlockValues& v, bool limitOutput) noexcept;
    void processBlock (float* const* channels, int numChannels, int numSamples, bool mono) noexcept;
    void removeListeners();

    float bandStep (int band, int ch, float u, float asymmetry, float drive, float makeup,
                    float satMix, float wsMix, const BlockValues& v, const BiquadCoefficients& hp) noexcept;

    juce::AudioProcessorValueTreeState* tree = nullptr;

    /** The crossovers of one channel: fourth-order Linkwitz-Riley filters, each two TPT sections
        (the framework's filter in the same arithmetic). The low band's low-pass and the mid band's
        high-pass at split 1 have the same input, cut-off and history, so their identical first
        section runs once and gives both its low-pass and its high-pass output. */
    struct Crossovers
    {
        TptSection split1First, lowSecond, midHighSecond, highFirst, highSecond, midLowFirst, midLowSecond;

        void clear() noexcept
        {
            for (auto* s : { &split1First, &lowSecond, &midHighSecond, &highFirst, &highSecond, &midLowFirst, &midLowSecond })
                s->clear();
        }
    };

    TptCoefficients split1Coefficients, split2Coefficients;
    std::array<Crossovers, 2> crossovers;
    float appliedSplit1 = -1.0f, appliedSplit2 = -1.0f;

    BiquadCoefficients outputHighPass, baseRateBandHighPass;
    std::array<BiquadState, 2> outputHighPassState;

    std::array<juce::AudioBuffer<float>, numBands> bandBuffers, dryCopies;
    juce::AudioBuffer<float> delayedInput;

    double sampleRate = 44100.0;
    int maximumBlockSize = 0;
    int numChannels = 2;

    // One oversampler for the three bands of both channels, a lane each; a factor change on the
    // audio thread only sets its factor and allocates nothing.
    LaneOversampler oversampler;
    alignas (32) std::array<float, LaneOversampler::maxChunkUp * LaneOversampler::lanes> laneData {};
    alignas (32) std::array<float, LaneOversampler::maxChunk * LaneOversampler::lanes> laneChunk {};

    std::atomic<int> factorInEffect { 2 };
    std::atomic<int> pendingFactor { -1 };

    std::array<SaturatorBand, numBands> bands;

    ModulatedParameter split1 { 800.0f }, split2 { 4000.0f };
    std::array<ModulatedParameter, numBands> asymmetry, saturation, wet, dry;
    BypassFader fader;
    TransitionFade transitionFade;
    ModulatedParameter satMix { 1.0f }, wsMix { 0.0f }, shapeB { 1.0f };

    WaveshaperCurveModel curve;
    const WaveshaperCurve* audioCurve = nullptr;
    std::array<std::array<WaveshaperAdaaState, 2>, numBands> shaperStates;

    std::array<ShortDelay, 2> inputDelay;
    std::array<std::array<ShortDelay, 2>, numBands> dryBandDelay;
    float appliedB = 1.0f;

    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandSaturator)
};

} // namespace bo::dsp
