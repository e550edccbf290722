#include "AllocationCounter.h"
#include "TestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/Tremolo.h"

#include <gtest/gtest.h>

using bo::dsp::Tremolo;
namespace tid = bo::ids::tremolo;

namespace
{

struct TremoloSettings
{
    float leftRate = 5.0f, rightRate = 5.0f, depth = 0.5f;
    int waveform = 0;
    bool linked = true;
};

void setUp (Tremolo& t, const TremoloSettings& s, double sampleRate)
{
    t.attach (nullptr);
    t.parameterChanged (tid::leftRate, s.leftRate);
    t.parameterChanged (tid::rightRate, s.rightRate);
    t.parameterChanged (tid::depth, s.depth);
    t.parameterChanged (tid::waveform, (float) s.waveform);
    t.parameterChanged (tid::rateLinked, s.linked ? 1.0f : 0.0f);
    t.parameterChanged (tid::enabled, 1.0f);
    t.prepare (sampleRate, 512);
}

/** The gain the tremolo applies, per channel: its output for a constant input of 1. */
void gains (Tremolo& t, std::vector<float>& l, std::vector<float>& r, int numSamples)
{
    l.assign ((size_t) numSamples, 1.0f);
    r.assign ((size_t) numSamples, 1.0f);

    for (int start = 0; start < numSamples; start += 512)
        t.processStereo (l.data() + start, r.data() + start, std::min (512, numSamples - start));
}

/** Mean distance in samples between upward crossings of a level, or 0 with fewer than two. */
double meanPeriod (const std::vector<float>& g, float level, size_t from = 0)
{
    std::vector<size_t> ups;

    for (size_t i = std::max<size_t> (from, 1); i < g.size(); ++i)
        if (g[i - 1] < level && g[i] >= level)
            ups.push_back (i);

    return ups.size() < 2 ? 0.0 : (double) (ups.back() - ups.front()) / (double) (ups.size() - 1);
}

} // namespace

// The gain swings between 1 and 1 - depth: sine and triangle reach both ends, the square jumps
// between them (its edges softened over 5 ms). At 1 Hz the 5 ms smoothing barely rounds the ends.
TEST (Tremolo, DepthSetsTheGainRange)
{
    struct Case { int waveform; float depth; };
    const Case cases[] = { { 0, 0.5f }, { 0, 1.0f }, { 1, 0.3f }, { 2, 1.0f }, { 2, 0.25f }, { 0, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("waveform ") + juce::String (c.waveform) + " depth " + juce::String (c.depth));
        Tremolo t;
        TremoloSettings s;
        s.waveform = c.waveform;
        s.depth = c.depth;
        s.leftRate = s.rightRate = 1.0f;
        setUp (t, s, 48000.0);

        std::vector<float> l, r;
        gains (t, l, r, 96000);
        const auto [lo, hi] = std::minmax_element (l.begin() + 4800, l.end());
        EXPECT_NEAR (*lo, 1.0f - c.depth, 0.005f);
        EXPECT_NEAR (*hi, 1.0f, 0.005f);

        if (c.waveform == 2 && c.depth > 0.0f)
        {
            // Square: the gain sits at one of its two values except during the 5 ms edges
            // (240 samples), four of them in the 1.9 seconds measured.
            const auto between = std::count_if (l.begin() + 4800, l.end(), [&] (float g)
                                                { return g > 1.0f - c.depth + 0.01f && g < 0.99f; });
            EXPECT_LE (between, 4 * 240);
        }
    }
}

// The gain follows the LFO at its rate; while linked the right channel uses the left gain, and
// unlinked it runs at its own rate.
TEST (Tremolo, RatesAndLinking)
{
    struct Case { float leftHz, rightHz; bool linked; };
    const Case cases[] = { { 5.0f, 5.0f, true }, { 2.0f, 7.0f, true }, { 2.0f, 7.0f, false }, { 13.7f, 0.5f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.leftHz) + " / " + juce::String (c.rightHz) + (c.linked ? " linked" : " unlinked"));
        Tremolo t;
        TremoloSettings s;
        s.leftRate = c.leftHz;
        s.rightRate = c.rightHz;
        s.linked = c.linked;
        s.depth = 1.0f;
        setUp (t, s, 48000.0);

        std::vector<float> l, r;
        gains (t, l, r, 48000 * 5);

        EXPECT_NEAR (meanPeriod (l, 0.5f, 4800), 48000.0 / c.leftHz, 48000.0 / c.leftHz * 0.002);

        if (c.linked)
            EXPECT_TRUE (l == r) << "the linked right channel differs from the left";
        else
            EXPECT_NEAR (meanPeriod (r, 0.5f, 4800), 48000.0 / c.rightHz, 48000.0 / c.rightHz * 0.002);
    }
}

// A rate change glides over 50 ms rather than jumping; a waveform change restarts the LFO at
// phase 0 (the start of the cycle, gain at its middle and falling).
TEST (Tremolo, RateGlidesAndWaveformRestarts)
{
    Tremolo t;
    TremoloSettings s;
    s.depth = 1.0f;
    s.leftRate = 2.0f;
    setUp (t, s, 48000.0);

    std::vector<float> l, r;
    gains (t, l, r, 48000);
    t.parameterChanged (tid::leftRate, 10.0f);
    gains (t, l, r, 48000 * 2);
    // After the glide the period is 4800 samples.
    EXPECT_NEAR (meanPeriod (l, 0.5f, 4800), 4800.0, 10.0);

    t.parameterChanged (tid::waveform, 1.0f);
    gains (t, l, r, 4800);
    // Triangle from phase 0: the LFO starts at 0 and falls to -1 a quarter period (1200 samples)
    // later; the gain reaches its bottom then, behind by at most the 5 ms (240 samples) smoothing.
    const auto bottom = std::min_element (l.begin(), l.begin() + 2400) - l.begin();
    EXPECT_GE (bottom, 1200);
    EXPECT_LE (bottom, 1200 + 240);
    EXPECT_LT (l[(size_t) bottom], 0.1f);
}

TEST (Tremolo, ProcessingAllocatesNothing)
{
    Tremolo t;
    TremoloSettings s;
    setUp (t, s, 48000.0);
    std::vector<float> l (512, 0.5f), r (512, 0.5f);
    t.parameterChanged (tid::waveform, 2.0f);
    t.parameterChanged (tid::tempoSync, 1.0f);

    testutil::AllocationCounter counter;
    t.setTempo (140.0);
    t.processStereo (l.data(), r.data(), 512);
    t.processMono (l.data(), 512);
    EXPECT_EQ (counter.count(), 0u);
}
