#include "AllocationCounter.h"
#include "FrequencyResponse.h"
#include "TestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/CabSimulator2.h"

#include <gtest/gtest.h>

using bo::dsp::CabSimulator2;
namespace cid = bo::ids::cabinet;

namespace
{

constexpr double fs = 48000.0;

/** A plain cabinet: every shelf and band at 0 dB, so only the two cascades and the volume shape
    the response unless a case says otherwise. Cascade choices 0..3 are 1, 2, 4 or 8 sections. */
struct CabSettings
{
    float hpHz = 20.0f, hpQ = 0.707f, lpHz = 8000.0f, lpQ = 0.707f, volumeDb = 0.0f;
    int hpChoice = 0, lpChoice = 0;
    int peakBand = 0; // 1..9 to raise one band
    float peakHz = 1000.0f, peakDb = 0.0f, peakQ = 1.0f;
    float lowShelfDb = 0.0f, highShelfDb = 0.0f;
};

void setUp (CabSimulator2& c, const CabSettings& s)
{
    c.attach (nullptr);
    c.parameterChanged (cid::hpFreq, s.hpHz);
    c.parameterChanged (cid::hpQ, s.hpQ);
    c.parameterChanged (cid::hpCascade, (float) s.hpChoice);
    c.parameterChanged (cid::lpFreq, s.lpHz);
    c.parameterChanged (cid::lpQ, s.lpQ);
    c.parameterChanged (cid::lpCascade, (float) s.lpChoice);
    c.parameterChanged (cid::lowShelfGain, s.lowShelfDb);
    c.parameterChanged (cid::highShelfGain, s.highShelfDb);
    c.parameterChanged (cid::volume, s.volumeDb);

    for (int b = 1; b <= cid::numPeakBands; ++b)
        c.parameterChanged (cid::peakGain (b), 0.0f);

    if (s.peakBand > 0)
    {
        c.parameterChanged (cid::peakFreq (s.peakBand), s.peakHz);
        c.parameterChanged (cid::peakGain (s.peakBand), s.peakDb);
        c.parameterChanged (cid::peakQ (s.peakBand), s.peakQ);
    }

    c.parameterChanged (cid::enabled, 1.0f);
    c.prepare (fs, 512, 2);
}

} // namespace

// N identical second-order sections give N times the section's response in dB (at Q 0.707:
// -3N dB at the cut-off, about -12.3N dB an octave into the stop band); a peaking band reaches its
// gain at its centre; the volume shifts the whole response.
TEST (CabSimulator2, ResponsesForSeveralSettings)
{
    struct Case { const char* what; CabSettings s; std::vector<double> freqs; };
    std::vector<Case> cases;

    {
        CabSettings s;
        s.hpHz = 100.0f;
        cases.push_back ({ "12 dB high-pass", s, { 50.0, 100.0, 200.0 } });
        s.hpChoice = 2;
        cases.push_back ({ "48 dB high-pass", s, { 50.0, 100.0, 200.0 } });
    }
    {
        CabSettings s;
        s.lpHz = 4000.0f;
        s.lpChoice = 3;
        s.lpQ = 0.8f;
        cases.push_back ({ "96 dB low-pass", s, { 2000.0, 4000.0, 8000.0 } });
        s.lpChoice = 1;
        s.hpHz = 150.0f;
        s.hpQ = 1.5f;
        s.hpChoice = 1;
        cases.push_back ({ "24 dB both ways, resonant high-pass", s, { 75.0, 150.0, 300.0, 2000.0, 4000.0 } });
    }
    {
        CabSettings s;
        s.peakBand = 5;
        s.peakHz = 1500.0f;
        s.peakDb = 12.0f;
        s.peakQ = 2.0f;
        s.volumeDb = -6.0f;
        cases.push_back ({ "band 5 at +12 dB, volume -6 dB", s, { 1500.0, 300.0 } });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CabSimulator2 cab;
        setUp (cab, c.s);
        const auto h = testutil::impulseResponse ([&] (float* l, float* r, int n) { cab.processStereo (l, r, n); }, 32768);

        const auto hpSections = 1 << c.s.hpChoice, lpSections = 1 << c.s.lpChoice;

        for (const auto f : c.freqs)
        {
            auto expected = hpSections * testutil::secondOrderDb (f, c.s.hpHz, c.s.hpQ, fs, true)
                          + lpSections * testutil::secondOrderDb (f, c.s.lpHz, c.s.lpQ, fs, false)
                          + c.s.volumeDb;

            if (c.s.peakBand > 0 && f == c.s.peakHz)
                expected += c.s.peakDb;

            // Away from its centre the band is measured only where it has fallen back near 0 dB.
            const auto tolerance = c.s.peakBand > 0 && f != c.s.peakHz ? 0.6 : std::max (0.05, std::abs (expected) * 0.01);
            EXPECT_NEAR (testutil::magnitudeDb (h, f, fs), expected, tolerance) << f << " Hz";
        }
    }
}

// The layout's own voicing, and its nine bands moving while audio runs: the coefficients are
// redesigned on the audio thread every block without allocating, and the output stays bounded.
TEST (CabSimulator2, DefaultVoicingAndLiveChangesAllocateNothing)
{
    auto p = testutil::makeProcessor (fs, 512);
    auto& cab = p->getEffectChain().getCabinet();
    testutil::setParam (p->getParameters(), cid::enabled, 1.0f);

    // The default voicing: a speaker-like band, down at both ends (measured after the switch-on
    // fade).
    const auto h = testutil::impulseResponse ([&] (float* l, float* r, int n) { cab.processStereo (l, r, n); }, 16384, 256, 1024);
    EXPECT_LT (testutil::magnitudeDb (h, 30.0, fs), -12.0);
    EXPECT_LT (testutil::magnitudeDb (h, 12000.0, fs), -30.0);
    EXPECT_GT (testutil::magnitudeDb (h, 2300.0, fs), testutil::magnitudeDb (h, 1200.0, fs));

    auto l = testutil::sine (330.0, fs, 512), r = l;

    for (int k = 0; k < 20; ++k)
    {
        for (int b = 1; b <= cid::numPeakBands; ++b)
            cab.parameterChanged (cid::peakGain (b), (float) ((k * 7 + b) % 25 - 12));

        cab.parameterChanged (cid::hpCascade, (float) (k % 4));

        testutil::AllocationCounter counter;
        cab.processStereo (l.data(), r.data(), 512);
        ASSERT_EQ (counter.count(), 0u);
        ASSERT_LT (testutil::peak (l.data(), 512), 20.0f);
    }
}
