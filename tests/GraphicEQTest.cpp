#include "AllocationCounter.h"
#include "FrequencyResponse.h"
#include "TestHelpers.h"
#include "dsp/GraphicEQ.h"

#include <gtest/gtest.h>
#include <thread>

using bo::dsp::GraphicEQ;

namespace
{

constexpr int bandCounts[] = { 10, 15, 31, 61, 121 };

/** A graphic equaliser without a tree (the listener is called with full ids), switched on. */
void setUp (GraphicEQ& eq, double sampleRate, int bands, float strength = 12.0f, float q = 8.0f, float outputDb = 0.0f,
            int blockSize = 512)
{
    eq.attach (nullptr, "geq1", "eq1");
    eq.parameterChanged ("geq1Strength", strength);
    eq.parameterChanged ("geq1Q", q);
    eq.parameterChanged ("geq1Output", outputDb);
    eq.parameterChanged ("eq1Enabled", 1.0f);
    eq.setNumBands (bands);
    eq.prepare (sampleRate, blockSize, 2);
}

void processInBlocks (GraphicEQ& eq, std::vector<float>& l, std::vector<float>& r, int blockSize = 512)
{
    for (int start = 0; start < (int) l.size(); start += blockSize)
    {
        const auto n = std::min (blockSize, (int) l.size() - start);
        eq.processStereo (l.data() + start, r.data() + start, n);
    }
}

std::vector<float> impulseResponse (GraphicEQ& eq, int length)
{
    std::vector<float> l ((size_t) length, 0.0f), r ((size_t) length, 0.0f);
    l[0] = r[0] = 1.0f;
    processInBlocks (eq, l, r);
    return l;
}

/** Gain in dB of a sine through the equaliser, measured after it settled. */
float sineGainDb (GraphicEQ& eq, double frequency, double sampleRate, int length = 48000)
{
    auto l = testutil::sine (frequency, sampleRate, length, 0.25f);
    auto r = l;
    processInBlocks (eq, l, r);
    const auto tail = length / 2;
    return testutil::gainToDb (testutil::rms (l.data() + tail, tail) / (0.25f / std::sqrt (2.0f)));
}

/** The textbook peaking section in double precision: the reference the equaliser must meet. */
double referencePeakDb (double centre, double gainDb, double q, double f, double sampleRate)
{
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto w0 = juce::MathConstants<double>::twoPi * centre / sampleRate;
    const auto alpha = std::sin (w0) / (2.0 * q);
    const std::complex<double> z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / sampleRate);
    const auto num = (1.0 + alpha * a) - 2.0 * std::cos (w0) * z1 + (1.0 - alpha * a) * z1 * z1;
    const auto den = (1.0 + alpha / a) - 2.0 * std::cos (w0) * z1 + (1.0 - alpha / a) * z1 * z1;
    return 20.0 * std::log10 (std::abs (num) / std::abs (den));
}

std::vector<float> seedPattern (int bands)
{
    // Every third band up, the next one down by half, the rest flat: neighbours interact.
    std::vector<float> s ((size_t) bands, 0.0f);

    for (int i = 0; i < bands; ++i)
        s[(size_t) i] = i % 3 == 0 ? 1.0f : (i % 3 == 1 ? -0.5f : 0.0f);

    return s;
}

std::vector<float> seedsOf (const GraphicEQ& eq)
{
    std::vector<float> s (GraphicEQ::maxBands);
    s.resize ((size_t) eq.copySeeds (s.data(), (int) s.size()));
    return s;
}

juce::String textOf (const juce::MemoryBlock& block) { return block.toBase64Encoding(); }

juce::MemoryBlock seedsBlock (int count, const std::vector<float>& seeds)
{
    juce::MemoryOutputStream out;
    out.writeInt (count);

    for (auto s : seeds)
        out.writeFloat (s);

    return out.getMemoryBlock();
}

void writeWav (const juce::File& file, const std::vector<float>& samples, double sampleRate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    const float* channels[] = { samples.data() };
    writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}

} // namespace

//==================================================================================================
// Sound

// A single band: seed x Strength is the gain at the band's centre, and the other bands stay flat.
TEST (GraphicEQ, SingleBandGainIsSeedTimesStrengthAtItsCentre)
{
    struct Case { int bands; float centre, seed, strength; double fs; };
    const Case cases[] = { { 31, 1000.0f, 1.0f, 12.0f, 48000.0 }, { 31, 1000.0f, -0.5f, 12.0f, 48000.0 },
                           { 10, 125.0f, 0.75f, 24.0f, 44100.0 }, { 121, 5000.0f, -1.0f, 48.0f, 96000.0 },
                           { 15, 16000.0f, 1.0f, 6.0f, 44100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bands) + " bands, " + juce::String (c.centre) + " Hz, seed " + juce::String (c.seed));
        GraphicEQ eq;
        setUp (eq, c.fs, c.bands, c.strength);
        eq.setSeedAtFrequency (c.centre, c.seed);
        EXPECT_NEAR (sineGainDb (eq, c.centre, c.fs), c.seed * c.strength, 0.1) << "wrong gain at the band's centre";
    }
}

