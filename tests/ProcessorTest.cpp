#include "TestHelpers.h"

#include "core/ParameterIds.h"

#include <gtest/gtest.h>

using namespace testutil;

TEST (Processor, DefaultInstancePassesSignalUnchanged)
{
    auto p = makeProcessor (48000.0, 256);
    const auto input = sine (440.0, 48000.0, 4096, 0.5f);
    juce::AudioBuffer<float> buffer (2, 4096);

    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, input.data(), 4096);

    processInBlocks (*p, buffer, 256);

    // Unchanged, but late by the latency the processor reports.
    const auto latency = p->getLatencySamples();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < 4096; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), input[(size_t) (i - latency)], 1.0e-6f) << "channel " << ch << " sample " << i;
}
