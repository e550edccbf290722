/*
 * Drives the Reverb from outside: settings go in by parameter id, audio is processed in place
 * block by block, and the output is measured or compared with a reference. For blending and decay
 * the reference is a formula; for slot switches and bad input it is the output of another Reverb
 * instance. Because processing overwrites its buffers, the tests keep or rebuild their input for
 * comparison. A slot switch is made between two runs over the same buffers, so the sample
 * positions of switches have to fall on block boundaries. Several tests first check that their
 * reference is loud enough, since silence would satisfy the comparison that follows.
 */
#include "AllocationCounter.h"
#include "SpaceTestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/Reverb.h"

#include <gtest/gtest.h>
#include <cstring>

using bo::dsp::Reverb;
namespace id = bo::ids::reverb;

namespace
{

// Adds the reverb's own values to the settings shared with the helpers, which supply the filter
// limits and the spillover switch. With mix at 1 by default, a test that leaves it alone hears the
// wet signal only.
struct ReverbSettings : spacetest::VoiceSettings
{
    float roomSize = 0.5f, damping = 0.5f, mix = 1.0f, width = 1.0f;
};

// Sends the values one by one, as a change of settings while running would. The switching test
// calls it between blocks for that reason, so it must not prepare or reset the reverb.
void apply (Reverb& r, const ReverbSettings& s)
{
    r.parameterChanged (id::roomSize, s.roomSize);
    r.parameterChanged (id::damping, s.damping);
    r.parameterChanged (id::mix, s.mix);
    r.parameterChanged (id::width, s.width);
    spacetest::applyVoice (r, s, { id::hpfFreq, id::lpfFreq, id::filterQ, id::spillover, id::enabled });
}

using spacetest::setUp;

// Processes the samples from `from` up to but not including `to`, in place. A later call can carry
// on where this one stopped, with a slot switch in between. inBlocks counts its starts from zero,
// so the lambda adds `from`.
void run (Reverb& r, std::vector<float>& left, std::vector<float>& right, int from, int to, int blockSize)
{
    spacetest::inBlocks (to - from, blockSize, [&] (int start, int n)
                         { r.processStereo (left.data() + from + start, right.data() + from + start, n); });
}

/** Reverberation time from the impulse response's backward-integrated energy: the -5 to -25 dB
    stretch of the decay, extrapolated to 60 dB. */
double reverbTimeSeconds (const ReverbSettings& s, double sampleRate, double lengthSeconds)
{
    Reverb r;
    setUp (r, s, sampleRate, 512);
    const auto n = (int) (sampleRate * lengthSeconds);
    std::vector<float> l ((size_t) n, 0.0f), rr ((size_t) n, 0.0f);
    // A unit impulse in both channels. With the default mix of 1 no dry impulse remains, so the
    // buffer then holds the reverberation alone.
    l[0] = rr[0] = 1.0f;
    run (r, l, rr, 0, n, 512);

    std::vector<double> energy ((size_t) n + 1, 0.0);

    // Summing from the end makes energy[i] the energy still to come from sample i on, which is why
    // the array has one extra zero at index n. This curve never rises, unlike the squared response
    // itself, so the first crossing of a level is its only one.
    for (int i = n - 1; i >= 0; --i)
    {
        const auto y = 0.5 * ((double) l[(size_t) i] + rr[(size_t) i]);
        energy[(size_t) i] = energy[(size_t) i + 1] + y * y;
    }

    int t5 = -1, t25 = -1;

    for (int i = 0; i < n && t25 < 0; ++i)
    {
        // The level is relative to the whole energy, so it starts at 0 dB. A silent response gives
        // 0 / 0, which is NaN; both comparisons are then false and the two positions stay at -1.
        const auto db = 10.0 * std::log10 (energy[(size_t) i] / energy[0]);

        if (t5 < 0 && db <= -5.0)
            t5 = i;

        if (db <= -25.0)
            t25 = i;
    }

    // The stretch covers 20 dB, so three times its length is the time for 60 dB: positions 4800
    // and 20800 at 48 kHz give 3 x 16000 / 48000 = 1 s. If the stretch was not found the result is
    // 0, which cannot match a positive expected time.
    return t25 > t5 && t5 >= 0 ? 3.0 * (t25 - t5) / sampleRate : 0.0;
}

} // namespace

