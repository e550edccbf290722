/*
 * Checks a CLAP plug-in from outside. Several audio tests keep a running sample position t: they
 * fill the main input with a sine from t on, process, compare the output with the same sine
 * shifted by the reported latency, and advance t by the frames processed, so blocks join without a
 * jump. Other tests move parameters through events or flush, pass states between instances, damage
 * them, or run two threads at once. Input and output buffers exist only after activate, so it
 * comes before fillSine. Instances are local to a test body and end before the fixture's module
 * and host.
 */
#include "ClapHost.h"
#include "HostedPlugin.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <thread>

// Loads vellicor2.clap (see PluginsUnderTest.h) with the small CLAP host of ClapHost.h, as a CLAP
// host would; the same host also drives one of Debian's zam-plugins, which shows that the host
// itself speaks CLAP correctly.
using namespace claphost;

namespace
{
    const std::string clapPath = hosttest::clapModule();

    // Depends on the absolute position alone, so a test can compute any expected output sample
    // without storing the input. A period is about 126 samples (2 pi / 0.05), which means blocks
    // of 256 and more practically reach the peak of 0.25.
    float sineSample (int64_t i) { return 0.25f * std::sin (0.05f * (float) i); }

    /** The test sine as it leaves a plug-in that passes it unchanged but late by its latency. */
    float delayedSine (int64_t i, int64_t latency) { return i < latency ? 0.0f : sineSample (i - latency); }

    int64_t latencyOf (Instance& plugin) { return (int64_t) plugin.latency()->get (plugin.plugin); }

    // Writes the main input only. The side-chain port keeps what it held, silence after activate
    // unless a test fills it.
    void fillSine (Instance& plugin, uint32_t frames, int64_t start)
    {
        for (size_t ch = 0; ch < plugin.numInputChannels (0); ++ch)
            for (uint32_t i = 0; i < frames; ++i)
                plugin.input (0, ch)[i] = sineSample (start + i);
    }

    bool outputsFinite (Instance& plugin, uint32_t frames)
    {
        for (size_t ch = 0; ch < plugin.numOutputChannels (0); ++ch)
            for (uint32_t i = 0; i < frames; ++i)
                if (! std::isfinite (plugin.output (0, ch)[i]))
                    return false;

        return true;
    }

    // Looks at samples from `from` up to but not including `to`. std::max keeps the old peak when
    // a sample is NaN, so a NaN doesn't show up here; outputsFinite is the check for that.
    float outputPeak (Instance& plugin, uint32_t from, uint32_t to)
    {
        float peak = 0.0f;

        for (size_t ch = 0; ch < plugin.numOutputChannels (0); ++ch)
            for (uint32_t i = from; i < to; ++i)
                peak = std::max (peak, std::abs (plugin.output (0, ch)[i]));

        return peak;
    }

    // GoogleTest builds a new fixture for each test, so the module is initialised and shut down
    // around each one and the host's counters start at zero.
    struct ClapFixture : ::testing::Test
    {
        Module module { clapPath };
        Host host;
    };
}

TEST_F (ClapFixture, ModuleDescribesThePlugin)
{
    ASSERT_TRUE (module.isLoaded()) << clapPath << ": " << module.error;
    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);
    EXPECT_EQ (module.descriptor (1), nullptr);

    const auto& d = *module.descriptor();
    EXPECT_TRUE (clap_version_is_compatible (d.clap_version));
    EXPECT_STREQ (d.id, "com.brevantolsker.vellicor2");
    EXPECT_STREQ (d.name, "vellicor2");
    EXPECT_STREQ (d.description, "vellicor2");
    EXPECT_STREQ (d.vendor, "brevant olsker");
    EXPECT_STREQ (d.version, "2.05");
    EXPECT_EQ (module.features(), (std::vector<std::string> { "audio-effect", "distortion", "delay", "reverb", "pitch-shifter", "equalizer" }));

    EXPECT_EQ (module.factory->create_plugin (module.factory, host.get(), "com.example.other"), nullptr);
    EXPECT_EQ (module.entry->get_factory ("clap.unknown-factory"), nullptr);
}

