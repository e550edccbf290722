/*
 * Runs a chain of biquads whose settings arrive from the parameter tree and whose coefficients are
 * made at the start of an audio block. Tree values pass through storeValue, which stores them and
 * raises dirty flags; updateBands turns flags and moving ramps into new designs, and process then
 * filters with the bands in runMask. removeBand shifts settings between bands from another thread,
 * and moveCount tells the audio side when to discard designs made meanwhile. prepare has to follow
 * a change of rate, because ramps and designs depend on it. The magnitude response uses the same
 * design function, so the graph follows the settings that shape the sound.
 */
#include "ParametricEQ.h"

#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace
{
    namespace p = bo::ids::parametricEQ;

    using Design = juce::dsp::IIR::ArrayCoefficients<float>;

    // Has to stay in the order of BandField: attach fills bandIds by position in this list, while
    // storeValue reads the same positions through the enum.
    constexpr const char* bandSuffixes[] = { p::type, p::freq, p::gain, p::q, p::active };
    enum BandField { typeField, freqField, gainField, qField, activeField };

    /** "Type0" ... "Active31", in the order the listeners are added: per band Type, Freq, Gain, Q, Active. */
    const std::vector<const char*>& bandParameterSuffixes()
    {
        // Both lists are static because the second holds bare pointers into the strings of the
        // first. The strings must stay in place unchanged for as long as the pointers are used.
        static const auto texts = []
        {
            std::vector<std::string> t;

            for (int b = 0; b < ParametricEQ::maxBands; ++b)
                for (auto* suffix : bandSuffixes)
                    t.push_back (suffix + std::to_string (b));

            return t;
        }();

        static const auto pointers = []
        {
            std::vector<const char*> v;

            for (auto& t : texts)
                v.push_back (t.c_str());

            return v;
        }();

        return pointers;
    }

}

ParametricEQ::ParametricEQ() : EqualiserFrame (2048, *this) {}

ParametricEQ::~ParametricEQ() = default;

//==================================================================================================
void ParametricEQ::attach (juce::AudioProcessorValueTreeState* tree, const juce::String& newIdPrefix, const juce::String& newGroupPrefix)
{
    idPrefix = newIdPrefix;
    attachGroup (tree, idPrefix, newGroupPrefix);
    numBandsId = idPrefix + p::numBands;
    outputId = idPrefix + p::output;
    globalQId = idPrefix + p::globalQ;
    globalGainId = idPrefix + p::globalGain;

    for (int b = 0; b < maxBands; ++b)
        for (int f = 0; f < 5; ++f)
            bandIds[(size_t) b][(size_t) f] = p::band (idPrefix, bandSuffixes[f], b);

    std::vector<const char*> ownSuffixes { p::numBands, p::output, p::globalQ, p::globalGain };
    const auto& perBand = bandParameterSuffixes();
    ownSuffixes.insert (ownSuffixes.end(), perBand.begin(), perBand.end());

    // Listening begins before the current values are read further down, so a change made in
    // between still arrives through parameterChanged.
    listeners.listen (tree, idPrefix, ownSuffixes);

    globalQ.attach (tree, globalQId);
    globalGain.attach (tree, globalGainId);
    output.attach (tree, outputId);

    for (int b = 0; b < maxBands; ++b)
    {
        auto& band = bands[(size_t) b];
        band.freq.attach (tree, bandIds[(size_t) b][freqField]);
        band.gain.attach (tree, bandIds[(size_t) b][gainField]);
        band.q.attach (tree, bandIds[(size_t) b][qField]);
    }

    // Without a tree the ids are still built, but the bands keep the values they already hold.
    if (tree == nullptr)
        return;

    // The tree's current values, in the order the listeners were added.
    for (const auto* id : { &numBandsId, &outputId, &globalQId, &globalGainId })
        if (auto* raw = tree->getRawParameterValue (*id))
            storeValue (*id, raw->load());

    for (auto& ids : bandIds)
        for (auto& id : ids)
            if (auto* raw = tree->getRawParameterValue (id))
                storeValue (id, raw->load());

    // storeValue marks only bands whose values it was given, and an Active value marks none, so
    // every band is marked here whatever the tree contained.
    for (auto& band : bands)
        band.dirty.store (true);
}

// JUCE may call this on whichever thread changed the parameter, so it only stores values and
// flags; the designing is left to updateBands.
void ParametricEQ::parameterChanged (const juce::String& id, float value)
{
    storeValue (id, value);
}

