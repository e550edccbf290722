#include "Phaser.h"

#include "blocks/NoteValues.h"
#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace id = bo::ids::phaser; // parameter suffixes

namespace
{
    // Parameter suffixes, in the order the listeners are added.
    const char* const suffixes[] = { id::minFrequency, id::maxFrequency, id::feedback, id::mix, id::stages, id::waveform,
                                     id::leftRate, id::rightRate, id::mode, id::enabled, id::tempoSync, id::leftNoteValue,
                                     id::rightNoteValue, id::rateLinked };
}

Phaser::Phaser() = default;

Phaser::~Phaser() = default;

void Phaser::attach (juce::AudioProcessorValueTreeState* tree, const juce::String& newPrefix)
{
    prefix = newPrefix;
    listeners.listen (tree, prefix, suffixes);
    listeners.bind (prefix, { { &minFrequency, id::minFrequency }, { &maxFrequency, id::maxFrequency }, { &feedback, id::feedback },
                              { &mix, id::mix }, { &leftRate, id::leftRate }, { &rightRate, id::rightRate } });

    listeners.pullValues ([this] (int index, float value) { storeValue (suffixes[index], value, false); });

    // Audio is stopped while attaching, so the waveform is installed at once.
    updateShape();
}

void Phaser::parameterChanged (const juce::String& parameterId, float newValue)
{
    if (const auto index = listeners.indexOf (parameterId); index >= 0)
        storeValue (suffixes[index], newValue, true);
}

void Phaser::storeValue (const char* suffix, float value, bool withSideEffects)
{
    // The oscillators take their frequency targets from the audio thread each block, so the
    // listener only stores the rates.
    if (sameId (suffix, id::minFrequency))         minFrequency.setRawValue (value);
    else if (sameId (suffix, id::maxFrequency))    maxFrequency.setRawValue (value);
    else if (sameId (suffix, id::feedback))        feedback.setRawValue (value);
    else if (sameId (suffix, id::mix))             mix.setRawValue (value);
    else if (sameId (suffix, id::stages))          stages.exchange ((int) value);
    else if (sameId (suffix, id::enabled))         fader.setDesiredState (value > 0.5f);
    else if (sameId (suffix, id::leftRate))        leftRate.setRawValue (value);
    else if (sameId (suffix, id::rightRate))       rightRate.setRawValue (value);
    else if (settings.store (suffix, value, withSideEffects))
        updateSyncedRates();
}

void Phaser::setTempo (double bpm) noexcept
{
    settings.tempo.exchange (bpm);

    if (settings.tempoSync.load())
        updateSyncedRates();
}

void Phaser::updateSyncedRates() noexcept
{
    const auto bpm = settings.tempo.load();

    if (! (bpm > 0.0))
        return;

    leftRate.setRawValue ((float) NoteValues::rateHz (settings.leftNoteValue.load(), bpm));
    rightRate.setRawValue ((float) NoteValues::rateHz (settings.rightNoteValue.load(), bpm));
}

void Phaser::updateShape() noexcept
{
    lfos.installSweepShape (settings.waveform.load());
}

float Phaser::breakFrequency (float s, float minHz, float maxHz, double fs) noexcept
{
    const auto f = (s + 1.0f) * 0.5f * (maxHz - minHz) + minHz;
    return f < 20.0f ? 20.0f : std::min (f, (float) (0.49 * fs));
}

namespace
{
    /** tan (x) for x in [0, pi / 2), in double precision to within a few parts in 10^15, from a
        rational function on [0, pi / 4] and tan (x) = 1 / tan (pi / 2 - x) above it: a handful
        of operations where the library's tangent also handles every other argument. Rounded to
        float it gives the library's result except when a value lies within that error of a
        rounding boundary between two floats. */
    double tangentBelowQuarterTurn (double x) noexcept
    {
        const auto quarterPi = juce::MathConstants<double>::pi * 0.25;
        const bool upper = x > quarterPi;
        const auto r = upper ? juce::MathConstants<double>::halfPi - x : x;
        const auto z = r * r;
        const auto p = (-1.30936939181383777646e4 * z + 1.15351664838587416140e6) * z - 1.79565251976484877988e7;
        const auto q = (((z + 1.36812963470692954678e4) * z - 1.32089234440210967447e6) * z + 2.50083801823357915839e7) * z
                       - 5.38695755929454629881e7;
        const auto t = r + r * (z * p / q);
        return upper ? 1.0 / t : t;
    }
}

float Phaser::stageGain (float hz, double fs) noexcept
{
    // The break frequencies stay within [20 Hz, 0.49 fs], so the angle is in (0, 0.49 pi].
    const auto g = (float) tangentBelowQuarterTurn (juce::MathConstants<double>::pi * hz / fs);
    return g / (1.0f + g);
}

void Phaser::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    fader.prepare (maximumBlockSize);

    // A synced instance restarts at the rates of its note values (at the last tempo it was told).
    if (settings.tempoSync.load())
        updateSyncedRates();

    lfos.installTapSawtooth();
    updateShape();
    lfos.prepare (sampleRate, maximumBlockSize, leftRate.getModulatedValue(), rightRate.getModulatedValue());

    for (auto& chain : chains)
        for (auto& stage : chain)
            stage.state = 0.0f;

    feedbackState.fill (0.0f);

    for (auto* p : { &minFrequency, &maxFrequency, &feedback, &mix, &leftRate, &rightRate })
        p->prepare (sampleRate, 0.006f);
}

