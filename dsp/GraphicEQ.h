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

/** Graphic equaliser: 10, 15, 31, 61 or 121 peaking bands at fixed centre frequencies, in series.
    Each band's setting is a seed in -1..1 that the user draws as a curve; the band's gain in dB is
    seed x Strength, its Q the common Q. A band that rounds to 0 dB (below 0.001 dB) is left out,
    so flat seeds pass the signal unchanged. Bands whose centre is at or above half the sample rate
    cannot be designed there and pass the signal unchanged too.

    The seeds are not parameters: the state, the comparison slots and presets keep them as text
    (seedsToBase64 / seedsFromBase64: the framework's memory-block base-64 form of a 32-bit band
    count and the 32-bit float seeds). They can also be taken from the magnitude response of an
    audio file used as an impulse response.

    Threads: the seed operations and setNumBands edit a message-side copy of the band count and
    seeds under a writer lock that the audio thread never takes, then hand a complete copy to the
    audio thread through a lock-free triple buffer; the audio thread picks up the newest complete
    set at the start of a block, so a block never runs with a band count and coefficients that
    disagree. setNumBands may also come from the audio thread (host automation): it never waits
    there, but leaves its request to the writer that holds the lock. */
class GraphicEQ : public juce::AudioProcessorValueTreeState::Listener,
                  public EqualiserFrame
{
public:
    static constexpr int maxBands = 256;

    GraphicEQ();
    ~GraphicEQ() override;

    void attach (juce::AudioProcessorValueTreeState* tree, const juce::String& idPrefix, const juce::String& groupPrefix = {});
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Audio thread: clears the state of every section of both channels. */
    void reset() noexcept;

    //==============================================================================================
    // Band count and seeds

    /** Snaps n to 10, 15, 31, 61 or 121 and, when that differs, resamples the seeds to it. Any thread. */
    void setNumBands (int n);
    int getNumBands() const noexcept { return bandCount.load(); }

    /** The snapped band count for any request (n <= 12 -> 10, <= 23 -> 15, <= 46 -> 31, <= 91 -> 61, else 121). */
    static int snapBandCount (int n) noexcept;
    /** The centre frequencies (Hz) of a valid band count, band order. */
    static const float* centresFor (int validBandCount) noexcept;
    /** Centre of band i of the current count (0 outside the bands). */
    float getCentre (int band) const noexcept;

    /** Sets the band nearest to hz in log2 distance (the lower band on a tie) to value limited to -1..1. */
    void setSeedAtFrequency (float hz, float value);
    /** Copies min (band count, capacity) seeds; answers how many. */
    int copySeeds (float* destination, int capacity) const;
    /** Copies min (band count, count) seeds, each limited to -1..1 (non-finite as 0). */
    void setSeeds (const float* source, int count);
    void randomiseSeeds();
    void blendRandomSeeds (float amount);
    void resetSeeds();

    /** The seeds' text form: base-64 of the band count and the seeds. */
    juce::String seedsToBase64() const;
    /** Reads a seeds text (from a state, a slot or a preset). Anything malformed (text that is not a
        clean base-64 block, a wrong size for its band count, a count outside 4..256, a non-finite
        seed) resets the seeds to 0 and answers false; finite seeds outside -1..1 are limited. A
        stored count of 10, 15, 31, 61 or 121 becomes the band count; any other valid count is
        resampled to the current one. The older 1024-byte form of 256 bare seeds is resampled to
        the current count. */
    bool seedsFromBase64 (const juce::String& text);

    /** Sets the seeds from the magnitude response of an audio file read as an impulse response.
        Reads at most the 65536 samples of the first channel that the match uses, only from a
        regular file that one of the basic audio formats reads. Answers false and keeps the seeds
        when the file is missing, not a regular file, unreadable, empty or yields no finite match. */
    bool matchImpulseResponseFile (const juce::File& file);
    /** Sets the seeds from the magnitude response of the samples at the given rate (the largest
        deviation from the mean level becomes +-1); false keeps the seeds. */
    bool matchSpectrum (const float* samples, int numSamples, double rate);

    /** The summed response of the sounding bands at hz, in dB, with the current Strength and Q. */
    float getMagnitudeDbAt (float hz) const;

    float getStrength() const noexcept       { return strength.getRawValue(); }
    float getQ() const noexcept              { return q.getRawValue(); }
    /** Strength with its current modulation applied (what the bands are designed with). */
    float getModulatedStrength() const noexcept { return strength.getModulatedValue(); }
    /** The rate given to the last prepare (the analyser's bins are k x rate / 2048). */
    double getSampleRate() const noexcept    { return sampleRate.load(); }

private:
    struct SeedSet
    {
        int numBands = 31;
        std::array<float, maxBands> seeds {};
        std::uint32_t clearCount = 0; // raised when the sections' states must be cleared
    };

    /** Holds the writer lock (readers on the message thread too); on leaving, follows any band-count
        request that arrived meanwhile. */
    struct WriterScope
    {
        explicit WriterScope (const GraphicEQ&);
        ~WriterScope();
        GraphicEQ& eq;
    };

    // Writer side (writerLock held)
    void publishLocked() noexcept;
    void followRequestedBandsLocked() noexcept;
    void followRequestedBands() noexcept;
    template <typename Edit> void editSeeds (Edit&& edit);

    // Audio side
    void process (float* left, float* right, int numSamples) noexcept override;
    void takeNewSeedSet() noexcept;
    void updateCoefficients (float strengthDb, float qValue) noexcept;
    void clearSections() noexcept;

    static void resample (const float* source, int sourceCount, float* destination, int destinationCount) noexcept;

    ParameterListenerSet listeners { *this };
    juce::String idPrefix;
    juce::String strengthId, qId, outputId;

    ModulatedParameter strength { 12.0f }, q { 8.0f }, output { 0.0f };

    // Message side of the seeds, guarded by writerLock.
    mutable juce::SpinLock writerLock;
    SeedSet edited;
    int backIndex = 2;
    std::atomic<int> requestedBands { 31 }, bandCount { 31 };

    // Triple buffer: the writer fills slots[backIndex] and swaps it into `middle`; the audio
    // thread swaps its front slot for the middle one when the fresh bit is set.
    static constexpr int freshBit = 4;
    std::array<SeedSet, 3> slots;
    std::atomic<int> middle { 1 };

    // Audio side
    int frontIndex = 0;
    int activeBands = 31;
    std::uint32_t seenClearCount = 0;
    bool coefficientsDirty = true;
    float designedStrength = 0.0f, designedQ = 0.0f;
    std::array<BiquadCoefficients, maxBands> coefficients;
    std::array<bool, maxBands> sounding {};
    std::array<BiquadDirectFormOne, maxBands> sectionsLeft, sectionsRight;

    std::atomic<double> sampleRate { 44100.0 };
    int numChannels = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQ)
};

} // namespace bo::dsp
