#include "StereoDelay.h"

#include "SampleGuards.h"
#include "blocks/NoteValues.h"
#include "blocks/ParameterIds.h"

#include <cmath>

namespace bo::dsp
{

namespace id = bo::ids::delay;

namespace
{
    const char* const listenedIds[] = { id::leftTime, id::rightTime, id::feedback, id::mix, id::hpfFreq,
                                        id::lpfFreq, id::filterQ, id::enabled, id::spillover,
                                        id::tempoSync, id::leftNoteValue, id::rightNoteValue };

    constexpr float timeRampSeconds = 0.05f;
    constexpr float mixRampSeconds = 0.02f;
    constexpr float otherRampSeconds = 0.006f;

    constexpr float minimumTimeMs = 1.0f;
    constexpr float maximumTimeMs = 5000.0f;
    constexpr double maximumDelaySeconds = 5.0;

    /** An echo as it is heard and fed back: finite and within the echo limit, so feedback that
        self-oscillates (feedback 1 through resonant filters) levels off instead of running away. */
    inline float limitEcho (float x) noexcept
    {
        if (isNonFiniteSample (x))
            return 0.0f;

        return juce::jlimit (-StereoDelay::echoLimit, StereoDelay::echoLimit, x);
    }
}

StereoDelay::StereoDelay()
{
    for (auto& v : voices)
    {
        // The voice filters are building blocks: nobody reads their meters.
        v.filterLeft.meterEnabled.store (false);
        v.filterRight.meterEnabled.store (false);
    }
}

StereoDelay::~StereoDelay() = default;

void StereoDelay::attach (juce::AudioProcessorValueTreeState* tree)
{
    listeners.listen (tree, {}, listenedIds);
    listeners.bind ({}, { { &leftTime, id::leftTime }, { &rightTime, id::rightTime }, { &feedback, id::feedback },
                          { &mix, id::mix }, { &hpfFreq, id::hpfFreq }, { &lpfFreq, id::lpfFreq },
                          { &filterQ, id::filterQ } });

    for (auto* switchId : { id::enabled, id::spillover, id::tempoSync, id::leftNoteValue, id::rightNoteValue })
        if (auto* raw = listeners.raw (switchId))
            parameterChanged (switchId, raw->load());
}

void StereoDelay::parameterChanged (const juce::String& parameterId, float newValue)
{
    // Values only: the audio thread hands them to the current voice while it processes, so a
    // change from another thread never touches a line or a filter.
    if (parameterId == id::leftTime)             leftTime.setRawValue (newValue);
    else if (parameterId == id::rightTime)       rightTime.setRawValue (newValue);
    else if (parameterId == id::feedback)        feedback.setRawValue (newValue);
    else if (parameterId == id::mix)             mix.setRawValue (newValue);
    else if (parameterId == id::hpfFreq)         hpfFreq.setRawValue (newValue);
    else if (parameterId == id::lpfFreq)         lpfFreq.setRawValue (newValue);
    else if (parameterId == id::filterQ)         filterQ.setRawValue (newValue);
    else if (parameterId == id::enabled)         fader.setDesiredState (newValue > 0.5f);
    else if (parameterId == id::spillover)       spillover.store (newValue > 0.5f);
    else if (parameterId == id::tempoSync)       tempoSync.store (newValue > 0.5f);
    else if (parameterId == id::leftNoteValue)   leftNoteValue.store ((int) newValue);
    else if (parameterId == id::rightNoteValue)  rightNoteValue.store ((int) newValue);
}

void StereoDelay::setTempo (double bpm) noexcept
{
    if (bpm > 0.0 && std::isfinite (bpm))
        tempo.store (bpm);
}

float StereoDelay::targetTime (const ModulatedParameter& time, int noteValue, bool synced) const noexcept
{
    if (! synced)
        return time.getModulatedValue();

    // A synced time is limited to the parameter's range, as the time a sync control would write.
    const auto ms = (float) NoteValues::timeMs (noteValue, tempo.load());
    return juce::jlimit (minimumTimeMs, maximumTimeMs, ms);
}

void StereoDelay::setLineDelays (DelayVoice& v, float leftMs, float rightMs) noexcept
{
    v.lineLeft.setDelay (samplesFor (leftMs));
    v.lineRight.setDelay (samplesFor (rightMs));
}

float StereoDelay::parameterTarget (int setting) const noexcept
{
    switch (setting)
    {
        case leftTimeSetting:   return targetTime (leftTime, leftNoteValue.load(), tempoSync.load());
        case rightTimeSetting:  return targetTime (rightTime, rightNoteValue.load(), tempoSync.load());
        case feedbackSetting:   return feedback.getModulatedValue();
        case mixSetting:        return mix.getModulatedValue();
        case hpfSetting:        return hpfFreq.getModulatedValue();
        case lpfSetting:        return lpfFreq.getModulatedValue();
        default:                return filterQ.getModulatedValue();
    }
}

float StereoDelay::storedValue (const DelayVoice& v, int setting) noexcept
{
    switch (setting)
    {
        case leftTimeSetting:   return v.leftTime;
        case rightTimeSetting:  return v.rightTime;
        case feedbackSetting:   return v.feedback;
        case mixSetting:        return v.mix;
        case hpfSetting:        return v.hpfFreq;
        case lpfSetting:        return v.lpfFreq;
        default:                return v.filterQ;
    }
}

void StereoDelay::jumpRamps (const DelayVoice* takenOver) noexcept
{
    // A fresh voice starts at the current values; a voice taken over while ringing keeps its own
    // until the slot's values arrive.
    for (int setting = 0; setting < numSettings; ++setting)
    {
        if (takenOver != nullptr)
            held[(size_t) setting].hold (storedValue (*takenOver, setting), parameterTarget (setting));
        else
            held[(size_t) setting].release();
    }

    leftTimeRamp.setCurrentAndTargetValue (target (leftTimeSetting));
    rightTimeRamp.setCurrentAndTargetValue (target (rightTimeSetting));
    feedbackRamp.setCurrentAndTargetValue (target (feedbackSetting));
    mixRamp.setCurrentAndTargetValue (target (mixSetting));
}

void StereoDelay::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = juce::jmax (1, maximumBlockSize);

