/*
 * Drives whole processor instances with random parameter values, odd block lengths and damaged
 * input, and checks that the output stays finite. The first and last tests fill a buffer with
 * fillHostileInput and hand it to processBlock, which works in place, while parameters move. Slot
 * switches need the message loop as well as audio blocks, so those two tests also run the loop,
 * between blocks or beside an audio thread. The middle test renders one set-up twice and compares
 * the samples to find state shared between instances. The random generators have fixed seeds, so
 * the drawn values repeat from run to run.
 */
#include "AllocationCounter.h"
#include "TestHelpers.h"
#include "blocks/ParameterIds.h"

#include <gtest/gtest.h>
#include <thread>

// Whole-processor robustness: random automation of every parameter, random block sizes, several
// sample rates and hostile input. The default run keeps the block count small; the "long" label
// runs the same test over the full count (VELLICOR_ROBUSTNESS_BLOCKS).

namespace
{
    constexpr float plusSixDb = 1.9952624f;

    // An unset or empty variable gives the fallback. Text without a leading number reads as 0 and
    // is raised to 1, so at least one block is processed.
    int blocksToRun (int fallback)
    {
        const auto text = juce::SystemStats::getEnvironmentVariable ("VELLICOR_ROBUSTNESS_BLOCKS", {});
        return text.isNotEmpty() ? juce::jmax (1, text.getIntValue()) : fallback;
    }

    /** Guitar-like input with, now and then, NaN, infinity, denormals and +24 dBFS bursts. */
    void fillHostileInput (juce::AudioBuffer<float>& buffer, int n, juce::Random& random, double& phase, double rate)
    {
        // Drawn once before the channel loop, so the channels share one kind of damage, though at
        // positions of their own. Kinds 0 to 4 out of 20 change the block, about one call in four;
        // the others leave the tone with its slight noise.
        const auto kind = random.nextInt (20);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            // Each channel starts from the caller's phase, which moves on after the loop;
            // advancing it here would shift the second channel by n samples.
            auto p = phase;

            for (int i = 0; i < n; ++i)
            {
                p += 196.0 / rate;
                x[i] = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * p)) + 0.05f * (random.nextFloat() - 0.5f);
            }

            switch (kind)
            {
                // nextInt needs a positive bound, so n must be at least 1.
                case 0: x[random.nextInt (n)] = std::numeric_limits<float>::quiet_NaN(); break;
                case 1: x[random.nextInt (n)] = (random.nextBool() ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity(); break;
                // The values stay within 5e-41 of zero, below the smallest normal float of about
                // 1.2e-38.
                case 2: for (int i = 0; i < n; ++i) x[i] = 1.0e-40f * (random.nextFloat() - 0.5f); break;
                case 3: for (int i = 0; i < n; ++i) x[i] *= 52.0f; break;   // about +24 dBFS peaks
                case 4: for (int i = 0; i < n; ++i) x[i] = 0.0f; break;
                default: break;
            }
        }

        // The phase counts cycles, not samples, so the tone goes on without a jump when the next
        // call has another length or sample rate.
        phase += n * 196.0 / rate;
    }
}

TEST (Robustness, RandomAutomationBlockSizesRatesAndHostileInput)
{
    const auto totalBlocks = blocksToRun (1500);
    juce::Random random (20261217);
    BoEffectAudioProcessor processor;
    // The processor's own getParameters returns the parameter tree, so the flat parameter list is
    // reached through the tree's reference to the base class.
    const auto& all = processor.getParameters().processor.getParameters();

    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const int maxima[] = { 64, 256, 512, 1024 };
    // Holds the longest block drawn below, twice the largest maximum.
    juce::AudioBuffer<float> buffer (2, 2 * 1024);
    juce::MidiBuffer midi;
    double phase = 0.0;
    int blocksDone = 0;
    std::size_t allocations = 0;
    float loudest = 0.0f;

    while (blocksDone < totalBlocks)
    {
        const auto rate = rates[random.nextInt (3)];
        const auto maximum = maxima[random.nextInt (4)];
        // prepareToPlay does not by itself store the rate and block size that the base class
        // reports, so they are set first, as a host wrapper does.
        processor.setRateAndBufferSizeDetails (rate, maximum);
        processor.prepareToPlay (rate, maximum);

        // Both counters advance together: a new rate and maximum are drawn after 500 blocks, so
        // the default 1500 blocks cover three draws.
        for (int b = 0; b < 500 && blocksDone < totalBlocks; ++b, ++blocksDone)
        {
            for (auto* p : all)
                p->setValueNotifyingHost (random.nextFloat());

            // Blocks run from 1 sample to twice the announced maximum, for example 1 to 128 after
            // preparing for 64.
            const auto n = 1 + random.nextInt (2 * maximum);
            fillHostileInput (buffer, n, random, phase, rate);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);

            {
                // The scope holds just the processBlock call, so allocations by the parameter
                // changes, the message loop and the checks are not added to the total.
                testutil::AllocationCounter counter;
                processor.processBlock (block, midi);
                allocations += counter.count();
            }

            // Slot switches finish on the message thread, as in a host.
            if (b % 25 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const auto x = block.getSample (ch, i);
                    // Must come before the maximum: std::max keeps loudest when x is NaN, so a NaN
                    // would otherwise go unnoticed.
                    ASSERT_TRUE (std::isfinite (x)) << "block " << blocksDone;
                    loudest = std::max (loudest, std::abs (x));
                }
        }

    }

    EXPECT_LE (loudest, plusSixDb);
    EXPECT_EQ (allocations, 0u);

    // Back at the defaults the instance still passes a clean signal. Pending slot switches finish
    // first (they apply their slot's values), then every parameter returns to its default.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer idle;

    // A switch that ends after the defaults were set would overwrite them with its slot's values.
    // The second round gives anything still running after the first another 20 blocks and 100 ms
    // of message loop, then sets the defaults again.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 20; ++i)
        {
            silence.clear();
            processor.processBlock (silence, idle);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        for (auto* p : all)
            p->setValueNotifyingHost (p->getDefaultValue());
    }

    juce::AudioBuffer<float> clean (2, 48000);
    const auto sine = testutil::sine (220.0, 48000.0, 48000, 0.3f);

    for (int ch = 0; ch < 2; ++ch)
        clean.copyFrom (ch, 0, sine.data(), 48000);

    testutil::processInBlocks (processor, clean, 512);
    EXPECT_TRUE (testutil::allFinite (clean));
    // Skips the first half second so that start-up ramps do not count. A sine of amplitude 0.3 has
    // an RMS of about 0.21, so 0.05 leaves room for roughly 12 dB of loss.
    EXPECT_GT (testutil::rms (clean.getReadPointer (0, 24000), 24000), 0.05f);
}

