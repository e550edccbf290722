/*
 * Filters audio in place through two high-pass sections and then two low-pass sections. Settings
 * arrive through the parameter listener or setValues and are only stored in smoothed records; the
 * next processing call moves the ramps on and setSections turns the results into coefficients.
 * Block calls go through the fader, which decides whether the filter runs and mixes its output
 * with the dry signal, while processSample works without a fade. Call prepare before processing,
 * since it sizes the fader, sets the ramps and builds coefficients for the actual sample rate.
 */
#include "HpLpFilter.h"

#include "SampleGuards.h"
#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace
{
    constexpr const char* suffixHpfFreq = bo::ids::filter::hpfFreq;
    constexpr const char* suffixLpfFreq = bo::ids::filter::lpfFreq;
    constexpr const char* suffixFilterQ = bo::ids::filter::filterQ;
    constexpr const char* suffixEnabled = bo::ids::filter::enabled;

    constexpr float rampSeconds = 0.02f;
}

HpLpFilter::HpLpFilter() = default;

HpLpFilter::~HpLpFilter()
{
    // The tree holds a plain pointer to this listener, so it has to be taken out before the object
    // goes. An attached filter must therefore be destroyed while its tree still exists.
    removeListeners();
}

void HpLpFilter::removeListeners()
{
    if (tree == nullptr)
        return;

    for (auto* suffix : { suffixHpfFreq, suffixLpfFreq, suffixFilterQ, suffixEnabled })
        tree->removeParameterListener (prefix + suffix, this);
}

void HpLpFilter::attach (juce::AudioProcessorValueTreeState* newTree, const juce::String& newPrefix)
{
    // Has to come before the two assignments: removal needs the old tree and the old prefix to
    // find the earlier registrations.
    removeListeners();
    tree = newTree;
    prefix = newPrefix;

    // The full ids, built once here: parameterChanged compares with them without building strings.
    hpId = prefix + suffixHpfFreq;
    lpId = prefix + suffixLpfFreq;
    qId = prefix + suffixFilterQ;
    enabledId = prefix + suffixEnabled;

    // Attaching to null is a plain detach: the listeners are gone and the records keep their last
    // values.
    if (tree == nullptr)
        return;

    // Registered before the current values are read below, so a change made in between still
    // arrives through parameterChanged. The ids above must be complete by then, because a callback
    // can come at once.
    for (auto* suffix : { suffixHpfFreq, suffixLpfFreq, suffixFilterQ, suffixEnabled })
        tree->addParameterListener (prefix + suffix, this);

    const std::pair<const char*, ModulatedParameter*> records[] = { { suffixHpfFreq, &highPassHz },
                                                                    { suffixLpfFreq, &lowPassHz },
                                                                    { suffixFilterQ, &q } };
    for (auto& [suffix, record] : records)
    {
        const auto id = prefix + suffix;

        // An id the tree does not know gives null here, and the record then keeps the value it
        // already had.
        if (auto* raw = tree->getRawParameterValue (id))
            record->setRawValue (raw->load());

        record->attach (tree, id);
    }

    if (auto* raw = tree->getRawParameterValue (prefix + suffixEnabled))
        fader.setDesiredState (raw->load() > 0.5f);
}

float HpLpFilter::limitCutoff (float hz, double rate) noexcept
{
    // Example: at 44100 Hz the limit is 21609 Hz, so a 20000 Hz low-pass is untouched; at 32000 Hz
    // it is 15680 Hz and the same setting is lowered to that.
    return juce::jmin (hz, (float) (rate * 0.49));
}

void HpLpFilter::prepare (double newSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    preparedChannels = juce::jmax (1, numChannels);
    fader.prepare (maximumBlockSize);

    highPassHz.prepare (sampleRate, rampSeconds);
    lowPassHz.prepare (sampleRate, rampSeconds);
    q.prepare (sampleRate, rampSeconds);

    clearSections();
    // No positive cut-off or Q equals -1, so the call below computes both coefficient sets.
    // Without this, unchanged settings would keep coefficients made for the previous sample rate.
    currentHp = currentLp = currentQ = -1.0f;
    setSections (highPassHz.getModulatedValue(), lowPassHz.getModulatedValue(), q.getModulatedValue());
}