// The measured response of a whole seed pattern is the sum of the textbook peaking sections at
// every band count, and the drawn curve (getMagnitudeDbAt) says the same as the sound. The
// sections are designed in single precision, which moves the lowest bands (below 100 Hz, where
// cos (w) is close to 1) by up to about a decibel from the exact design; the curve shows that too.
TEST (GraphicEQ, SeedPatternResponseAtEveryBandCount)
{
    const double fs = 48000.0;

    for (auto bands : bandCounts)
    {
        SCOPED_TRACE (juce::String (bands) + " bands");
        GraphicEQ eq;
        setUp (eq, fs, bands, 12.0f, 8.0f);
        const auto seeds = seedPattern (bands);
        eq.setSeeds (seeds.data(), bands);

        const auto h = impulseResponse (eq, 96000);
        const auto* centres = GraphicEQ::centresFor (bands);

        for (int i = 0; i < bands; ++i)
        {
            double expected = 0.0;

            for (int b = 0; b < bands; ++b)
                if (seeds[(size_t) b] != 0.0f)
                    expected += referencePeakDb (centres[b], 12.0 * seeds[(size_t) b], 8.0, centres[i], fs);

            const auto measured = testutil::magnitudeDb (h, centres[i], fs);
            const bool low = centres[i] < 100.0f;
            EXPECT_NEAR (measured, expected, low ? 1.5 : 0.1) << "band " << i << " at " << centres[i] << " Hz";
            EXPECT_NEAR (eq.getMagnitudeDbAt (centres[i]), measured, 0.02) << "curve differs from the sound at band " << i;
        }
    }
}

// Flat seeds leave a guitar recording bit for bit unchanged, whatever the Strength and Q.
TEST (GraphicEQ, FlatSeedsPassTheSignalUnchanged)
{
    double fs = 48000.0;
    auto recording = testutil::readAudioFile (testutil::recordingFile ("clean-riff.wav"), &fs);

    if (recording.getNumSamples() == 0)
        FAIL() << "guitar recording missing or unreadable";

    const auto n = std::min (recording.getNumSamples(), (int) fs * 4);
    const std::vector<float> dry (recording.getReadPointer (0), recording.getReadPointer (0) + n);

    for (auto bands : bandCounts)
    {
        GraphicEQ eq;
        setUp (eq, fs, bands, 48.0f, 0.5f);
        auto l = dry, r = dry;
        processInBlocks (eq, l, r, 480);
        EXPECT_EQ (l, dry) << bands << " bands changed the left channel";
        EXPECT_EQ (r, dry) << bands << " bands changed the right channel";
    }
}

TEST (GraphicEQ, OutputGainAppliesAfterTheBands)
{
    struct Case { float db; float factor; };
    const Case cases[] = { { 6.0f, 1.9952623f }, { -12.0f, 0.25118864f }, { -100.0f, 0.0f } };

    for (const auto& c : cases)
    {
        GraphicEQ eq;
        setUp (eq, 48000.0, 31, 12.0f, 8.0f, c.db);
        auto l = testutil::sine (440.0, 48000.0, 4800);
        auto r = l;
        const auto in = l;
        processInBlocks (eq, l, r);

        for (size_t i = 0; i < l.size(); i += 37)
            ASSERT_NEAR (l[i], in[i] * c.factor, 1.0e-6f) << c.db << " dB output, sample " << i;
    }
}