void ParametricEQ::storeValue (const juce::String& id, float value)
{
    // The value is cut to a whole number and held to 0..32, so 3.7 gives 3 and 40 gives 32. The
    // limit keeps the band loops inside the array and the shifts inside the 32-bit masks.
    if (id == numBandsId)        { numBands.store (juce::jlimit (0, maxBands, (int) value)); return; }
    if (id == outputId)          { output.setRawValue (value); return; }
    if (storeGroupValue (id, value))
        return;

    // Both values are factors in the design of each band, so a change to either marks all of them.
    if (id == globalQId || id == globalGainId)
    {
        (id == globalQId ? globalQ : globalGain).setRawValue (value);

        for (auto& band : bands)
            band.dirty.store (true);

        return;
    }

    // Turns away foreign ids before the search below, which may compare up to 32 x 5 = 160
    // strings.
    if (! id.startsWith (idPrefix))
        return;

    for (int b = 0; b < maxBands; ++b)
    {
        for (int f = 0; f < 5; ++f)
        {
            if (id != bandIds[(size_t) b][(size_t) f])
                continue;

            auto& band = bands[(size_t) b];

            switch (f)
            {
                case typeField:   band.type.store ((int) value); break;
                case freqField:   band.freq.setRawValue (value); break;
                case gainField:   band.gain.setRawValue (value); break;
                case qField:      band.q.setRawValue (value); break;
                // The coefficients do not depend on this flag; updateBands reads it afresh in each
                // block.
                case activeField: band.active.store (value > 0.5f); return; // nothing to redesign
                default: break;
            }

            // Raised after the value is stored. In the other order the audio thread could clear
            // the flag while still designing from the old value.
            band.dirty.store (true);
            return;
        }
    }
}

//==================================================================================================
BiquadCoefficients ParametricEQ::makeBandCoefficients (int index) const noexcept
{
    const auto& band = bands[(size_t) index];
    const auto rate = sampleRate.load();

    // The upper limit keeps the frequency under half the rate, where the designs stop being valid:
    // at 44100 Hz it is 21609 Hz.
    auto f = band.freq.getModulatedValue();
    f = f < 20.0f ? 20.0f : std::min (f, (float) (0.49 * rate));

    // The limits apply to the product, not to either factor: a band Q of 10 with a multiplier of 4
    // gives 40 and is held at 18.
    auto qValue = band.q.getModulatedValue() * globalQ.getModulatedValue();
    qValue = qValue < 0.1f ? 0.1f : std::min (qValue, 18.0f);

    // The band's gain is a fraction of the common range: 0.5 with a range of 24 gives 12 dB, which
    // the next line turns into a linear factor of about 3.98.
    const auto db = juce::jlimit (-48.0f, 48.0f, band.gain.getModulatedValue() * globalGain.getModulatedValue());
    const auto g = std::max (std::pow (10.0f, db / 20.0f), 0.00001f);

    BiquadCoefficients c;

    // The array designs return their coefficients by value without allocating, which lets
    // updateBands call this on the audio thread. The 6 dB types take no Q, and the gain reaches
    // only the shelves and the peak.
    switch (band.type.load())
    {
        case highPass:     c.set (Design::makeHighPass (rate, f, qValue)); break;
        case highPass6dB:  c.set (Design::makeFirstOrderHighPass (rate, f)); break;
        case lowShelf:     c.set (Design::makeLowShelf (rate, f, qValue, g)); break;
        case bandPass:     c.set (Design::makeBandPass (rate, f, qValue)); break;
        case allPass6dB:   c.set (Design::makeFirstOrderAllPass (rate, f)); break;
        case notch:        c.set (Design::makeNotch (rate, f, qValue)); break;
        case highShelf:    c.set (Design::makeHighShelf (rate, f, qValue, g)); break;
        case lowPass6dB:   c.set (Design::makeFirstOrderLowPass (rate, f)); break;
        case lowPass:      c.set (Design::makeLowPass (rate, f, qValue)); break;

        // The test uses the dB product, so a band gain of 0.0003 with a range of 24 gives 0.0072
        // dB and takes the all-pass branch.
        case peak:
            // A peak of no gain is an all-pass at its frequency and Q.
            if (std::abs (db) < 0.01f)
                c.set (Design::makeAllPass (rate, f, qValue));
            else
                c.set (Design::makePeakFilter (rate, f, qValue, g));
            break;

        // An "Off" band never runs, but prepare designs all bands whatever their type, so it needs
        // a result too. The stored type is not range-checked, and an unknown number also ends
        // here.
        case off:
        case allPass:
        default:           c.set (Design::makeAllPass (rate, f, qValue)); break;
    }

    return c;
}