void HpLpFilter::setSections (float hp, float lp, float resonance) noexcept
{
    // Limited before the comparison, so at 44100 Hz a move from 21700 to 22000 Hz gives 21609 both
    // times and costs no recalculation.
    hp = limitCutoff (hp, sampleRate);
    lp = limitCutoff (lp, sampleRate);

    // The framework's state-variable filter takes the damping as 1 / Q in double, rounded to float.
    const auto r2 = static_cast<float> (1.0 / resonance);

    // Q is shared, so changing it renews both pairs, while a cut-off renews just its own. Exact
    // comparison is enough: a settled ramp gives the same float again.
    if (hp != currentHp || resonance != currentQ)
        highPassCoefficients.set (hp, r2, sampleRate);

    if (lp != currentLp || resonance != currentQ)
        lowPassCoefficients.set (lp, r2, sampleRate);

    currentHp = hp;
    currentLp = lp;
    currentQ = resonance;
}

void HpLpFilter::clearSections() noexcept
{
    for (auto& section : sections)
        for (auto& channel : section)
            channel.clear();
}

float HpLpFilter::processSections (float x, int ch) noexcept
{
    const auto y = sections[highPass2][ch].process<true> (sections[highPass1][ch].process<true> (x, highPassCoefficients), highPassCoefficients);
    return sections[lowPass2][ch].process<false> (sections[lowPass1][ch].process<false> (y, lowPassCoefficients), lowPassCoefficients);
}

void HpLpFilter::processChannelPair (float* left, float* right, int numSamples) noexcept
{
    // Both channels in one loop: their chains of sections do not depend on each other, so the
    // processor overlaps them.
    auto hp1L = sections[highPass1][0], hp2L = sections[highPass2][0], lp1L = sections[lowPass1][0], lp2L = sections[lowPass2][0];
    auto hp1R = sections[highPass1][1], hp2R = sections[highPass2][1], lp1R = sections[lowPass1][1], lp2R = sections[lowPass2][1];
    const auto hc = highPassCoefficients, lc = lowPassCoefficients;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto yL = hp2L.process<true> (hp1L.process<true> (left[i], hc), hc);
        const auto yR = hp2R.process<true> (hp1R.process<true> (right[i], hc), hc);
        left[i] = lp2L.process<false> (lp1L.process<false> (yL, lc), lc);
        right[i] = lp2R.process<false> (lp1R.process<false> (yR, lc), lc);
    }

    // The loop worked on copies; without writing them back the next block would resume from old
    // filter memory and click at the boundary.
    sections[highPass1][0] = hp1L;
    sections[highPass2][0] = hp2L;
    sections[lowPass1][0] = lp1L;
    sections[lowPass2][0] = lp2L;
    sections[highPass1][1] = hp1R;
    sections[highPass2][1] = hp2R;
    sections[lowPass1][1] = lp1R;
    sections[lowPass2][1] = lp2R;
}

void HpLpFilter::processChannel (float* data, int ch, int numSamples) noexcept
{
    // The four sections' state stays in registers for the block.
    auto hp1 = sections[highPass1][ch], hp2 = sections[highPass2][ch];
    auto lp1 = sections[lowPass1][ch], lp2 = sections[lowPass2][ch];
    const auto hc = highPassCoefficients, lc = lowPassCoefficients;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto y = hp2.process<true> (hp1.process<true> (data[i], hc), hc);
        data[i] = lp2.process<false> (lp1.process<false> (y, lc), lc);
    }

    sections[highPass1][ch] = hp1;
    sections[highPass2][ch] = hp2;
    sections[lowPass1][ch] = lp1;
    sections[lowPass2][ch] = lp2;
}

