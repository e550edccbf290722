/*
 * Turns a drawn curve of seeds into a chain of peaking filters and runs audio through it. An edit
 * changes one working set of band count and seeds and publishes a full copy; the next audio block
 * takes the newest copy, designs a filter for each band that is loud enough and below half the
 * sample rate, then runs the bands one after another, each on the output of the one before.
 * Filters are also redesigned when Strength or Q has moved between blocks. Seeds can be stored as
 * text, or derived from the spectrum of an impulse response. prepare must not overlap with
 * process, since both use the audio side's front slot and filter states.
 */
#include "GraphicEQ.h"

#include "blocks/MemoryBlockText.h"
#include "blocks/ParameterIds.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <filesystem>

namespace bo::dsp
{

namespace
{
    namespace g = bo::ids::graphicEQ;

    constexpr float centres10[] = { 31.5f, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };

    constexpr float centres15[] = { 25, 40, 63, 100, 160, 250, 400, 630, 1000, 1600, 2500, 4000, 6300, 10000, 16000 };

    constexpr float centres31[] = { 20, 25, 31.5f, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630,
                                    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000,
                                    12500, 16000, 20000 };

    constexpr float centres61[] = { 20, 22.4f, 25, 28, 31.5f, 35.5f, 40, 45, 50, 56, 63, 71, 80, 90, 100, 112, 125,
                                    140, 160, 180, 200, 224, 250, 280, 315, 355, 400, 450, 500, 560, 630, 710,
                                    800, 900, 1000, 1120, 1250, 1400, 1600, 1800, 2000, 2240, 2500, 2800, 3150,
                                    3550, 4000, 4500, 5000, 5600, 6300, 7100, 8000, 9000, 10000, 11200, 12500,
                                    14000, 16000, 18000, 20000 };

    constexpr float centres121[] = { 20, 21.2f, 22.4f, 23.7f, 25, 26.5f, 28, 29.7f, 31.5f, 33.5f, 35.5f, 37.5f, 40,
                                     42.5f, 45, 47.5f, 50, 53, 56, 59.5f, 63, 67, 71, 75, 80, 85, 90, 95, 100, 106,
                                     112, 118, 125, 132, 140, 150, 160, 170, 180, 190, 200, 212, 224, 237, 250,
                                     265, 280, 297, 315, 335, 355, 375, 400, 425, 450, 475, 500, 530, 560, 595,
                                     630, 670, 710, 750, 800, 850, 900, 950, 1000, 1060, 1120, 1180, 1250, 1320,
                                     1400, 1500, 1600, 1700, 1800, 1900, 2000, 2120, 2240, 2360, 2500, 2650, 2800,
                                     2970, 3150, 3350, 3550, 3750, 4000, 4250, 4500, 4750, 5000, 5300, 5600, 5950,
                                     6300, 6700, 7100, 7500, 8000, 8500, 9000, 9500, 10000, 10600, 11200, 11800,
                                     12500, 13200, 14000, 15000, 16000, 17000, 18000, 19000, 20000 };

    // These sizes are the counts that snapBandCount can answer. Loops over the bands index the
    // tables up to that count without a check, so a shorter table would be read past its end.
    static_assert (std::size (centres10) == 10 && std::size (centres15) == 15 && std::size (centres31) == 31
                   && std::size (centres61) == 61 && std::size (centres121) == 121);

    /** Bands below this gain are left out of the sound and of the drawn response. */
    constexpr float silentBandDb = 0.001f;

    /** Seeds from outside are limited to -1..1; a non-finite one counts as 0. */
    float limitSeed (float v) noexcept
    {
        // The finite test has to come first, because jlimit's comparisons are all false for NaN
        // and would let it through. Infinity becomes 0 as well, not 1.
        return std::isfinite (v) ? juce::jlimit (-1.0f, 1.0f, v) : 0.0f;
    }