void ParametricEQ::prepare (double newSampleRate, int maximumBlockSize, int channels)
{
    // A rate of zero, below zero or NaN fails the comparison and becomes 44100. This comes first
    // because the ramps and designs below use the rate.
    sampleRate.store (newSampleRate > 0.0 ? newSampleRate : 44100.0);
    numChannels = juce::jmax (1, channels);
    fader.prepare (maximumBlockSize);

    const auto rate = sampleRate.load();

    for (auto& band : bands)
    {
        band.left.clear();
        band.right.clear();
        band.freq.prepare (rate, 0.02f);
        band.gain.prepare (rate, 0.006f);
        band.q.prepare (rate, 0.006f);
    }

    for (auto* parameter : { &globalQ, &globalGain, &output })
        parameter->prepare (rate, 0.006f);

    // Bands beyond the count are designed as well, so one that joins later already has
    // coefficients. Recording the ramp values and clearing the flag keeps the first block from
    // repeating designs for bands at rest.
    for (int b = 0; b < maxBands; ++b)
    {
        auto& band = bands[(size_t) b];
        band.coefficients = makeBandCoefficients (b);
        band.lastFreq = band.freq.getCurrentValue();
        band.lastGain = band.gain.getCurrentValue();
        band.lastQ = band.q.getCurrentValue();
        band.dirty.store (false);
    }

    // updateBands leaves the mask alone when a removal disturbs it, so a valid one must exist
    // before the first block.
    runMask = 0;
    const auto count = numBands.load();

    for (int b = 0; b < count; ++b)
        if (bands[(size_t) b].active.load() && sounds (bands[(size_t) b].type.load()))
            runMask |= 1u << b;

    analyser.reset();
}

// Clears filter memory only; coefficients and runMask stay, so processing can go on without a new
// design.
void ParametricEQ::reset() noexcept
{
    for (auto& band : bands)
    {
        band.left.clear();
        band.right.clear();
    }
}

//==================================================================================================
void ParametricEQ::updateBands (int numSamples) noexcept
{
    // Designs are made from values that removeBand may be moving on the message thread. They are
    // kept only when no move ran meanwhile; otherwise the bands keep their coefficients for this
    // block and are designed again at the next.
    const auto movesBefore = moveCount.load();
    // Read once, so that both passes cover the same bands even if the count changes in between.
    const auto count = numBands.load();
    std::uint32_t runs = 0, designed = 0;

    for (int b = 0; b < count; ++b)
    {
        auto& band = bands[(size_t) b];

        // A skipped band keeps its dirty flag, so a change made while it was silent is designed in
        // the block where it sounds again.
        if (! band.active.load() || ! sounds (band.type.load()))
            continue;

        runs |= 1u << b;

        // The ramps only tell when a band must be designed again: while modulation or a change
        // moves its values, the band is redesigned every block.
        const auto f = band.freq.skip (numSamples);
        const auto g = band.gain.skip (numSamples);
        const auto qValue = band.q.skip (numSamples);
        // Read and cleared in one step, before the design reads the values: a change that arrives
        // later raises the flag again for the next block.
        const bool wasDirty = band.dirty.exchange (false);

        // A NaN counts as moved (compares unequal).
        if (wasDirty || ! (f == band.lastFreq) || ! (g == band.lastGain) || ! (qValue == band.lastQ))
        {
            pending[(size_t) b] = makeBandCoefficients (b);
            pendingLast[(size_t) b] = { f, g, qValue };
            designed |= 1u << b;
        }
    }

    // With 4 before and 4 after, the designs are kept. An odd 5 before means a removal was under
    // way, and 4 before with 5 or 6 after means one began meanwhile; both reject them.
    const bool consistent = (movesBefore & 1u) == 0 && moveCount.load() == movesBefore;

    for (int b = 0; b < count; ++b)
    {
        if ((designed & (1u << b)) == 0)
            continue;

        auto& band = bands[(size_t) b];

        if (consistent)
        {
            band.coefficients = pending[(size_t) b];
            band.lastFreq = pendingLast[(size_t) b][0];
            band.lastGain = pendingLast[(size_t) b][1];
            band.lastQ = pendingLast[(size_t) b][2];
        }
        else
        {
            // Puts back the flag cleared above. A change of type moves no ramp, so without this it
            // would be lost.
            band.dirty.store (true);
        }
    }

    if (consistent)
        runMask = runs;
}

