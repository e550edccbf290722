#pragma once

#include "EffectShape.h"
#include "HpLpFilter.h"
#include "SpilloverVoices.h"
#include "blocks/BypassFader.h"
#include "blocks/LinearRamp.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>
#include <vector>

namespace bo::dsp
{

/** Output-stage reverb: the framework's reverb, its wet signal band-limited by a high-pass /
    low-pass pair and mixed with the dry signal at equal power (sqrt (1 - mix), sqrt (mix)).

    It keeps one voice per comparison slot. The current slot's voice hears the input; with
    spillover on, a voice that is switched away from keeps ringing on silent input (at the settings
    it had when it was left) until its wet level has stayed below 0.001 for 9.999 seconds, so a
    slot switch does not cut the reverberation. Switching back to a ringing voice carries on its
    tail; with spillover off a switch clears the voice being left.

    Use: attach (tree), prepare, then processStereo / processMono per block; switchSlot (audio
    thread) when the comparison slot changes. */
class Reverb : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numVoices = 6;

    Reverb();
    ~Reverb() override;

    void attach (juce::AudioProcessorValueTreeState* tree);
    void prepare (double sampleRate, int maximumBlockSize, int numChannels = 2);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Audio thread: makes the voice of the given slot (0..5) current; other indices are ignored. */
    void switchSlot (int slotIndex) noexcept;

    int getCurrentSlot() const noexcept { return currentSlot; }
    /** True while the voice of that slot rings out in the background. */
    bool isVoiceRinging (int slotIndex) const noexcept;

    std::atomic<bool> meteringEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

private:
    struct ReverbVoice
    {
        juce::dsp::Reverb reverb;
        HpLpFilter filterLeft, filterRight;
        TailState tail;
        float roomSize = 0.5f, damping = 0.5f, mix = 0.3f, width = 1.0f;
        float hpfFreq = 20.0f, lpfFreq = 20000.0f, filterQ = 0.707f;
    };

    void process (float* left, float* right, int numSamples) noexcept;
    void ringOut (ReverbVoice& voice, float* left, float* right, int numSamples) noexcept;
    void updateCurrentVoice() noexcept;
    void updateVoiceFilters() noexcept;
    void storeRawValuesInto (ReverbVoice& voice) const noexcept;
    void enterVoice (ReverbVoice& voice, bool wasRinging) noexcept;
    void clearVoice (ReverbVoice& voice) noexcept;
    /** The settings a taken-over voice holds (HeldValue), in this order. */
    enum Setting { roomSizeSetting, dampingSetting, mixSetting, widthSetting, hpfSetting, lpfSetting, qSetting, numSettings };

    const ModulatedParameter& parameterOf (int setting) const noexcept;
    float target (int setting) noexcept { return held[(size_t) setting] (parameterOf (setting).getModulatedValue()); }
    static float storedValue (const ReverbVoice& voice, int setting) noexcept;
    void prepareRamps (const ReverbVoice* takenOver) noexcept;
    static void runReverb (juce::dsp::Reverb& reverb, float* left, float* right, int numSamples) noexcept;

    ParameterListenerSet listeners { *this };

    std::array<ReverbVoice, numVoices> voices;
    int currentSlot = 0;
    juce::Reverb::Parameters voiceSettings;

    double sampleRate = 44100.0;
    int blockSize = 512;
    int numChannels = 2;

    ModulatedParameter roomSize { 0.5f }, damping { 0.5f }, mix { 0.3f }, width { 1.0f };
    std::atomic<bool> spillover { true };
    ModulatedParameter hpfFreq { 20.0f }, lpfFreq { 20000.0f }, filterQ { 0.707f };

    LinearRamp mixRamp; // the mix drawn per sample while it moves
    std::array<HeldValue, numSettings> held;

    std::vector<float> wetLeft, wetRight, dryLeft, dryRight;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reverb)
};

} // namespace bo::dsp