    /** The cookbook peaking section at the band's centre, in single precision. */
    BiquadCoefficients designPeak (float centre, double sampleRate, float gainDb, float q) noexcept
    {
        // Dividing by 40 instead of 20 gives the square root of the linear gain, because it is
        // applied once in the numerator and once in the denominator. At +12 dB a is about 2, and
        // the gain at the centre is a * a, about 4.
        const auto a = std::pow (10.0f, gainDb / 40.0f);
        const auto w = juce::MathConstants<float>::twoPi * centre / (float) sampleRate;
        const auto alpha = std::sin (w) / (2.0f * q);
        const auto a0 = 1.0f + alpha / a;

        BiquadCoefficients c;
        c.b0 = (1.0f + alpha * a) / a0;
        c.b1 = -2.0f * std::cos (w) / a0;
        c.b2 = (1.0f - alpha * a) / a0;
        // Before normalising, the peaking section has the same middle term, -2 cos (w), above and
        // below the fraction, so one value serves both.
        c.a1 = c.b1;
        c.a2 = (1.0f - alpha / a) / a0;
        return c;
    }

    /** A band sounds when its gain is audible and its centre lies below half the sample rate,
        where the peaking design has its poles inside the unit circle. */
    bool bandSounds (float centre, double sampleRate, float gainDb) noexcept
    {
        // A NaN gain fails the first comparison and so counts as silent. The centre must be
        // strictly below the limit: at 32000 Hz the 16000 Hz band is left out.
        return std::abs (gainDb) >= silentBandDb && (double) centre < sampleRate * 0.5;
    }

