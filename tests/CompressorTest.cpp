#include "DynamicsTestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/Compressor.h"

#include <gtest/gtest.h>

using namespace testutil;
using namespace dyntest;
namespace cid = bo::ids::compressor;

namespace
{

constexpr double fs = 48000.0;

/** Where the compressor runs: the pre section ("comp") or the post section ("comp2"), on a
    stereo or a mono bus. */
struct Instance { const char* prefix; int channels; };
const Instance instances[] = { { "comp", 2 }, { "comp", 1 }, { "comp2", 2 } };

struct CompSettings
{
    float threshold = -20.0f, ratio = 4.0f, knee = 0.0f, makeup = 0.0f, mix = 1.0f;
    float attack = 0.1f, release = 10.0f, peakRms = 0.0f, feedback = 0.0f;
    bool autoMakeup = false, programRelease = false;
};

/** Switches this compressor on with the given settings (the output limiter off, so levels pass
    as they are) and resets the processor. */
void setUp (BoEffectAudioProcessor& processor, const Instance& where, const CompSettings& s)
{
    const juce::String p (where.prefix);
    resetWith (processor, { { p + cid::enabled, 1.0f }, { p + cid::threshold, s.threshold }, { p + cid::ratio, s.ratio },
                            { p + cid::knee, s.knee }, { p + cid::makeup, s.makeup }, { p + cid::parallelMix, s.mix },
                            { p + cid::attack, s.attack }, { p + cid::release, s.release }, { p + cid::peakRms, s.peakRms },
                            { p + cid::feedforwardBackward, s.feedback }, { p + cid::autoMakeup, s.autoMakeup ? 1.0f : 0.0f },
                            { p + cid::programRelease, s.programRelease ? 1.0f : 0.0f },
                            { bo::ids::limiter::enabled, 0.0f } });
}

/** A processor with only this compressor on. */
std::unique_ptr<BoEffectAudioProcessor> processorWith (const Instance& where, const CompSettings& s)
{
    auto p = makeProcessorWith ({}, fs, 512, where.channels);
    setUp (*p, where, s);
    return p;
}

/** The gain the signal got at each input sample: output (late by the latency) over input. */
std::vector<float> gainsOf (const juce::AudioBuffer<float>& out, const std::vector<float>& in, int latency)
{
    std::vector<float> g (in.size() - (size_t) latency);

    for (size_t i = 0; i < g.size(); ++i)
        g[i] = out.getSample (0, (int) i + latency) / in[i];

    return g;
}

} // namespace

// Steady sine levels (an RMS detector over exactly three periods sees no ripple): the change of
// level through the compressor is the makeup minus the reduction of the static curve, with the
// values the curve's definition gives, in both sections and on mono and stereo buses.
TEST (Compressor, StaticCurveThresholdRatioKneeMakeup)
{
    struct Case { float threshold, ratio, knee; float levelDb; bool autoMakeup; float makeup, mix; float expectedDb; };
    const Case cases[] = {
        { -20, 4, 0, -10, false, 0, 1, -7.5f },    // (x - T)(1 - 1/R) above a hard knee
        { -20, 4, 0, -20, false, 0, 1, 0.0f },     // at the threshold: none
        { -20, 4, 6, -23, false, 0, 1, 0.0f },     // soft knee starts at T - W/2
        { -20, 4, 6, -20, false, 0, 1, -0.5625f }, // (W/2)^2 / 2W (1 - 1/R) at the threshold
        { -20, 4, 6, -17, false, 0, 1, -2.25f },   // both formulas meet at T + W/2
        { -20, 4, 6, -10, false, 0, 1, -7.5f },    // above the knee as with a hard knee
        { -20, 1, 0, -5, false, 0, 1, 0.0f },      // ratio 1: no reduction at any level
        { -12, 4, 0, -30, true, 0, 1, 4.5f },      // auto makeup (1 - 1/R)|T|/2 below the threshold
        { -12, 4, 0, -2, true, 0, 1, -3.0f },      // auto makeup minus 7.5 dB of reduction
        { -30, 4, 0, -40, false, 6, 1, 6.0f },     // manual makeup
        { -30, 4, 0, -10, false, 0, 0, 0.0f },     // parallel mix 0: the input itself
        { -20, 4, 0, -10, false, 0, 0.5f, -2.966f } // half compressed (-7.5 dB) plus half dry
    };

    for (const auto& where : instances)
    {
        auto p = makeProcessorWith ({}, fs, 512, where.channels);

        for (const auto& c : cases)
        {
            CompSettings s;
            s.threshold = c.threshold; s.ratio = c.ratio; s.knee = c.knee; s.makeup = c.makeup; s.mix = c.mix;
            s.autoMakeup = c.autoMakeup; s.peakRms = 1.0f; s.attack = 1.0f; s.release = 10.0f;
            setUp (*p, where, s);

            const auto amplitude = std::sqrt (2.0f) * std::pow (10.0f, c.levelDb / 20.0f);
            const auto in = sine (1000.0, fs, 14400, amplitude);
            auto b = onAllChannels (in, where.channels);
            processInBlocks (*p, b, 512);

            const auto out = rms (b.getReadPointer (where.channels - 1) + 9600, 4800);
            EXPECT_NEAR (dbOf (out / rms (in.data() + 9600, 4800)), c.expectedDb, 0.05f)
                << where.prefix << " " << where.channels << " ch: T " << c.threshold << " R " << c.ratio << " knee " << c.knee
                << " level " << c.levelDb << " makeup " << c.makeup << (c.autoMakeup ? " (auto)" : "") << " mix " << c.mix;
        }
    }
}

