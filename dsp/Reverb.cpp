#include "Reverb.h"

#include "SampleGuards.h"
#include "blocks/LinearRamp.h"
#include "blocks/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace bo::dsp
{

namespace id = bo::ids::reverb;

namespace
{
    const char* const listenedIds[] = { id::roomSize, id::damping, id::mix, id::width, id::enabled,
                                        id::spillover, id::hpfFreq, id::lpfFreq, id::filterQ };

    constexpr float mixRampSeconds = 0.02f;
    constexpr float otherRampSeconds = 0.006f;

    bool sameSettings (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b) noexcept
    {
        return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel
            && a.dryLevel == b.dryLevel && a.width == b.width && a.freezeMode == b.freezeMode;
    }

    /** Wet only: the voice's reverb never passes the dry signal, the mix stage does. */
    juce::Reverb::Parameters wetOnlySettings (float roomSize, float damping, float width) noexcept
    {
        juce::Reverb::Parameters p;
        p.roomSize = roomSize;
        p.damping = damping;
        p.wetLevel = 1.0f;
        p.dryLevel = 0.0f;
        p.width = width;
        p.freezeMode = 0.0f;
        return p;
    }
}

Reverb::Reverb()
{
    for (auto& v : voices)
    {
        // The voice filters are building blocks: nobody reads their meters.
        v.filterLeft.meterEnabled.store (false);
        v.filterRight.meterEnabled.store (false);
    }
}

Reverb::~Reverb() = default;

void Reverb::attach (juce::AudioProcessorValueTreeState* tree)
{
    listeners.listen (tree, {}, listenedIds);
    listeners.bind ({}, { { &roomSize, id::roomSize }, { &damping, id::damping }, { &mix, id::mix }, { &width, id::width } });

    if (auto* raw = listeners.raw (id::enabled))
        fader.setDesiredState (raw->load() > 0.5f);

    if (auto* raw = listeners.raw (id::spillover))
        spillover.store (raw->load() > 0.5f);

    listeners.bind ({}, { { &hpfFreq, id::hpfFreq }, { &lpfFreq, id::lpfFreq }, { &filterQ, id::filterQ } });

    // The voices themselves are touched only by the audio thread (and by prepare).
}

void Reverb::parameterChanged (const juce::String& parameterId, float newValue)
{
    // Values only: the audio thread hands them to the current voice at the start of every block,
    // so a change from the message thread never races with the voice's processing.
    if (parameterId == id::roomSize)         roomSize.setRawValue (newValue);
    else if (parameterId == id::damping)     damping.setRawValue (newValue);
    else if (parameterId == id::mix)         mix.setRawValue (newValue);
    else if (parameterId == id::width)       width.setRawValue (newValue);
    else if (parameterId == id::enabled)     fader.setDesiredState (newValue > 0.5f);
    else if (parameterId == id::spillover)   spillover.store (newValue > 0.5f);
    else if (parameterId == id::hpfFreq)     hpfFreq.setRawValue (newValue);
    else if (parameterId == id::lpfFreq)     lpfFreq.setRawValue (newValue);
    else if (parameterId == id::filterQ)     filterQ.setRawValue (newValue);
}

const ModulatedParameter& Reverb::parameterOf (int setting) const noexcept
{
    switch (setting)
    {
        case roomSizeSetting:  return roomSize;
        case dampingSetting:   return damping;
        case mixSetting:       return mix;
        case widthSetting:     return width;
        case hpfSetting:       return hpfFreq;
        case lpfSetting:       return lpfFreq;
        default:               return filterQ;
    }
}

float Reverb::storedValue (const ReverbVoice& v, int setting) noexcept
{
    switch (setting)
    {
        case roomSizeSetting:  return v.roomSize;
        case dampingSetting:   return v.damping;
        case mixSetting:       return v.mix;
        case widthSetting:     return v.width;
        case hpfSetting:       return v.hpfFreq;
        case lpfSetting:       return v.lpfFreq;
        default:               return v.filterQ;
    }
}

void Reverb::prepareRamps (const ReverbVoice* takenOver) noexcept
{
    // A fresh voice starts at the current values; a voice taken over while ringing keeps its own
    // until the slot's values arrive.
    for (int setting = 0; setting < numSettings; ++setting)
    {
        if (takenOver != nullptr)
            held[(size_t) setting].hold (storedValue (*takenOver, setting), parameterOf (setting).getModulatedValue());
        else
            held[(size_t) setting].release();
    }

    // Re-preparing a record jumps its ramp to the current modulated value.
    for (auto* p : { &roomSize, &damping, &width, &hpfFreq, &lpfFreq, &filterQ })
        p->prepare (sampleRate, otherRampSeconds);

    mixRamp.reset ((int) std::floor ((double) mixRampSeconds * sampleRate));
    mixRamp.setCurrentAndTargetValue (target (mixSetting));
}

void Reverb::prepare (double newSampleRate, int maximumBlockSize, int channels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = juce::jmax (1, maximumBlockSize);
    numChannels = juce::jlimit (1, 2, channels);

    fader.prepare (blockSize);
    prepareRamps (nullptr);

    const auto settings = wetOnlySettings (roomSize.getModulatedValue(), damping.getModulatedValue(), width.getModulatedValue());
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };

    for (auto& v : voices)
    {
        // Settings first: preparing the reverb snaps its internal gain smoothers to them, so the
        // first block does not fade in from the framework's default wet and dry levels.
        v.reverb.setParameters (settings);
        v.reverb.prepare (spec);

        for (auto* f : { &v.filterLeft, &v.filterRight })
        {
            f->setValues (hpfFreq.getModulatedValue(), lpfFreq.getModulatedValue(), filterQ.getModulatedValue());
            f->setEnabled (true);
            f->prepare (sampleRate, blockSize, numChannels);
        }

        v.tail.stop();
    }

    for (auto* buffer : { &wetLeft, &wetRight, &dryLeft, &dryRight })
        buffer->assign ((size_t) blockSize, 0.0f);

    currentSlot = 0;
    prepared = true;
    updateCurrentVoice();
    updateVoiceFilters();
}

