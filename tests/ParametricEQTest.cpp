/*
 * These tests drive a parametric equaliser through its parameter listener and compare what it does
 * to test signals with values known in advance. setUp sends the common settings and the bands,
 * then prepares the equaliser. The helpers after it run sines or an impulse through it in blocks
 * and measure the result. Gains are mostly read from a settled sine, while phase and the combined
 * response are read from the impulse response. The later tests cover removing bands, also from a
 * second thread during processing, recovery from non-finite samples, and freedom from allocation.
 */
#include "AllocationCounter.h"
#include "FrequencyResponse.h"
#include "TestHelpers.h"
#include "dsp/ParametricEQ.h"

#include <gtest/gtest.h>
#include <thread>

using bo::dsp::ParametricEQ;

namespace
{

// One band as the tests describe it. The gain is a factor of the common gain, not a dB value: with
// setUp's default of 24 dB, 0.5 means +12 dB and -0.25 means -6 dB. The tests fill this with
// positional braces, so the field order (type, freq, gain, q, active) must stay as it is.
struct BandSettings
{
    int type = ParametricEQ::peak;
    float freq = 1000.0f, gain = 0.0f, q = 0.5f;
    bool active = true;
};

// The band index is zero-based and comes last: bandId ("Freq", 3) gives "peq1Freq3".
juce::String bandId (const char* suffix, int band) { return juce::String ("peq1") + suffix + juce::String (band); }

void setBand (ParametricEQ& eq, int band, const BandSettings& s)
{
    eq.parameterChanged (bandId ("Type", band), (float) s.type);
    eq.parameterChanged (bandId ("Freq", band), s.freq);
    eq.parameterChanged (bandId ("Gain", band), s.gain);
    eq.parameterChanged (bandId ("Q", band), s.q);
    eq.parameterChanged (bandId ("Active", band), s.active ? 1.0f : 0.0f);
}

/** A parametric equaliser without a tree (the listener is called with full ids), switched on,
    with the given bands. */
void setUp (ParametricEQ& eq, double sampleRate, const std::vector<BandSettings>& bands, float globalQ = 1.0f,
            float globalGain = 24.0f, float outputDb = 0.0f)
{
    // These two prefixes are the ones the ids below begin with: "peq1" for the bands and common
    // values, "eq1" for the on switch.
    eq.attach (nullptr, "peq1", "eq1");
    eq.parameterChanged ("peq1NumBands", (float) bands.size());
    eq.parameterChanged ("peq1GlobalQ", globalQ);
    eq.parameterChanged ("peq1GlobalGain", globalGain);
    eq.parameterChanged ("peq1Output", outputDb);
    eq.parameterChanged ("eq1Enabled", 1.0f);

    for (int b = 0; b < (int) bands.size(); ++b)
        setBand (eq, b, bands[(size_t) b]);

    // Comes after all parameters, so the first processed block already has the requested settings.
    eq.prepare (sampleRate, 512, 2);
}

// Works in place and takes the length from l, so r must be at least as long. The last block may be
// shorter: 48000 samples make 93 blocks of 512 and one of 384.
void processInBlocks (ParametricEQ& eq, std::vector<float>& l, std::vector<float>& r, int blockSize = 512)
{
    for (int start = 0; start < (int) l.size(); start += blockSize)
    {
        const auto n = std::min (blockSize, (int) l.size() - start);
        eq.processStereo (l.data() + start, r.data() + start, n);
    }
}

/** Gain in dB of a sine through the equaliser (both channels must agree), after it settled. */
float sineGainDb (ParametricEQ& eq, double frequency, double sampleRate, int length = 48000)
{
    // With an amplitude of 0.001, even a +48 dB band gives a peak of only about 0.25.
    auto l = testutil::sine (frequency, sampleRate, length, 0.001f);
    auto r = l;
    processInBlocks (eq, l, r);
    // Only the second half is measured. The first half gives the filters time to settle and hides
    // the transition after a parameter change.
    const auto tail = length / 2;
    EXPECT_NEAR (testutil::rms (l.data() + tail, tail), testutil::rms (r.data() + tail, tail), 1.0e-9f) << "channels differ";
    // A sine's RMS is its amplitude divided by the square root of 2, so an unchanged signal gives
    // 0 dB.
    return testutil::gainToDb (testutil::rms (l.data() + tail, tail) / (0.001f / std::sqrt (2.0f)));
}

// Returns the left channel only. Nothing is reset first, so use an equaliser that has not
// processed anything yet; ringing from an earlier signal would add to the response.
std::vector<float> impulseResponse (ParametricEQ& eq, int length)
{
    std::vector<float> l ((size_t) length, 0.0f), r ((size_t) length, 0.0f);
    l[0] = r[0] = 1.0f;
    processInBlocks (eq, l, r);
    return l;
}

} // namespace

