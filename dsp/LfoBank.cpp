/*
 * Supplies the low-frequency oscillators for sweeps and taps, in left and right pairs whose second
 * entry runs ahead of the first. The sweep pairs follow a selectable waveform, while the tap pairs
 * keep a sawtooth. SweepSettings holds the related settings in atomics: store writes them as
 * parameters change, and startBlock applies them to the bank at the start of a block. Prepare the
 * bank before use, as that sets the rates and the lead between entries.
 */
#include "LfoBank.h"
#include "EffectShape.h"

#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    float wrapToPlusMinusPi (float theta) noexcept
    {
        if (theta >= -pi && theta < pi)
            return theta;

        // fmod keeps the sign of its first argument, hence the correction below. Example: 1.5 pi
        // becomes 2.5 pi, wraps to 0.5 pi and returns as -0.5 pi.
        auto t = std::fmod (theta + pi, twoPi);

        if (t < 0.0f)
            t += twoPi;

        return t - pi;
    }
}

float LfoBank::sine (float theta) noexcept
{
    return std::sin (theta);
}

float LfoBank::triangle (float theta) noexcept
{
    // Rises through zero like a sine and folds at a quarter turn: pi / 4 and 3 pi / 4 both give
    // 0.5.
    const auto t = wrapToPlusMinusPi (theta);

    if (t > 0.5f * pi)
        return 2.0f * (pi - t) / pi;

    if (t < -0.5f * pi)
        return 2.0f * (-pi - t) / pi;

    return 2.0f * t / pi;
}

float LfoBank::square (float theta) noexcept
{
    return std::sin (theta) >= 0.0f ? 1.0f : -1.0f;
}

float LfoBank::sawtooth (float theta) noexcept
{
    auto t = std::fmod (theta, twoPi);

    // JUCE's oscillator hands its function angles from -pi to pi, so negative ones are normal
    // here. The result is -1 at angle 0, 0 at pi, and drops back at 2 pi.
    if (t < 0.0f)
        t += twoPi;

    return t / pi - 1.0f;
}

LfoBank::Waveform LfoBank::waveformFor (int index) noexcept
{
    switch (index)
    {
        case 0:  return &sine;
        case 1:  return &triangle;
        case 2:  return &square;
        case 3:  return &sawtooth;
        // Null tells installSweepShape to leave the present shape in place.
        default: return nullptr;
    }
}

float LfoBank::crossfadeWindow (float p) noexcept
{
    // Share of the cycle spent fading at each end: p = 0.09 and p = 0.91 both give 0.5, and
    // everything from 0.18 to 0.82 gives 1.
    constexpr float edge = 0.18f;

    if (p < edge)
        return p / edge;

    if (p > 1.0f - edge)
        return 1.0f - (p - (1.0f - edge)) / edge;

    return 1.0f;
}

LfoBank::LfoBank()
{
    // Both installs are needed before prepare, which already runs the oscillators to set their
    // lead.
    installTapSawtooth();
    installSweepShape (0);
}

void LfoBank::installSweepShape (int waveform) noexcept
{
    if (auto* fn = waveformFor (waveform))
        for (auto pair : { leftSweep, rightSweep })
            for (auto& osc : oscillators[(size_t) pair])
                osc.initialise (fn);
}

void LfoBank::installTapSawtooth() noexcept
{
    for (auto pair : { leftTap, rightTap })
        for (auto& osc : oscillators[(size_t) pair])
            osc.initialise (&sawtooth);
}

void LfoBank::setLeftTarget (float hz) noexcept
{
    // Without the force argument the oscillator glides to the new frequency, so a rate change
    // causes no jump.
    for (auto pair : { leftSweep, leftTap })
        for (auto& osc : oscillators[(size_t) pair])
            osc.setFrequency (hz);
}

void LfoBank::setRightTarget (float hz) noexcept
{
    for (auto pair : { rightSweep, rightTap })
        for (auto& osc : oscillators[(size_t) pair])
            osc.setFrequency (hz);
}