// Steps between two constant levels, both above the threshold of a hard knee: the detector's
// level can be read back from the gain, and it moves by 1 - 1/e of the step in attack / 2 pi
// (rising) or release / 2 pi (falling); program release stretches the release to five times its
// setting once the signal has been above the threshold for a second.
TEST (Compressor, AttackAndReleaseTiming)
{
    struct Case { float attack, release; bool programRelease; bool rising; float expectedMs; };
    const Case cases[] = {
        { 10.0f, 100.0f, false, true, 10.0f },
        { 1.0f, 100.0f, false, true, 1.0f },
        { 10.0f, 100.0f, false, false, 100.0f },
        { 10.0f, 400.0f, false, false, 400.0f },
        { 10.0f, 100.0f, true, false, 500.0f },
    };
    constexpr float lo = 0.01f, hi = 0.5f, threshold = -60.0f, ratio = 20.0f;
    constexpr int at = 72000; // 1.5 s at the first level

    for (const auto& where : instances)
    {
        auto p = makeProcessorWith ({}, fs, 512, where.channels);

        for (const auto& c : cases)
        {
            CompSettings s;
            s.threshold = threshold; s.ratio = ratio; s.attack = c.attack; s.release = c.release;
            s.programRelease = c.programRelease;
            setUp (*p, where, s);

            const auto in = step (at + 48000, at, c.rising ? lo : hi, c.rising ? hi : lo);
            auto b = onAllChannels (in, where.channels);
            processInBlocks (*p, b, 512);
            const auto g = gainsOf (b, in, p->getLatencySamples());

            // Detector level from the gain: reduction = (level - T)(1 - 1/R).
            const auto levelAt = [&] (size_t i) { return std::pow (10.0f, (threshold - dbOf (g[i]) / (1.0f - 1.0f / ratio)) / 20.0f); };
            EXPECT_NEAR (levelAt ((size_t) at - 1) / (c.rising ? lo : hi), 1.0f, 0.01f) << "not settled before the step";

            const auto start = c.rising ? lo : hi, end = c.rising ? hi : lo;
            const auto mark = start + (end - start) * (1.0f - std::exp (-1.0f));
            size_t k = (size_t) at;

            while (k < g.size() && (c.rising ? levelAt (k) < mark : levelAt (k) > mark))
                ++k;

            const auto expectedSamples = c.expectedMs / 1000.0f * (float) fs / juce::MathConstants<float>::twoPi;
            EXPECT_NEAR ((float) (k - (size_t) at), expectedSamples, std::max (1.5f, expectedSamples * 0.02f))
                << where.prefix << " " << where.channels << " ch: attack " << c.attack << " release " << c.release
                << (c.programRelease ? " program release" : "") << (c.rising ? " rising" : " falling");
        }
    }
}