// Shared by the mono and stereo entry points, which pass one or two channels. The order matters:
// the fader sees the input before it is overwritten, and the coefficients are set before any
// sample is filtered.
void HpLpFilter::processBlock (float* const* channels, int numChannels, int numSamples) noexcept
{
    auto* left = channels[0];
    auto* right = numChannels > 1 ? channels[1] : nullptr;

    // When the fader declines the block, the ramps, meters and filter memories all stay where they
    // were.
    if (! fader.prepareBlock (left, numSamples, right))
        return;

    // Read once, so that input and output peaks belong to the same block even if the panel
    // switches the meters meanwhile.
    const bool metering = meterEnabled.load (std::memory_order_relaxed);

    // The sections feed their state back, so a single NaN would stay in them and spoil all later
    // output.
    for (int ch = 0; ch < numChannels; ++ch)
        replaceNonFinite (channels[ch], numSamples);

    if (metering)
        inputPeak.store (peakOfChannels (left, right, numSamples), std::memory_order_relaxed);

    // One set of coefficients serves the whole block. At 48000 Hz the 0.02 s ramp lasts 960
    // samples, so blocks of 480 cross it in two updates.
    const auto hp = highPassHz.skip (numSamples);
    const auto lp = lowPassHz.skip (numSamples);
    const auto qv = q.skip (numSamples);
    setSections (hp, lp, qv);

    if (numChannels == 2)
        processChannelPair (channels[0], channels[1], numSamples);
    else
        processChannel (channels[0], 0, numSamples);

    // Taken before the mix, so the meter shows the filter's own output even during a fade.
    if (metering)
        outputPeak.store (peakOfChannels (left, right, numSamples), std::memory_order_relaxed);

    fader.mixWithDry (left, numSamples, right);
}

void HpLpFilter::processStereo (float* left, float* right, int numSamples) noexcept
{
    jassert (preparedChannels >= 2);

    // The assertion vanishes in release builds; there the buffers are returned unfiltered.
    if (preparedChannels < 2)
        return;

    float* channels[] = { left, right };
    processBlock (channels, 2, numSamples);
}

void HpLpFilter::processMono (float* samples, int numSamples) noexcept
{
    float* channels[] = { samples };
    processBlock (channels, 1, numSamples);
}

float HpLpFilter::processSample (float x) noexcept
{
    // Switching off takes effect on the very next sample, with ramps and filter memories frozen
    // until it is on again.
    if (! fader.getDesiredState())
        return x;

    // Answers silence without touching the ramps or the sections, which keeps the bad value out of
    // their memory.
    if (isNonFiniteSample (x))
        return 0.0f;

    const auto hp = highPassHz.getNextValue();
    const auto lp = lowPassHz.getNextValue();
    const auto qv = q.getNextValue();
    setSections (hp, lp, qv);

    return processSections (x, 0);
}

// Just stores the value; coefficients are left to the processing calls, so they are not rewritten
// while a block is using them.
void HpLpFilter::parameterChanged (const juce::String& id, float value)
{
    if (id == hpId)             highPassHz.setRawValue (value);
    else if (id == lpId)        lowPassHz.setRawValue (value);
    else if (id == qId)         q.setRawValue (value);
    else if (id == enabledId)   fader.setDesiredState (value > 0.5f);
}

void HpLpFilter::setValues (float highPass, float lowPass, float newQ) noexcept
{
    highPassHz.setRawValue (highPass);
    lowPassHz.setRawValue (lowPass);
    q.setRawValue (newQ);
}

void HpLpFilter::setEnabled (bool on) noexcept
{
    fader.setDesiredState (on);
}

void HpLpFilter::reset() noexcept
{
    // The coefficients are not rebuilt here. The next processing call compares the settled values
    // with the last ones used and renews what differs.
    clearSections();

    // Re-preparing a record keeps its ramp length and settles it at the modulated value.
    highPassHz.prepare (sampleRate, rampSeconds);
    lowPassHz.prepare (sampleRate, rampSeconds);
    q.prepare (sampleRate, rampSeconds);
}

void HpLpFilter::hardReset() noexcept
{
    clearSections();

    // The same numbers as the records' initialisers in the class, so a change to one set belongs
    // in the other too.
    setValues (20.0f, 20000.0f, 0.707f);
    setEnabled (false);
}

} // namespace bo::dsp