TEST (Reverb, MixBlendsDryAndWetAtEqualPowerAndMixZeroIsBitExact)
{
    constexpr double sampleRate = 48000.0;
    constexpr int n = 48000, block = 512;
    const auto guitar = spacetest::guitar (n);

    if (guitar.empty())
        FAIL() << "guitar recording missing or unreadable";

    // The right channel differs from the left in level, so swapped or summed dry channels would
    // show in the comparison.
    std::vector<float> dryRight (guitar);

    for (auto& x : dryRight)
        x *= 0.7f;

    // Each call builds a new Reverb, so nothing rings over from the previous mix and the renders
    // can be compared sample by sample.
    const auto render = [&] (float mix, std::vector<float>& l, std::vector<float>& r)
    {
        ReverbSettings s;
        s.roomSize = 0.7f;
        s.mix = mix;
        Reverb reverb;
        setUp (reverb, s, sampleRate, block);
        l = guitar;
        r = dryRight;
        run (reverb, l, r, 0, n, block);
    };

    // The render at mix 1 serves as the wet signal for the other mixes. It must not be silent, or
    // a reverb that only turned the dry signal down would pass.
    std::vector<float> wetL, wetR;
    render (1.0f, wetL, wetR);
    ASSERT_GT (testutil::rms (wetL.data(), n), 0.01f) << "mix 1 gives no reverberation";

    // The reverb's first echo needs more than 1000 samples: before it, mix 1 must be silent, with
    // no dry signal leaking through the wet path.
    EXPECT_EQ (testutil::peak (wetL.data(), 1000), 0.0f) << "dry signal in the wet output";
    EXPECT_EQ (testutil::peak (wetR.data(), 1000), 0.0f) << "dry signal in the wet output";

    for (const auto mix : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        std::vector<float> l, r;
        render (mix, l, r);

        if (mix == 0.0f)
        {
            // Comparing bytes is stricter than comparing values: even a -0.0 in place of 0.0 would
            // fail.
            EXPECT_EQ (std::memcmp (l.data(), guitar.data(), sizeof (float) * (size_t) n), 0) << "mix 0 changes the left channel";
            EXPECT_EQ (std::memcmp (r.data(), dryRight.data(), sizeof (float) * (size_t) n), 0) << "mix 0 changes the right channel";
            continue;
        }

        float worst = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            // The squares of the two gains add up to 1; at mix 0.25 they are about 0.866 dry and
            // 0.5 wet. At mix 1 the dry gain is 0, so that row compares two equal renders and
            // shows that the output is repeatable.
            const auto gd = std::sqrt (1.0f - mix), gw = std::sqrt (mix);
            worst = std::max (worst, std::abs (l[(size_t) i] - (gd * guitar[(size_t) i] + gw * wetL[(size_t) i])));
            worst = std::max (worst, std::abs (r[(size_t) i] - (gd * dryRight[(size_t) i] + gw * wetR[(size_t) i])));
        }

        EXPECT_LT (worst, 1.0e-5f) << "mix " << mix << " is not sqrt (1 - mix) dry plus sqrt (mix) wet";
    }
}