TEST_F (ClapFixture, AudioPortsAreMainStereoPairAndSidechain)
{
    Instance plugin (module, host);
    ASSERT_TRUE (plugin.isValid());

    const auto inputs = plugin.portInfos (true);
    const auto outputs = plugin.portInfos (false);
    ASSERT_EQ (inputs.size(), 2u);
    ASSERT_EQ (outputs.size(), 1u);

    EXPECT_STREQ (inputs[0].name, "Input");
    EXPECT_EQ (inputs[0].flags & CLAP_AUDIO_PORT_IS_MAIN, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ (inputs[0].channel_count, 2u);
    EXPECT_STREQ (inputs[0].port_type, CLAP_PORT_STEREO);

    EXPECT_STREQ (inputs[1].name, "Sidechain");
    EXPECT_EQ (inputs[1].flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    EXPECT_LE (inputs[1].channel_count, 2u);
    EXPECT_GE (inputs[1].channel_count, 1u);

    EXPECT_STREQ (outputs[0].name, "Output");
    EXPECT_EQ (outputs[0].flags & CLAP_AUDIO_PORT_IS_MAIN, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ (outputs[0].channel_count, 2u);

    std::set<clap_id> ids;
    for (auto& p : inputs)
        ids.insert (p.id);
    EXPECT_EQ (ids.size(), inputs.size()) << "input port ids must be unique";
}

TEST_F (ClapFixture, EveryParameterHasStableIdRangeDefaultAndTexts)
{
    Instance plugin (module, host);
    ASSERT_TRUE (plugin.isValid());
    auto* params = plugin.params();
    ASSERT_NE (params, nullptr);

    const auto infos = plugin.paramInfos();
    ASSERT_EQ (infos.size(), params->count (plugin.plugin));
    ASSERT_FALSE (infos.empty());

    // A second instance reports the same ids: they do not depend on the instance.
    Instance other (module, host);
    // If this instance had failed to start, paramInfos would return an empty list and the size
    // check below would stop the test.
    const auto otherInfos = other.paramInfos();
    ASSERT_EQ (otherInfos.size(), infos.size());

    std::set<clap_id> ids;

    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        SCOPED_TRACE (info.name);
        EXPECT_NE (info.id, CLAP_INVALID_ID);
        EXPECT_TRUE (ids.insert (info.id).second) << "duplicate id";
        EXPECT_EQ (info.id, otherInfos[i].id);
        EXPECT_GT (std::strlen (info.name), 0u);
        EXPECT_LT (info.min_value, info.max_value);
        EXPECT_GE (info.default_value, info.min_value);
        EXPECT_LE (info.default_value, info.max_value);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);

        const auto value = plugin.paramValue (info.id);
        EXPECT_NEAR (value, info.default_value, 1.0e-6 * (info.max_value - info.min_value)) << "a new instance starts at the default";

        // Texts for the ends and the default, and back: text -> value -> text is stable.
        for (const auto v : { info.min_value, info.default_value, info.max_value })
        {
            const auto text = plugin.paramText (info.id, v);
            ASSERT_NE (text, "<none>");
            EXPECT_FALSE (text.empty());

            // Starting from NaN exposes a text_to_value that reports success without writing a
            // result. Texts are compared and not values, because a text may show fewer digits than
            // the value has and so parse to a slightly different number.
            double parsed = std::nan ("");
            ASSERT_TRUE (params->text_to_value (plugin.plugin, info.id, text.c_str(), &parsed)) << text;
            EXPECT_TRUE (std::isfinite (parsed));
            EXPECT_EQ (plugin.paramText (info.id, parsed), text);
        }

        // What the host hands in is sanitised.
        char text[64] {};
        EXPECT_FALSE (params->value_to_text (plugin.plugin, info.id, std::nan (""), text, sizeof (text)));
        double parsed = 0.0;

        // Refusing the text "nan" is fine, and so is accepting it, as long as the number that
        // comes back is finite and within the range.
        if (params->text_to_value (plugin.plugin, info.id, "nan", &parsed))
        {
            EXPECT_TRUE (std::isfinite (parsed));
            EXPECT_GE (parsed, info.min_value);
            EXPECT_LE (parsed, info.max_value);
        }

    }

    double unused = 0.0;
    EXPECT_FALSE (params->get_value (plugin.plugin, CLAP_INVALID_ID, &unused));
    EXPECT_FALSE (params->text_to_value (plugin.plugin, CLAP_INVALID_ID, "1", &unused));
    clap_param_info_t info {};
    EXPECT_FALSE (params->get_info (plugin.plugin, (uint32_t) infos.size(), &info));
}

TEST_F (ClapFixture, ParameterEventsTakeEffectAtTheirSamplePosition)
{
    Instance plugin (module, host);
    ASSERT_TRUE (plugin.isValid());
    const auto gain = plugin.paramId ("Output Gain");
    ASSERT_NE (gain, CLAP_INVALID_ID);

    constexpr uint32_t block = 512;
    ASSERT_TRUE (plugin.activate (48000.0, block));

    int64_t t = 0;

    for (int i = 0; i < 4; ++i, t += block)
    {
        fillSine (plugin, block, t);
        ASSERT_EQ (plugin.process (block), CLAP_PROCESS_CONTINUE);
    }

    // -24 dB from sample 300 of this block: everything before it is untouched, and the gain
    // ramp starts right there.
    InputEvents events;
    events.addValue (300, gain, -24.0);
    fillSine (plugin, block, t);
    ASSERT_EQ (plugin.process (block, &events), CLAP_PROCESS_CONTINUE);
    const auto latency = latencyOf (plugin);

    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_NEAR (plugin.output (0, 0)[i], delayedSine (t + i, latency), 1.0e-5f) << "sample " << i << " changed before the event";

    // At 48 kHz a 20 ms ramp takes 960 samples. Sample 310 is ten samples into it, so the level
    // has hardly moved; the last sample of the block is 211 samples in, and the change has to be
    // measurable there.
    EXPECT_LT (std::abs (plugin.output (0, 0)[310] - delayedSine (t + 310, latency)), 0.01f);
    EXPECT_GT (std::abs (plugin.output (0, 0)[block - 1] - delayedSine (t + block - 1, latency)), 1.0e-4f) << "the gain change did not start";
    // The parameter reports its target at once, though the audible gain is still on its way.
    EXPECT_DOUBLE_EQ (plugin.paramValue (gain), -24.0);
    t += block;

    // After the 20 ms ramp the level is 24 dB down.
    for (int i = 0; i < 4; ++i, t += block)
    {
        fillSine (plugin, block, t);
        plugin.process (block);
    }

    // Of the 960 ramp samples 212 passed in the event's block, and the 748 left end in the second
    // block after it. The fourth block, measured here, is steady: 0.25 * 10^(-24/20) is about
    // 0.0158.
    EXPECT_NEAR (outputPeak (plugin, 0, block), 0.25f * std::pow (10.0f, -24.0f / 20.0f), 0.002f);
}

TEST_F (ClapFixture, HostValuesAreSanitised)
{
    Instance plugin (module, host);
    ASSERT_TRUE (plugin.isValid());
    const auto gain = plugin.paramId ("Output Gain");
    ASSERT_NE (gain, CLAP_INVALID_ID);
    ASSERT_TRUE (plugin.activate (48000.0, 256));

    struct Case { double value; double expected; };
    // The order matters, because the cases run on one instance: the first sets 6.0, and the three
    // refused values after it have to leave exactly that in place.
    const Case cases[] {
        { 6.0, 6.0 },
        { std::nan (""), 6.0 },                                      // refused: the value stays
        { std::numeric_limits<double>::infinity(), 6.0 },
        { -std::numeric_limits<double>::infinity(), 6.0 },
        { 1.0e9, 24.0 },                                             // limited to the range
        { -1.0e9, -24.0 },
    };

    for (const auto& c : cases)
    {
        InputEvents events;
        events.addValue (10, gain, c.value);
        events.addValue (20, 0xdeadbeef, 1.0); // an id nobody has
        fillSine (plugin, 256, 0);
        plugin.process (256, &events);
        EXPECT_DOUBLE_EQ (plugin.paramValue (gain), c.expected) << "after sending " << c.value;
        EXPECT_TRUE (outputsFinite (plugin, 256));
    }

    // Stepped parameters take whole steps: the step at or below the value.
    const auto invert = plugin.paramId ("Invert Right");
    const auto delay = plugin.paramId ("Delay Right Samples");
    ASSERT_NE (invert, CLAP_INVALID_ID);
    ASSERT_NE (delay, CLAP_INVALID_ID);

    // 0.7 goes down to 0 and 12.9 to 12, but 2.9999999 has to give 3: a value a rounding error
    // below a step still counts as that step. -4 is below the range and ends at its lower limit 0.
    for (const auto& [id, value, expected] : { std::tuple { invert, 0.7, 0.0 }, std::tuple { invert, 1.0, 1.0 },
                                               std::tuple { delay, 12.9, 12.0 }, std::tuple { delay, 2.9999999, 3.0 },
                                               std::tuple { delay, -4.0, 0.0 } })
    {
        InputEvents events;
        events.addValue (0, id, value);
        plugin.process (256, &events);
        EXPECT_DOUBLE_EQ (plugin.paramValue (id), expected) << "after sending " << value;
    }

    // Without processing, values arrive through flush.
    plugin.deactivate();
    InputEvents events;
    events.addValue (0, gain, -3.0);
    plugin.flush (events);
    EXPECT_DOUBLE_EQ (plugin.paramValue (gain), -3.0);
}

TEST_F (ClapFixture, StateSavedByOneInstanceRestoresInAnother)
{
    std::vector<uint8_t> saved;
    std::vector<std::pair<clap_id, double>> values;

    {
        // The inner scope destroys this instance before the second one is made, so the values can
        // reach it through the saved bytes alone.
        Instance a (module, host);
        ASSERT_TRUE (a.isValid());
        InputEvents events;

        // Every parameter that a state restores (the limiter and looper settings too) moved to a
        // value between its default and its maximum. The looper's transport pulses and the slot
        // controls are actions that a load never presses (they are left at their defaults here).
        const auto infos = a.paramInfos();
        // The loop below looks up layout()[i] for infos[i], so both have to list the same
        // parameters in the same order; the size is the part checked here.
        ASSERT_EQ (infos.size(), expected::layout().size());

        for (size_t i = 0; i < infos.size(); ++i)
        {
            const auto& info = infos[i];

            if (expected::isAction (expected::layout()[i].id))
                continue;

            // Halfway from the default to the maximum. For a switch with default 0 and maximum 1
            // that is 0.5, which would step down to the default and test nothing, so stepped
            // values are rounded up, here to 1.
            auto v = info.default_value + 0.5 * (info.max_value - info.default_value);

            if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
                v = std::ceil (v);

            events.addValue (0, info.id, v);
        }

        a.flush (events);

        // Reads the values back from the plug-in instead of keeping v, so that the comparison uses
        // what the instance really held when it saved.
        for (auto& info : a.paramInfos())
            values.emplace_back (info.id, a.paramValue (info.id));

        saved = a.saveState();
    }

    ASSERT_FALSE (saved.empty());

    Instance b (module, host);
    ASSERT_TRUE (b.isValid());
    // Both instances share the fixture's host, so its counter may already hold rescans from the
    // first one; only the increase counts.
    const int rescansBefore = host.paramRescans;
    ASSERT_TRUE (b.loadState (saved));
    EXPECT_GT (host.paramRescans.load(), rescansBefore) << "the host was not told to read the values again";

    for (auto& [id, value] : values)
        EXPECT_NEAR (b.paramValue (id), value, 1.0e-6 * std::max (1.0, std::abs (value))) << b.paramText (id, value);

    // Saving in pieces of 64 bytes instead of 1000 also shows that the stream's piece size has no
    // influence on the bytes.
    EXPECT_EQ (b.saveState (64), saved) << "the restored instance saves different bytes";
}

TEST_F (ClapFixture, LatencyEqualsTheVst3s)
{
    for (const auto& [rate, block] : { std::pair { 44100.0, 512 }, std::pair { 48000.0, 256 }, std::pair { 96000.0, 1024 } })
    {
        hosttest::HostedPlugin vst3 (rate, block);
        ASSERT_NE (vst3.instance, nullptr);
        vst3.instance->prepareToPlay (rate, block);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // latency change reaches the host

        Instance clap (module, host);
        ASSERT_TRUE (clap.activate (rate, (uint32_t) block));
        EXPECT_EQ ((int) clap.latency()->get (clap.plugin), vst3.instance->getLatencySamples()) << rate << " Hz";
        vst3.instance->releaseResources();
    }
}

TEST_F (ClapFixture, DamagedStatesNeverCrash)
{
    std::vector<uint8_t> valid;
    {
        Instance a (module, host);
        valid = a.saveState();
    }
    ASSERT_FALSE (valid.empty());

    Instance plugin (module, host);
    ASSERT_TRUE (plugin.isValid());
    const auto infos = plugin.paramInfos();
    // A fixed seed repeats the same damage with the same build, so a failing state number can be
    // looked at again.
    std::mt19937 random (20261217);

    // These four come first, so state number n beyond them is damage round n - 4: state 10 is
    // round 6, and 6 % 4 = 2 means inserted bytes.
    std::vector<std::vector<uint8_t>> states { {}, { 0 }, { 'V', 'C', '2', '!' }, std::vector<uint8_t> (100000, 0xff) };

    for (int i = 0; i < 300; ++i)
    {
        auto s = valid;

        // Four kinds of damage take turns: 1 to 9 overwritten bytes, a cut to a shorter length, 50
        // inserted bytes that shift what follows, and about one byte in sixteen replaced.
        switch (i % 4)
        {
            case 0: for (int k = 0; k < 1 + i % 9; ++k) s[random() % s.size()] = (uint8_t) random(); break;
            case 1: s.resize (random() % s.size()); break;
            case 2: for (int k = 0; k < 50; ++k) s.insert (s.begin() + (long) (random() % s.size()), (uint8_t) random()); break;
            default: for (auto& b : s) if (random() % 16 == 0) b = (uint8_t) random(); break;
        }

        states.push_back (std::move (s));
    }

    ASSERT_TRUE (plugin.activate (48000.0, 128));

    for (size_t i = 0; i < states.size(); ++i)
    {
        // The result is ignored: refusing and accepting a damaged state are both fine if the
        // parameters stay in range and the audio stays finite. All states go into one instance, so
        // each load starts from what the earlier ones left behind.
        plugin.loadState (states[i]);

        for (auto& info : infos)
        {
            const auto v = plugin.paramValue (info.id);
            ASSERT_TRUE (std::isfinite (v) && v >= info.min_value && v <= info.max_value) << info.name << " after state " << i;
        }

        fillSine (plugin, 128, 0);
        plugin.process (128);
        ASSERT_TRUE (outputsFinite (plugin, 128)) << "state " << i;
    }
}

TEST_F (ClapFixture, ProcessesAtSeveralRatesAndBlockSizes)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto maxBlock : { 1u, 32u, 441u, 4096u })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, blocks up to " + std::to_string (maxBlock));
            Instance plugin (module, host);
            ASSERT_TRUE (plugin.activate (rate, maxBlock));

            // Full blocks and shorter ones, as hosts send them; a new instance passes the signal
            // unchanged (late by its latency), the side-chain input has no effect on the output.
            int64_t t = 0;

            // The max keeps the shorter block from becoming empty: 1 / 3 is 0 and turns into 1,
            // while 441 gives 147. Each size is sent three times before the next.
            for (const auto frames : { maxBlock, std::max (1u, maxBlock / 3), maxBlock, 1u })
            {
                for (int repeat = 0; repeat < 3; ++repeat)
                {
                    fillSine (plugin, frames, t);

                    // A constant 0.9, louder than the sine's 0.25, so any real leak from the
                    // side-chain would far exceed the tolerance below.
                    for (size_t ch = 0; ch < plugin.numInputChannels (1); ++ch)
                        std::fill_n (plugin.input (1, ch), frames, 0.9f);

                    ASSERT_EQ (plugin.process (frames), CLAP_PROCESS_CONTINUE);
                    ASSERT_TRUE (outputsFinite (plugin, frames));

                    for (size_t ch = 0; ch < 2; ++ch)
                        for (uint32_t i = 0; i < frames; ++i)
                            ASSERT_NEAR (plugin.output (0, ch)[i], delayedSine (t + i, latencyOf (plugin)), 1.0e-5f) << "channel " << ch << " sample " << i;

                    t += frames;
                }
            }
        }
    }

    // A process call with no frames, or with events only, is fine too.
    Instance plugin (module, host);
    ASSERT_TRUE (plugin.activate (48000.0, 64));
    InputEvents events;
    events.addValue (0, plugin.paramId ("Output Gain"), 3.0);
    // The event has to be applied even though there is no sample for it to act on.
    EXPECT_EQ (plugin.process (0, &events), CLAP_PROCESS_CONTINUE);
    EXPECT_DOUBLE_EQ (plugin.paramValue (plugin.paramId ("Output Gain")), 3.0);
}

