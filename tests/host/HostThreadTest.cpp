#include "ClapHost.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

// A host that never opens the editor calls the plug-in from its own thread: it sets every
// parameter, processes, saves the state, loads it into a second instance followed by damaged
// states, processes again and releases both instances. Meanwhile the plug-in's message loop runs
// on a background thread inside the plug-in (the framework's wrappers do that on Linux until a
// host attaches a run loop for an editor), where the parameter tree's flush timer and the
// plug-in's own timers change the same trees. .ci/tsan runs these under ThreadSanitizer too.
namespace
{
    /** Rounds of the scenario: a short run by default, VELLICOR_HOST_THREAD_ROUNDS asks for more. */
    int rounds()
    {
        if (const auto* text = std::getenv ("VELLICOR_HOST_THREAD_ROUNDS"))
            return juce::jmax (1, juce::String (text).getIntValue());

        return 12;
    }

    constexpr int damagedStatesPerRound = 60;

    /** A damaged copy of a valid state, by turns: random bytes, a truncation, bit flips. */
    std::vector<uint8_t> damagedCopy (const std::vector<uint8_t>& valid, std::mt19937& random, int index)
    {
        auto below = [&random] (size_t n) { return std::uniform_int_distribution<size_t> (0, n - 1) (random); };
        std::vector<uint8_t> result;

        switch (index % 3)
        {
            case 0:
                result.resize (1 + below (2 * valid.size()));

                for (auto& b : result)
                    b = (uint8_t) below (256);

                break;

            case 1:
                result.assign (valid.begin(), valid.begin() + (std::ptrdiff_t) below (valid.size()));
                break;

            default:
                result = valid;

                for (auto k = 1 + below (16); k > 0; --k)
                    result[below (result.size())] ^= (uint8_t) (1u << below (8));

                break;
        }

        return result;
    }

    std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
    {
        const auto* data = static_cast<const uint8_t*> (block.getData());
        return { data, data + block.getSize() };
    }

    juce::MemoryBlock blockOf (const std::vector<uint8_t>& bytes)
    {
        return { bytes.data(), bytes.size() };
    }

    /** One block of a sine through a CLAP instance's process call; false when any output sample
        is not finite. */
    bool processesFiniteAudio (claphost::Instance& plugin, uint32_t frames)
    {
        for (size_t ch = 0; ch < plugin.numInputChannels (0); ++ch)
            for (uint32_t i = 0; i < frames; ++i)
                plugin.input (0, ch)[i] = 0.3f * std::sin (0.07f * (float) i);

        if (plugin.process (frames) != CLAP_PROCESS_CONTINUE)
            return false;

        for (size_t ch = 0; ch < plugin.numOutputChannels (0); ++ch)
            for (uint32_t i = 0; i < frames; ++i)
                if (! std::isfinite (plugin.output (0, ch)[i]))
                    return false;

        return true;
    }
}

TEST (HostThread, Vst3InstancesCalledFromTheHostsThread)
{
    std::mt19937 random (32);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int round = 0; round < rounds(); ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        auto first = std::make_unique<hosttest::HostedPlugin>();
        ASSERT_NE (first->instance, nullptr);
        auto& a = *first->instance;
        a.prepareToPlay (48000.0, 256);

        for (auto* parameter : a.getParameters())
            parameter->setValueNotifyingHost (unit (random));

        ASSERT_TRUE (hosttest::processesFiniteAudio (a));
        const auto saved = bytesOf (hosttest::componentBytes (a));
        ASSERT_FALSE (saved.empty());

        auto second = std::make_unique<hosttest::HostedPlugin>();
        ASSERT_NE (second->instance, nullptr);
        auto& b = *second->instance;
        b.prepareToPlay (48000.0, 256);
        hosttest::setComponentBytes (b, blockOf (saved));

        for (int i = 0; i < damagedStatesPerRound; ++i)
            hosttest::setComponentBytes (b, blockOf (damagedCopy (saved, random, i)));

        ASSERT_TRUE (hosttest::processesFiniteAudio (b));
        ASSERT_TRUE (hosttest::processesFiniteAudio (a));

        a.releaseResources();
        b.releaseResources();
        first.reset();
        second.reset();
    }
}

TEST (HostThread, ClapInstancesCalledFromTheHostsMainThread)
{
    claphost::Module module (hosttest::clapModule());
    ASSERT_TRUE (module.isLoaded()) << module.error;
    claphost::Host host;
    std::mt19937 random (31);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    for (int round = 0; round < rounds(); ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        auto a = std::make_unique<claphost::Instance> (module, host);
        ASSERT_TRUE (a->isValid());

        // An inactive plug-in takes parameter values through flush on the main thread.
        claphost::InputEvents values;

        for (const auto& info : a->paramInfos())
            values.addValue (0, info.id, info.min_value + unit (random) * (info.max_value - info.min_value));

        a->flush (values);
        ASSERT_TRUE (a->activate (48000.0, 256));
        ASSERT_TRUE (processesFiniteAudio (*a, 256));
        const auto saved = a->saveState();
        ASSERT_FALSE (saved.empty());

        auto b = std::make_unique<claphost::Instance> (module, host);
        ASSERT_TRUE (b->isValid());
        ASSERT_TRUE (b->activate (48000.0, 256));
        EXPECT_TRUE (b->loadState (saved));

        for (int i = 0; i < damagedStatesPerRound; ++i)
            b->loadState (damagedCopy (saved, random, i));

        ASSERT_TRUE (processesFiniteAudio (*b, 256));
        ASSERT_TRUE (processesFiniteAudio (*a, 256));

        a.reset();
        b.reset();
    }
}

// The host's thread saves and loads while its audio thread processes: the state calls wait for the
// plug-in's message thread, never for the audio thread, so nothing hangs and the audio stays finite.
TEST (HostThread, Vst3StateCallsWhileAudioRuns)
{
    hosttest::HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);
    auto& plugin = *host.instance;
    plugin.prepareToPlay (48000.0, 256);

    const auto saved = hosttest::componentBytes (plugin);
    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        while (! stop.load())
        {
            if (! hosttest::processesFiniteAudio (plugin))
                finite = false;

            ++blocks;
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        hosttest::setComponentBytes (plugin, saved);
        EXPECT_GT (hosttest::componentBytes (plugin).getSize(), 0u);
    }

    while (blocks.load() < 20)
        std::this_thread::yield();

    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());
    plugin.releaseResources();
}
