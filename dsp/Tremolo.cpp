/*
 * Scales one or two channels by an LFO gain. Parameter callbacks leave their values in atomics and
 * modulated parameters through storeValue; process picks them up at the start of a block, retunes
 * the oscillators and then works out a smoothed gain for every sample. A new waveform only raises
 * a flag, so the oscillators' function is swapped between blocks by the thread that runs them.
 * prepare must come before audio: until then process leaves the buffers as they are.
 */
#include "Tremolo.h"

#include "blocks/NoteValues.h"
#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace id = bo::ids::tremolo;

namespace
{
    const char* const listenedIds[] = { id::leftRate, id::rightRate, id::depth, id::waveform, id::enabled,
                                        id::rateLinked, id::tempoSync, id::leftNoteValue, id::rightNoteValue };

    // The oscillators pass their phase shifted to -pi..pi; each shape answers with a value in [-1,
    // 1].
    float sineShape (float x) noexcept     { return std::sin (x); }
    // asin (sin (x)) is a triangle between -pi/2 and pi/2; the factor 2/pi stretches it to -1..1.
    float triangleShape (float x) noexcept { return std::asin (std::sin (x)) * 0.63661975f; }
    float squareShape (float x) noexcept   { return std::sin (x) > 0.0f ? 1.0f : -1.0f; }

    /** Gain for an LFO value v in [-1, 1]: 1 at the top, 1 - depth at the bottom. */
    float gainFor (float v, float d) noexcept { return 1.0f - (1.0f - (v + 1.0f) * 0.5f) * d; }
}

Tremolo::Tremolo()
{
    installShape();
    gainLeft.setCurrentAndTargetValue (1.0f);
    gainRight.setCurrentAndTargetValue (1.0f);
}

Tremolo::~Tremolo() = default;

void Tremolo::attach (juce::AudioProcessorValueTreeState* tree)
{
    listeners.listen (tree, {}, listenedIds);
    listeners.bind ({}, { { &leftRate, id::leftRate }, { &rightRate, id::rightRate }, { &depth, id::depth } });

    // A listener hears only about changes, so the present values take the same path once.
    for (auto* id : listenedIds)
        if (auto* raw = listeners.raw (id))
            storeValue (id, raw->load (std::memory_order_relaxed));

    // Raised even if the tree has no waveform value, so the next block installs the shape and
    // restarts the LFOs.
    waveformChanged.exchange (true);
}

void Tremolo::parameterChanged (const juce::String& parameterId, float newValue)
{
    storeValue (parameterId, newValue);
}

void Tremolo::storeValue (const juce::String& id, float value)
{
    const bool on = value > 0.5f;

    // The oscillators take their frequency targets on the audio thread, once per block.
    if (id == id::leftRate)              leftRate.setRawValue (value);
    else if (id == id::rightRate)        rightRate.setRawValue (value);
    else if (id == id::depth)            depth.setRawValue (value);
    else if (id == id::waveform)
    {
        // Value before flag: in the reverse order process could clear the flag, install the old
        // shape and never learn of the new one.
        waveform.exchange (juce::jlimit (0, 2, (int) value));
        waveformChanged.exchange (true);
    }
    else if (id == id::enabled)          fader.setDesiredState (on);
    else if (id == id::rateLinked)       rateLinked.exchange (on);
    else if (id == id::tempoSync)        tempoSync.exchange (on);
    else if (id == id::leftNoteValue)    leftNoteValue.exchange ((int) value);
    else if (id == id::rightNoteValue)   rightNoteValue.exchange ((int) value);
}

void Tremolo::setTempo (double bpm) noexcept
{
    // NaN fails this test too, so the last usable tempo stays in force.
    if (bpm > 0.0)
        tempo.exchange (bpm);
}