    fader.prepare (blockSize);

    const auto maximumDelay = 1 + (int) std::floor (maximumDelaySeconds * sampleRate);

    for (auto& v : voices)
    {
        for (auto* line : { &v.lineLeft, &v.lineRight })
            line->setMaximumDelayInSamples (maximumDelay);

        for (auto* f : { &v.filterLeft, &v.filterRight })
        {
            f->hardReset();
            f->setEnabled (true);
            f->prepare (sampleRate, blockSize, 1);
        }

        v.tail.stop();
    }

    const auto samples = [this] (float seconds) { return (int) std::floor ((double) seconds * sampleRate); };
    leftTimeRamp.reset (samples (timeRampSeconds));
    rightTimeRamp.reset (samples (timeRampSeconds));
    feedbackRamp.reset (samples (otherRampSeconds));
    mixRamp.reset (samples (mixRampSeconds));
    jumpRamps (nullptr);

    currentSlot = 0;
    auto& c = voices[0];
    setLineDelays (c, leftTimeRamp.getCurrentValue(), rightTimeRamp.getCurrentValue());
    c.leftTime = leftTimeRamp.getCurrentValue();
    c.rightTime = rightTimeRamp.getCurrentValue();
    c.feedback = feedbackRamp.getCurrentValue();
    c.mix = mixRamp.getCurrentValue();
    settleVoiceFilters (c);
    prepared = true;
}

void StereoDelay::updateVoiceFilters() noexcept
{
    auto& v = voices[(size_t) currentSlot];
    v.hpfFreq = target (hpfSetting);
    v.lpfFreq = target (lpfSetting);
    v.filterQ = target (qSetting);

    for (auto* f : { &v.filterLeft, &v.filterRight })
    {
        f->setValues (v.hpfFreq, v.lpfFreq, v.filterQ);
        f->setEnabled (true);
    }
}

void StereoDelay::settleVoiceFilters (DelayVoice& v) noexcept
{
    // The filters take the current values at once, without their glide, so the first echo of a
    // fresh voice is filtered as set.
    updateVoiceFilters();
    v.filterLeft.reset();
    v.filterRight.reset();
}

void StereoDelay::storeRawValuesInto (DelayVoice& v) const noexcept
{
    // Synced times are stored as the times in force, the only times the voice knows.
    const bool synced = tempoSync.load();
    v.leftTime = synced ? targetTime (leftTime, leftNoteValue.load(), true) : leftTime.getRawValue();
    v.rightTime = synced ? targetTime (rightTime, rightNoteValue.load(), true) : rightTime.getRawValue();
    v.feedback = feedback.getRawValue();
    v.mix = mix.getRawValue();
    v.hpfFreq = hpfFreq.getRawValue();
    v.lpfFreq = lpfFreq.getRawValue();
    v.filterQ = filterQ.getRawValue();
}

void StereoDelay::clearVoice (DelayVoice& v) noexcept
{
    v.lineLeft.reset();
    v.lineRight.reset();
    clearFiltersAndTail (v);
}

bool StereoDelay::isVoiceRinging (int slotIndex) const noexcept
{
    return isRingingVoice (voices, slotIndex);
}

void StereoDelay::enterVoice (DelayVoice& v, bool wasRinging) noexcept
{
    if (wasRinging)
    {
        // Still repeating from an earlier visit: its echoes carry on in this voice's lines, at
        // the settings it kept, until the slot's own values arrive.
        jumpRamps (&v);
        setLineDelays (v, v.leftTime, v.rightTime);

        for (auto* f : { &v.filterLeft, &v.filterRight })
        {
            f->setValues (v.hpfFreq, v.lpfFreq, v.filterQ);
            f->setEnabled (true);
        }
    }
    else
    {
        storeRawValuesInto (v);
        jumpRamps (nullptr);
        clearVoice (v);
        settleVoiceFilters (v);
    }
}

