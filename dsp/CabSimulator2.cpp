#include "CabSimulator2.h"

#include "SampleGuards.h"
#include "blocks/ParameterIds.h"

#include <juce_dsp/juce_dsp.h>

namespace bo::dsp
{

namespace
{
    namespace id = bo::ids::cabinet;

    /** The peak bands' ids, built once: "cabPeak" + band + "Freq", "Gain", "Q" for bands 1 to 9,
        so a parameter change compares with them without building strings. */
    const std::array<juce::String, 3 * CabSimulator2::numPeakBands>& peakIds()
    {
        static const auto list = []
        {
            std::array<juce::String, 3 * CabSimulator2::numPeakBands> l;

            for (int b = 1; b <= CabSimulator2::numPeakBands; ++b)
            {
                l[(size_t) (3 * (b - 1))] = id::peakFreq (b);
                l[(size_t) (3 * (b - 1) + 1)] = id::peakGain (b);
                l[(size_t) (3 * (b - 1) + 2)] = id::peakQ (b);
            }

            return l;
        }();

        return list;
    }

    constexpr float frequencyRamp = 0.02f;
    constexpr float otherRamp = 0.006f;

    constexpr float defaultPeakFreq[] = { 220, 400, 500, 800, 1200, 1500, 1600, 2300, 3200 };
    constexpr float defaultPeakGain[] = { -3, -2, -3.4f, -2.4f, -6, -6, -3, 5, 4 };
    constexpr float defaultPeakQ[]    = { 5, 1, 4, 5, 6, 6.6f, 2, 4, 3 };

    float dbToGain (float db) noexcept { return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f); }

    // The cookbook designs need a gain factor above 0 and a frequency below half the rate.
    float designGain (float db) noexcept          { return juce::jmax (1.0e-15f, dbToGain (db)); }
    float designFrequency (float hz, double rate) noexcept { return juce::jlimit (2.0f, (float) (rate * 0.499), hz); }

    /** One section of the chain as the block runs it: its coefficients and its state for each
        channel (the second unused for a mono block). */
    struct ChainLink
    {
        const BiquadCoefficients* coefficients;
        BiquadState* state[2];
    };

    /** Runs G consecutive sections of the chain over a block of C channels in one loop over the
        samples: each sample passes through all G sections before the next one starts. A section's
        recursion waits on its own previous output, so running one section over the whole block
        leaves the processor idle most of the time; with G sections and both channels in one
        loop it has 2 G independent recursions to overlap. Every section does exactly the
        arithmetic of BiquadState::processBlock, snap to zero at the end included, so the
        output is the same to the bit. */
    template <int G, int C>
    void runLinks (const ChainLink* links, float* const* channels, int numSamples) noexcept
    {
        float b0[G], b1[G], b2[G], a1[G], a2[G], z1[C][G], z2[C][G];

        for (int g = 0; g < G; ++g)
        {
            const auto& k = *links[g].coefficients;
            b0[g] = k.b0; b1[g] = k.b1; b2[g] = k.b2; a1[g] = k.a1; a2[g] = k.a2;

            for (int ch = 0; ch < C; ++ch)
            {
                z1[ch][g] = links[g].state[ch]->s1;
                z2[ch][g] = links[g].state[ch]->s2;
            }
        }

        float* data[C];

        for (int ch = 0; ch < C; ++ch)
            data[ch] = channels[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            for (int ch = 0; ch < C; ++ch)
            {
                auto x = data[ch][i];

                for (int g = 0; g < G; ++g)
                {
                    const auto y = b0[g] * x + z1[ch][g];
                    z1[ch][g] = b1[g] * x - a1[g] * y + z2[ch][g];
                    z2[ch][g] = b2[g] * x - a2[g] * y;
                    x = y;
                }

                data[ch][i] = x;
            }
        }

        for (int g = 0; g < G; ++g)
        {
            for (int ch = 0; ch < C; ++ch)
            {
                auto& s = *links[g].state[ch];
                s.s1 = z1[ch][g];
                s.s2 = z2[ch][g];
                s.snapToZero();
            }
        }
    }