void Tremolo::installShape() noexcept
{
    float (*shape) (float) = &sineShape;

    switch (waveform.load())
    {
        case 1:  shape = &triangleShape; break;
        case 2:  shape = &squareShape; break;
        default: break;
    }

    // No table size is passed, so the oscillators call the shape itself for each sample.
    oscLeft.initialise (shape);
    oscRight.initialise (shape);
}

void Tremolo::updateRates() noexcept
{
    // Free rates follow their (modulated) parameters; synced rates the note values at the tempo.
    if (tempoSync.load())
    {
        // Read once, so both channels are timed from the same tempo.
        const auto bpm = tempo.load();
        oscLeft.setFrequency ((float) NoteValues::rateHz (leftNoteValue.load(), bpm));
        oscRight.setFrequency ((float) NoteValues::rateHz (rightNoteValue.load(), bpm));
    }
    else
    {
        oscLeft.setFrequency (leftRate.getModulatedValue());
        oscRight.setFrequency (rightRate.getModulatedValue());
    }
}

void Tremolo::restartOscillators() noexcept
{
    // Phase 0, frequency ramps at their targets, then retargeted to the current rates.
    oscLeft.reset();
    oscRight.reset();
    updateRates();
}

void Tremolo::prepare (double newSampleRate, int newMaximumBlockSize)
{
    fader.prepare (newMaximumBlockSize);
    sampleRate = newSampleRate;
    maximumBlockSize = newMaximumBlockSize;

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 1 };
    oscLeft.prepare (spec);
    oscRight.prepare (spec);
    // The rates go in before the resets: reset makes the frequency ramps jump to their targets, so
    // the first block does not glide in from an older frequency.
    updateRates();
    oscLeft.reset();
    oscRight.reset();
    prepared = true;

    // 5 ms in whole samples, rounded down: 0.005 * 44100 = 220.5 gives 220.
    const auto gainRampLength = (int) std::floor (0.005 * sampleRate);

    for (auto* ramp : { &gainLeft, &gainRight })
    {
        ramp->reset (gainRampLength);
        ramp->setCurrentAndTargetValue (1.0f);
    }

    for (auto* p : { &depth, &leftRate, &rightRate })
        p->prepare (sampleRate, 0.006f);
}

void Tremolo::processStereo (float* left, float* right, int numSamples) noexcept
{
    process (left, right, numSamples);
}

void Tremolo::processMono (float* samples, int numSamples) noexcept
{
    process (samples, nullptr, numSamples);
}

void Tremolo::process (float* left, float* right, int numSamples) noexcept
{
    if (waveformChanged.exchange (false))
    {
        installShape();

        // Before prepare there is no need to restart, as prepare sets the rates and resets the
        // oscillators itself.
        if (prepared)
            restartOscillators();
    }

    // On this return the LFO phases and gain ramps stand still. The fader takes the right channel
    // last, unlike process.
    if (! prepared || ! fader.prepareBlock (left, numSamples, right))
        return;

    // Read once, so a switch during the block cannot update one peak without the other.
    const bool metering = meteringEnabled.load (std::memory_order_relaxed);

    if (metering)
        storeBlockPeak (inputPeak, left, right, numSamples);

    updateRates();
    const bool linked = rateLinked.load();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto d = depth.getNextValue();
        // processSample adds its input to the LFO, so 0 gives the bare LFO value. With v = -1 and
        // d = 0.5 the gain is 1 - (1 - 0) * 0.5 = 0.5.
        const auto targetLeft = gainFor (oscLeft.processSample (0.0f), d);
        gainLeft.setTargetValue (targetLeft);
        left[i] *= gainLeft.getNextValue();

        if (right != nullptr)
        {
            const auto ownRight = oscRight.processSample (0.0f);
            gainRight.setTargetValue (linked ? targetLeft : gainFor (ownRight, d));
            right[i] *= gainRight.getNextValue();
        }
    }

    // Measured before the fader mixes the dry signal back in.
    if (metering)
        storeBlockPeak (outputPeak, left, right, numSamples);

    fader.mixWithDry (left, numSamples, right);
}

} // namespace bo::dsp
