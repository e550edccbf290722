#include "Flanger.h"

#include "blocks/NoteValues.h"
#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace id = bo::ids::flanger; // parameter suffixes

namespace
{
    // Parameter suffixes, in the order the listeners are added.
    const char* const suffixes[] = { id::minDelay, id::maxDelay, id::feedback, id::mix, id::waveform, id::enabled,
                                     id::leftRate, id::rightRate, id::mode, id::tempoSync, id::leftNoteValue,
                                     id::rightNoteValue, id::rateLinked };
}

Flanger::Flanger()
{
    updateShape();
}

Flanger::~Flanger() = default;

void Flanger::attach (juce::AudioProcessorValueTreeState* tree, const juce::String& newPrefix)
{
    prefix = newPrefix;
    listeners.listen (tree, prefix, suffixes);
    listeners.bind (prefix, { { &minDelay, id::minDelay }, { &maxDelay, id::maxDelay }, { &feedback, id::feedback },
                              { &mix, id::mix }, { &leftRate, id::leftRate }, { &rightRate, id::rightRate } });

    // Read every value as a change would store it, but without side effects: prepare, which
    // follows, installs the waveform and the rates.
    listeners.pullValues ([this] (int index, float value) { storeValue (suffixes[index], value, false); });
}

void Flanger::parameterChanged (const juce::String& parameterId, float newValue)
{
    if (const auto index = listeners.indexOf (parameterId); index >= 0)
        storeValue (suffixes[index], newValue, true);
}

void Flanger::storeValue (const char* suffix, float value, bool withSideEffects)
{
    // The oscillators take their frequency targets from the audio thread each block, so the
    // listener only stores the rates.
    if (sameId (suffix, id::minDelay))             minDelay.setRawValue (value);
    else if (sameId (suffix, id::maxDelay))        maxDelay.setRawValue (value);
    else if (sameId (suffix, id::feedback))        feedback.setRawValue (value);
    else if (sameId (suffix, id::mix))             mix.setRawValue (value);
    else if (sameId (suffix, id::enabled))         fader.setDesiredState (value > 0.5f);
    else if (sameId (suffix, id::leftRate))        leftRate.setRawValue (value);
    else if (sameId (suffix, id::rightRate))       rightRate.setRawValue (value);
    else if (settings.store (suffix, value, withSideEffects))
        updateSyncedRates();
}

void Flanger::setTempo (double bpm) noexcept
{
    settings.tempo.exchange (juce::jlimit (20.0, 300.0, bpm));

    if (settings.tempoSync.load())
        updateSyncedRates();
}

void Flanger::updateSyncedRates() noexcept
{
    const auto bpm = settings.tempo.load();
    const auto rateFor = [bpm] (int note) { return (float) juce::jlimit (0.01, 20.0, NoteValues::rateHz (note, bpm)); };
    leftRate.setRawValue (rateFor (settings.leftNoteValue.load()));
    rightRate.setRawValue (rateFor (settings.rightNoteValue.load()));
}

void Flanger::updateShape() noexcept
{
    lfos.installSweepShape (settings.waveform.load());
}

void Flanger::prepare (double newSampleRate, int maximumBlockSize)
{
    prepared = false;
    sampleRate = newSampleRate;
    fader.prepare (maximumBlockSize);

    // A synced instance restarts at the rates of its note values (at the last tempo it was told),
    // not at the free rates its rate parameters still hold.
    if (settings.tempoSync.load())
        updateSyncedRates();

    lfos.prepare (sampleRate, maximumBlockSize, leftRate.getModulatedValue(), rightRate.getModulatedValue());

    maxDelaySamples = 1 + (int) (sampleRate * (double) 0.066f);
    for (auto& line : lines)
        line.setMaximumDelayInSamples (maxDelaySamples);

    for (auto* p : { &minDelay, &maxDelay, &feedback, &mix, &leftRate, &rightRate })
        p->prepare (sampleRate, 0.006f);

    updateShape();
    prepared = true;
}

