#include "TestHelpers.h"
#include "dsp/GraphicEQ.h"
#include "dsp/ParametricEQ.h"

#include <gtest/gtest.h>

using bo::dsp::GraphicEQ;
using bo::dsp::ParametricEQ;
using bo::dsp::SpectrumAnalyzer;

namespace
{

constexpr double fs = 48000.0;

/** Both equalisers, switched on with the analyser on and flat bands, behind one interface. */
struct Analysed
{
    const char* name;
    std::function<void (float*, float*, int)> process;
    std::function<void (float*)> copyPre, copyPost;
    std::function<bool()> newPre, newPost;
    std::function<void()> clearPre, clearPost;
};

template <typename Eq>
Analysed analysed (const char* name, Eq& eq, const char* prefix)
{
    eq.attach (nullptr, prefix, "eq1");
    eq.parameterChanged ("eq1Enabled", 1.0f);
    eq.parameterChanged ("eq1FFTMode", 1.0f);
    eq.prepare (fs, 8192, 2);

    return { name,
             [&eq] (float* l, float* r, int n) { eq.processStereo (l, r, n); },
             [&eq] (float* d) { eq.copyPreSpectrum (d); }, [&eq] (float* d) { eq.copyPostSpectrum (d); },
             [&eq] { return eq.hasNewPreSpectrum(); }, [&eq] { return eq.hasNewPostSpectrum(); },
             [&eq] { eq.clearNewPreSpectrum(); }, [&eq] { eq.clearNewPostSpectrum(); } };
}

void run (const Analysed& a, std::vector<float> signal, int blockSize)
{
    auto right = signal;

    for (int start = 0; start < (int) signal.size(); start += blockSize)
    {
        const auto n = std::min (blockSize, (int) signal.size() - start);
        a.process (signal.data() + start, right.data() + start, n);
    }
}

std::vector<float> spectrum (const std::function<void (float*)>& copy)
{
    std::vector<float> s (SpectrumAnalyzer::numBins);
    copy (s.data());
    return s;
}

} // namespace

// A full-scale sine on a bin centre settles at about -6 dB in that bin (the window's coherent
// gain of 0.5 is left in), in both paths of both equalisers, and the neighbouring bins of the
// Hann window lie 6 dB lower still; bins far away stay low.
TEST (SpectrumAnalyzer, SineOnABinCentreReadsAtItsBinAndLevel)
{
    GraphicEQ graphic;
    ParametricEQ parametric;
    const int bin = 64; // 1500 Hz at 48 kHz

    for (const auto& a : { analysed ("graphic", graphic, "geq1"), analysed ("parametric", parametric, "peq1") })
    {
        SCOPED_TRACE (a.name);
        run (a, testutil::sine (bin * fs / SpectrumAnalyzer::frameSize, fs, 2048 * 40, 1.0f), 500);

        for (const auto& s : { spectrum (a.copyPre), spectrum (a.copyPost) })
        {
            EXPECT_EQ (std::max_element (s.begin(), s.end()) - s.begin(), bin) << "peak in the wrong bin";
            EXPECT_NEAR (s[bin], -6.02f, 0.05f) << "wrong level on the bin centre";
            EXPECT_NEAR (s[bin + 1], -12.04f, 0.1f);
            EXPECT_LT (s[bin + 10], -100.0f);
        }
    }
}

// The post spectrum hears the bands, the pre spectrum does not.
TEST (SpectrumAnalyzer, PostSpectrumShowsTheEqualisersGain)
{
    ParametricEQ eq;
    auto a = analysed ("parametric", eq, "peq1");
    eq.parameterChanged ("peq1NumBands", 1.0f);
    eq.parameterChanged ("peq1Type0", (float) ParametricEQ::peak);
    eq.parameterChanged ("peq1Freq0", 1500.0f);
    eq.parameterChanged ("peq1Gain0", 0.5f);
    run (a, testutil::sine (1500.0, fs, 2048 * 40, 0.1f), 512);

    const auto pre = spectrum (a.copyPre), post = spectrum (a.copyPost);
    EXPECT_NEAR (pre[64], -26.02f, 0.05f);
    EXPECT_NEAR (post[64] - pre[64], 12.0f, 0.1f);
}

// Frames of 2048 samples without overlap: the flags rise only when a frame completes, whatever
// the block size, and silence moves each bin 30 % of the way to -200 dB per frame.
TEST (SpectrumAnalyzer, FramesCompleteEvery2048Samples)
{
    GraphicEQ eq;
    auto a = analysed ("graphic", eq, "geq1");

    run (a, std::vector<float> (2047, 0.0f), 2047);
    EXPECT_FALSE (a.newPre());
    EXPECT_FALSE (a.newPost());
    EXPECT_EQ (spectrum (a.copyPre)[10], -100.0f) << "no frame yet: spectra at their start value";

    run (a, std::vector<float> (1, 0.0f), 1);
    EXPECT_TRUE (a.newPre());
    EXPECT_TRUE (a.newPost());
    EXPECT_NEAR (spectrum (a.copyPre)[10], -130.0f, 1.0e-3f);

    a.clearPre();
    a.clearPost();
    run (a, std::vector<float> (5000, 0.0f), 5000); // two more frames, 904 samples gathered
    EXPECT_TRUE (a.newPre());
    EXPECT_NEAR (spectrum (a.copyPost)[10], -200.0f + 70.0f * 0.49f, 1.0e-3f);

    a.clearPre();
    run (a, std::vector<float> (1143, 0.0f), 1143);
    EXPECT_FALSE (a.newPre()) << "a frame completed one sample early";
    run (a, std::vector<float> (1, 0.0f), 1);
    EXPECT_TRUE (a.newPre());

    // Switched off, nothing is gathered and the spectra keep their values.
    a.clearPre();
    a.clearPost();
    eq.parameterChanged ("eq1FFTMode", 0.0f);
    const auto before = spectrum (a.copyPre);
    run (a, testutil::sine (1000.0, fs, 8192), 512);
    EXPECT_FALSE (a.newPre());
    EXPECT_FALSE (a.newPost());
    EXPECT_EQ (spectrum (a.copyPre), before);
}