// Every band type at a frequency where its gain is known in closed form: the cookbook high- and
// low-passes have magnitude Q at their cut-off, first-order ones -3 dB, peaks and shelves their gain.
TEST (ParametricEQ, EachBandTypeHasItsGainAtItsFrequency)
{
    using T = ParametricEQ;
    // For example, a Q of 0.5 gives -6.02 dB.
    const auto qDb = [] (float q) { return 20.0f * std::log10 (q); };

    struct Case { const char* name; BandSettings band; double at; float expectedDb, tolerance; double fs = 48000.0; };
    // The band gains are multiplied by setUp's 24 dB, so the shelf with 0.5 expects +12 dB. "HP
    // stops" measures a decade below the cut-off, where a second-order slope has fallen by about
    // 40 dB.
    const Case cases[] = {
        { "Off", { T::off, 1000.0f, 1.0f, 0.5f }, 1000.0, 0.0f, 0.01f },
        { "HP", { T::highPass, 1000.0f, 0.0f, 0.5f }, 1000.0, qDb (0.5f), 0.05f },
        { "HP 6dB", { T::highPass6dB, 1000.0f, 0.0f, 0.5f }, 1000.0, -3.0103f, 0.05f },
        { "HP stops", { T::highPass, 1000.0f, 0.0f, 0.7f }, 100.0, -40.0f, 0.5f },
        { "Low Shelf", { T::lowShelf, 300.0f, 0.5f, 0.7f }, 20.0, 12.0f, 0.3f },
        { "BP", { T::bandPass, 2000.0f, 0.0f, 0.5f }, 2000.0, 0.0f, 0.05f },
        { "AP", { T::allPass, 1000.0f, 1.0f, 0.5f }, 1000.0, 0.0f, 0.01f },
        { "AP 6dB", { T::allPass6dB, 1000.0f, 1.0f, 0.5f }, 300.0, 0.0f, 0.01f },
        { "Notch", { T::notch, 1000.0f, 0.0f, 0.5f }, 1000.0, -60.0f, 20.0f },
        { "Peak", { T::peak, 1000.0f, 0.5f, 0.5f }, 1000.0, 12.0f, 0.05f },
        { "Peak cut", { T::peak, 3000.0f, -0.25f, 1.0f }, 3000.0, -6.0f, 0.05f },
        { "High Shelf", { T::highShelf, 2000.0f, -0.5f, 0.7f }, 20000.0, -12.0f, 0.3f },
        { "LP 6dB", { T::lowPass6dB, 1000.0f, 0.0f, 0.5f }, 1000.0, -3.0103f, 0.05f },
        { "LP", { T::lowPass, 1000.0f, 0.0f, 0.5f }, 1000.0, qDb (0.5f), 0.05f },
        // The frequency is limited to 0.49 x rate: 20 kHz at 32 kHz is designed at 15680 Hz.
        { "LP limited", { T::lowPass, 20000.0f, 0.0f, 0.5f }, 15680.0, qDb (0.5f), 0.05f, 32000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ParametricEQ eq;
        setUp (eq, c.fs, { c.band });
        const auto db = sineGainDb (eq, c.at, c.fs);

        // Deep attenuation is checked only from above, as its exact depth does not matter. The
        // notch must end below -60 + 20 = -40 dB, the high-pass below -39.5 dB.
        if (c.expectedDb <= -40.0f)
            EXPECT_LT (db, c.expectedDb + c.tolerance) << "does not stop the signal";
        else
            EXPECT_NEAR (db, c.expectedDb, c.tolerance);
    }
}

// Band gain x common gain (limited to +-48 dB) and band Q x common Q (limited to 0.1..18).
TEST (ParametricEQ, CommonGainAndQScaleEveryBand)
{
    using T = ParametricEQ;
    struct Case { BandSettings band; float globalQ, globalGain, expectedDb; };
    // In the Q rows, 1.0 x 18 reaches the upper limit exactly, 0.1 x 0.5 = 0.05 is held at 0.1
    // (-20 dB), and 0.5 x 3 = 1.5 lies inside the range (+3.5 dB).
    const Case cases[] = {
        { { T::peak, 1000.0f, 1.0f, 0.5f }, 1.0f, 6.0f, 6.0f },
        { { T::peak, 1000.0f, 0.5f, 0.5f }, 1.0f, 48.0f, 24.0f },
        { { T::peak, 1000.0f, 1.0f, 0.5f }, 1.0f, 48.0f, 48.0f },
        { { T::peak, 1000.0f, -1.0f, 0.5f }, 1.0f, 48.0f, -48.0f },
        { { T::peak, 1000.0f, 0.5f, 0.5f }, 1.0f, 0.0f, 0.0f },
        // A high-pass shows its design Q as its gain at the cut-off.
        { { T::highPass, 1000.0f, 0.0f, 1.0f }, 18.0f, 24.0f, 20.0f * std::log10 (18.0f) },
        { { T::highPass, 1000.0f, 0.0f, 0.1f }, 0.5f, 24.0f, 20.0f * std::log10 (0.1f) },
        { { T::highPass, 1000.0f, 0.0f, 0.5f }, 3.0f, 24.0f, 20.0f * std::log10 (1.5f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("type ") + juce::String (c.band.type) + ", gain " + juce::String (c.band.gain) + ", common gain "
                      + juce::String (c.globalGain) + ", common Q " + juce::String (c.globalQ));
        ParametricEQ eq;
        setUp (eq, 48000.0, { c.band }, c.globalQ, c.globalGain);
        EXPECT_NEAR (sineGainDb (eq, 1000.0, 48000.0, 96000), c.expectedDb, 0.05);
        EXPECT_NEAR (eq.getBandGainDb (0), c.band.gain * c.globalGain, 1.0e-4f);
    }

    // A change of the common gain redesigns the sounding bands at the next block.
    ParametricEQ eq;
    setUp (eq, 48000.0, { { T::peak, 1000.0f, 0.5f, 0.5f } });
    EXPECT_NEAR (sineGainDb (eq, 1000.0, 48000.0), 12.0f, 0.05f);
    eq.parameterChanged ("peq1GlobalGain", 12.0f);
    EXPECT_NEAR (sineGainDb (eq, 1000.0, 48000.0), 6.0f, 0.05f);
}

TEST (ParametricEQ, OutputGainChangesAtTheNextBlockWithoutARamp)
{
    ParametricEQ eq;
    // Without bands, the output gain is all that changes the samples, so they can be compared one
    // by one.
    setUp (eq, 48000.0, {});
    auto l = testutil::sine (440.0, 48000.0, 1024), r = l;
    const auto in = l;
    eq.processStereo (l.data(), r.data(), 512);
    eq.parameterChanged ("peq1Output", 6.0f);
    eq.processStereo (l.data() + 512, r.data() + 512, 512);

    // Steps of 7 hit sample 511, the last one before the change, and then 518, where a ramp would
    // still be short of the full 6 dB (a factor of 1.9952623).
    for (int i = 0; i < 1024; i += 7)
        ASSERT_FLOAT_EQ (l[(size_t) i], in[(size_t) i] * (i < 512 ? 1.0f : 1.9952623f)) << "sample " << i;

    eq.parameterChanged ("peq1Output", -100.0f);
    l = in;
    eq.processStereo (l.data(), r.data(), 512);
    // Plain conversion of -100 dB would give a factor of 0.00001, so exact zero requires this
    // value to be treated as silence.
    EXPECT_EQ (testutil::peak (l.data(), 512), 0.0f) << "-100 dB is silence";
}

// Only the first NumBands bands sound, and only active ones that are not "Off"; with no band in
// use the signal passes untouched.
TEST (ParametricEQ, OnlyActiveBandsBelowTheCountSound)
{
    const BandSettings boost { ParametricEQ::peak, 1000.0f, 0.5f, 0.5f };

    {
        ParametricEQ eq;
        setUp (eq, 48000.0, { boost, boost });
        // Both bands boost the same frequency, so the tone would rise by 24 dB instead of 12 if
        // band 1 still sounded.
        eq.parameterChanged ("peq1NumBands", 1.0f);
        EXPECT_NEAR (sineGainDb (eq, 1000.0, 48000.0), 12.0f, 0.05f) << "band 1 beyond the count sounds";
        eq.parameterChanged ("peq1Active0", 0.0f);
        EXPECT_NEAR (sineGainDb (eq, 1000.0, 48000.0), 0.0f, 0.01f) << "inactive band sounds";
    }

    ParametricEQ eq;
    setUp (eq, 48000.0, { boost });
    // The band itself stays active; only the count takes it out. What remains is the output gain,
    // 10^(-6/20) = 0.50118723.
    eq.parameterChanged ("peq1NumBands", 0.0f);
    eq.parameterChanged ("peq1Output", -6.0f);
    auto l = testutil::sine (1000.0, 48000.0, 4096), r = l;
    const auto in = l;
    processInBlocks (eq, l, r);

    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_FLOAT_EQ (l[i], in[i] * 0.50118723f);
}

// The view's combined response is what the bands sound like, and a peak without gain is an
// all-pass: flat, but it turns the phase.
TEST (ParametricEQ, MagnitudeResponseMatchesTheSound)
{
    using T = ParametricEQ;
    ParametricEQ eq;
    setUp (eq, 48000.0, { { T::highPass, 80.0f, 0.0f, 0.7f }, { T::peak, 400.0f, -0.3f, 0.4f }, { T::peak, 2500.0f, 0.4f, 0.6f },
                          { T::highShelf, 6000.0f, 0.2f, 0.7f }, { T::lowPass6dB, 12000.0f, 0.0f, 0.5f }, { T::peak, 800.0f, 0.0f, 0.5f } });
    const auto h = impulseResponse (eq, 48000);

    std::vector<float> freqs, mags (40);

    // Quarter-octave steps from 30 Hz: i = 4 gives 60 Hz, i = 8 gives 120 Hz.
    for (int i = 0; i < 40; ++i)
        freqs.push_back (30.0f * std::pow (2.0f, (float) i / 4.0f));

    eq.getMagnitudeResponse (freqs.data(), mags.data(), (int) freqs.size());

    for (size_t i = 0; i < freqs.size(); ++i)
        EXPECT_NEAR (testutil::magnitudeDb (h, freqs[i], 48000.0), testutil::gainToDb (mags[i]), 0.02) << freqs[i] << " Hz";

    ParametricEQ allPass;
    // 0.0002 x 24 dB is 0.0048 dB. An ordinary peak with that gain would miss the 0.001 dB
    // tolerance at 800 Hz, so the band has to be treated as having no gain at all.
    setUp (allPass, 48000.0, { { T::peak, 800.0f, 0.0002f, 0.5f } });
    const auto ap = impulseResponse (allPass, 8192);

    for (double f : { 100.0, 800.0, 5000.0 })
        EXPECT_NEAR (testutil::magnitudeDb (ap, f, 48000.0), 0.0, 0.001) << "all-pass not flat at " << f << " Hz";

    // An untouched impulse would start with exactly 1.0.
    EXPECT_LT (ap[0], 0.99f) << "a peak without gain should turn the phase like an all-pass";

    ParametricEQ none;
    setUp (none, 48000.0, {});
    none.getMagnitudeResponse (freqs.data(), mags.data(), (int) freqs.size());
    // mags still holds the first equaliser's response, so this also shows that every entry is
    // written when there are no bands.
    EXPECT_TRUE (std::all_of (mags.begin(), mags.end(), [] (float m) { return m == 1.0f; }));
}

TEST (ParametricEQ, RemovingABandMovesTheOthersDown)
{
    using T = ParametricEQ;
    ParametricEQ eq;
    // The last band is inactive so that the test can see the active flag move along with the other
    // values.
    setUp (eq, 48000.0, { { T::highPass, 100.0f, 0.0f, 0.7f }, { T::peak, 500.0f, 0.2f, 0.4f },
                          { T::notch, 2000.0f, 0.0f, 0.3f }, { T::lowShelf, 150.0f, -0.4f, 0.9f, false } });
    eq.removeBand (2);

    EXPECT_EQ (eq.getNumBands(), 3);
    EXPECT_EQ (eq.getBandType (1), T::peak);
    EXPECT_EQ (eq.getBandType (2), T::lowShelf);
    EXPECT_FLOAT_EQ (eq.getBandFrequency (2), 150.0f);
    EXPECT_FLOAT_EQ (eq.getBandGain (2), -0.4f);
    EXPECT_FLOAT_EQ (eq.getBandQ (2), 0.9f);
    EXPECT_FALSE (eq.isBandActive (2));
    // The freed slot 3 must be back at the defaults, the same values as in BandSettings.
    EXPECT_EQ (eq.getBandType (3), T::peak);
    EXPECT_FLOAT_EQ (eq.getBandFrequency (3), 1000.0f);
    EXPECT_FLOAT_EQ (eq.getBandGain (3), 0.0f);
    EXPECT_FLOAT_EQ (eq.getBandQ (3), 0.5f);
    EXPECT_TRUE (eq.isBandActive (3));

    // The notch is gone from the sound; indices outside the count change nothing.
    EXPECT_GT (sineGainDb (eq, 2000.0, 48000.0), -1.0f);
    // With three bands left, index 3 is the first one outside the count.
    eq.removeBand (3);
    eq.removeBand (-1);
    EXPECT_EQ (eq.getNumBands(), 3);

    // Fixed answers outside 0..31.
    EXPECT_EQ (eq.getBandType (32), T::peak);
    EXPECT_EQ (eq.getBandFrequency (-1), 1000.0f);
    // This fixed answer differs from the Q of 0.5 that a freed slot gets.
    EXPECT_EQ (eq.getBandQ (40), 0.707f);
    EXPECT_EQ (eq.getBandGainDb (32), 0.0f);
    EXPECT_FALSE (eq.isBandActive (32));
}

// Removing bands while the audio runs never leaves the output non-finite, and the bands that
// remain sound as they should afterwards.
TEST (ParametricEQ, RemovingBandsWhileAudioRuns)
{
    std::vector<BandSettings> bands;

    // Peaks and notches alternate, each at its own frequency, so the survivor can be recognised:
    // band 31 is a notch at 200 + 300 x 31 = 9500 Hz.
    for (int b = 0; b < 32; ++b)
        bands.push_back ({ b % 2 == 0 ? ParametricEQ::peak : ParametricEQ::notch, 200.0f + 300.0f * (float) b, 0.1f, 0.5f });

    ParametricEQ eq;
    setUp (eq, 48000.0, bands);
    std::atomic<bool> done { false };

    std::thread messageThread ([&]
    {
        while (eq.getNumBands() > 1)
        {
            // Removing the first band moves all the others, which makes each removal change as
            // many slots as possible while audio runs.
            eq.removeBand (0);
            std::this_thread::yield();
        }

        done = true;
    });

    std::vector<float> l (256), r (256);
    // Collected here and checked after the join: an ASSERT returning from inside the loop would
    // destroy a joinable thread, which terminates the program.
    bool finite = true;

    while (! done.load())
    {
        l = testutil::sine (1000.0, 48000.0, 256);
        r = l;
        eq.processStereo (l.data(), r.data(), 256);
        finite = finite && std::all_of (l.begin(), l.end(), [] (float v) { return std::isfinite (v); });
    }

    messageThread.join();
    EXPECT_TRUE (finite);
    EXPECT_EQ (eq.getNumBands(), 1);
    EXPECT_EQ (eq.getBandType (0), ParametricEQ::notch);
    EXPECT_FLOAT_EQ (eq.getBandFrequency (0), 200.0f + 300.0f * 31.0f);
    EXPECT_LT (sineGainDb (eq, 200.0 + 300.0 * 31.0, 48000.0), -30.0f);
}

TEST (ParametricEQ, NonFiniteSamplesDoNotSilenceIt)
{
    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        ParametricEQ eq;
        setUp (eq, 48000.0, { { ParametricEQ::peak, 1000.0f, 0.25f, 0.5f }, { ParametricEQ::lowPass, 8000.0f, 0.0f, 0.7f } });
        auto l = testutil::sine (1000.0, 48000.0, 9600), r = l;
        // The channels are hit in different blocks of 512, the left in the first and the right in
        // the second, so each has to recover by itself.
        l[300] = r[1000] = bad;
        processInBlocks (eq, l, r);

        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << "non-finite output at " << i;

        // RMS of a sine of amplitude 0.5, raised by the peak's 0.25 x 24 = 6 dB: about 0.705. The
        // low-pass at 8 kHz hardly touches the 1 kHz tone.
        const auto expected = 0.5f / std::sqrt (2.0f) * 1.9952623f;
        EXPECT_NEAR (testutil::rms (l.data() + 4800, 4800), expected, 0.01f) << "left does not sound after the bad sample";
        EXPECT_NEAR (testutil::rms (r.data() + 4800, 4800), expected, 0.01f) << "right does not sound after the bad sample";
    }
}

TEST (ParametricEQ, ProcessingAllocatesNothing)
{
    std::vector<BandSettings> bands (32, { ParametricEQ::peak, 1000.0f, 0.3f, 0.5f });
    ParametricEQ eq;
    setUp (eq, 48000.0, bands);
    // Sent before counting starts, so allocations caused by this change are not counted.
    eq.parameterChanged ("eq1FFTMode", 3.0f);
    std::vector<float> l (4096, 0.1f), r (4096, 0.1f);
    // The ids are built in advance because creating a juce::String may allocate, and that would be
    // counted against the equaliser.
    const auto freqId = bandId ("Freq", 3);
    const juce::String globalQId ("peq1GlobalQ");

    testutil::AllocationCounter counter;
    // This block is eight times as long as the 512 given to prepare, and must still not allocate.
    eq.processStereo (l.data(), r.data(), 4096);
    eq.parameterChanged (freqId, 3000.0f); // host automation on the audio thread
    eq.parameterChanged (globalQId, 2.0f);
    // Runs again so that the work caused by the two changes above falls within the counted part.
    eq.processStereo (l.data(), r.data(), 4096);
    EXPECT_EQ (counter.count(), 0u);
}