TEST_F (ClapFixture, MainThreadCallsWhileAudioRuns)
{
    // A host's main thread saves, loads and reads parameters while its audio thread processes
    // with automation: nothing hangs and the output stays finite.
    Instance plugin (module, host);
    ASSERT_TRUE (plugin.activate (48000.0, 256));
    const auto gain = plugin.paramId ("Output Gain");
    const auto pan = plugin.paramId ("Output Pan");
    const auto saved = plugin.saveState();
    ASSERT_FALSE (saved.empty());

    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 };

    // From here to the join the checks are EXPECTs: an ASSERT would return from the test, and
    // destroying a thread that hasn't been joined ends the program. The audio buffers belong to
    // this thread meanwhile, and the main thread calls nothing that touches them.
    std::thread audio ([&]
    {
        for (int64_t t = 0; ! stop.load(); t += 256)
        {
            InputEvents events;
            events.addValue ((uint32_t) (t % 256), gain, (double) (t % 7) - 3.0);
            events.addValue (200, pan, 0.5);
            fillSine (plugin, 256, t);
            plugin.process (256, &events);

            if (! outputsFinite (plugin, 256))
                finite = false;

            ++blocks;
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        EXPECT_TRUE (plugin.loadState (saved));
        EXPECT_FALSE (plugin.saveState().empty());
        // Loading and automation both set the gain at this time, so its exact value isn't
        // predictable and only finiteness is checked.
        EXPECT_TRUE (std::isfinite (plugin.paramValue (gain)));
        EXPECT_NE (plugin.paramText (pan, plugin.paramValue (pan)), "<none>");
    }

    // The loop above may finish before the audio thread has done much, so at least 20 blocks are
    // waited for.
    while (blocks.load() < 20)
        std::this_thread::yield();

    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());
}

