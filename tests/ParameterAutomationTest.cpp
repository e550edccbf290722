#include "AllocationCounter.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <thread>

// Hosts deliver automation on their audio thread (the plug-in wrappers set parameter values inside
// their process call), so every parameter listener runs there and must not allocate. Changes that
// rebuild an engine (the spectral pitch engine's block, interval and split settings) hand the
// rebuild to another thread when they arrive off the message thread, so no parameter is exempt.

namespace
{
    juce::String idOf (const juce::AudioProcessorParameter& p)
    {
        if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&p))
            return withId->getParameterID();

        return p.getName (64);
    }
}

TEST (ParameterAutomation, ChangesFromTheAudioThreadAllocateNothing)
{
    auto processor = testutil::makeProcessor (48000.0, 512);
    const auto& all = processor->getParameters().processor.getParameters();

    // Both ends, steps in between (choices and integers land on several entries), a repeated
    // value, then the default. Buttons see rising and falling edges.
    const float values[] = { 0.0f, 1.0f, 0.25f, 0.25f, 0.6f, 1.0f, 0.0f };
    std::vector<std::size_t> counts ((size_t) all.size(), 0);

    // An idle message queue, as between a host's automation events.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    std::thread automation ([&]
    {
        for (int i = 0; i < all.size(); ++i)
        {
            auto* p = all[i];
            testutil::AllocationCounter counter;

            for (auto v : values)
                p->setValueNotifyingHost (v);

            p->setValueNotifyingHost (p->getDefaultValue());
            counts[(size_t) i] = counter.count();
        }
    });

    automation.join();

    juce::StringArray allocating;

    for (int i = 0; i < all.size(); ++i)
        if (counts[(size_t) i] > 0)
            allocating.add (idOf (*all[i]) + " (" + juce::String (counts[(size_t) i]) + ")");

    EXPECT_TRUE (allocating.isEmpty()) << "changing these allocated: " << allocating.joinIntoString (", ");

    // Requests left for the message thread (slot switches, engine rebuilds) finish there, as in a host.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