// One gain for both channels, from the louder one: a loud guitar on the left takes a quiet right
// channel down with it by the same factor at every sample; alone, the quiet channel passes.
TEST (Compressor, StereoChannelsShareTheGain)
{
    const auto riff = guitar ("clean-riff.wav", 0.9f, 3 * 48000);
    ASSERT_FALSE (riff.empty());
    const auto quiet = sine (1000.0, fs, (int) riff.size(), 0.003f);

    for (const char* prefix : { "comp", "comp2" })
    {
        CompSettings s;
        s.threshold = -30.0f; s.ratio = 8.0f; s.attack = 1.0f; s.release = 50.0f;

        for (const bool withGuitar : { true, false })
        {
            auto p = processorWith ({ prefix, 2 }, s);
            juce::AudioBuffer<float> b (2, (int) riff.size());
            b.clear();

            if (withGuitar)
                b.copyFrom (0, 0, riff.data(), (int) riff.size());

            b.copyFrom (1, 0, quiet.data(), (int) quiet.size());
            processInBlocks (*p, b, 512);
            const auto latency = p->getLatencySamples();

            float smallestRightGain = 1.0f;
            int compared = 0;

            for (size_t i = 0; i + (size_t) latency < riff.size(); ++i)
            {
                if (std::abs (quiet[i]) < 0.001f)
                    continue;

                const auto right = b.getSample (1, (int) i + latency) / quiet[i];
                smallestRightGain = std::min (smallestRightGain, right);

                if (withGuitar && std::abs (riff[i]) > 0.05f)
                {
                    ++compared;
                    ASSERT_NEAR (right, b.getSample (0, (int) i + latency) / riff[i], 1.0e-3f) << prefix << " sample " << i;
                }
            }

            if (withGuitar)
            {
                EXPECT_GT (compared, 1000);
                EXPECT_LT (dbOf (smallestRightGain), -10.0f) << prefix << ": the left channel did not compress the right";
            }
            else
            {
                EXPECT_NEAR (dbOf (smallestRightGain), 0.0f, 0.01f) << prefix << ": a quiet channel alone is compressed";
            }
        }
    }
}

// Feedback detection sees the output (before makeup): with the same settings it reduces less
// than feed-forward detection, but still some.
TEST (Compressor, FeedbackDetectorReducesLess)
{
    float reduction[2] {};

    for (const int fb : { 0, 1 })
    {
        CompSettings s;
        s.threshold = -30.0f; s.ratio = 4.0f; s.peakRms = 1.0f; s.feedback = (float) fb;
        auto p = processorWith ({ "comp", 2 }, s);
        const auto in = sine (1000.0, fs, 14400, 0.5f);
        auto b = onAllChannels (in, 2);
        processInBlocks (*p, b, 512);
        reduction[fb] = -dbOf (rms (b.getReadPointer (0) + 9600, 4800) / rms (in.data() + 9600, 4800));
    }

    EXPECT_NEAR (reduction[0], 0.75f * (dbOf (0.5f / std::sqrt (2.0f)) + 30.0f), 0.05f);
    EXPECT_GT (reduction[1], 1.0f);
    EXPECT_LT (reduction[1], reduction[0] - 1.0f);
}

namespace
{

/** The compressor's per-sample rule written out plainly, with the framework's ballistics filter,
    log10 and pow, for settings that hold from the first sample (so every ramp sits at its
    value): what the compressor's own, cheaper loop must reproduce to within 1e-6. */
struct ReferenceCompressor
{
    ReferenceCompressor (const CompSettings& settings, bool autoAttackOn) : s (settings), autoAttack (autoAttackOn)
    {
        envelope.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
        envelope.prepare ({ fs, 512, 1 });
        envelope.setAttackTime (s.attack);
        envelope.setReleaseTime (s.release);
        window = std::min (512, (int) (0.003 * fs));
        ring.assign ((size_t) window, 0.0f);
        const auto makeupDb = s.autoMakeup ? (1.0f - 1.0f / s.ratio) * std::abs (s.threshold) * 0.5f : s.makeup;
        makeupGain = makeupDb > -100.0f ? std::pow (10.0f, makeupDb * 0.05f) : 0.0f;
    }

    float gainFor (float d)
    {
        const auto t = s.threshold > -100.0f ? std::pow (10.0f, s.threshold * 0.05f) : 0.0f;
        const auto v = std::abs (d * lastGain * s.feedback + d * (1.0f - s.feedback));
        sum = sum - ring[(size_t) index] + v * v;
        ring[(size_t) index] = v * v;
        index = (index + 1) % window;
        const auto level = std::sqrt (std::max (sum, 0.0f) / (float) window) * s.peakRms + v * (1.0f - s.peakRms);

        auto releaseMs = s.release;

        if (s.programRelease)
        {
            programState = level > t ? std::min (1.0f, programState + 1.0f / (float) fs) : std::max (0.0f, programState - 0.5f / (float) fs);
            releaseMs = s.release * 5.0f * programState + s.release * (1.0f - programState);
        }

        const auto attackMs = autoAttack && level - previousLevel > 0.01f ? s.attack * 0.3f : s.attack;
        previousLevel = level;
        envelope.setAttackTime (attackMs);
        envelope.setReleaseTime (releaseMs);

        const auto e = envelope.processSample (0, level) + 0.00001f;
        const auto x = e > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (e)) : -100.0f;
        const auto reduction = bo::dsp::Compressor::gainReductionDb (x, s.threshold, s.ratio, s.knee);
        lastGain = -reduction > -100.0f ? std::pow (10.0f, -reduction * 0.05f) : 0.0f;
        return lastGain;
    }

