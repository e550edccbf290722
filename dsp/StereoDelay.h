#pragma once

#include "EffectShape.h"
#include "LinearDelayLine.h"
#include "HpLpFilter.h"
#include "SpilloverVoices.h"
#include "blocks/BypassFader.h"
#include "blocks/LinearRamp.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>

namespace bo::dsp
{

/** Output-stage echo: left and right each have a delay line (up to 5 s) whose output passes a
    high-pass / low-pass pair before it is fed back and before it is heard; echoes are mixed with
    the dry signal at equal power (sqrt (1 - mix), sqrt (mix)). Time changes glide over 50 ms, which
    bends the pitch of the echoes rather than jumping. With tempo sync on, the times are the note
    values at the host tempo (setTempo) instead of the millisecond parameters.

    Like the reverb it keeps one voice per comparison slot: with spillover on, the echoes of the
    slot being left keep repeating on their own feedback until they have stayed below 0.001 for
    9.999 seconds. Feedback up to 1 may ring on (or, with resonant filters, self-oscillate); each
    echo is held within +-4 (+12 dBFS), far above any normal echo, so the output stays finite.

    Use: attach (tree), prepare, then process (left, right, n) per block; on a mono bus pass the
    one channel as both left and right. switchSlot (audio thread) when the comparison slot changes. */
class StereoDelay : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numVoices = 6;

    /** Largest magnitude of an echo (heard and fed back): keeps a runaway feedback loop finite. */
    static constexpr float echoLimit = 4.0f;

    StereoDelay();
    ~StereoDelay() override;

    void attach (juce::AudioProcessorValueTreeState* tree);
    void prepare (double sampleRate, int maximumBlockSize);

    /** In place. left and right may be the same array (mono bus): both lines then hear that channel
        and it receives the dry signal plus the average of the two echoes, as a stereo downmix would. */
    void process (float* left, float* right, int numSamples) noexcept;

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Audio thread: makes the voice of the given slot (0..5) current; other indices are ignored. */
    void switchSlot (int slotIndex) noexcept;

    /** Host tempo in BPM for tempo-synced times; 0 or below is ignored. */
    void setTempo (double bpm) noexcept;
    double getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }

    int getCurrentSlot() const noexcept { return currentSlot; }
    /** True while the voice of that slot repeats its echoes in the background. */
    bool isVoiceRinging (int slotIndex) const noexcept;

    std::atomic<bool> meteringEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

private:
    using Line = LinearDelayLine;

    struct DelayVoice
    {
        Line lineLeft, lineRight;
        HpLpFilter filterLeft, filterRight;
        float leftTime = 500.0f, rightTime = 500.0f;
        float feedback = 0.5f, mix = 0.5f;
        float hpfFreq = 20.0f, lpfFreq = 20000.0f, filterQ = 0.707f;
        TailState tail;
    };

    void processChunk (float* left, float* right, int numSamples) noexcept;
    void ringOut (DelayVoice& voice, float* left, float* right, int numSamples) noexcept;
    void updateVoiceFilters() noexcept;
    void settleVoiceFilters (DelayVoice& currentVoice) noexcept;
    void storeRawValuesInto (DelayVoice& voice) const noexcept;
    void clearVoice (DelayVoice& voice) noexcept;
    void enterVoice (DelayVoice& voice, bool wasRinging) noexcept;
    /** The settings a taken-over voice holds (HeldValue), in this order. */
    enum Setting { leftTimeSetting, rightTimeSetting, feedbackSetting, mixSetting, hpfSetting, lpfSetting, qSetting, numSettings };

    float parameterTarget (int setting) const noexcept;
    float target (int setting) noexcept { return held[(size_t) setting] (parameterTarget (setting)); }
    static float storedValue (const DelayVoice& voice, int setting) noexcept;
    void jumpRamps (const DelayVoice* takenOver) noexcept;
    void setLineDelays (DelayVoice& voice, float leftMs, float rightMs) noexcept;
    float targetTime (const ModulatedParameter& time, int noteValue, bool synced) const noexcept;
    float samplesFor (float ms) const noexcept { return ms * 0.001f * (float) sampleRate; }

    ParameterListenerSet listeners { *this };

    std::array<DelayVoice, numVoices> voices;
    int currentSlot = 0;
    double sampleRate = 44100.0;
    int blockSize = 512;

    ModulatedParameter leftTime { 500.0f }, rightTime { 500.0f };
    ModulatedParameter feedback { 0.5f }, mix { 0.5f };
    ModulatedParameter hpfFreq { 20.0f }, lpfFreq { 20000.0f }, filterQ { 0.707f };
    std::atomic<bool> spillover { true };

    // Tempo sync: the times then follow the note values at the host tempo. The two time ramps
    // glide towards whichever time is in force, so switching sync or the tempo glides too.
    std::atomic<bool> tempoSync { false };
    std::atomic<int> leftNoteValue { 7 }, rightNoteValue { 7 };
    std::atomic<double> tempo { 120.0 };

    // The values drawn per sample; their targets are set once per block.
    LinearRamp leftTimeRamp, rightTimeRamp, feedbackRamp, mixRamp;
    std::array<HeldValue, numSettings> held;

    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoDelay)
};

} // namespace bo::dsp