// One NaN or infinite input sample is dropped; the equaliser keeps sounding. Settings that make
// the bands overflow do not leave it stuck either once they are taken back.
TEST (GraphicEQ, NonFiniteSamplesDoNotSilenceIt)
{
    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        GraphicEQ eq;
        setUp (eq, 48000.0, 31);
        eq.setSeedAtFrequency (1000.0f, 0.5f);
        auto l = testutil::sine (1000.0, 48000.0, 9600);
        auto r = l;
        l[700] = r[900] = bad;
        processInBlocks (eq, l, r);

        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << "non-finite output at " << i;

        EXPECT_NEAR (testutil::rms (l.data() + 4800, 4800), 0.5f / std::sqrt (2.0f) * 1.9952623f, 0.01f) << "left does not sound after the bad sample";
        EXPECT_NEAR (testutil::rms (r.data() + 4800, 4800), 0.5f / std::sqrt (2.0f) * 1.9952623f, 0.01f) << "right does not sound after the bad sample";
    }

    GraphicEQ eq;
    setUp (eq, 48000.0, 121, 48.0f, 0.5f);
    std::vector<float> up (121, 1.0f);
    eq.setSeeds (up.data(), 121);
    auto l = testutil::sine (1000.0, 48000.0, 4800), r = l;
    processInBlocks (eq, l, r);
    EXPECT_TRUE (std::all_of (l.begin(), l.end(), [] (float v) { return std::isfinite (v); }));

    eq.resetSeeds();
    l = testutil::sine (1000.0, 48000.0, 4800);
    r = l;
    const auto in = l;
    processInBlocks (eq, l, r);
    EXPECT_EQ (l, in) << "does not recover once the seeds are flat again";
}

//==================================================================================================
// Band count and seeds

TEST (GraphicEQ, BandCountSnapsAndResamplesTheSeeds)
{
    struct Snap { int request, expected; };
    for (auto c : { Snap { 0, 10 }, Snap { 12, 10 }, Snap { 13, 15 }, Snap { 40, 31 }, Snap { 91, 61 }, Snap { 92, 121 }, Snap { -5, 10 }, Snap { 5000, 121 } })
    {
        GraphicEQ eq;
        eq.setNumBands (c.request);
        EXPECT_EQ (eq.getNumBands(), c.expected) << "request " << c.request;
    }

    GraphicEQ eq;
    std::vector<float> old (31);

    for (int i = 0; i < 31; ++i)
        old[(size_t) i] = std::sin ((float) i * 0.3f);

    eq.setSeeds (old.data(), 31);
    eq.setNumBands (10);
    const auto s = seedsOf (eq);
    ASSERT_EQ (s.size(), 10u);
    EXPECT_FLOAT_EQ (s[0], old[0]);
    EXPECT_FLOAT_EQ (s[9], old[30]);
    EXPECT_NEAR (s[1], old[3] + (old[4] - old[3]) / 3.0f, 1.0e-6f);
    EXPECT_EQ (eq.getCentre (9), 16000.0f);
}

TEST (GraphicEQ, DrawingSetsTheNearestBandInOctaves)
{
    struct Case { float hz; int band; float value, expected; };
    // 31 bands: 630 Hz is band 15, 800 Hz band 16, their log2 midpoint about 709.93 Hz.
    const Case cases[] = { { 700.0f, 15, 0.5f, 0.5f }, { 720.0f, 16, -0.25f, -0.25f },
                           { 1.0f, 0, 1.0f, 1.0f }, { 30000.0f, 30, 3.0f, 1.0f }, { 100.0f, 7, -2.0f, -1.0f } };

    for (const auto& c : cases)
    {
        GraphicEQ eq;
        eq.setSeedAtFrequency (c.hz, c.value);
        const auto s = seedsOf (eq);

        for (int i = 0; i < 31; ++i)
            EXPECT_EQ (s[(size_t) i], i == c.band ? c.expected : 0.0f) << c.hz << " Hz, band " << i;
    }
}

TEST (GraphicEQ, SeedsTextRoundTripsAtEveryBandCount)
{
    juce::Random random (42);

    for (auto bands : bandCounts)
    {
        GraphicEQ source;
        source.setNumBands (bands);
        std::vector<float> seeds ((size_t) bands);

        for (auto& s : seeds)
            s = random.nextFloat() * 2.0f - 1.0f;

        source.setSeeds (seeds.data(), bands);
        const auto text = source.seedsToBase64();
        EXPECT_TRUE (text.startsWith (juce::String (4 + 4 * bands) + ".")) << "byte count in the text";

        GraphicEQ target; // 31 bands: a stored standard count becomes the band count
        EXPECT_TRUE (target.seedsFromBase64 (text));
        EXPECT_EQ (target.getNumBands(), bands);
        EXPECT_EQ (seedsOf (target), seeds) << bands << " bands did not come back exactly";
    }
}