void LfoBank::advance (juce::dsp::Oscillator<float>& osc, int samples) noexcept
{
    // The output is thrown away; the calls serve to move the phase.
    for (int i = 0; i < samples; ++i)
        osc.processSample (0.0f);
}

void LfoBank::prepare (double sampleRate, int maximumBlockSize, float leftRate, float rightRate)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 1 };

    // Samples by which entry 1 leads entry 0: a quarter period, at most one second at 48 kHz.
    const auto quarterPeriod = [sampleRate] (float rate)
    {
        // Example: 0.5 Hz at 48000 Hz gives 24000 samples. At 0.1 Hz the quarter would be 120000,
        // so the cap of 48000 applies and the lead is only a tenth of a period. A zero rate avoids
        // the division.
        const auto samples = rate > 0.0f ? sampleRate / (double) rate * 0.25 : 48000.0;
        return (int) std::min (std::trunc (samples), 48000.0);
    };

    for (int entry = 0; entry < 2; ++entry)
    {
        for (int pair = 0; pair < numPairs; ++pair)
        {
            auto& osc = oscillators[(size_t) pair][(size_t) entry];
            const bool left = pair == leftSweep || pair == leftTap;
            osc.prepare (spec);
            // Forced, so the frequency is already constant while entry 1 is advanced; a glide
            // would make the lead differ from the computed one.
            osc.setFrequency (left ? leftRate : rightRate, true);
            osc.reset(); // phase 0, at the target frequency
        }

        if (entry == 1)
        {
            advance (get (leftSweep, 1), quarterPeriod (leftRate));
            advance (get (leftTap, 1), quarterPeriod (leftRate));
            advance (get (rightSweep, 1), quarterPeriod (rightRate));
            advance (get (rightTap, 1), quarterPeriod (rightRate));
        }
    }
}

// The flanger and the phaser use the same suffixes for these.
namespace id = bo::ids::flanger;

bool SweepSettings::store (const char* suffix, float value, bool withSideEffects) noexcept
{
    const auto asInt = (int) value;
    const bool on = value > 0.5f;

    if (sameId (suffix, id::waveform))
    {
        waveform.exchange (asInt);

        // Raised after the waveform is stored, so a block that sees the flag also reads the new
        // shape.
        if (withSideEffects)
            waveformChanged.exchange (true);
    }
    else if (sameId (suffix, id::mode))            mode.exchange (asInt);
    else if (sameId (suffix, id::rateLinked))      rateLinked.exchange (on);
    else if (sameId (suffix, id::tempoSync))
    {
        tempoSync.exchange (on);
        // True is returned only with side effects on, when sync is switched on or a note value
        // arrives while sync is active.
        return withSideEffects && on;
    }
    else if (sameId (suffix, id::leftNoteValue) || sameId (suffix, id::rightNoteValue))
    {
        (sameId (suffix, id::leftNoteValue) ? leftNoteValue : rightNoteValue).exchange (asInt);
        return withSideEffects && tempoSync.load();
    }

    return false;
}

SweepSettings::Block SweepSettings::startBlock (LfoBank& lfos, float leftRate, float rightRate, bool stereo) noexcept
{
    // The exchange clears the flag before the waveform is read, so a change arriving later raises
    // it again for the next block.
    if (waveformChanged.exchange (false))
        lfos.installSweepShape (waveform.load());

    const auto currentMode = mode.load();
    lfos.setLeftTarget (leftRate);

    // Otherwise the right oscillators keep their earlier target.
    if (stereo)
        lfos.setRightTarget (rightRate);

    // Mode 1 gives true and 1, mode 2 gives true and -1, any other mode false and 1. Using one
    // read of mode keeps the two fields consistent.
    return { currentMode == 1 || currentMode == 2, currentMode == 2 ? -1.0f : 1.0f, rateLinked.load() };
}

} // namespace bo::dsp