TEST (Reverb, DecayTimeFollowsRoomSizeAndDamping)
{
    // Undamped, the decay follows the comb filters' feedback 0.7 + 0.28 x room size over their
    // mean loop length of 1378 samples at 44.1 kHz (scaled with the sample rate, so the time in
    // seconds stays the same); damping shortens it.
    for (const auto sampleRate : { 44100.0, 48000.0 })
    {
        for (const auto room : { 0.2f, 0.5f, 0.8f })
        {
            ReverbSettings s;
            s.roomSize = room;
            s.damping = 0.0f;
            // A loop of D seconds with gain g loses -20 log10 (g) dB per pass, so 60 dB take -3 D
            // / log10 (g) seconds. For room 0.5, g is 0.84 and D about 0.0312 s, which gives about
            // 1.24 s.
            const auto expected = -3.0 * (1378.0 / 44100.0) / std::log10 (0.7 + 0.28 * room);
            // The longest expected time is about 2.73 s, at room 0.8. Six seconds reach some 130
            // dB down, so cutting the response off there does not bend the curve between -5 and
            // -25 dB.
            const auto undamped = reverbTimeSeconds (s, sampleRate, 6.0);
            EXPECT_NEAR (undamped, expected, 0.1 * expected) << "room " << room << " at " << sampleRate << " Hz";

            // There is no formula for the damped time; it only has to be at least a tenth shorter
            // than the undamped one at the same room size.
            s.damping = 1.0f;
            const auto damped = reverbTimeSeconds (s, sampleRate, 6.0);
            EXPECT_LT (damped, 0.9 * undamped) << "damping does not shorten the decay, room " << room;
        }
    }
}

TEST (Reverb, WetFilterFollowsItsParameters)
{
    struct Case { float hpf, lpf, toneHz; };
    const Case cases[] = { { 20.0f, 1000.0f, 5000.0f },   // low-pass removes a 5 kHz tone
                           { 2000.0f, 20000.0f, 100.0f } }; // high-pass removes a 100 Hz tone

    constexpr double sampleRate = 48000.0;
    constexpr int n = 24000;

    for (const auto& c : cases)
    {
        // The level is taken over the second half, samples 12000 to 23999, which leaves out the
        // silence before the first echo and the settling of the filters.
        const auto wetRms = [&] (float hpf, float lpf)
        {
            ReverbSettings s;
            s.hpf = hpf;
            s.lpf = lpf;
            Reverb r;
            setUp (r, s, sampleRate, 512);
            auto l = testutil::sine (c.toneHz, sampleRate, n);
            auto rr = l;
            run (r, l, rr, 0, n, 512);
            return testutil::rms (l.data() + n / 2, n / 2);
        };

        // The same tone through the wide-open band is the reference, so the reverb's own gain at
        // that frequency cancels out. The limit of -40 dB means less than a hundredth of the open
        // level.
        const auto open = wetRms (20.0f, 20000.0f);
        const auto filtered = wetRms (c.hpf, c.lpf);
        EXPECT_LT (testutil::gainToDb (filtered / open), -40.0f)
            << c.toneHz << " Hz passes the wet filter " << c.hpf << ".." << c.lpf << " Hz";
    }
}

namespace
{
/** Two bursts of guitar: one before a slot switch at `switchAt`, one 0.1 s after it. */
struct SwitchScene
{
    // Positions are in samples: the switch comes at 0.5 s, after 50 whole blocks, and the second
    // burst lasts from 28800 to 43200. The first burst ends at 14400, so its dry signal is over
    // well before the switch. Keep switchAt a multiple of block, or the switched render is cut
    // into other blocks than its reference.
    static constexpr double sampleRate = 48000.0;
    static constexpr int block = 480;
    static constexpr int total = 96000;
    static constexpr int switchAt = 24000;
    static constexpr int secondBurstAt = switchAt + 4800;
    static constexpr int burstLength = 14400;

    std::vector<float> firstLeft, firstRight, secondLeft, secondRight;

    // Returns false without filling the buffers when the recording is unavailable; the caller has
    // to stop then.
    bool load()
    {
        const auto g = spacetest::guitar (burstLength);

        if (g.empty())
            return false;

        firstLeft.assign ((size_t) total, 0.0f);
        // Copies the silent buffer into the other three, so it must come before the bursts are
        // written.
        firstRight = secondLeft = secondRight = firstLeft;

        for (int i = 0; i < burstLength; ++i)
        {
            // The left channel is the louder one in the first burst and the right one in the
            // second, so swapped channels or a tail from the wrong burst would not match.
            firstLeft[(size_t) i] = g[(size_t) i];
            firstRight[(size_t) i] = 0.8f * g[(size_t) i];
            secondLeft[(size_t) (secondBurstAt + i)] = 0.6f * g[(size_t) i];
            secondRight[(size_t) (secondBurstAt + i)] = g[(size_t) i];
        }

        return true;
    }