void Reverb::updateCurrentVoice() noexcept
{
    auto& v = voices[(size_t) currentSlot];
    v.roomSize = target (roomSizeSetting);
    v.damping = target (dampingSetting);
    v.mix = target (mixSetting);
    v.width = target (widthSetting);

    voiceSettings = wetOnlySettings (v.roomSize, v.damping, v.width);

    if (! sameSettings (voiceSettings, v.reverb.getParameters()))
        v.reverb.setParameters (voiceSettings);
}

void Reverb::updateVoiceFilters() noexcept
{
    auto& v = voices[(size_t) currentSlot];
    v.hpfFreq = target (hpfSetting);
    v.lpfFreq = target (lpfSetting);
    v.filterQ = target (qSetting);
    v.filterLeft.setValues (v.hpfFreq, v.lpfFreq, v.filterQ);
    v.filterRight.setValues (v.hpfFreq, v.lpfFreq, v.filterQ);
}

void Reverb::storeRawValuesInto (ReverbVoice& v) const noexcept
{
    v.roomSize = roomSize.getRawValue();
    v.damping = damping.getRawValue();
    v.mix = mix.getRawValue();
    v.width = width.getRawValue();
    v.hpfFreq = hpfFreq.getRawValue();
    v.lpfFreq = lpfFreq.getRawValue();
    v.filterQ = filterQ.getRawValue();
}

void Reverb::clearVoice (ReverbVoice& v) noexcept
{
    v.reverb.reset();
    clearFiltersAndTail (v);
}

bool Reverb::isVoiceRinging (int slotIndex) const noexcept
{
    return isRingingVoice (voices, slotIndex);
}

void Reverb::enterVoice (ReverbVoice& v, bool wasRinging) noexcept
{
    if (wasRinging)
    {
        // Still ringing from an earlier visit: its tail carries on as the current reverberation,
        // at the settings it kept, until the slot's own values arrive.
        prepareRamps (&v);
        v.reverb.setParameters (wetOnlySettings (v.roomSize, v.damping, v.width));
        v.filterLeft.setValues (v.hpfFreq, v.lpfFreq, v.filterQ);
        v.filterRight.setValues (v.hpfFreq, v.lpfFreq, v.filterQ);
    }
    else
    {
        // A fresh voice: its filters take the current values at once, without their glide.
        storeRawValuesInto (v);
        prepareRamps (nullptr);
        clearVoice (v);
        updateVoiceFilters();
        v.filterLeft.reset();
        v.filterRight.reset();
    }
}

void Reverb::switchSlot (int slotIndex) noexcept
{
    // The voice being left rings on at the settings its reverb and filters hold now; its stored
    // (raw) mix weights the tail.
    switchSpilloverVoice (voices, currentSlot, slotIndex, spillover.load(),
                          [this] (ReverbVoice& v) { storeRawValuesInto (v); },
                          [this] (ReverbVoice& v) { clearVoice (v); },
                          [this] (ReverbVoice& v, bool wasRinging) { enterVoice (v, wasRinging); });
}

