/*
 * Splits the signal into three bands, drives each through a soft clipper and a curve waveshaper in
 * parallel, blends in the clean band, and sums the result through a 20 Hz high-pass. processBlock
 * leads each block: it takes over a pending oversampling factor, delays the dry reference, asks
 * the fader whether work is needed, fixes the block's values, splits, and runs the oversampled or
 * the base-rate path. Both paths share the crossovers, parameter ramps and per-band state.
 * Parameter callbacks store targets, and the audio side turns them into coefficients and drives.
 * prepare must come first, because it allocates the working buffers.
 */
#include "MultibandSaturator.h"

#include "SampleGuards.h"
#include "VectorVersions.h"
#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace
{
    namespace id
    {
        namespace s = bo::ids::saturator;
        constexpr const char* lowMidSplit  = s::lowMidSplit;
        constexpr const char* midHighSplit = s::midHighSplit;
        // The order in each array is the band index used throughout, so these entries must stay in
        // step with the low, mid and high buffers.
        constexpr const char* asymmetry[]  = { s::lowPreAsymmetry, s::midPreAsymmetry, s::highPreAsymmetry };
        constexpr const char* saturation[] = { s::lowSaturation, s::midSaturation, s::highSaturation };
        constexpr const char* wet[]        = { s::lowWet, s::midWet, s::highWet };
        constexpr const char* dry[]        = { s::lowDry, s::midDry, s::highDry };
        constexpr const char* satMix       = s::satMix;
        constexpr const char* wsMix        = s::wsMix;
        constexpr const char* b            = s::b;
        constexpr const char* enabled      = s::enabled;
    }

    constexpr float slowRamp = 0.02f;  // wets and path mixes
    constexpr float fastRamp = 0.006f; // everything else

    // The lower bound keeps the clipper's divisor above zero: with B = 0.01 a silent input gives 0
    // / 0.1, where B = 0 would give 0 / 0.
    float limitB (float b) noexcept { return juce::jlimit (0.01f, 99.0f, b); }

    // Asymmetry scales one half-wave differently from the other, which adds a constant offset;
    // this second-order Butterworth high-pass removes it. The rate must be the one the filter runs
    // at, so the oversampled bands get a design of their own.
    std::array<float, 6> highPass20Hz (double rate)
    {
        return juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (rate, 20.0f, 0.70710678f);
    }
}

//==================================================================================================
void SaturatorBand::prepare (double rate, int) noexcept
{
    highPass.set (highPass20Hz (rate));
    clearState();
}

// Clears signal memory only. Drive and makeup stay, since the next block ramps from them.
void SaturatorBand::clearState() noexcept
{
    for (auto& s : highPassState)
        s.clear();

    previousDriven.fill (0.0f);
}

//==================================================================================================
MultibandSaturator::MultibandSaturator()
{
    // These values hold until attach takes over those of a parameter tree.
    for (int b = 0; b < numBands; ++b)
    {
        asymmetry[(size_t) b].setRawValue (0.5f);
        saturation[(size_t) b].setRawValue (0.0f);
        wet[(size_t) b].setRawValue (1.0f);
        dry[(size_t) b].setRawValue (0.0f);
    }

    // reset runs on the audio thread through this action, so it must stay free of allocation and
    // waiting.
    transitionFade.setAudioThreadAction ([this] { reset(); });
    latencyForFactor (0); // builds the latency table here, never on the audio thread

    bool changed;
    // Fetched here so the pointer is set before the first block uses it.
    audioCurve = &curve.getCurveForAudio (changed);
}

MultibandSaturator::~MultibandSaturator()
{
    // The tree holds a plain pointer to this listener, so it has to be removed before the object
    // goes, and the tree must still exist at this point.
    removeListeners();
}