    /** The whole chain, three sections at a time (more leave too few registers). */
    template <int C>
    void runChain (const ChainLink* links, int count, float* const* channels, int numSamples) noexcept
    {
        int k = 0;

        for (; k + 3 <= count; k += 3)
            runLinks<3, C> (links + k, channels, numSamples);

        switch (count - k)
        {
            case 3: runLinks<3, C> (links + k, channels, numSamples); break;
            case 2: runLinks<2, C> (links + k, channels, numSamples); break;
            case 1: runLinks<1, C> (links + k, channels, numSamples); break;
            default: break;
        }
    }
}

using Coeffs = juce::dsp::IIR::ArrayCoefficients<float>;

CabSimulator2::CabSimulator2()
{
    for (int b = 0; b < numPeakBands; ++b)
    {
        peakFreq[(size_t) b].setRawValue (defaultPeakFreq[b]);
        peakGain[(size_t) b].setRawValue (defaultPeakGain[b]);
        peakQ[(size_t) b].setRawValue (defaultPeakQ[b]);
    }

    transitionFade.setAudioThreadAction ([this] { reset(); });
}

CabSimulator2::~CabSimulator2()
{
    removeListeners();
}

int CabSimulator2::sectionCountForChoice (float choice) noexcept
{
    static constexpr int counts[] = { 1, 2, 4, 8 };
    return counts[juce::jlimit (0, 3, (int) choice)];
}

//==================================================================================================
void CabSimulator2::removeListeners()
{
    if (tree == nullptr)
        return;

    for (auto* p : { id::enabled, id::hpFreq, id::hpQ, id::hpCascade, id::lowShelfFreq, id::lowShelfGain, id::lowShelfQ })
        tree->removeParameterListener (p, this);

    for (int b = 1; b <= numPeakBands; ++b)
        for (const auto& p : { id::peakFreq (b), id::peakGain (b), id::peakQ (b) })
            tree->removeParameterListener (p, this);

    for (auto* p : { id::highShelfFreq, id::highShelfGain, id::highShelfQ, id::lpFreq, id::lpQ, id::lpCascade, id::volume })
        tree->removeParameterListener (p, this);
}

void CabSimulator2::attach (juce::AudioProcessorValueTreeState* newTree)
{
    peakIds(); // built here, never first on the audio thread
    removeListeners();
    tree = newTree;

    if (tree == nullptr)
        return;

    std::vector<std::pair<juce::String, ModulatedParameter*>> records {
        { id::hpFreq, &hpFreq }, { id::hpQ, &hpQ },
        { id::lowShelfFreq, &lowShelfFreq }, { id::lowShelfGain, &lowShelfGain }, { id::lowShelfQ, &lowShelfQ } };

    for (int b = 0; b < numPeakBands; ++b)
    {
        records.push_back ({ id::peakFreq (b + 1), &peakFreq[(size_t) b] });
        records.push_back ({ id::peakGain (b + 1), &peakGain[(size_t) b] });
        records.push_back ({ id::peakQ (b + 1), &peakQ[(size_t) b] });
    }

    records.push_back ({ id::highShelfFreq, &highShelfFreq });
    records.push_back ({ id::highShelfGain, &highShelfGain });
    records.push_back ({ id::highShelfQ, &highShelfQ });
    records.push_back ({ id::lpFreq, &lpFreq });
    records.push_back ({ id::lpQ, &lpQ });
    records.push_back ({ id::volume, &volume });

    for (auto* p : { id::enabled, id::hpCascade, id::lpCascade })
        tree->addParameterListener (p, this);

    for (auto& record : records)
        tree->addParameterListener (record.first, this);

    pullAndBind (*tree, records);

    if (auto* raw = tree->getRawParameterValue (id::enabled))
        fader.setDesiredState (raw->load() > 0.5f);

    if (auto* raw = tree->getRawParameterValue (id::hpCascade))
        highPassCount.store (sectionCountForChoice (raw->load()));

    if (auto* raw = tree->getRawParameterValue (id::lpCascade))
        lowPassCount.store (sectionCountForChoice (raw->load()));

    updateAll (0);
}