void Reverb::runReverb (juce::dsp::Reverb& reverb, float* left, float* right, int numSamples) noexcept
{
    float* channels[] = { left, right };
    juce::dsp::AudioBlock<float> block (channels, right != nullptr ? 2u : 1u, (size_t) numSamples);
    reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void Reverb::ringOut (ReverbVoice& v, float* left, float* right, int n) noexcept
{
    auto* wl = wetLeft.data();
    auto* wr = right != nullptr ? wetRight.data() : nullptr;

    std::fill (wl, wl + n, 0.0f);

    if (wr != nullptr)
        std::fill (wr, wr + n, 0.0f);

    runReverb (v.reverb, wl, wr, n);
    v.filterLeft.processMono (wl, n);

    if (wr != nullptr)
        v.filterRight.processMono (wr, n);

    const auto g = std::sqrt (v.mix);

    for (int i = 0; i < n; ++i)
        left[i] += g * wl[i];

    if (wr != nullptr)
        for (int i = 0; i < n; ++i)
            right[i] += g * wr[i];

    if (v.tail.endsAfterBlock (peakOfChannels (wl, wr, n), n, sampleRate))
        clearVoice (v);
}

void Reverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    process (left, right, numSamples);
}

void Reverb::processMono (float* samples, int numSamples) noexcept
{
    process (samples, nullptr, numSamples);
}

void Reverb::process (float* left, float* right, int numSamples) noexcept
{
    if (! prepared)
        return;

    // The work buffers hold one prepared block; a longer host block is taken in pieces.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - start);
        auto* l = left + start;
        auto* r = right != nullptr ? right + start : nullptr;

        updateVoiceFilters();
        updateCurrentVoice();

        // Tails of the other slots come first: they sound even while the reverb is off, and with
        // it on they are part of the current voice's input and of its dry path.
        for (int slot = 0; slot < numVoices; ++slot)
            if (slot != currentSlot && voices[(size_t) slot].tail.active)
                ringOut (voices[(size_t) slot], l, r, n);

        if (! fader.prepareBlock (l, n, r))
            continue;

        const bool metering = meteringEnabled.load (std::memory_order_relaxed);

        if (metering)
            storeBlockPeak (inputPeak, l, r, n);

        std::copy (l, l + n, dryLeft.data());

        if (r != nullptr)
            std::copy (r, r + n, dryRight.data());

        // A NaN or infinity inside the comb filters would keep the voice silent for good, so the
        // wet path takes such samples as silence; the dry path passes them on unchanged.
        replaceNonFinite (l, n);

        if (r != nullptr)
            replaceNonFinite (r, n);

        auto& v = voices[(size_t) currentSlot];
        runReverb (v.reverb, l, r, n);
        v.filterLeft.processMono (l, n);

        if (r != nullptr)
            v.filterRight.processMono (r, n);

        const auto* dl = dryLeft.data();
        const auto* dr = dryRight.data();
        mixRamp.setTargetValue (v.mix);

        if (mixRamp.isSmoothing())
        {
            // Moving mix: per sample, so a change never steps at a block boundary.
            for (int i = 0; i < n; ++i)
            {
                const auto m = mixRamp.getNextValue();
                const auto gd = std::sqrt (1.0f - m), gw = std::sqrt (m);
                l[i] = gd * dl[i] + gw * l[i];

                if (r != nullptr)
                    r[i] = gd * dr[i] + gw * r[i];
            }
        }
        else
        {
            const auto m = mixRamp.getTargetValue();

            if (m <= 0.0f)
            {
                // Mix 0 passes the input untouched, bit for bit.
                std::copy (dl, dl + n, l);

                if (r != nullptr)
                    std::copy (dr, dr + n, r);
            }
            else
            {
                const auto gd = std::sqrt (1.0f - m), gw = std::sqrt (m);

                for (int i = 0; i < n; ++i)
                    l[i] = gd * dl[i] + gw * l[i];

                if (r != nullptr)
                    for (int i = 0; i < n; ++i)
                        r[i] = gd * dr[i] + gw * r[i];
            }
        }

        if (metering)
            storeBlockPeak (outputPeak, l, r, n);

        fader.mixWithDry (l, n, r);
    }
}

} // namespace bo::dsp