// Seeds texts come from states, slots and presets: anything malformed resets the seeds, nothing
// is read past the data, and stored values outside -1..1 are limited.
TEST (GraphicEQ, SeedsTextFromOutsideIsCheckedBeforeItIsRead)
{
    const std::vector<float> ten (10, 0.5f);
    auto shortened = seedsBlock (31, ten); // claims 31 bands, carries 10

    auto textClaimingMoreBytes = juce::String ("128.") + textOf (seedsBlock (10, ten)).fromFirstOccurrenceOf (".", false, false);
    std::vector<float> withNaN (31, 0.25f);
    withNaN[7] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withInf (31, 0.25f);
    withInf[30] = -std::numeric_limits<float>::infinity();

    struct Case { const char* what; juce::String text; };
    const Case rejected[] = {
        { "empty", {} },
        { "not base-64", "hello world" },
        { "byte count larger than the data", textClaimingMoreBytes },
        { "huge byte count", "99999999999.ABCD" },
        { "count larger than the data", textOf (shortened) },
        { "count below 4", textOf (seedsBlock (3, { 0.1f, 0.2f, 0.3f })) },
        { "count above 256", textOf (seedsBlock (300, std::vector<float> (300, 0.1f))) },
        { "fewer than 4 bytes", textOf (juce::MemoryBlock ("ab", 2)) },
        { "NaN seed", textOf (seedsBlock (31, withNaN)) },
        { "infinite seed", textOf (seedsBlock (31, withInf)) },
    };

    for (const auto& c : rejected)
    {
        GraphicEQ eq;
        eq.randomiseSeeds();
        EXPECT_FALSE (eq.seedsFromBase64 (c.text)) << c.what;
        EXPECT_EQ (eq.getNumBands(), 31) << c.what;
        EXPECT_EQ (seedsOf (eq), std::vector<float> (31, 0.0f)) << c.what << ": seeds not reset";
    }

    // Out-of-range values are limited.
    {
        GraphicEQ eq;
        std::vector<float> loud (31, 5.0f);
        loud[3] = -7.0f;
        EXPECT_TRUE (eq.seedsFromBase64 (textOf (seedsBlock (31, loud))));
        const auto s = seedsOf (eq);
        EXPECT_EQ (s[0], 1.0f);
        EXPECT_EQ (s[3], -1.0f);
    }

    // A count that is no band count (20) keeps the 31 bands and is resampled to them.
    {
        GraphicEQ eq;
        std::vector<float> twenty (20);

        for (int i = 0; i < 20; ++i)
            twenty[(size_t) i] = (float) i / 19.0f;

        EXPECT_TRUE (eq.seedsFromBase64 (textOf (seedsBlock (20, twenty))));
        EXPECT_EQ (eq.getNumBands(), 31);
        const auto s = seedsOf (eq);
        EXPECT_FLOAT_EQ (s[0], 0.0f);
        EXPECT_FLOAT_EQ (s[15], 0.5f);
        EXPECT_FLOAT_EQ (s[30], 1.0f);
    }

    // The older form: 1024 bytes of 256 seeds, always read as such (here its first word would
    // read as a count of 31), resampled to the current count.
    {
        GraphicEQ eq;
        eq.setNumBands (61);
        juce::MemoryOutputStream out;
        out.writeInt (31);

        for (int i = 1; i < 256; ++i)
            out.writeFloat (i < 128 ? -1.0f : 1.0f);

        EXPECT_TRUE (eq.seedsFromBase64 (textOf (out.getMemoryBlock())));
        EXPECT_EQ (eq.getNumBands(), 61);
        const auto s = seedsOf (eq);
        EXPECT_FLOAT_EQ (s[1], -1.0f);
        EXPECT_FLOAT_EQ (s[60], 1.0f);
    }
}

// Reading a seeds text clears the sections: a stored state starts without the old ringing.
TEST (GraphicEQ, SeedsTextTakesEffectAtTheNextBlock)
{
    GraphicEQ source;
    source.setSeedAtFrequency (1000.0f, 1.0f);

    GraphicEQ eq;
    setUp (eq, 48000.0, 31);
    EXPECT_NEAR (sineGainDb (eq, 1000.0, 48000.0, 9600), 0.0, 0.01);
    ASSERT_TRUE (eq.seedsFromBase64 (source.seedsToBase64()));
    EXPECT_NEAR (sineGainDb (eq, 1000.0, 48000.0, 9600), 12.0, 0.1);
}

//==================================================================================================
// Impulse-response match