    /** Slot A alone, never switched, hearing the first burst: after it, its output is its tail. */
    void renderUnswitched (const ReverbSettings& s, std::vector<float>& left, std::vector<float>& right) const
    {
        Reverb reference;
        setUp (reference, s, sampleRate, block);
        left = firstLeft;
        right = firstRight;
        run (reference, left, right, 0, total, block);
    }
};
} // namespace

TEST (Reverb, SlotSwitchKeepsTheOldTailRingingWhileTheNewSlotStarts)
{
    SwitchScene scene;

    if (! scene.load())
        FAIL() << "guitar recording missing or unreadable";

    ReverbSettings s;
    s.roomSize = 0.8f;
    s.damping = 0.3f;
    s.mix = 0.5f;

    std::vector<float> tailL, tailR;
    scene.renderUnswitched (s, tailL, tailR);

    // Switched: A hears the first burst, B (same settings) the second one.
    Reverb switched;
    setUp (switched, s, SwitchScene::sampleRate, SwitchScene::block);
    std::vector<float> outL (scene.firstLeft), outR (scene.firstRight);

    // Both bursts share one input stream; which slot hears which follows only from the time of the
    // switch.
    for (int i = SwitchScene::switchAt; i < SwitchScene::total; ++i)
    {
        outL[(size_t) i] += scene.secondLeft[(size_t) i];
        outR[(size_t) i] += scene.secondRight[(size_t) i];
    }

    run (switched, outL, outR, 0, SwitchScene::switchAt, SwitchScene::block);
    // No settings are sent after the switch: slot 1 has to play with the values given at set-up.
    switched.switchSlot (1);
    run (switched, outL, outR, SwitchScene::switchAt, SwitchScene::total, SwitchScene::block);
    EXPECT_EQ (switched.getCurrentSlot(), 1);
    EXPECT_TRUE (switched.isVoiceRinging (0));

    // Expected: a fresh voice hearing the second burst plus A's tail (the tail enters the new
    // slot's dry path and reverb).
    Reverb fresh;
    setUp (fresh, s, SwitchScene::sampleRate, SwitchScene::block);
    std::vector<float> expL ((size_t) SwitchScene::total, 0.0f), expR (expL);

    for (int i = SwitchScene::switchAt; i < SwitchScene::total; ++i)
    {
        expL[(size_t) i] = scene.secondLeft[(size_t) i] + tailL[(size_t) i];
        expR[(size_t) i] = scene.secondRight[(size_t) i] + tailR[(size_t) i];
    }

    // The new instance starts at the switch with nothing in its delay lines, just as slot 1 has
    // heard nothing before it becomes current.
    run (fresh, expL, expR, SwitchScene::switchAt, SwitchScene::total, SwitchScene::block);

    // Looks at the last half second. If the tail had died out by then, the expected output would
    // be little more than the second burst, and a lost tail could go unnoticed.
    const auto lateTail = spacetest::peakOf (tailL, SwitchScene::total - 24000, SwitchScene::total);
    ASSERT_GT (lateTail, 0.005f) << "the reference tail is too short to show anything";
    EXPECT_LT (spacetest::largestDifference (outL, expL, SwitchScene::switchAt, SwitchScene::total), 1.0e-5f);
    EXPECT_LT (spacetest::largestDifference (outR, expR, SwitchScene::switchAt, SwitchScene::total), 1.0e-5f);
}