    CompSettings s;
    bool autoAttack;
    juce::dsp::BallisticsFilter<float> envelope;
    std::vector<float> ring;
    int window = 64, index = 0;
    float sum = 0.0f, lastGain = 1.0f, previousLevel = 0.0f, programState = 0.0f, makeupGain = 1.0f;
};

} // namespace

// Sample for sample, the compressor gives what the plain rule gives: below, in and above the
// knee, without a knee, with the feedback and RMS detectors, program release, automatic attack
// and makeup, a parallel mix, through silence, and on both bus layouts. The compressor takes
// the level in dB and the gain through the natural logarithm and exponential, which differ from
// log10 and pow in the last bits: within 1e-6, except where the feedback detector feeds those
// bits back and the automatic attack's level-step test amplifies them (within 5e-5, -86 dB).
TEST (Compressor, MatchesThePlainRuleSampleForSample)
{
    auto input = guitar ("clean-riff.wav", 1.0f, 3 * 48000);
    ASSERT_FALSE (input.empty());
    std::fill (input.begin() + 60000, input.begin() + 90000, 0.0f);   // silence: the envelope falls below the knee

    struct Case { CompSettings s; bool autoAttack; float tolerance = 1.0e-6f; };
    std::vector<Case> cases;
    cases.push_back ({ CompSettings { -12.0f, 4.0f, 6.0f, 0.0f, 1.0f, 10.0f, 100.0f, 0.5f, 0.0f, true, false }, false });   // the defaults
    cases.push_back ({ CompSettings { -30.0f, 8.0f, 0.0f, 3.0f, 0.6f, 1.0f, 50.0f, 0.0f, 0.0f, false, false }, false });
    cases.push_back ({ CompSettings { -24.0f, 2.0f, 12.0f, 0.0f, 1.0f, 5.0f, 200.0f, 1.0f, 0.7f, true, true }, true, 5.0e-5f });
    cases.push_back ({ CompSettings { -6.0f, 20.0f, 3.0f, 0.0f, 1.0f, 0.1f, 10.0f, 0.3f, 1.0f, false, false }, false });

    for (const auto& c : cases)
        for (const int channels : { 2, 1 })
        {
            bo::dsp::Compressor comp;
            const juce::String p ("comp");
            comp.attach (nullptr, p);

            for (const auto& [id, value] : { std::pair<const char*, float> { cid::threshold, c.s.threshold }, { cid::ratio, c.s.ratio },
                                             { cid::knee, c.s.knee }, { cid::makeup, c.s.makeup }, { cid::parallelMix, c.s.mix },
                                             { cid::attack, c.s.attack }, { cid::release, c.s.release }, { cid::peakRms, c.s.peakRms },
                                             { cid::feedforwardBackward, c.s.feedback }, { cid::autoMakeup, c.s.autoMakeup ? 1.0f : 0.0f },
                                             { cid::programRelease, c.s.programRelease ? 1.0f : 0.0f },
                                             { cid::autoAttack, c.autoAttack ? 1.0f : 0.0f }, { cid::enabled, 1.0f } })
                comp.parameterChanged (p + id, value);

            comp.prepare (fs, 128);
            ReferenceCompressor reference (c.s, c.autoAttack);

            std::vector<float> left (input), right (input.size());

            for (size_t i = 0; i < input.size(); ++i)
                right[i] = 0.7f * input[(i + 101) % input.size()];

            for (size_t start = 0; start < input.size(); start += 128)
            {
                const auto n = (int) std::min<size_t> (128, input.size() - start);

                if (channels == 2)
                    comp.processStereo (left.data() + start, right.data() + start, n);
                else
                    comp.processMono (left.data() + start, n);
            }

            float worst = 0.0f;

            for (size_t i = 0; i < input.size(); ++i)
            {
                const auto l = input[i], r = 0.7f * input[(i + 101) % input.size()];
                const auto g = reference.gainFor (channels == 2 ? std::max (std::abs (l), std::abs (r)) : std::abs (l));
                const auto expected = g * l * reference.makeupGain * c.s.mix + l * (1.0f - c.s.mix);
                worst = std::max (worst, std::abs (left[i] - expected));

                if (channels == 2)
                    worst = std::max (worst, std::abs (right[i] - (g * r * reference.makeupGain * c.s.mix + r * (1.0f - c.s.mix))));
            }

            EXPECT_LE (worst, c.tolerance) << "threshold " << c.s.threshold << ", ratio " << c.s.ratio << ", knee " << c.s.knee
                                        << ", " << channels << " ch: the compressor strays from its rule";
        }
}