TEST_F (ClapFixture, TransportTempoIsAccepted)
{
    Instance plugin (module, host);
    ASSERT_TRUE (plugin.activate (48000.0, 256));

    // Plausible and implausible tempos alike leave the output finite.
    for (const auto tempo : { 120.0, 0.0, -5.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        clap_event_transport_t transport {};
        transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        // The tempo flag tells the plug-in that the field is valid; without it a plug-in may
        // ignore the tempo, and the odd values would test nothing.
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
        transport.tempo = tempo;
        transport.tsig_num = 4;
        transport.tsig_denom = 4;
        fillSine (plugin, 256, 0);
        EXPECT_EQ (plugin.process (256, nullptr, nullptr, &transport), CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE (outputsFinite (plugin, 256)) << tempo;
    }
}

//==================================================================================================
TEST (ClapHostWithOtherPlugins, LoadsAndProcessesZamEq2)
{
    const std::string path = "/usr/lib/clap/ZamEQ2.clap";

    if (! juce::File (path).existsAsFile())
        GTEST_SKIP() << path << " is not installed (Debian package zam-plugins)";

    Module module (path);
    ASSERT_TRUE (module.isLoaded()) << module.error;
    ASSERT_GE (module.factory->get_plugin_count (module.factory), 1u);
    EXPECT_NE (std::string (module.descriptor()->name).find ("EQ2"), std::string::npos) << module.descriptor()->name;

    Host host;
    Instance plugin (module, host);
    ASSERT_TRUE (plugin.isValid());

    const auto inputs = plugin.portInfos (true);
    const auto outputs = plugin.portInfos (false);
    ASSERT_FALSE (inputs.empty());
    ASSERT_FALSE (outputs.empty());

    const auto infos = plugin.paramInfos();
    ASSERT_FALSE (infos.empty());

    for (auto& info : infos)
        EXPECT_NE (plugin.paramText (info.id, info.default_value), "<none>") << info.name;

    ASSERT_TRUE (plugin.activate (48000.0, 256));

    float peak = 0.0f;

    for (int block = 0; block < 20; ++block)
    {
        fillSine (plugin, 256, block * 256);
        // Other plug-ins may return any status but an error, such as one that lets the host put
        // them to sleep, so CONTINUE isn't required here.
        ASSERT_NE (plugin.process (256), CLAP_PROCESS_ERROR);
        ASSERT_TRUE (outputsFinite (plugin, 256));
        peak = std::max (peak, outputPeak (plugin, 0, 256));
    }

    // The limit is a fifth of the input's peak of 0.25, enough to tell signal from silence without
    // demanding an unchanged level.
    EXPECT_GT (peak, 0.05f) << "the equaliser at its defaults passes the signal";

    // When it offers a state, that goes round through the host's streams as well.
    if (plugin.state() != nullptr)
        EXPECT_TRUE (plugin.loadState (plugin.saveState()));
}