TEST (Reverb, SwitchingBackCarriesOnTheTailAndSpilloverOffCutsIt)
{
    SwitchScene scene;

    if (! scene.load())
        FAIL() << "guitar recording missing or unreadable";

    ReverbSettings s;
    s.roomSize = 0.8f;
    s.mix = 0.5f;

    std::vector<float> refL, refR;
    scene.renderUnswitched (s, refL, refR);

    // A -> B -> A within the tail: A's reverberation goes on, no restart. B has other settings
    // (mix 0, so it adds nothing of its own), and after each switch the slot's values arrive
    // two blocks late, as they do from the message thread; A's tail must not follow B's values
    // meanwhile.
    {
        ReverbSettings b;
        b.roomSize = 0.3f;
        b.damping = 0.9f;
        b.mix = 0.0f;
        b.width = 0.2f;
        b.lpf = 3000.0f;

        Reverb r;
        setUp (r, s, SwitchScene::sampleRate, SwitchScene::block);
        auto l = scene.firstLeft, rr = scene.firstRight;
        // The return is at sample 38400, 0.3 s after the first switch, and A's values follow at
        // 39360. Both lie on block boundaries, as in the unswitched reference.
        constexpr int backAt = SwitchScene::switchAt + 14400;
        constexpr int applied = backAt + 2 * SwitchScene::block;

        run (r, l, rr, 0, SwitchScene::switchAt, SwitchScene::block);
        r.switchSlot (1);
        apply (r, b);
        run (r, l, rr, SwitchScene::switchAt, backAt, SwitchScene::block);
        r.switchSlot (0);
        // For these two blocks slot 0 is current again while B's values are still the last ones
        // sent. If A's tail took them over, mix 0 or the 3 kHz low-pass would make it differ from
        // the reference.
        run (r, l, rr, backAt, applied, SwitchScene::block);
        apply (r, s);
        run (r, l, rr, applied, SwitchScene::total, SwitchScene::block);

        // Ringing describes a slot that has been left, not one that sounds: slot 0 is current
        // again and so does not count, while slot 1 does, although its mix of 0 keeps it silent.
        EXPECT_FALSE (r.isVoiceRinging (0));
        EXPECT_TRUE (r.isVoiceRinging (1));
        EXPECT_LT (spacetest::largestDifference (l, refL, backAt, SwitchScene::total), 1.0e-6f) << "tail restarted, lost or changed";
        EXPECT_LT (spacetest::largestDifference (rr, refR, backAt, SwitchScene::total), 1.0e-6f);
    }

    // Spillover off: the old slot's tail stops at the switch.
    {
        // This changes the settings shared with the scope above, so it has to come after the
        // reference render and the first case.
        s.spillover = false;
        Reverb r;
        setUp (r, s, SwitchScene::sampleRate, SwitchScene::block);
        auto l = scene.firstLeft, rr = scene.firstRight;
        run (r, l, rr, 0, SwitchScene::switchAt, SwitchScene::block);
        // The last block before the switch must still carry a tail, or the silence after it would
        // prove nothing.
        ASSERT_GT (spacetest::peakOf (l, SwitchScene::switchAt - 480, SwitchScene::switchAt), 0.01f);
        r.switchSlot (1);
        run (r, l, rr, SwitchScene::switchAt, SwitchScene::total, SwitchScene::block);

        EXPECT_FALSE (r.isVoiceRinging (0));
        // Exactly zero is required: the input is silent here and slot 1 has heard nothing, so even
        // a short fade of the old tail would fail.
        EXPECT_EQ (spacetest::peakOf (l, SwitchScene::switchAt, SwitchScene::total), 0.0f);
        EXPECT_EQ (spacetest::peakOf (rr, SwitchScene::switchAt, SwitchScene::total), 0.0f);
    }
}