// factor is an exponent: 1 stands for twice the rate and 4 for sixteen times. The table is built
// on the first call, which allocates; later calls just look it up.
int MultibandSaturator::latencyForFactor (int factor) noexcept
{
    // The oversamplers add an extra fractional delay so that their latency is a whole number of
    // samples; the table holds that number per factor, measured once from the same design.
    static const std::array<int, 5> table = []
    {
        // Zero-initialised, so entry 0, no oversampling, reports no latency.
        std::array<int, 5> t {};

        for (int f = 1; f <= 4; ++f)
        {
            juce::dsp::Oversampling<float> os (2, (size_t) f, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
            os.initProcessing (1);
            t[(size_t) f] = (int) std::lround (os.getLatencyInSamples());
            jassert (t[(size_t) f] < 16); // the compensation delays hold up to 15 samples
        }

        return t;
    }();

    return table[(size_t) juce::jlimit (0, 4, factor)];
}

// A requested factor counts at once, before the audio thread has taken it over; -1 means none is
// waiting.
int MultibandSaturator::getLatencySamples() const noexcept
{
    const auto pending = pendingFactor.load (std::memory_order_relaxed);
    return latencyForFactor (pending >= 0 ? pending : factorInEffect.load());
}

void MultibandSaturator::setOversamplingFactor (int factor) noexcept
{
    factor = juce::jlimit (0, 4, factor);
    // Asking for the factor in effect withdraws an earlier request. With 2 in effect, a call with
    // 3 leaves 3 pending, and a following call with 2 puts it back to -1.
    pendingFactor.store (factor != factorInEffect ? factor : -1, std::memory_order_relaxed);
}

void MultibandSaturator::setAntiAliasing (bool on) noexcept
{
    // The flags are sampled once per block in prepareBlockValues, so a switch takes effect at a
    // block boundary.
    for (auto& band : bands)
        band.antiAliasing.store (on, std::memory_order_relaxed);
}

//==================================================================================================
void MultibandSaturator::removeListeners()
{
    if (tree == nullptr)
        return;

    tree->removeParameterListener (id::lowMidSplit, this);
    tree->removeParameterListener (id::midHighSplit, this);

    for (int b = 0; b < numBands; ++b)
        for (auto* p : { id::asymmetry[b], id::saturation[b], id::wet[b], id::dry[b] })
            tree->removeParameterListener (p, this);

    for (auto* p : { id::satMix, id::wsMix, id::b, id::enabled })
        tree->removeParameterListener (p, this);
}

void MultibandSaturator::attach (juce::AudioProcessorValueTreeState* newTree)
{
    // Must come before tree is overwritten, because it unregisters from the tree stored there.
    // Passing null therefore just detaches.
    removeListeners();
    tree = newTree;

    if (tree == nullptr)
        return;

    // One table pairs each id with its parameter object and serves both the registration and the
    // binding, so the two cannot drift apart. The enabled switch is left out because it drives the
    // fader and has no ModulatedParameter.
    std::vector<std::pair<const char*, ModulatedParameter*>> records { { id::lowMidSplit, &split1 }, { id::midHighSplit, &split2 } };

    for (size_t b = 0; b < numBands; ++b)
    {
        records.push_back ({ id::asymmetry[b], &asymmetry[b] });
        records.push_back ({ id::saturation[b], &saturation[b] });
        records.push_back ({ id::wet[b], &wet[b] });
        records.push_back ({ id::dry[b], &dry[b] });
    }

    records.push_back ({ id::satMix, &satMix });
    records.push_back ({ id::wsMix, &wsMix });
    records.push_back ({ id::b, &shapeB });

    for (auto& r : records)
        tree->addParameterListener (r.first, this);

    tree->addParameterListener (id::enabled, this);

    // Listeners are already registered here, so a change made while the values are taken over
    // still reaches parameterChanged.
    pullAndBind (*tree, records);

    if (auto* raw = tree->getRawParameterValue (id::enabled))
        fader.setDesiredState (raw->load() > 0.5f);

    if (auto* raw = tree->getRawParameterValue (id::b))
        for (auto& band : bands)
            band.b.store (limitB (raw->load()), std::memory_order_relaxed);

    updateCrossovers();
}

// Stores new targets and returns; crossover coefficients, drive and makeup are worked out from
// them at the next block in prepareBlockValues. A new parameter needs an entry here, in attach and
// in removeListeners.
void MultibandSaturator::parameterChanged (const juce::String& paramId, float value)
{
    if (paramId == id::lowMidSplit)  { split1.setRawValue (value); return; }
    if (paramId == id::midHighSplit) { split2.setRawValue (value); return; }

    for (size_t b = 0; b < numBands; ++b)
    {
        if (paramId == id::asymmetry[b])  { asymmetry[b].setRawValue (value); return; }
        if (paramId == id::saturation[b]) { saturation[b].setRawValue (value); return; }
        if (paramId == id::wet[b])        { wet[b].setRawValue (value); return; }
        if (paramId == id::dry[b])        { dry[b].setRawValue (value); return; }
    }

    if (paramId == id::enabled)     { fader.setDesiredState (value > 0.5f); return; }
    if (paramId == id::satMix)      { satMix.setRawValue (value); return; }
    if (paramId == id::wsMix)       { wsMix.setRawValue (value); return; }

    if (paramId == id::b)
    {
        shapeB.setRawValue (value);

        for (auto& band : bands)
            band.b.store (limitB (value), std::memory_order_relaxed);
    }
}

//==================================================================================================
void MultibandSaturator::prepare (double newSampleRate, int newMaximumBlockSize, int channels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    maximumBlockSize = juce::jmax (1, newMaximumBlockSize);
    numChannels = juce::jlimit (1, 2, channels);

    // Everything that allocates happens here. Internal state is always sized for two channels,
    // so a mono preparation can still serve the two-channel entry.
    for (auto& c : crossovers)
        c.clear();

    // -1 matches no cutoff, so both splits are computed afresh. Without it, an unchanged frequency
    // would keep the coefficients of the previous sample rate.
    appliedSplit1 = appliedSplit2 = -1.0f;
    updateCrossovers();

    outputHighPass.set (highPass20Hz (sampleRate));
    // Each band's own high-pass is designed for the oversampled rate, so the base-rate path needs
    // this separate copy.
    baseRateBandHighPass = outputHighPass;

    for (size_t b = 0; b < numBands; ++b)
    {
        bandBuffers[b].setSize (2, maximumBlockSize, false, false, true);
        dryCopies[b].setSize (2, maximumBlockSize, false, false, true);
    }

    delayedInput.setSize (2, maximumBlockSize, false, false, true);

    // A pending factor is taken over here rather than on the audio thread.
    const auto pending = pendingFactor.exchange (-1);
    // With nothing pending, the factor in effect is applied again, since the sample rate or block
    // size may have changed.
    applyFactor (pending >= 0 ? pending : factorInEffect.load());
}

void MultibandSaturator::applyFactor (int factor) noexcept
{
    // The whole sound state restarts for the new factor; nothing here allocates, so this may run
    // on the audio thread when the oversampling setting changes.
    factorInEffect = factor;
    fader.prepare (maximumBlockSize);

    if (factor > 0)
        oversampler.setFactor (factor);

    // For example, 48000 Hz with factor 3 runs the band filters at 384000 Hz. The parameter ramps
    // below stay on the base rate, because they are stepped once per output frame or skipped by
    // whole blocks of them.
    const auto bandRate = sampleRate * (double) (1 << factor);

    for (auto& band : bands)
        band.prepare (bandRate, 2);

    for (size_t b = 0; b < numBands; ++b)
    {
        wet[b].prepare (sampleRate, slowRamp);
        asymmetry[b].prepare (sampleRate, fastRamp);
        dry[b].prepare (sampleRate, fastRamp);
        saturation[b].prepare (sampleRate, fastRamp);
    }

    satMix.prepare (sampleRate, slowRamp);
    wsMix.prepare (sampleRate, slowRamp);
    split1.prepare (sampleRate, fastRamp);
    split2.prepare (sampleRate, fastRamp);
    shapeB.prepare (sampleRate, fastRamp);

    for (size_t b = 0; b < numBands; ++b)
    {
        // Saturation is in decibels: 0 dB gives drive 1 and makeup 1, and 20 dB gives drive 10 and
        // makeup of about 0.352. Setting both here makes the next block ramp from the current
        // setting and not from an old one.
        const auto d = std::pow (10.0f, saturation[b].getModulatedValue() / 20.0f);
        bands[b].drive = d;
        bands[b].makeup = std::pow (d, -2.5f) * 0.65f + 0.35f;
    }

    reset();
}

// Empties each memory that still holds old signal: filters, oversampler, anti-aliasing states and
// delay lines. They have to go together, or wet and dry would restart with different pasts.
void MultibandSaturator::reset() noexcept
{
    for (auto& c : crossovers)
        c.clear();

    for (auto& s : outputHighPassState)
        s.clear();

    for (auto& band : bands)
        band.clearState();

    oversampler.reset();

    for (auto& bandStates : shaperStates)
        for (auto& s : bandStates)
            WaveshaperCurveModel::resetAdaaState (s);

    for (auto& d : inputDelay)
        d.clear();

    for (auto& bandDelays : dryBandDelay)
        for (auto& d : bandDelays)
            d.clear();

    for (auto& w : wet)
        w.prepare (sampleRate, slowRamp);

    satMix.prepare (sampleRate, slowRamp);
    wsMix.prepare (sampleRate, slowRamp);
}

void MultibandSaturator::updateCrossovers() noexcept
{
    // Keeps a cutoff just under half the sample rate, where the tangent in a TPT filter design
    // grows without bound. At 44100 Hz the limit is about 22006 Hz.
    const auto limit = 0.499f * (float) sampleRate;
    const auto s1 = juce::jmin (limit, split1.getModulatedValue());
    const auto s2 = juce::jmin (limit, split2.getModulatedValue());

    // Coefficients are recomputed only when the limited value moved, so calling this once per
    // block costs little while the splits rest.
    if (s1 != appliedSplit1)
    {
        split1Coefficients.set (s1, TptCoefficients::linkwitzRileyDamping(), sampleRate);
        appliedSplit1 = s1;
    }

    if (s2 != appliedSplit2)
    {
        split2Coefficients.set (s2, TptCoefficients::linkwitzRileyDamping(), sampleRate);
        appliedSplit2 = s2;
    }
}

//==================================================================================================
void MultibandSaturator::prepareBlockValues (BlockValues& v, int numSamples) noexcept
{
    // The newest complete curve; when it changed, the anti-aliasing memories take their integral
    // values from the new curve, so the first divided difference does not mix two curves.
    bool curveChanged = false;
    audioCurve = &curve.getCurveForAudio (curveChanged);

    // A state whose x1 is NaN holds no usable previous input, so it has no integral to refresh.
    if (curveChanged)
        for (auto& bandStates : shaperStates)
            for (auto& s : bandStates)
                if (! std::isnan (s.x1))
                    s.f1 = audioCurve->integralAt ((double) s.x1);

    // Splits and B follow their modulated values block by block.
    updateCrossovers();

    const auto b = limitB (shapeB.getModulatedValue());

    if (b != appliedB)
    {
        for (auto& band : bands)
            band.b.store (b, std::memory_order_relaxed);

        appliedB = b;
    }

    for (size_t k = 0; k < numBands; ++k)
    {
        // Advances the ramp by the whole block and uses one asymmetry value for all of it.
        v.asymmetry[k] = asymmetry[k].skip (numSamples);

        // Drive and makeup move linearly across the block from where the last block ended, so a
        // drive change is not a step at the block boundary.
        const auto d = std::pow (10.0f, saturation[k].getModulatedValue() / 20.0f);
        const auto g = std::pow (d, -2.5f) * 0.65f + 0.35f;
        v.driveStart[k] = bands[k].drive;
        // The step is the change over the whole block. Going from drive 1 to 2 stores start 1 and
        // step 1; the sample loops scale the step by a t that ends at 1, so the block finishes on
        // 2, where the next one starts.
        v.driveStep[k] = d - bands[k].drive;
        v.makeupStart[k] = bands[k].makeup;
        v.makeupStep[k] = g - bands[k].makeup;
        bands[k].drive = d;
        bands[k].makeup = g;
        v.bValue[k] = bands[k].b.load (std::memory_order_relaxed);
        v.clipAdaa[k] = bands[k].antiAliasing.load (std::memory_order_relaxed);
    }

    // One flag serves the shaper in all bands, taken from the low band; setAntiAliasing gives
    // every band the same value.
    v.shaperAdaa = v.clipAdaa[low];

    // A path whose mix stays at 0 for the whole block is skipped; its memories restart clean.
    auto silentForBlock = [] (ModulatedParameter& p) { return ! p.isSmoothing() && p.getCurrentValue() == 0.0f && p.getModulatedValue() == 0.0f; };
    // All three conditions matter: a mix that is at 0 now but has a nonzero target starts to ramp
    // in this block, so its path must already run.
    v.runClip = ! silentForBlock (satMix);
    v.runShaper = ! silentForBlock (wsMix);

    if (! v.runClip)
        for (auto& band : bands)
            band.clearState();

    if (! v.runShaper)
        for (auto& bandStates : shaperStates)
            for (auto& s : bandStates)
                WaveshaperCurveModel::resetAdaaState (s);
}

float MultibandSaturator::bandStep (int b, int ch, float u, float asym, float drive, float makeup,
                                    float ms, float mw, const BlockValues& v, const BiquadCoefficients& hp) noexcept
{
    if (asym >= 0.0f)
    {
        if (u < 0.0f)
            u *= 1.0f - asym;
    }
    else if (u >= 0.0f)
    {
        u *= 1.0f + asym;
    }

    auto& band = bands[(size_t) b];
    float out = 0.0f;

    if (v.runClip)
    {
        const auto bb = v.bValue[(size_t) b];
        // Filtered before the drive, so the offset left by the asymmetry is not amplified into the
        // clipper.
        const auto x = band.highPassState[(size_t) ch].process (hp, u) * drive;
        float clip;

        if (v.clipAdaa[(size_t) b])
        {
            // First-order ADAA of x / sqrt(x^2 + B), whose antiderivative is sqrt(x^2 + B):
            // (F(x) - F(p)) / (x - p) rewritten without the division by x - p.
            const auto p = band.previousDriven[(size_t) ch];
            band.previousDriven[(size_t) ch] = x;
            // With B = 1, p = 0 and x = 1 this gives 1 / (1 + 1.4142) = 0.4142, the same as F(1) -
            // F(0). When x equals p it falls back to the plain clip, so equal neighbours need no
            // special case.
            clip = (x + p) / (std::sqrt (p * p + bb) + std::sqrt (x * x + bb));
        }
        else
        {
            clip = x / std::sqrt (x * x + bb);
        }

        out = clip * makeup * ms;
    }

    if (v.runShaper)
    {
        // The shaper takes the signal from before the high-pass, with the same drive as the
        // clipper.
        const auto w = u * drive;
        const auto shaped = v.shaperAdaa ? audioCurve->processAdaa (w, shaperStates[(size_t) b][(size_t) ch])
                                         : audioCurve->lookup (w);
        out += shaped * makeup * mw;
    }

    return out;
}

void MultibandSaturator::splitBands (float* const* channels, int channelCount, int numSamples) noexcept
{
    // low = LP(split 1), high = HP(split 2), mid = LP(split 2) of HP(split 1); each fourth-order
    // filter is two sections, the second fed with the first's output of its own type.
    const auto c1 = split1Coefficients, c2 = split2Coefficients;

    const auto split = [&c1, &c2] (Crossovers& c, float x, float& lo, float& mi, float& hi)
    {
        // One section yields its low and high outputs together, so the first stage of split 1 is
        // shared by the low band and the rest. In the later calls, false picks the low output and
        // true the high one.
        const auto first = c.split1First.process (x, c1);
        lo = c.lowSecond.process<false> (first.low, c1);
        const auto midHigh = c.midHighSecond.process<true> (first.high, c1);
        hi = c.highSecond.process<true> (c.highFirst.process<true> (x, c2), c2);
        mi = c.midLowSecond.process<false> (c.midLowFirst.process<false> (midHigh, c2), c2);
    };

    float* lo[2], *mi[2], *hi[2];

    for (int ch = 0; ch < channelCount; ++ch)
    {
        lo[ch] = bandBuffers[low].getWritePointer (ch);
        mi[ch] = bandBuffers[mid].getWritePointer (ch);
        hi[ch] = bandBuffers[high].getWritePointer (ch);
    }

    if (channelCount == 2)
    {
        // Both channels in one loop with their sections in registers: the two channels' chains
        // do not depend on each other, so the processor overlaps them.
        auto left = crossovers[0], right = crossovers[1];

        for (int i = 0; i < numSamples; ++i)
        {
            split (left, channels[0][i], lo[0][i], mi[0][i], hi[0][i]);
            split (right, channels[1][i], lo[1][i], mi[1][i], hi[1][i]);
        }

        // The loop worked on local copies; without this write-back the next block would start from
        // outdated filter state.
        crossovers[0] = left;
        crossovers[1] = right;
    }
    else
    {
        auto c = crossovers[0];

        for (int i = 0; i < numSamples; ++i)
            split (c, channels[0][i], lo[0][i], mi[0][i], hi[0][i]);

        crossovers[0] = c;
    }
}

// Works for blocks shorter or longer than the delay, for delays up to 15. With position 0, delay 3
// and 5 samples, out[0..2] comes from ring slots 13 to 15, out[3..4] is in[0..1], and slots 0 to 4
// then take the input. The next block starts at position 5 and reads slot 2 first, which is in[2].
void MultibandSaturator::ShortDelay::process (const float* in, float* out, int numSamples, int delay) noexcept
{
    // The inputs the ring keeps afterwards are taken before out (which may be in) is written.
    std::array<float, 16> newest;
    const auto kept = std::min (numSamples, 16);
    std::copy (in + numSamples - kept, in + numSamples, newest.begin());

    const auto fromRing = std::min (numSamples, delay);

    // memmove, because the two ranges overlap when in and out are the same buffer.
    if (numSamples > fromRing)
        std::memmove (out + fromRing, in, sizeof (float) * (size_t) (numSamples - fromRing));

    for (int i = 0; i < fromRing; ++i)
        out[i] = ring[(size_t) ((position + i - delay) & 15)];

    // Just the last 16 inputs can matter later. After 100 samples from position 0 they fill slots
    // 4 to 15 and then 0 to 3, and position becomes 4, the oldest slot.
    for (int i = 0; i < kept; ++i)
        ring[(size_t) ((position + numSamples - kept + i) & 15)] = newest[(size_t) i];

    position = (position + numSamples) & 15;
}

void MultibandSaturator::processOversampled (float* const* channels, int channelCount, int numSamples, const BlockValues& v) noexcept
{
    // The clean bands must be copied before the oversampling call below, which overwrites
    // bandBuffers with the processed signal.
    const auto latency = latencyForFactor (factorInEffect);

    // The unprocessed band signals are delayed like the oversampled ones, so wet and dry of a
    // band stay aligned.
    for (size_t b = 0; b < numBands; ++b)
        for (int ch = 0; ch < channelCount; ++ch)
            dryBandDelay[b][(size_t) ch].process (bandBuffers[b].getReadPointer (ch), dryCopies[b].getWritePointer (ch), numSamples, latency);

    // Here the two path mixes move once per block, while the base-rate path steps them per sample.
    const auto ms = satMix.skip (numSamples);
    const auto mw = wsMix.skip (numSamples);

    if (vectorVersions::avx2Active())
        oversampleBandsAvx2 (channelCount, numSamples, v, ms, mw);
    else
        oversampleBandsBaseline (channelCount, numSamples, v, ms, mw);

    // The ramps step per sample towards targets that hold for the block.
    for (size_t b = 0; b < numBands; ++b)
    {
        dry[b].retarget();
        wet[b].retarget();
    }

    for (int i = 0; i < numSamples; ++i)
    {
        std::array<float, numBands> dryValue, wetValue;

        // Stepped once per frame, outside the channel loop, so both channels get the same gains
        // and the ramps do not run at double speed.
        for (size_t b = 0; b < numBands; ++b)
            dryValue[b] = dry[b].nextStep();

        for (size_t b = 0; b < numBands; ++b)
            wetValue[b] = wet[b].nextStep();

        for (int ch = 0; ch < channelCount; ++ch)
        {
            float sum = 0.0f;

            for (size_t b = 0; b < numBands; ++b)
                sum += wetValue[b] * bandBuffers[b].getSample (ch, i) + dryValue[b] * dryCopies[b].getSample (ch, i);

            channels[ch][i] = outputHighPassState[(size_t) ch].process (outputHighPass, sum);
        }
    }
}

void MultibandSaturator::oversampleBandsBaseline (int channelCount, int numSamples, const BlockValues& v, float ms, float mw) noexcept
{
    oversampleBands (channelCount, numSamples, v, ms, mw);
}

// May be called only when avx2Active has confirmed support, since a processor without AVX2 would
// stop on an illegal instruction.
BO_TARGET_AVX2 void MultibandSaturator::oversampleBandsAvx2 (int channelCount, int numSamples, const BlockValues& v, float ms, float mw) noexcept
{
    oversampleBands (channelCount, numSamples, v, ms, mw);
}

// Gathers the state of all bands into lanes, runs the block in chunks of up-sampling, band step
// and down-sampling, and scatters the state back. It is reached with two channels, as the mono
// entry stays at the base rate, so low takes lanes 0 and 1, mid 2 and 3, and high 4 and 5 without
// gaps.
void MultibandSaturator::oversampleBands (int channelCount, int numSamples, const BlockValues& v, float ms, float mw) noexcept
{
    // Lane 2b + ch carries band b of channel ch; the lanes past them carry silence.
    constexpr auto lanes = LaneOversampler::lanes;
    // Zero-initialised, so the spare lanes have no gain and no filter coefficients.
    LaneValues lv {};
    lv.usedLanes = numBands * channelCount;
    bool anyAdaa = false, allAdaa = true;

    for (size_t b = 0; b < numBands; ++b)
        for (int ch = 0; ch < channelCount; ++ch)
        {
            const auto l = (int) b * 2 + ch;
            const auto& band = bands[b];
            lv.asymmetry[l] = v.asymmetry[b];
            lv.driveStart[l] = v.driveStart[b];
            lv.driveStep[l] = v.driveStep[b];
            lv.makeupStart[l] = v.makeupStart[b];
            lv.makeupStep[l] = v.makeupStep[b];
            lv.b[l] = v.bValue[b];
            lv.b0[l] = band.highPass.b0;
            lv.b1[l] = band.highPass.b1;
            lv.b2[l] = band.highPass.b2;
            lv.a1[l] = band.highPass.a1;
            lv.a2[l] = band.highPass.a2;
            lv.s1[l] = band.highPassState[(size_t) ch].s1;
            lv.s2[l] = band.highPassState[(size_t) ch].s2;
            lv.previous[l] = band.previousDriven[(size_t) ch];
            lv.adaa[l] = v.clipAdaa[b];
            // These two pick the laneSteps version per block, which keeps the mode test out of the
            // innermost loop when all bands agree.
            anyAdaa = anyAdaa || v.clipAdaa[b];
            allAdaa = allAdaa && v.clipAdaa[b];
        }

    for (int l = lv.usedLanes; l < lanes; ++l)
        lv.b[l] = 1.0f;   // silent lanes: keep their soft clip finite

    // B may have changed since the last block, so the carried root starts from this block's B.
    for (int l = 0; l < lanes; ++l)
        lv.previousRoot[l] = std::sqrt (lv.previous[l] * lv.previous[l] + lv.b[l]);

    const auto factor = factorInEffect.load();
    // Turns an oversampled index into a fraction of the whole block, not of a chunk: 64 frames at
    // factor 3 make 512 steps of 1/512.
    const auto scale = 1.0f / (float) (numSamples << factor);
    auto* chunk = laneChunk.data();
    auto* data = laneData.data();

    for (int start = 0; start < numSamples; start += LaneOversampler::maxChunk)
    {
        const auto n = std::min (LaneOversampler::maxChunk, numSamples - start);

        for (size_t b = 0; b < numBands; ++b)
            for (int ch = 0; ch < channelCount; ++ch)
            {
                const auto* src = bandBuffers[b].getReadPointer (ch, start);

                // Interleaves the bands: frame i of lane l sits at i * lanes + l, so one row holds
                // the same instant of all lanes.
                for (int i = 0; i < n; ++i)
                    chunk[i * lanes + (int) b * 2 + ch] = src[i];
            }

        oversampler.up (chunk, data, n);

        // first carries the ramps across chunks. At factor 3, a chunk of 32 frames that starts at
        // frame 32 has 256 steps from index 256, so its t continues at 257 / 512 in a 64-frame
        // block.
        const auto count = n << factor, first = start << factor;

        if (allAdaa)       laneSteps<1> (lv, data, count, first, scale, ms, mw, v);
        else if (anyAdaa)  laneSteps<2> (lv, data, count, first, scale, ms, mw, v);
        else               laneSteps<0> (lv, data, count, first, scale, ms, mw, v);

        oversampler.down (data, chunk, n);

        for (size_t b = 0; b < numBands; ++b)
            for (int ch = 0; ch < channelCount; ++ch)
            {
                auto* dst = bandBuffers[b].getWritePointer (ch, start);

                for (int i = 0; i < n; ++i)
                    dst[i] = chunk[i * lanes + (int) b * 2 + ch];
            }
    }

    oversampler.endBlock();

    // The state goes back to the bands, where clearState and a later block find it. previousRoot
    // is left out because the next block rebuilds it from previous and its own B.
    for (size_t b = 0; b < numBands; ++b)
        for (int ch = 0; ch < channelCount; ++ch)
        {
            const auto l = (int) b * 2 + ch;
            bands[b].highPassState[(size_t) ch].s1 = lv.s1[l];
            bands[b].highPassState[(size_t) ch].s2 = lv.s2[l];
            bands[b].previousDriven[(size_t) ch] = lv.previous[l];
        }
}

template <int clipMode>
void MultibandSaturator::laneSteps (LaneValues& lv, float* data, int count, int firstIndex, float scale,
                                    float ms, float mw, const BlockValues& v) noexcept
{
    // The band step of bandStep for every lane at once, the same operations in the same order.
    // clipMode: 0 every band without anti-aliasing, 1 every band with it, 2 mixed.
    constexpr auto lanes = LaneOversampler::lanes;

    for (int k = 0; k < count; ++k)
    {
        auto* x = data + k * lanes;
        // The + 1 makes the last step of the block land on t = 1, so drive and makeup reach their
        // end values exactly.
        const auto t = (float) (firstIndex + k + 1) * scale;
        alignas (32) float u[lanes], drive[lanes], makeup[lanes];

        for (int l = 0; l < lanes; ++l)
        {
            const auto a = lv.asymmetry[l];
            const auto in = x[l];
            // The asymmetry rule of bandStep written as a factor chosen per lane, so all lanes
            // follow the same instructions.
            const auto factor = a >= 0.0f ? (in < 0.0f ? 1.0f - a : 1.0f) : (in >= 0.0f ? 1.0f + a : 1.0f);
            u[l] = in * factor;
            drive[l] = lv.driveStart[l] + lv.driveStep[l] * t;
            makeup[l] = lv.makeupStart[l] + lv.makeupStep[l] * t;
        }

        if (v.runClip)
        {
            for (int l = 0; l < lanes; ++l)
            {
                const auto y = lv.b0[l] * u[l] + lv.s1[l];
                // Order matters: this line needs the old s2, which the next one replaces.
                lv.s1[l] = lv.b1[l] * u[l] - lv.a1[l] * y + lv.s2[l];
                lv.s2[l] = lv.b2[l] * u[l] - lv.a2[l] * y;

                const auto driven = y * drive[l];
                const auto bb = lv.b[l];
                float clip;

                if constexpr (clipMode == 0)
                {
                    clip = driven / std::sqrt (driven * driven + bb);
                }
                else
                {
                    // The divided difference of the antiderivative sqrt (x^2 + B) between the
                    // previous driven sample p and this one; the previous root sqrt (p^2 + B)
                    // is the root this lane computed one step ago, carried over.
                    const auto p = lv.previous[l];
                    const auto root = std::sqrt (driven * driven + bb);
                    // Each root serves twice, as the current one here and as the previous one in
                    // the next step, so a step costs one square root per lane.
                    const auto smoothed = (driven + p) / (lv.previousRoot[l] + root);

                    if constexpr (clipMode == 1)
                    {
                        clip = smoothed;
                        lv.previous[l] = driven;
                        lv.previousRoot[l] = root;
                    }
                    else
                    {
                        // Both results are computed and one is selected per lane. A lane without
                        // anti-aliasing keeps its old previous sample and root.
                        clip = lv.adaa[l] ? smoothed : driven / root;
                        lv.previous[l] = lv.adaa[l] ? driven : p;
                        lv.previousRoot[l] = lv.adaa[l] ? root : lv.previousRoot[l];
                    }
                }

                x[l] = clip * makeup[l] * ms;
            }
        }
        else
        {
            // x still holds the input at this point, and the shaper below adds to it, so it has to
            // be emptied or the raw band would leak into the wet signal.
            for (int l = 0; l < lanes; ++l)
                x[l] = 0.0f;
        }

        if (v.runShaper)
        {
            // Stops at the used lanes because the lane number selects the state: lane 5 is band 2,
            // channel 1, while lane 6 would ask for a band 3 that does not exist.
            for (int l = 0; l < lv.usedLanes; ++l)
            {
                const auto w = u[l] * drive[l];
                auto& state = shaperStates[(size_t) (l / 2)][(size_t) (l % 2)];
                const auto shaped = v.shaperAdaa ? audioCurve->processAdaa (w, state) : audioCurve->lookup (w);
                x[l] += shaped * makeup[l] * mw;
            }
        }
    }
}

// Serves the mono entry at any factor and the stereo one when oversampling is off. It adds no
// latency, so wet and dry can both be taken from the same band sample.
void MultibandSaturator::processBaseRate (float* const* channels, int channelCount, int numSamples, const BlockValues& v, bool limitOutput) noexcept
{
    const auto scale = 1.0f / (float) numSamples;

    // The ramps step per sample towards targets that hold for the block.
    satMix.retarget();
    wsMix.retarget();

    for (size_t b = 0; b < numBands; ++b)
    {
        dry[b].retarget();
        wet[b].retarget();
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto ms = satMix.nextStep();
        const auto mw = wsMix.nextStep();
        std::array<float, numBands> dryValue, wetValue, drive, makeup;

        for (size_t b = 0; b < numBands; ++b)
            dryValue[b] = dry[b].nextStep();

        for (size_t b = 0; b < numBands; ++b)
            wetValue[b] = wet[b].nextStep();

        // For 4 samples t is 0.25, 0.5, 0.75 and 1. processBlock has already turned away empty
        // blocks, so the scale is finite.
        const auto t = (float) (i + 1) * scale;

        for (size_t b = 0; b < numBands; ++b)
        {
            drive[b] = v.driveStart[b] + v.driveStep[b] * t;
            makeup[b] = v.makeupStart[b] + v.makeupStep[b] * t;
        }

        for (int ch = 0; ch < channelCount; ++ch)
        {
            float sum = 0.0f;

            for (size_t b = 0; b < numBands; ++b)
            {
                const auto u = bandBuffers[b].getSample (ch, i);
                // At the base rate the bands' 20 Hz high-pass uses the base-rate design, also
                // while the two-channel path runs oversampled.
                const auto processed = bandStep ((int) b, ch, u, v.asymmetry[b], drive[b], makeup[b], ms, mw, v, baseRateBandHighPass);
                sum += wetValue[b] * processed + dryValue[b] * u;
            }

            auto y = outputHighPassState[(size_t) ch].process (outputHighPass, sum);
            // Only the mono entry asks for the clamp to -1 to 1; stereo output may go beyond it.
            channels[ch][i] = limitOutput ? juce::jlimit (-1.0f, 1.0f, y) : y;
        }
    }
}

//==================================================================================================
void MultibandSaturator::processBlock (float* const* channels, int channelCount, int numSamples, bool mono) noexcept
{
    // prepare sets the block size to at least 1, so a zero here means it has not run and there are
    // no buffers to work in.
    if (maximumBlockSize <= 0 || numSamples <= 0)
        return;

    jassert (numSamples <= maximumBlockSize);
    // The working buffers hold maximumBlockSize samples, so the count is cut to keep writes inside
    // them.
    numSamples = juce::jmin (numSamples, maximumBlockSize);

    // The exchange takes the request and clears it in one step, so each request is applied once.
    const auto pending = pendingFactor.exchange (-1);

    if (pending >= 0 && pending != factorInEffect)
        applyFactor (pending);

    // A non-finite sample would stay in every filter and oversampler state for good.
    for (int ch = 0; ch < channelCount; ++ch)
        replaceNonFinite (channels[ch], numSamples);

    // The dry reference is the input delayed by the latency. The mono path never oversamples:
    // it processes the delayed input, so that wet and dry are both late by the latency too.
    const auto latency = latencyForFactor (factorInEffect);
    float* dryReference[2] = { channels[0], channelCount > 1 ? channels[1] : nullptr };

    if (latency > 0)
    {
        for (int ch = 0; ch < channelCount; ++ch)
        {
            // In stereo the live input must stay undelayed, because the oversampler adds the
            // latency to the wet signal itself; the delayed copy goes to a separate buffer. Mono
            // has no such delay, so its input is delayed in place.
            auto* dst = mono ? channels[ch] : delayedInput.getWritePointer (ch);
            inputDelay[(size_t) ch].process (channels[ch], dst, numSamples, latency);
            dryReference[ch] = dst;
        }
    }

    auto* left = channels[0];
    auto* right = channelCount > 1 ? channels[1] : nullptr;

    if (! fader.prepareBlock (dryReference[0], numSamples, dryReference[1]))
    {
        // A bypassed block still leaves with the same latency as a processed one, so switching the
        // effect does not shift the signal in time. The mono input was delayed in place and needs
        // no copy.
        if (dryReference[0] != left)
            for (int ch = 0; ch < channelCount; ++ch)
                std::copy (dryReference[ch], dryReference[ch] + numSamples, channels[ch]);

        return;
    }

    // Read once, so the input and output peaks are taken for the same blocks.
    const bool metering = meterEnabled.load (std::memory_order_relaxed);

    if (metering)
        inputPeak.store (peakOfChannels (left, right, numSamples), std::memory_order_relaxed);

    {
        juce::ScopedNoDenormals noDenormals;

        BlockValues v;
        // Comes before the split because it also updates the crossover coefficients.
        prepareBlockValues (v, numSamples);
        splitBands (channels, channelCount, numSamples);

        if (! mono && factorInEffect > 0)
            processOversampled (channels, channelCount, numSamples, v);
        else
            processBaseRate (channels, channelCount, numSamples, v, mono);
    }

    if (metering)
        outputPeak.store (peakOfChannels (left, right, numSamples), std::memory_order_relaxed);

    // Runs after the output peak is taken, so the meter shows the saturator's own output and not
    // the blend with the dry signal.
    fader.mixWithDry (left, numSamples, right);
    transitionFade.process (left, numSamples, right);
}

void MultibandSaturator::processStereo (float* left, float* right, int numSamples) noexcept
{
    float* channels[] = { left, right };
    processBlock (channels, 2, numSamples, false);
}

void MultibandSaturator::processMono (float* samples, int numSamples) noexcept
{
    float* channels[] = { samples };
    processBlock (channels, 1, numSamples, true);
}

} // namespace bo::dsp