    constexpr int headerBytes = 4;
    constexpr int olderFormBytes = 1024; // 256 bare seeds, no count
}

//==================================================================================================
GraphicEQ::GraphicEQ() : EqualiserFrame (2047, *this) {}

GraphicEQ::~GraphicEQ() = default;

void GraphicEQ::attach (juce::AudioProcessorValueTreeState* tree, const juce::String& newIdPrefix, const juce::String& newGroupPrefix)
{
    // The full ids are built before listening starts, because parameterChanged compares incoming
    // ids with them; a change that arrived earlier would match none of them and be passed on as a
    // group value.
    idPrefix = newIdPrefix;
    strengthId = idPrefix + g::strength;
    qId = idPrefix + g::q;
    outputId = idPrefix + g::output;

    const char* const ownSuffixes[] = { g::strength, g::q, g::output };
    listeners.listen (tree, idPrefix, ownSuffixes);
    listeners.bind (idPrefix, { { &strength, g::strength }, { &q, g::q }, { &output, g::output } });
    attachGroup (tree, idPrefix, newGroupPrefix);
}

void GraphicEQ::parameterChanged (const juce::String& id, float value)
{
    // Strength and Q are picked up by the next block, which redesigns the bands when they moved.
    if (id == strengthId)       strength.setRawValue (value);
    else if (id == qId)         q.setRawValue (value);
    else if (id == outputId)    output.setRawValue (value);
    else                        storeGroupValue (id, value);
}

void GraphicEQ::prepare (double newSampleRate, int maximumBlockSize, int channels)
{
    // The rate is stored first because both the parameter ramps and the band design below read it.
    // Zero, negative and NaN rates fall back to 44100.
    sampleRate.store (newSampleRate > 0.0 ? newSampleRate : 44100.0);
    numChannels = juce::jmax (1, channels);
    fader.prepare (maximumBlockSize);
    clearSections();
    analyser.reset();

    for (auto* p : { &strength, &q, &output })
        p->prepare (sampleRate.load(), 0.006f);

    // The newest seeds are taken first so that the design below uses them. It is done even when no
    // new set is waiting, since the sample rate may have changed.
    takeNewSeedSet();
    coefficientsDirty = true;
    updateCoefficients (strength.getModulatedValue(), q.getModulatedValue());
}

void GraphicEQ::reset() noexcept
{
    clearSections();
}

void GraphicEQ::clearSections() noexcept
{
    for (auto& s : sectionsLeft)  s.clear();
    for (auto& s : sectionsRight) s.clear();
}

//==================================================================================================
// Audio side

void GraphicEQ::takeNewSeedSet() noexcept
{
    // Without the fresh bit, the middle slot holds the set that was given back at the last swap,
    // so exchanging now would bring back older seeds.
    if ((middle.load() & freshBit) == 0)
        return;

    // Gives the used slot back and takes the new one in a single atomic step; the mask removes the
    // fresh bit. With front 0 and middle 6 (slot 2 plus the bit), front becomes 2 and middle 0,
    // which also marks the set as taken.
    frontIndex = middle.exchange (frontIndex) & 3;
    const auto& set = slots[(size_t) frontIndex];

    // A new band count, or a seeds text read from a state or slot, starts from clear sections.
    if (set.numBands != activeBands || set.clearCount != seenClearCount)
        clearSections();

    activeBands = set.numBands;
    seenClearCount = set.clearCount;
    coefficientsDirty = true;
}

void GraphicEQ::updateCoefficients (float strengthDb, float qValue) noexcept
{
    const auto& set = slots[(size_t) frontIndex];
    const auto* centres = centresFor (activeBands);
    const auto rate = sampleRate.load();

    for (int i = 0; i < activeBands; ++i)
    {
        // A seed of -0.5 at a Strength of 12 dB gives -6 dB.
        const auto gainDb = strengthDb * set.seeds[(size_t) i];
        sounding[(size_t) i] = bandSounds (centres[i], rate, gainDb);

        // A band that does not sound keeps its old coefficients. They are never used, because
        // process checks the same flag before reading them.
        if (sounding[(size_t) i])
            coefficients[(size_t) i] = designPeak (centres[i], rate, gainDb, qValue);
    }

    // process compares the next block's values with these to decide whether to design again.
    designedStrength = strengthDb;
    designedQ = qValue;
    coefficientsDirty = false;
}

void GraphicEQ::process (float* left, float* right, int numSamples) noexcept
{
    runBlock (left, right, numSamples, [&]
    {
        // The seed set must be taken before the test below, since it changes activeBands and marks
        // the coefficients dirty. Taken later, a new band count would run with filters designed
        // for the old one.
        takeNewSeedSet();

        const auto s = strength.getModulatedValue();
        const auto qValue = q.getModulatedValue();

        // Exact comparison is intended: the smallest move of Strength or Q redesigns the whole
        // set, and unchanged values cost nothing. Both values are held for the whole block.
        if (coefficientsDirty || s != designedStrength || qValue != designedQ)
            updateCoefficients (s, qValue);

        for (int i = 0; i < activeBands; ++i)
        {
            auto& l = sectionsLeft[(size_t) i];
            auto& r = sectionsRight[(size_t) i];

            if (sounding[(size_t) i])
            {
                if (right != nullptr)
                    BiquadDirectFormOne::processPair (coefficients[(size_t) i], l, r, left, right, numSamples);
                else
                    l.processBlock (coefficients[(size_t) i], left, numSamples);
            }
            else
            {
                // A silent band is still given the block, because a direct form one section works
                // from its past inputs and outputs. Left alone, it would start from stale history
                // when its gain returns.
                l.followPassThrough (left, numSamples);

                if (right != nullptr)
                    r.followPassThrough (right, numSamples);
            }
        }

        // One gain is used for the whole block and both channels, while the ramp moves on by the
        // full block length.
        const auto gain = outputGainFor (output.skip (numSamples));
        juce::FloatVectorOperations::multiply (left, gain, numSamples);

        if (right != nullptr)
            juce::FloatVectorOperations::multiply (right, gain, numSamples);
    },
    [this] { clearSections(); });
}

//==================================================================================================
// Band count and seeds (writer side)

int GraphicEQ::snapBandCount (int n) noexcept
{
    // The limits lie halfway between neighbouring counts, a tie going down: 23 is midway between
    // 15 and 31 and gives 15, 24 gives 31. Zero and negative requests give 10. Each standard count
    // maps to itself, which seedsFromBase64 uses to recognise one.
    if (n <= 12) return 10;
    if (n <= 23) return 15;
    if (n <= 46) return 31;
    if (n <= 91) return 61;
    return 121;
}

const float* GraphicEQ::centresFor (int validBandCount) noexcept
{
    // Any other count gets the 31-band table, so a caller must not index it with a larger count
    // that has no table of its own.
    switch (validBandCount)
    {
        case 10:  return centres10;
        case 15:  return centres15;
        case 61:  return centres61;
        case 121: return centres121;
        default:  return centres31;
    }
}

float GraphicEQ::getCentre (int band) const noexcept
{
    // The count is read once, so the range check and the table agree even if another thread
    // changes it in between.
    const auto n = getNumBands();
    return juce::isPositiveAndBelow (band, n) ? centresFor (n)[band] : 0.0f;
}

void GraphicEQ::resample (const float* source, int sourceCount, float* destination, int destinationCount) noexcept
{
    // Linear interpolation over the band index: the first and last bands map onto each other.
    for (int i = 0; i < destinationCount; ++i)
    {
        // Going from 10 bands to 31, destination band 1 lies at 1 * 9 / 30 = 0.3, so it takes 0.7
        // of source band 0 and 0.3 of band 1. Source and destination must not overlap, and the
        // source needs at least one band.
        const auto p = destinationCount > 1 ? (double) i * (sourceCount - 1) / (destinationCount - 1) : 0.0;
        const auto k = (int) p;

        // The last band lands exactly on the last source index, where source[k + 1] would be past
        // the end.
        if (k < sourceCount - 1)
        {
            const auto frac = (float) (p - k);
            destination[i] = (1.0f - frac) * source[k] + frac * source[k + 1];
        }
        else
        {
            destination[i] = source[sourceCount - 1];
        }
    }
}

void GraphicEQ::publishLocked() noexcept
{
    // The back slot belongs to the writer alone, so the copy can take its time without the audio
    // thread seeing it half written.
    slots[(size_t) backIndex] = edited;
    // Starting with back 2 and middle 1, this stores 6 (slot 2 plus the fresh bit) and makes slot
    // 1 the next back slot. If the audio thread has not taken the previous set, the writer gets
    // that slot back and the older set is dropped.
    backIndex = middle.exchange (backIndex | freshBit) & 3;
}

void GraphicEQ::followRequestedBandsLocked() noexcept
{
    const auto n = requestedBands.load();

    if (n == edited.numBands)
        return;

    // A copy is needed because resample reads source bands after it has begun writing destination
    // bands.
    const auto old = edited.seeds;
    resample (old.data(), edited.numBands, edited.seeds.data(), n);
    std::fill (edited.seeds.begin() + n, edited.seeds.end(), 0.0f);
    edited.numBands = n;
    // followRequestedBands loops until this matches the request, so it must be stored here or that
    // loop would not end.
    bandCount.store (n);
    publishLocked();
}

void GraphicEQ::followRequestedBands() noexcept
{
    // Whoever holds the writer lock follows a request when it leaves, so a request that finds the
    // lock taken is never lost and the caller never waits (it may be the audio thread).
    while (requestedBands.load() != bandCount.load())
    {
        if (! writerLock.tryEnter())
            return;

        // The loop tests again after the unlock, because a request may arrive while this runs,
        // find the lock taken and return, leaving its work to this thread.
        followRequestedBandsLocked();
        writerLock.exit();
    }
}

void GraphicEQ::setNumBands (int n)
{
    // The request is stored before the lock is tried, so that a thread already holding it finds
    // the request when it leaves.
    requestedBands.store (snapBandCount (n));
    followRequestedBands();
}

// Const readers open this scope too, hence the const_cast: even a read may resample the seeds and
// publish them when a request is waiting.
GraphicEQ::WriterScope::WriterScope (const GraphicEQ& e) : eq (const_cast<GraphicEQ&> (e))
{
    // Readers take the writer lock too, and so also follow a band-count request left to them.
    eq.writerLock.enter();
    eq.followRequestedBandsLocked();
}

GraphicEQ::WriterScope::~WriterScope()
{
    // The lock is released first because followRequestedBands enters it again with tryEnter. The
    // spin lock is not re-entrant, so the other order would fail and leave the request undone.
    eq.writerLock.exit();
    eq.followRequestedBands();
}

template <typename Edit>
void GraphicEQ::editSeeds (Edit&& edit)
{
    // The edit runs with the lock held and is published once as a whole. It must not call another
    // method that opens a WriterScope, which would wait forever on the lock this thread holds.
    const WriterScope scope (*this);
    edit (edited);
    publishLocked();
}

void GraphicEQ::setSeedAtFrequency (float hz, float value)
{
    editSeeds ([&] (SeedSet& set)
    {
        const auto* centres = centresFor (set.numBands);
        // Distance is measured as a ratio, not in Hz. With 10 bands, 720 Hz goes to 1000 (0.47
        // octaves away) and not to 500 (0.53), although 500 is nearer in Hz. For 0 or a negative
        // hz no distance beats the starting maximum, so band 0 is set.
        const auto target = std::log2 (hz);
        int nearest = 0;
        auto nearestDistance = std::numeric_limits<float>::max();

        for (int i = 0; i < set.numBands; ++i)
        {
            const auto d = std::abs (std::log2 (centres[i]) - target);

            if (d < nearestDistance) // strictly nearer: a tie keeps the lower band
            {
                nearest = i;
                nearestDistance = d;
            }
        }

        set.seeds[(size_t) nearest] = limitSeed (value);
    });
}

int GraphicEQ::copySeeds (float* destination, int capacity) const
{
    const WriterScope scope (*this);
    // A negative capacity copies nothing.
    const auto n = juce::jlimit (0, edited.numBands, capacity);
    std::copy (edited.seeds.begin(), edited.seeds.begin() + n, destination);
    return n;
}

void GraphicEQ::setSeeds (const float* source, int count)
{
    editSeeds ([&] (SeedSet& set)
    {
        // Bands beyond count keep their present seeds.
        const auto n = juce::jlimit (0, set.numBands, count);

        for (int i = 0; i < n; ++i)
            set.seeds[(size_t) i] = limitSeed (source[i]);
    });
}

void GraphicEQ::randomiseSeeds()
{
    auto& random = juce::Random::getSystemRandom();

    editSeeds ([&] (SeedSet& set)
    {
        for (int i = 0; i < set.numBands; ++i)
            set.seeds[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
    });
}

void GraphicEQ::blendRandomSeeds (float amount)
{
    const auto a = juce::jlimit (0.0f, 1.0f, amount);

    // Written as a negated comparison so that a NaN amount, which passes through jlimit, also
    // leaves the seeds alone.
    if (! (a >= 0.001f))
        return;

    auto& random = juce::Random::getSystemRandom();

    editSeeds ([&] (SeedSet& set)
    {
        // With a = 0.25, a random value of 0.6 and an old seed of -0.4, the result is 0.15 - 0.3 =
        // -0.15. An amount of 1 replaces the old seeds entirely.
        for (int i = 0; i < set.numBands; ++i)
            set.seeds[(size_t) i] = juce::jlimit (-1.0f, 1.0f, a * (2.0f * random.nextFloat() - 1.0f) + (1.0f - a) * set.seeds[(size_t) i]);
    });
}

void GraphicEQ::resetSeeds()
{
    editSeeds ([] (SeedSet& set) { std::fill (set.seeds.begin(), set.seeds.begin() + set.numBands, 0.0f); });
}

juce::String GraphicEQ::seedsToBase64() const
{
    juce::MemoryOutputStream out;

    {
        // The scope ends before the encoding, so the lock is held only while the count and its
        // matching seeds are copied; 31 bands make 4 + 124 = 128 bytes.
        const WriterScope scope (*this);
        out.writeInt (edited.numBands); // little-endian

        for (int i = 0; i < edited.numBands; ++i)
            out.writeFloat (edited.seeds[(size_t) i]);
    }

    return out.getMemoryBlock().toBase64Encoding();
}

bool GraphicEQ::seedsFromBase64 (const juce::String& text)
{
    // The text comes from outside (a state, a slot, a preset): it is decoded strictly and every
    // size is checked against the bytes that are really there before anything is read.
    juce::MemoryBlock block;
    // Values are gathered here first, so the working set is not touched until the entire text has
    // proved valid.
    std::array<float, maxBands> stored {};
    int storedCount = 0;
    bool olderForm = false;

    auto readFloats = [&] (juce::MemoryInputStream& in, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto v = in.readFloat(); // little-endian

            // One non-finite seed rejects the whole text, whereas setSeeds turns it into 0 and
            // carries on.
            if (! std::isfinite (v))
                return false;

            stored[(size_t) i] = juce::jlimit (-1.0f, 1.0f, v);
        }

        storedCount = count;
        return true;
    };

    bool valid = decodeMemoryBlockBase64 (text, block, (size_t) (headerBytes + 4 * maxBands));

    if (valid)
    {
        juce::MemoryInputStream in (block, false);
        const auto size = block.getSize();

        if (size == (size_t) olderFormBytes)
        {
            olderForm = true;
            valid = readFloats (in, maxBands);
        }
        else
        {
            const auto n = size >= (size_t) headerBytes ? in.readInt() : 0;
            // The order of the tests matters: n is limited before it is used in the size sum, and
            // the floats are read only once the size fits, so stored cannot overflow. For n = 31
            // the block must have exactly 128 bytes.
            valid = n >= 4 && n <= maxBands && size == (size_t) (headerBytes + 4 * n) && readFloats (in, n);
        }
    }

    if (! valid)
    {
        resetSeeds();
        return false;
    }

    editSeeds ([&] (SeedSet& set)
    {
        if (! olderForm)
        {
            // A stored standard count becomes the band count (the band-count parameter is left as is).
            if (storedCount != set.numBands && storedCount == snapBandCount (storedCount))
            {
                set.numBands = storedCount;
                // The request has to move along with the count. Otherwise leaving the scope would
                // find the old request still different and resample the loaded seeds back to it.
                requestedBands.store (storedCount);
                bandCount.store (storedCount);
            }

            // A running count is used instead of a flag because the audio thread can miss a
            // published set; the next one it takes still shows a different number.
            set.clearCount++;
        }

        if (storedCount == set.numBands)
            std::copy (stored.begin(), stored.begin() + storedCount, set.seeds.begin());
        else
            resample (stored.data(), storedCount, set.seeds.data(), set.numBands);

        // Clears seeds left over from a larger previous band count.
        std::fill (set.seeds.begin() + set.numBands, set.seeds.end(), 0.0f);
    });

    return true;
}

//==================================================================================================
// Impulse-response match

bool GraphicEQ::matchImpulseResponseFile (const juce::File& file)
{
    constexpr int maximumUsedSamples = 1 << 16;

    // Only a regular file: a device, a pipe or a folder could block the read or never end.
    std::error_code error;

    // With the error_code overload, a failed query answers false and does not throw.
    if (! std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toStdString()), error))
        return false;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples < 1 || reader->numChannels < 1)
        return false;

    // The match looks at the first 65536 samples only, so no more are read, whatever the file claims.
    const auto length = (int) juce::jmin ((juce::int64) maximumUsedSamples, reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();

    // Only the left-channel flag is set, so the file's first channel alone is read.
    if (! reader->read (&buffer, 0, length, 0, true, false))
        return false;

    return matchSpectrum (buffer.getReadPointer (0), length, reader->sampleRate);
}