TEST (Robustness, TwoInstancesStayIndependent)
{
    // One instance with a fixed set of effects on, run alone, is the reference. Then the same
    // set-up runs beside a second instance under random automation: its output must not change.
    const auto configure = [] (BoEffectAudioProcessor& p)
    {
        auto& tree = p.getParameters();

        for (auto* param : tree.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                if (ranged->getParameterID().endsWith ("Enabled") && ! ranged->getParameterID().startsWith ("test")
                    && ranged->getParameterID() != bo::ids::tunerEnabled)
                    ranged->setValueNotifyingHost (1.0f);
    };

    const auto input = testutil::sine (147.0, 48000.0, 48000 * 2, 0.4f);
    // Copies the input and processes it in place. With a null neighbour the generator is not
    // touched, so it may be null too; with a neighbour it must be given.
    const auto render = [&] (BoEffectAudioProcessor& p, BoEffectAudioProcessor* other, juce::Random* random)
    {
        juce::AudioBuffer<float> out (2, (int) input.size()), noise (2, 256);
        juce::MidiBuffer midi;

        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, 0, input.data(), (int) input.size());

        // The input length must be a multiple of 256, or the last view would reach past the end:
        // 96000 samples make 375 blocks.
        for (int start = 0; start < out.getNumSamples(); start += 256)
        {
            // The neighbour runs just before the subject's block on the same thread, so anything
            // it leaves in shared state can show in the very next output.
            if (other != nullptr)
            {
                for (auto* param : other->getParameters().processor.getParameters())
                    param->setValueNotifyingHost (random->nextFloat());

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        noise.setSample (ch, i, random->nextFloat() - 0.5f);

                other->processBlock (noise, midi);
            }

            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, 256);
            p.processBlock (view, midi);
        }

        return out;
    };

    auto reference = testutil::makeProcessor (48000.0, 256);
    configure (*reference);
    const auto expected = render (*reference, nullptr, nullptr);

    auto subject = testutil::makeProcessor (48000.0, 256);
    auto neighbour = testutil::makeProcessor (48000.0, 256);
    configure (*subject);
    juce::Random random (5);
    const auto actual = render (*subject, neighbour.get(), &random);

    int differing = 0;

    // Exact comparison without a tolerance: the two renders have the same input, settings and
    // block sizes. A NaN on either side counts as different.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            if (actual.getSample (ch, i) != expected.getSample (ch, i))
                ++differing;

    EXPECT_EQ (differing, 0);
}

TEST (Robustness, MessageThreadChangesWhileAudioRuns)
{
    // The message thread moves parameters, switches slots and saves and loads the state while an
    // audio thread processes. Run under ThreadSanitizer by .ci/tsan; here it checks for crashes
    // and non-finite output.
    auto processor = testutil::makeProcessor (48000.0, 128);
    auto& tree = processor->getParameters();
    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 128);
        juce::MidiBuffer midi;
        double phase = 0.0;
        juce::Random random (3);

        while (! stop.load())
        {
            fillHostileInput (block, 128, random, phase, 48000.0);
            processor->processBlock (block, midi);

            // The flag goes from true to false and is not set back, so one bad block is remembered
            // until the check on the main thread.
            if (! testutil::allFinite (block))
                finite = false;
        }
    });

    juce::Random random (11);
    juce::MemoryBlock state;
    const auto& all = tree.processor.getParameters();

    for (int round = 0; round < 60; ++round)
    {
        for (int k = 0; k < 40; ++k)
            all[random.nextInt (all.size())]->setValueNotifyingHost (random.nextFloat());

        testutil::setParam (tree, bo::ids::selectSlot[random.nextInt (6)], 1.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        // Saves in rounds 0, 10, 20 and so on; the load five rounds later brings back a state that
        // is older than the current values.
        if (round % 10 == 0)
            processor->getStateInformation (state);

        if (round % 10 == 5 && state.getSize() > 0)
            processor->setStateInformation (state.getData(), (int) state.getSize());

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    stop = true;
    // The audio thread uses the processor and the flags by reference, so it must end before they
    // do. Leaving the test with the thread unjoined would terminate the program.
    audio.join();
    EXPECT_TRUE (finite.load());
}
