#pragma once

#include "EffectShape.h"
#include "SampleGuards.h"
#include "SpectrumAnalyzer.h"
#include "blocks/BypassFader.h"
#include "blocks/ParameterIds.h"

#include <atomic>

namespace bo::dsp
{

/** What the graphic and the parametric equaliser share around their bands: the click-free on/off
    fader, the panel's meters, the analyser switch ("FFTMode" above 0 runs both spectra) with the
    pre/post spectra the graph views poll, and the frame of every block. */
class EqualiserFrame
{
public:
    virtual ~EqualiserFrame() = default;

    void processStereo (float* left, float* right, int numSamples) noexcept { process (left, right, numSamples); }
    void processMono (float* samples, int numSamples) noexcept              { process (samples, nullptr, numSamples); }

    // Spectra, for the graph view on the message thread
    void copyPreSpectrum (float* destination) const noexcept  { analyser.copyPreSpectrum (destination); }
    void copyPostSpectrum (float* destination) const noexcept { analyser.copyPostSpectrum (destination); }
    bool hasNewPreSpectrum() const noexcept  { return analyser.hasNewPreSpectrum(); }
    bool hasNewPostSpectrum() const noexcept { return analyser.hasNewPostSpectrum(); }
    void clearNewPreSpectrum() noexcept      { analyser.clearNewPreSpectrum(); }
    void clearNewPostSpectrum() noexcept     { analyser.clearNewPostSpectrum(); }
    bool isAnalyserOn() const noexcept       { return fftMode.load() > 0; }
    int getFftMode() const noexcept          { return fftMode.load(); }

    bool isEnabled() const noexcept          { return fader.getDesiredState(); }

    std::atomic<bool> meteringEnabled { true };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

protected:
    /** The Hann window's cosine argument is 2 pi k / windowDenominator; owner is the equaliser,
        which hears the slot's shared ids too. */
    EqualiserFrame (int windowDenominator, juce::AudioProcessorValueTreeState::Listener& owner)
        : analyser (windowDenominator), groupListeners (owner) {}

    /** One block of the bands and the output gain, run inside runBlock; right may be null. */
    virtual void process (float* left, float* right, int numSamples) noexcept = 0;

    /** The output stage's gain factor for a level in dB; -100 dB and below is silence. */
    static float outputGainFor (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f); }

    /** Listens to the slot's shared ids ("eq1Enabled", "eq1FFTMode"; an empty group prefix means
        the id prefix) and takes their current values from the tree. */
    void attachGroup (juce::AudioProcessorValueTreeState* tree, const juce::String& idPrefix, const juce::String& newGroupPrefix)
    {
        groupPrefix = newGroupPrefix.isNotEmpty() ? newGroupPrefix : idPrefix;
        enabledId = groupPrefix + bo::ids::eqSlot::enabled;
        fftModeId = groupPrefix + bo::ids::eqSlot::fftMode;

        const char* const groupSuffixes[] = { bo::ids::eqSlot::enabled, bo::ids::eqSlot::fftMode };
        groupListeners.listen (tree, groupPrefix, groupSuffixes);

        for (const auto* id : { &enabledId, &fftModeId })
            if (auto* raw = groupListeners.raw (*id))
                storeGroupValue (*id, raw->load());
    }

    /** Takes the slot's on/off switch and analyser choice; false for any other id. */
    bool storeGroupValue (const juce::String& id, float value) noexcept
    {
        if (id == enabledId)        fader.setDesiredState (value > 0.5f);
        else if (id == fftModeId)   fftMode.store ((int) value);
        else                        return false;

        return true;
    }

    /** One block: fader, input clean-up, input meter, pre spectrum, then `bands` (the bands and
        the output gain, in place on left and right, right may be null), then overflow recovery,
        post spectrum, output meter and the fader's crossfade. */
    template <typename Bands, typename ClearStates>
    void runBlock (float* left, float* right, int numSamples, Bands&& bands, ClearStates&& clearStates) noexcept
    {
        if (! fader.prepareBlock (left, numSamples, right))
            return;

        // A non-finite input sample would stay in the filters' states for good.
        replaceNonFinite (left, numSamples);

        if (right != nullptr)
            replaceNonFinite (right, numSamples);

        const bool metering = meteringEnabled.load (std::memory_order_relaxed);

        if (metering)
            storeBlockPeak (inputPeak, left, right, numSamples);

        const bool analysing = fftMode.load() > 0;

        if (analysing)
            analyser.pushPre (left, numSamples);

        bands();

        // Extreme settings (many wide bands at full gain) can overflow; the filters then start
        // again from rest instead of staying non-finite.
        bool overflow = replaceNonFinite (left, numSamples);

        if (right != nullptr)
            overflow = replaceNonFinite (right, numSamples) || overflow;

        if (overflow)
            clearStates();

        if (analysing)
            analyser.pushPost (left, numSamples);

        if (metering)
            storeBlockPeak (outputPeak, left, right, numSamples);

        fader.mixWithDry (left, numSamples, right);
    }

    juce::String groupPrefix, enabledId, fftModeId;
    std::atomic<int> fftMode { 0 };
    SpectrumAnalyzer analyser;
    ParameterListenerSet groupListeners;
};

} // namespace bo::dsp