void CabSimulator2::parameterChanged (const juce::String& paramId, float value)
{
    // Only values are stored here; the audio thread designs the sections from them at its next
    // block, so coefficients are never written while it filters with them.
    if (paramId == id::enabled)            fader.setDesiredState (value > 0.5f);
    else if (paramId == id::hpFreq)        hpFreq.setRawValue (value);
    else if (paramId == id::hpQ)           hpQ.setRawValue (value);
    else if (paramId == id::hpCascade)     highPassCount.store (sectionCountForChoice (value));
    else if (paramId == id::lowShelfFreq)  lowShelfFreq.setRawValue (value);
    else if (paramId == id::lowShelfGain)  lowShelfGain.setRawValue (value);
    else if (paramId == id::lowShelfQ)     lowShelfQ.setRawValue (value);
    else if (paramId == id::highShelfFreq) highShelfFreq.setRawValue (value);
    else if (paramId == id::highShelfGain) highShelfGain.setRawValue (value);
    else if (paramId == id::highShelfQ)    highShelfQ.setRawValue (value);
    else if (paramId == id::lpFreq)        lpFreq.setRawValue (value);
    else if (paramId == id::lpQ)           lpQ.setRawValue (value);
    else if (paramId == id::lpCascade)     lowPassCount.store (sectionCountForChoice (value));
    else if (paramId == id::volume)        volume.setRawValue (value);
    else
    {
        const auto& ids = peakIds();

        for (size_t k = 0; k < ids.size(); ++k)
        {
            if (paramId == ids[k])
            {
                auto& records = k % 3 == 0 ? peakFreq : (k % 3 == 1 ? peakGain : peakQ);
                records[k / 3].setRawValue (value);
                return;
            }
        }
    }
}

//==================================================================================================
void CabSimulator2::updateCascade (CascadeSection& section, ModulatedParameter& freq, ModulatedParameter& q, bool isHighPass, int n) noexcept
{
    const std::array<float, 2> v { designFrequency (valueOf (freq, n), sampleRate), valueOf (q, n) };

    if (v != section.designed)
    {
        section.coefficients.set (isHighPass ? Coeffs::makeHighPass (sampleRate, v[0], v[1])
                                             : Coeffs::makeLowPass (sampleRate, v[0], v[1]));
        section.designed = v;
    }
}

void CabSimulator2::updateSection (Section& section, ModulatedParameter& freq, ModulatedParameter& gain, ModulatedParameter& q,
                                   Design design, int n) noexcept
{
    const std::array<float, 3> v { designFrequency (valueOf (freq, n), sampleRate), valueOf (gain, n), valueOf (q, n) };

    if (v != section.designed)
    {
        section.coefficients.set (design (sampleRate, v[0], v[2], designGain (v[1])));
        section.designed = v;
    }
}

void CabSimulator2::updateAll (int n) noexcept
{
    updateCascade (highPass, hpFreq, hpQ, true, n);
    updateSection (lowShelf, lowShelfFreq, lowShelfGain, lowShelfQ, &Coeffs::makeLowShelf, n);

    for (size_t b = 0; b < numPeakBands; ++b)
        updateSection (peaks[b], peakFreq[b], peakGain[b], peakQ[b], &Coeffs::makePeakFilter, n);

    updateSection (highShelf, highShelfFreq, highShelfGain, highShelfQ, &Coeffs::makeHighShelf, n);
    updateCascade (lowPass, lpFreq, lpQ, false, n);
}