void StereoDelay::switchSlot (int slotIndex) noexcept
{
    // The voice being left keeps its lines' present delays and repeats on its stored feedback,
    // weighted by its stored mix.
    switchSpilloverVoice (voices, currentSlot, slotIndex, spillover.load(),
                          [this] (DelayVoice& v) { storeRawValuesInto (v); },
                          [this] (DelayVoice& v) { clearVoice (v); },
                          [this] (DelayVoice& v, bool wasRinging) { enterVoice (v, wasRinging); });
}

void StereoDelay::ringOut (DelayVoice& v, float* left, float* right, int n) noexcept
{
    const bool mono = left == right;
    const auto g = std::sqrt (v.mix);
    const auto fb = v.feedback;
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto tl = limitEcho (v.filterLeft.processSample (v.lineLeft.popSample()));
        const auto tr = limitEcho (v.filterRight.processSample (v.lineRight.popSample()));
        v.lineLeft.pushSample (tl * fb);
        v.lineRight.pushSample (tr * fb);

        const auto a = tl * g, b = tr * g;

        if (mono)
        {
            left[i] += 0.5f * (a + b);
        }
        else
        {
            left[i] += a;
            right[i] += b;
        }

        peak = std::fmax (peak, std::fmax (std::abs (a), std::abs (b)));
    }

    if (v.tail.endsAfterBlock (peak, n, sampleRate))
        clearVoice (v);
}

void StereoDelay::process (float* left, float* right, int numSamples) noexcept
{
    if (! prepared)
        return;

    const bool mono = left == right;

    // The fader's dry copy holds one prepared block; a longer host block is taken in pieces.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - start);
        processChunk (left + start, mono ? left + start : right + start, n);
    }
}

void StereoDelay::processChunk (float* left, float* right, int n) noexcept
{
    const bool mono = left == right;
    auto* faderRight = mono ? nullptr : right;

    // Echoes of the other slots come first: they sound even while the delay is off, and with it
    // on they enter the current voice's lines and its dry path.
    for (int slot = 0; slot < numVoices; ++slot)
        if (slot != currentSlot && voices[(size_t) slot].tail.active)
            ringOut (voices[(size_t) slot], left, right, n);

    if (! fader.prepareBlock (left, n, faderRight))
        return;

    const bool metering = meteringEnabled.load (std::memory_order_relaxed);

    if (metering)
        storeBlockPeak (inputPeak, left, faderRight, n);

    updateVoiceFilters();

    leftTimeRamp.setTargetValue (target (leftTimeSetting));
    rightTimeRamp.setTargetValue (target (rightTimeSetting));
    feedbackRamp.setTargetValue (target (feedbackSetting));
    mixRamp.setTargetValue (target (mixSetting));

    auto& c = voices[(size_t) currentSlot];
    float lastMix = -1.0f, gd = 1.0f, gw = 0.0f;

    // A line's delay is a function of its value alone: set again only when the value moves.
    auto follow = [] (Line& line, float samples)
    {
        if (samples != line.getDelay())
            line.setDelay (samples);
    };

    for (int i = 0; i < n; ++i)
    {
        follow (c.lineLeft, samplesFor (leftTimeRamp.getNextValue()));
        follow (c.lineRight, samplesFor (rightTimeRamp.getNextValue()));

        // The echo passes the filters before it is fed back and before it is heard.
        const auto yl = limitEcho (c.filterLeft.processSample (c.lineLeft.popSample()));
        const auto yr = limitEcho (c.filterRight.processSample (c.lineRight.popSample()));

        const auto xl = left[i];
        const auto xr = right[i];
        const auto f = feedbackRamp.getNextValue();
        c.lineLeft.pushSample (f * yl + xl);
        c.lineRight.pushSample (f * yr + xr);

        const auto m = mixRamp.getNextValue();

        if (m != lastMix)
        {
            gd = std::sqrt (1.0f - m);
            gw = std::sqrt (m);
            lastMix = m;
        }

        if (gw == 0.0f)
            continue; // mix 0: the input stays untouched, bit for bit

        if (mono)
        {
            // One channel carries both sides: the dry signal at the stereo weight plus the average
            // of the two echoes, which is what the stereo output gives when summed to mono.
            left[i] = gd * xl + gw * 0.5f * (yl + yr);
        }
        else
        {
            left[i] = gd * xl + gw * yl;
            right[i] = gd * xr + gw * yr;
        }
    }

    if (metering)
        storeBlockPeak (outputPeak, left, faderRight, n);

    fader.mixWithDry (left, n, faderRight);
}

} // namespace bo::dsp