TEST (GraphicEQ, MatchingAFlatImpulseResponse)
{
    auto folder = testutil::testOutputFolder().getChildFile ("geq-match");
    folder.createDirectory();
    std::vector<float> impulse (1000, 0.0f);
    impulse[0] = 1.0f;

    // At 48 kHz no centre reaches half the rate: every band is at the mean.
    {
        const auto file = folder.getChildFile ("impulse48.wav");
        writeWav (file, impulse, 48000.0);
        GraphicEQ eq;
        eq.randomiseSeeds();
        ASSERT_TRUE (eq.matchImpulseResponseFile (file));

        for (auto s : seedsOf (eq))
            EXPECT_EQ (s, 0.0f);
    }

    // At 32 kHz the 16 and 20 kHz bands lie at or above half the rate: they read -60 dB and get
    // -1, the rest one small equal positive value.
    {
        const auto file = folder.getChildFile ("impulse32.wav");
        writeWav (file, impulse, 32000.0);
        GraphicEQ eq;
        ASSERT_TRUE (eq.matchImpulseResponseFile (file));
        const auto s = seedsOf (eq);
        EXPECT_EQ (s[29], -1.0f);
        EXPECT_EQ (s[30], -1.0f);

        for (int i = 0; i < 29; ++i)
            EXPECT_NEAR (s[(size_t) i], 2.0f / 29.0f, 1.0e-5f) << "band " << i;
    }
}

// A filter's own impulse response, matched, gives the seeds back in shape: the boosted bands
// highest, the cut bands lowest.
TEST (GraphicEQ, MatchingAnEqualisersImpulseResponseFindsItsBands)
{
    GraphicEQ shaped;
    setUp (shaped, 48000.0, 10, 12.0f, 4.0f);
    std::vector<float> seeds (10, 0.0f);
    seeds[2] = 1.0f;
    seeds[7] = -1.0f;
    shaped.setSeeds (seeds.data(), 10);
    const auto file = testutil::testOutputFolder().getChildFile ("geq-shaped-ir.wav");
    writeWav (file, impulseResponse (shaped, 65536), 48000.0);

    GraphicEQ eq;
    eq.setNumBands (10);
    ASSERT_TRUE (eq.matchImpulseResponseFile (file));
    const auto s = seedsOf (eq);
    EXPECT_EQ (std::max_element (s.begin(), s.end()) - s.begin(), 2);
    EXPECT_EQ (std::min_element (s.begin(), s.end()) - s.begin(), 7);
    EXPECT_NEAR (std::max (std::abs (s[2]), std::abs (s[7])), 1.0f, 1.0e-6f);
}

TEST (GraphicEQ, FailedMatchKeepsTheSeedsAndSaysSo)
{
    auto folder = testutil::testOutputFolder().getChildFile ("geq-match-fail");
    folder.createDirectory();
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("this is not audio");
    const auto empty = folder.getChildFile ("empty.wav");
    writeWav (empty, {}, 48000.0);

    const juce::File cases[] = { folder.getChildFile ("missing.wav"), folder, text, empty, juce::File ("/dev/zero") };

    for (const auto& file : cases)
    {
        GraphicEQ eq;
        eq.randomiseSeeds();
        const auto before = seedsOf (eq);
        EXPECT_FALSE (eq.matchImpulseResponseFile (file)) << file.getFullPathName();
        EXPECT_EQ (seedsOf (eq), before) << file.getFullPathName();
    }
}

//==================================================================================================
// Threads

// Band-count changes may come from the audio thread (host automation) while the message thread
// holds the seeds: the last request always wins, none is lost, and nothing waits.
TEST (GraphicEQ, BandCountRequestsFromAnotherThreadAreNeverLost)
{
    GraphicEQ eq;
    setUp (eq, 48000.0, 31);
    std::atomic<bool> done { false };

    std::thread messageThread ([&]
    {
        std::vector<float> s (GraphicEQ::maxBands, 0.25f);

        while (! done.load())
        {
            eq.setSeeds (s.data(), GraphicEQ::maxBands);
            juce::ignoreUnused (eq.seedsToBase64());
        }
    });

    std::vector<float> l (256), r (256);

    for (int round = 0; round < 2000; ++round)
    {
        const auto bands = bandCounts[round % 5];
        eq.setNumBands (bands);
        eq.processStereo (l.data(), r.data(), 256);
    }

    eq.setNumBands (61);
    done = true;
    messageThread.join();

    EXPECT_EQ (eq.getNumBands(), 61);
    EXPECT_EQ (seedsOf (eq).size(), 61u);
}

TEST (GraphicEQ, ProcessingAllocatesNothing)
{
    GraphicEQ eq;
    setUp (eq, 48000.0, 121);
    eq.parameterChanged ("eq1FFTMode", 3.0f);
    eq.randomiseSeeds();
    std::vector<float> l (4096, 0.1f), r (4096, 0.1f);

    testutil::AllocationCounter counter;
    eq.processStereo (l.data(), r.data(), 4096);
    eq.setNumBands (10);
    eq.processStereo (l.data(), r.data(), 4096);
    EXPECT_EQ (counter.count(), 0u);
}