float Phaser::runChain (int chain, float input, float feedbackAmount, float gain, int count) noexcept
{
    // The fed-back chain output is subtracted from the input.
    auto& c = chains[(size_t) chain];
    auto& z = feedbackState[(size_t) chain];
    auto u = input - z;

    for (int i = 0; i < count; ++i)
        u = c[(size_t) i].process (u, gain);

    z = feedbackAmount * u;
    return u;
}

void Phaser::runChainPair (int chainA, int chainB, float& a, float& b, float feedbackAmount, float gainA, float gainB, int count) noexcept
{
    // Two chains side by side, stage by stage: each stage waits on the one before it, so one
    // chain alone leaves the processor idle while the other chain's stage could run. Each chain
    // does exactly what runChain does.
    auto& ca = chains[(size_t) chainA];
    auto& cb = chains[(size_t) chainB];
    auto& za = feedbackState[(size_t) chainA];
    auto& zb = feedbackState[(size_t) chainB];
    auto ua = a - za, ub = b - zb;

    for (int i = 0; i < count; ++i)
    {
        ua = ca[(size_t) i].process (ua, gainA);
        ub = cb[(size_t) i].process (ub, gainB);
    }

    za = feedbackAmount * ua;
    zb = feedbackAmount * ub;
    a = ua;
    b = ub;
}

void Phaser::processStereo (float* left, float* right, int numSamples) noexcept
{
    process (left, right, numSamples);
}

void Phaser::processMono (float* samples, int numSamples) noexcept
{
    process (samples, nullptr, numSamples);
}

void Phaser::process (float* left, float* right, int numSamples) noexcept
{
    if (! fader.prepareBlock (left, numSamples, right))
        return;

    const bool metering = meteringEnabled.load (std::memory_order_relaxed);

    if (metering)
        storeBlockPeak (inputPeak, left, right, numSamples);

    // Each chain holds maxStages stages; the layout never asks for more.
    const auto count = juce::jlimit (0, maxStages, stages.load());
    const bool stereo = right != nullptr;
    const auto [barberPole, sign, linked] = settings.startBlock (lfos, leftRate.getModulatedValue(), rightRate.getModulatedValue(), stereo);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto fb = feedback.getNextValue();
        const auto wetShare = mix.getNextValue();
        const auto lo = minFrequency.getNextValue();
        const auto hi = maxFrequency.getNextValue();
        // A linked right side sweeps with the left LFO value, so it shares the left stage gain.
        const auto gainFor = [lo, hi, this] (float s) { return stageGain (breakFrequency (s, lo, hi, sampleRate), sampleRate); };

        const auto xL = left[i];
        float wetL, wetR = 0.0f;

        if (! barberPole)
        {
            const auto sL = lfos.get (LfoBank::leftSweep, 0).processSample (0.0f);
            const auto gainL = gainFor (sL);

            if (stereo)
            {
                const auto sR = lfos.get (LfoBank::rightSweep, 0).processSample (0.0f);
                wetL = xL;
                wetR = right[i];
                runChainPair (leftChain0, rightChain0, wetL, wetR, fb, gainL, linked ? gainL : gainFor (sR), count);
            }
            else
            {
                wetL = runChain (leftChain0, xL, fb, gainL, count);
            }
        }
        else
        {
            // Barber-pole: two sawtooth-swept chains a quarter period apart, crossfaded by the
            // window of their positions and normalised by the window sum.
            float a[2], b[2], gainA[2], gainB[2];

            for (int k = 0; k < 2; ++k)
            {
                a[k] = sign * lfos.get (LfoBank::leftTap, k).processSample (0.0f);
                gainA[k] = gainFor (a[k]);
            }

            if (stereo)
            {
                for (int k = 0; k < 2; ++k)
                {
                    const auto own = sign * lfos.get (LfoBank::rightTap, k).processSample (0.0f);
                    b[k] = linked ? a[k] : own;
                    gainB[k] = linked ? gainA[k] : gainFor (own);
                }
            }

            // The two tap chains of a channel run side by side.
            const auto crossfade = [&] (const float* values, const float* gains, int chain0, int chain1, float x)
            {
                float out[2] = { x, x };
                runChainPair (chain0, chain1, out[0], out[1], fb, gains[0], gains[1], count);
                float sum = 0.0f, weights = 0.0f;

                for (int k = 0; k < 2; ++k)
                {
                    const auto w = LfoBank::crossfadeWindow ((values[k] + 1.0f) * 0.5f);
                    sum += w * out[k];
                    weights += w;
                }

                return sum / std::max (weights, 0.001f);
            };

            wetL = crossfade (a, gainA, leftChain0, leftChain1, xL);

            if (stereo)
                wetR = crossfade (b, gainB, rightChain0, rightChain1, right[i]);
        }

        left[i] = wetShare * wetL + (1.0f - wetShare) * xL;

        if (stereo)
            right[i] = wetShare * wetR + (1.0f - wetShare) * right[i];
    }

    if (metering)
        storeBlockPeak (outputPeak, left, right, numSamples);

    fader.mixWithDry (left, numSamples, right);
}

} // namespace bo::dsp