bool GraphicEQ::matchSpectrum (const float* samples, int numSamples, double rate)
{
    // The negated comparison also turns away a NaN rate.
    if (samples == nullptr || numSamples < 1 || ! (rate > 0.0) || ! std::isfinite (rate))
        return false;

    // The transform has at least 4096 and at most 65536 points. 5000 samples give order 13, that
    // is 8192 points, with the rest left at zero; samples beyond the size are ignored.
    int order = 12;

    while (order < 16 && (1 << order) < numSamples)
        ++order;

    const auto size = 1 << order;
    // The real transform works in place and writes pairs of real and imaginary parts, so it needs
    // twice the transform size.
    std::vector<float> work ((size_t) (2 * size), 0.0f);
    const auto used = juce::jmin (numSamples, size);

    for (int i = 0; i < used; ++i)
        work[(size_t) i] = std::isfinite (samples[i]) ? samples[i] : 0.0f;

    juce::dsp::FFT fft (order);
    fft.performRealOnlyForwardTransform (work.data());

    auto binMagnitude = [&] (int k)
    {
        const auto re = (double) work[(size_t) (2 * k)];
        const auto im = k == 0 ? 0.0 : (double) work[(size_t) (2 * k + 1)];
        return std::sqrt (re * re + im * im);
    };

    const auto n = getNumBands();
    const auto* centres = centresFor (n);
    const auto highestBin = size / 2 - 1;
    std::array<double, maxBands> level {};
    double mean = 0.0;

    for (int i = 0; i < n; ++i)
    {
        if ((double) centres[i] >= rate * 0.5)
        {
            // No bin exists at or above half the rate, so such a band gets a fixed low level,
            // which still counts towards the mean.
            level[(size_t) i] = -60.0;
        }
        else
        {
            // With 4096 points at 48000 Hz, 1000 Hz falls at bin 85.33, so the magnitude is two
            // thirds of bin 85 and one third of bin 86.
            const auto p = size * (double) centres[i] / rate;
            const auto k = (int) p;
            const auto frac = p - k;
            const auto m0 = binMagnitude (juce::jmin (highestBin, k));
            const auto m1 = binMagnitude (juce::jmin (highestBin, k + 1));
            // The floor keeps the logarithm finite for an empty bin, at -120 dB.
            level[(size_t) i] = 20.0 * std::log10 (std::max (1.0e-6, m0 + frac * (m1 - m0)));
        }

        mean += level[(size_t) i];
    }

    mean /= n;
    double largest = 0.0;

    for (int i = 0; i < n; ++i)
        largest = std::max (largest, std::abs (level[(size_t) i] - mean));

    if (! std::isfinite (largest))
        return false;

    std::array<float, maxBands> seeds {};

    // Scaling by the largest deviation makes the overall level irrelevant: with a mean of -20 dB
    // and a largest deviation of 12 dB, a band at -26 dB gets -0.5. A practically flat response
    // keeps zero seeds, which avoids dividing by almost nothing.
    if (largest > 0.001)
        for (int i = 0; i < n; ++i)
            seeds[(size_t) i] = (float) ((level[(size_t) i] - mean) / largest);

    // The band count may have changed meanwhile (host automation); the seeds follow it then.
    editSeeds ([&] (SeedSet& set)
    {
        if (set.numBands == n)
            std::copy (seeds.begin(), seeds.begin() + n, set.seeds.begin());
        else
            resample (seeds.data(), n, set.seeds.data(), set.numBands);
    });

    return true;
}

//==================================================================================================
float GraphicEQ::getMagnitudeDbAt (float hz) const
{
    const auto s = strength.getModulatedValue();
    const auto qValue = q.getModulatedValue();
    const auto rate = sampleRate.load();
    const auto w = juce::MathConstants<double>::twoPi * hz / rate;

    // The curve is computed from the writer's set, so it can show an edit before the audio thread
    // has taken it.
    const WriterScope scope (*this);
    const auto* centres = centresFor (edited.numBands);
    double sum = 0.0;

    for (int i = 0; i < edited.numBands; ++i)
    {
        const auto gainDb = s * edited.seeds[(size_t) i];

        // The same test and design as on the audio side keep the drawn curve in step with the
        // sound. Bands in series multiply their magnitudes, so their dB values add; the floor
        // limits a single band to -200 dB.
        if (bandSounds (centres[i], rate, gainDb))
            sum += 20.0 * std::log10 (std::max (1.0e-10, biquadMagnitude (designPeak (centres[i], rate, gainDb, qValue), w)));
    }

    return (float) sum;
}

} // namespace bo::dsp