TEST (Reverb, RingingTailSoundsWhileSwitchedOffAndEndsAfterTenQuietSeconds)
{
    constexpr double sampleRate = 48000.0;
    constexpr int block = 480;

    ReverbSettings s;
    s.roomSize = 0.3f;
    s.mix = 1.0f; // the tail is then heard at its wet level

    Reverb r;
    setUp (r, s, sampleRate, block);
    auto l = testutil::sine (440.0, sampleRate, 4800);
    auto rr = l;
    run (r, l, rr, 0, 4800, block);
    // The switch comes first, so that slot 0 is already a ringing old slot when the reverb is
    // turned off and its tail can be watched apart from the current slot.
    r.switchSlot (1);
    r.parameterChanged (id::enabled, 0.0f);

    std::vector<float> bl ((size_t) block), br ((size_t) block);
    r.processStereo (bl.data(), br.data(), block); // the current slot fades out here

    int quietBlocks = 0, blocks = 0;
    bool heard = false;

    // The limit of 2000 blocks, 20 s, keeps a tail that never ends from hanging the test. It has
    // to leave room for the audible part plus 1000 quiet blocks.
    while (r.isVoiceRinging (0) && blocks < 2000)
    {
        // Processing is in place, so without this the last output would be fed back in as input.
        std::fill (bl.begin(), bl.end(), 0.0f);
        std::fill (br.begin(), br.end(), 0.0f);
        r.processStereo (bl.data(), br.data(), block);
        ++blocks;

        const auto p = std::max (testutil::peak (bl.data(), block), testutil::peak (br.data(), block));
        heard = heard || p > 0.01f;
        // A single block that reaches 0.001 in either channel starts the count again, so the ten
        // quiet seconds must be unbroken.
        quietBlocks = p < 0.001f ? quietBlocks + 1 : 0;

        // floor (48000 x 9.999) = 479952 samples: the 1000th quiet block of 480 ends the tail.
        ASSERT_EQ (r.isVoiceRinging (0), quietBlocks < 1000) << "after " << blocks << " blocks, " << quietBlocks << " quiet";
    }

    EXPECT_TRUE (heard) << "the tail did not reach the output while the reverb was off";
    EXPECT_EQ (quietBlocks, 1000);
}

TEST (Reverb, NonFiniteInputDoesNotSilenceTheReverb)
{
    constexpr double sampleRate = 48000.0;
    constexpr int n = 48000;
    const auto guitar = spacetest::guitar (n);

    if (guitar.empty())
        FAIL() << "guitar recording missing or unreadable";

    const auto render = [&] (bool poisoned)
    {
        ReverbSettings s;
        Reverb r;
        setUp (r, s, sampleRate, 512);
        auto l = guitar, rr = guitar;

        if (poisoned)
        {
            // The NaN goes into the left channel and the infinity into the right, one sample
            // later; both fall into the second block of 512.
            l[1000] = std::numeric_limits<float>::quiet_NaN();
            rr[1001] = std::numeric_limits<float>::infinity();
        }

        run (r, l, rr, 0, n, 512);
        return l;
    };

    const auto clean = render (false);
    const auto poisoned = render (true);

    // The check starts with the fifth block. A NaN that got into a feedback loop would circulate
    // without end, so finite output from here on shows that none was left behind.
    for (int i = 2048; i < n; ++i)
        ASSERT_TRUE (std::isfinite (poisoned[(size_t) i])) << "sample " << i;

    const auto tail = n / 2;
    // Finite output alone could also be silence, so the second half must keep more than half the
    // level of the render without bad samples.
    EXPECT_GT (testutil::rms (poisoned.data() + tail, n - tail), 0.5f * testutil::rms (clean.data() + tail, n - tail));
}

TEST (Reverb, ProcessingAndSwitchingAllocateNothing)
{
    ReverbSettings s;
    Reverb r;
    setUp (r, s, 48000.0, 256);
    auto l = testutil::sine (220.0, 48000.0, 256);
    auto rr = l;
    auto mono = l;

    // Created after the set-up and the buffers, so that their allocations are not counted. No
    // assertion stands in the counted stretch, because a failing one would allocate its message.
    testutil::AllocationCounter counter;

    // The remainder keeps the slot index below numVoices. The buffers are reused, so later turns
    // process earlier output; only the allocation count matters here, not the sound.
    for (int slot = 0; slot < 12; ++slot)
    {
        r.switchSlot (slot % Reverb::numVoices);
        r.processStereo (l.data(), rr.data(), 256);
        r.processMono (mono.data(), 256);
    }

    // An index below the slot range must not allocate either.
    r.switchSlot (-1);
    r.switchSlot (6);

    // After a state load the chain prepares again on the audio thread, at the same rate and size.
    r.prepare (48000.0, 256, 2);
    EXPECT_EQ (counter.count(), 0u);
}
