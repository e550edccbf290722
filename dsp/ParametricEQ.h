#pragma once

#include "EffectShape.h"
#include "EqualiserFrame.h"
#include "ToneBiquad.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>

namespace bo::dsp
{

/** Parametric equaliser: up to 32 biquad bands in series, each of one of 12 types (high- and
    low-passes, shelves, band-pass, all-passes, notch, peak), with a common Q multiplier, a common
    gain range in dB that scales each band's normalised gain, and an output gain.

    A band is designed from its current values with modulation applied, and only when they moved
    (its 20 ms frequency ramp and 6 ms gain and Q ramps decide when) or a parameter marked it;
    bands beyond the band count, inactive and "Off" bands cost nothing.

    Use: attach (tree, "peq1", "eq1"), prepare (rate, block, channels), then processStereo /
    processMono. The graph view reads the bands, the combined response and the spectra, and may
    remove a band (removeBand) on the message thread. */
class ParametricEQ : public juce::AudioProcessorValueTreeState::Listener,
                     public EqualiserFrame
{
public:
    static constexpr int maxBands = 32;

    enum BandType
    {
        off = 0, highPass, highPass6dB, lowShelf, bandPass, allPass, allPass6dB, notch, peak, highShelf, lowPass6dB, lowPass
    };

    ParametricEQ();
    ~ParametricEQ() override;

    void attach (juce::AudioProcessorValueTreeState* tree, const juce::String& idPrefix, const juce::String& groupPrefix = {});
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Audio thread: clears the state of both filters of every band. */
    void reset() noexcept;

    /** Message thread: moves bands index + 1 .. count - 1 down by one, puts a default band after
        them and lowers the band count; an index outside the count does nothing. */
    void removeBand (int index);

    // Read access for the view (the answers for an index outside 0..31 are fixed defaults)
    int getNumBands() const noexcept { return numBands.load(); }
    int getBandType (int index) const noexcept;
    float getBandFrequency (int index) const noexcept;
    float getBandGain (int index) const noexcept;
    float getBandQ (int index) const noexcept;
    float getBandGainDb (int index) const noexcept;
    bool isBandActive (int index) const noexcept;
    float getGlobalQ() const noexcept    { return globalQ.getRawValue(); }
    float getGlobalGain() const noexcept { return globalGain.getRawValue(); }
    /** The rate given to the last prepare (the analyser's bins are k x rate / 2048). */
    double getSampleRate() const noexcept { return sampleRate.load(); }

    /** Linear magnitude of the sounding bands at each frequency. */
    void getMagnitudeResponse (const float* frequencies, float* magnitudes, int count) const;

private:
    struct Band
    {
        std::atomic<int> type { peak };
        ModulatedParameter freq { 1000.0f }, gain { 0.0f }, q { 0.5f };
        std::atomic<bool> active { true };
        std::atomic<bool> dirty { true };
        float lastFreq = 0.0f, lastGain = 0.0f, lastQ = 0.0f;
        BiquadCoefficients coefficients;
        BiquadState left, right;
    };

    /** The band's design from its current values with modulation applied (never the ramps). */
    BiquadCoefficients makeBandCoefficients (int index) const noexcept;
    void process (float* left, float* right, int numSamples) noexcept override;
    void updateBands (int numSamples) noexcept;
    void storeValue (const juce::String& id, float value);
    static bool sounds (int type) noexcept { return type != off; }

    ParameterListenerSet listeners { *this };
    juce::String idPrefix;
    juce::String numBandsId, outputId, globalQId, globalGainId;
    std::array<std::array<juce::String, 5>, maxBands> bandIds; // Type, Freq, Gain, Q, Active

    std::array<Band, maxBands> bands;
    std::atomic<int> numBands { 0 };
    ModulatedParameter globalQ { 1.0f }, globalGain { 24.0f }, output { 0.0f };

    // removeBand writes several values per band; the audio thread designs nothing while it runs
    // (odd count) or when it ran meanwhile, and tries again at the next block.
    std::atomic<unsigned> moveCount { 0 };

    // Audio side: the bands that run (bit b for band b) and the designs of this block before
    // they are kept.
    std::uint32_t runMask = 0;
    std::array<BiquadCoefficients, maxBands> pending;
    std::array<std::array<float, 3>, maxBands> pendingLast {};

    std::atomic<double> sampleRate { 44100.0 };
    int numChannels = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParametricEQ)
};

} // namespace bo::dsp