void ParametricEQ::process (float* left, float* right, int numSamples) noexcept
{
    runBlock (left, right, numSamples, [&]
    {
        updateBands (numSamples);

        for (int b = 0; b < maxBands; ++b)
        {
            // Goes by the mask rather than the band count, because after a rejected update the
            // mask still belongs to the coefficients in use.
            if ((runMask & (1u << b)) == 0)
                continue;

            auto& band = bands[(size_t) b];
            // Each band filters the result of the one before it in place. Both channels share the
            // coefficients but need their own memory.
            band.left.processBlock (band.coefficients, left, numSamples);

            if (right != nullptr)
                band.right.processBlock (band.coefficients, right, numSamples);
        }

        // The output gain follows the (modulated) Output value from this block on, without a ramp.
        const auto gain = outputGainFor (output.getModulatedValue());
        juce::FloatVectorOperations::multiply (left, gain, numSamples);

        if (right != nullptr)
            juce::FloatVectorOperations::multiply (right, gain, numSamples);
    },
    [this] { reset(); });
}

//==================================================================================================
void ParametricEQ::removeBand (int index)
{
    const auto count = numBands.load();

    // This also covers a count of 0, so the last band below always has a valid index.
    if (index < 0 || index >= count)
        return;

    moveCount.fetch_add (1); // odd while the bands move

    // Runs upwards so that each band is read before it is overwritten. With index 1 of 4 bands,
    // band 2 moves to 1 and 3 to 2, then band 3 gets the defaults.
    for (int j = index; j < count - 1; ++j)
    {
        auto& to = bands[(size_t) j];
        auto& from = bands[(size_t) j + 1];
        to.type.store (from.type.load());
        to.freq.setRawValue (from.freq.getModulatedValue());
        to.gain.setRawValue (from.gain.getModulatedValue());
        to.q.setRawValue (from.q.getModulatedValue());
        to.active.store (from.active.load());
        to.dirty.store (true);
    }

    auto& last = bands[(size_t) count - 1];
    last.type.store (peak);
    last.freq.setRawValue (1000.0f);
    last.gain.setRawValue (0.0f);
    last.q.setRawValue (0.5f);
    last.active.store (true);
    last.dirty.store (true);

    // Lowered while moveCount is still odd, so an update that mixes the old count with moved bands
    // is rejected.
    numBands.store (count - 1);
    moveCount.fetch_add (1);
}

// The index is checked against the 32 slots, not the band count, so a slot past the count answers
// with its stored value. The other band getters do the same.
int ParametricEQ::getBandType (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, maxBands) ? bands[(size_t) index].type.load() : peak;
}

float ParametricEQ::getBandFrequency (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, maxBands) ? bands[(size_t) index].freq.getModulatedValue() : 1000.0f;
}

float ParametricEQ::getBandGain (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, maxBands) ? bands[(size_t) index].gain.getModulatedValue() : 0.0f;
}

float ParametricEQ::getBandQ (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, maxBands) ? bands[(size_t) index].q.getModulatedValue() : 0.707f;
}

float ParametricEQ::getBandGainDb (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, maxBands) ? getBandGain (index) * globalGain.getModulatedValue() : 0.0f;
}

bool ParametricEQ::isBandActive (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, maxBands) && bands[(size_t) index].active.load();
}

void ParametricEQ::getMagnitudeResponse (const float* frequencies, float* magnitudes, int count) const
{
    // Starting from 1 makes the response flat when no band sounds, and lets each band multiply its
    // magnitude in, as filters in series do: two bands at 2.0 give 4.0. The output gain is not
    // included.
    std::fill (magnitudes, magnitudes + count, 1.0f);
    const auto rate = sampleRate.load();
    const auto n = numBands.load();

    for (int b = 0; b < n; ++b)
    {
        if (! bands[(size_t) b].active.load() || ! sounds (bands[(size_t) b].type.load()))
            continue;

        // Designed afresh from the current values rather than read from the band's coefficients,
        // which the audio thread may be writing.
        const auto c = makeBandCoefficients (b);

        // The frequency is passed in radians per sample: 1000 Hz at a rate of 48000 gives about
        // 0.131.
        for (int i = 0; i < count; ++i)
            magnitudes[i] *= (float) biquadMagnitude (c, juce::MathConstants<double>::twoPi * frequencies[i] / rate);
    }
}

} // namespace bo::dsp