float Flanger::readTap (Line& line, float delaySamples, float input, float feedbackAmount) noexcept
{
    const auto delay = juce::jlimit (0.0f, (float) maxDelaySamples, delaySamples);
    float delayed;

    if (delay >= 1.0f)
    {
        // Reading before writing: a delay of D samples returns the input of D samples ago.
        delayed = line.popSample (delay);
    }
    else
    {
        // Below one sample the newest sample is the current input itself (it is not in the line
        // yet): interpolate between it and the input of one sample ago.
        const auto previous = line.popSample (1.0f);
        delayed = input + delay * (previous - input);
    }

    line.pushSample (input + feedbackAmount * delayed);
    return delayed;
}

void Flanger::processStereo (float* left, float* right, int numSamples) noexcept
{
    process (left, right, numSamples);
}

void Flanger::processMono (float* samples, int numSamples) noexcept
{
    process (samples, nullptr, numSamples);
}

void Flanger::process (float* left, float* right, int numSamples) noexcept
{
    if (! prepared || ! fader.prepareBlock (left, numSamples, right))
        return;

    const bool metering = meteringEnabled.load (std::memory_order_relaxed);

    if (metering)
        storeBlockPeak (inputPeak, left, right, numSamples);

    const bool stereo = right != nullptr;
    const auto [barberPole, sign, linked] = settings.startBlock (lfos, leftRate.getModulatedValue(), rightRate.getModulatedValue(), stereo);
    const auto fs = (float) sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto fb = feedback.getNextValue();
        const auto wetShare = mix.getNextValue();
        const auto lo = minDelay.getNextValue();
        const auto hi = maxDelay.getNextValue();
        const auto delayFor = [lo, hi, fs] (float s) { return delayInSamples (s, lo, hi, fs); };

        const auto xL = left[i];
        float wetL, wetR = 0.0f;

        if (! barberPole)
        {
            const auto sL = lfos.get (LfoBank::leftSweep, 0).processSample (0.0f);
            wetL = readTap (lines[leftTap0], delayFor (sL), xL, fb);

            if (stereo)
            {
                const auto sR = lfos.get (LfoBank::rightSweep, 0).processSample (0.0f);
                wetR = readTap (lines[rightTap0], delayFor (linked ? sL : sR), right[i], fb);
            }
        }
        else
        {
            // Barber-pole: two sawtooth taps a quarter period apart, each faded in and out by the
            // window of its position, normalised by the window sum.
            float a[2];
            float sum = 0.0f, weights = 0.0f;

            for (int k = 0; k < 2; ++k)
            {
                a[k] = sign * lfos.get (LfoBank::leftTap, k).processSample (0.0f);
                const auto w = LfoBank::crossfadeWindow ((a[k] + 1.0f) * 0.5f);
                sum += w * readTap (lines[k == 0 ? leftTap0 : leftTap1], delayFor (a[k]), xL, fb);
                weights += w;
            }

            wetL = sum / std::max (weights, 0.001f);

            if (stereo)
            {
                sum = weights = 0.0f;

                for (int k = 0; k < 2; ++k)
                {
                    const auto b = sign * lfos.get (LfoBank::rightTap, k).processSample (0.0f);
                    const auto v = linked ? a[k] : b;
                    const auto w = LfoBank::crossfadeWindow ((v + 1.0f) * 0.5f);
                    sum += w * readTap (lines[k == 0 ? rightTap0 : rightTap1], delayFor (v), right[i], fb);
                    weights += w;
                }

                wetR = sum / std::max (weights, 0.001f);
            }
        }

        left[i] = (1.0f - wetShare) * xL + wetShare * wetL;

        if (stereo)
            right[i] = (1.0f - wetShare) * right[i] + wetShare * wetR;
    }

    if (metering)
        storeBlockPeak (outputPeak, left, right, numSamples);

    fader.mixWithDry (left, numSamples, right);
}

} // namespace bo::dsp