//==================================================================================================
void CabSimulator2::prepare (double newSampleRate, int maximumBlockSize, int)
{
    fader.prepare (maximumBlockSize);
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    for (auto* p : { &hpFreq, &lowShelfFreq, &highShelfFreq, &lpFreq })
        p->prepare (sampleRate, frequencyRamp);

    for (auto& p : peakFreq)
        p.prepare (sampleRate, frequencyRamp);

    for (auto* p : { &hpQ, &lowShelfGain, &lowShelfQ, &highShelfGain, &highShelfQ, &lpQ, &volume })
        p->prepare (sampleRate, otherRamp);

    for (size_t b = 0; b < numPeakBands; ++b)
    {
        peakGain[b].prepare (sampleRate, otherRamp);
        peakQ[b].prepare (sampleRate, otherRamp);
    }

    // A new rate invalidates every design.
    highPass.designed = lowPass.designed = { -1.0f, -1.0f };
    lowShelf.designed = highShelf.designed = { -1.0f, -1.0f, -1.0f };

    for (auto& p : peaks)
        p.designed = { -1.0f, -1.0f, -1.0f };

    updateAll (0);
    volumeGain = dbToGain (volume.getModulatedValue());
    reset();
}

void CabSimulator2::reset() noexcept
{
    for (auto* c : { &highPass, &lowPass })
        for (auto& sections : c->state)
            for (auto& s : sections)
                s.clear();

    for (auto* sec : { &lowShelf, &highShelf })
        for (auto& s : sec->state)
            s.clear();

    for (auto& p : peaks)
        for (auto& s : p.state)
            s.clear();
}

//==================================================================================================
void CabSimulator2::processBlock (float* const* channels, int numChannels, int numSamples) noexcept
{
    auto* left = channels[0];
    auto* right = numChannels > 1 ? channels[1] : nullptr;

    if (! fader.prepareBlock (left, numSamples, right))
        return;

    // One infinite or NaN sample would stay in the filter states for good.
    for (int ch = 0; ch < numChannels; ++ch)
        replaceNonFinite (channels[ch], numSamples);

    const bool metering = meterEnabled.load (std::memory_order_relaxed);

    if (metering)
        inputPeak.store (peakOfChannels (left, right, numSamples), std::memory_order_relaxed);

    updateAll (numSamples);

    const auto hpCount = highPassCount.load (std::memory_order_relaxed);
    const auto lpCount = lowPassCount.load (std::memory_order_relaxed);

    // The chain in order: high-pass cascade, low shelf, peaks, high shelf, low-pass cascade.
    std::array<ChainLink, 2 * maximumCascade + numPeakBands + 2> links;
    int count = 0;
    const auto add = [&] (const BiquadCoefficients& k, std::array<BiquadState, 2>& states)
    {
        links[(size_t) count++] = { &k, { &states[0], &states[1] } };
    };

    for (int k = 0; k < hpCount; ++k)
        add (highPass.coefficients, highPass.state[(size_t) k]);

    add (lowShelf.coefficients, lowShelf.state);

    for (auto& p : peaks)
        add (p.coefficients, p.state);

    add (highShelf.coefficients, highShelf.state);

    for (int k = 0; k < lpCount; ++k)
        add (lowPass.coefficients, lowPass.state[(size_t) k]);

    if (numChannels > 1)
        runChain<2> (links.data(), count, channels, numSamples);
    else
        runChain<1> (links.data(), count, channels, numSamples);

    // The volume ramp's value at the end of the block; the gain moves linearly towards it across
    // the block so that a volume change is not a step at the block boundary.
    const auto target = dbToGain (volume.skip (numSamples));
    const auto start = volumeGain;
    const auto step = (target - start) / (float) numSamples;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = channels[ch];

        if (target == start)
            juce::FloatVectorOperations::multiply (data, target, numSamples);
        else
            for (int i = 0; i < numSamples; ++i)
                data[i] *= start + step * (float) (i + 1);
    }

    volumeGain = target;

    if (metering)
        outputPeak.store (peakOfChannels (left, right, numSamples), std::memory_order_relaxed);

    fader.mixWithDry (left, numSamples, right);
    transitionFade.process (left, numSamples, right);
}

void CabSimulator2::processStereo (float* left, float* right, int numSamples) noexcept
{
    float* channels[] = { left, right };
    processBlock (channels, 2, numSamples);
}

void CabSimulator2::processMono (float* samples, int numSamples) noexcept
{
    float* channels[] = { samples };
    processBlock (channels, 1, numSamples);
}

} // namespace bo::dsp
