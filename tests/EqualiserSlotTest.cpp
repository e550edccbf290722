#include "TestHelpers.h"
#include "blocks/ParameterIds.h"

#include <gtest/gtest.h>

namespace
{

/** Level in dB of a 1 kHz sine after the whole processor, measured once it settled. */
float levelDb (BoEffectAudioProcessor& p)
{
    const int n = 24000;
    juce::AudioBuffer<float> buffer (2, n);
    const auto s = testutil::sine (1000.0, 48000.0, n, 0.05f);

    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, s.data(), n);

    testutil::processInBlocks (p, buffer, 512);
    return testutil::gainToDb (testutil::rms (buffer.getReadPointer (0) + n / 2, n / 2));
}

} // namespace

// Each equaliser slot runs the graphic or the parametric equaliser, as its mode says, in the
// processor's tone section.
TEST (EqualiserSlots, ModeChoosesWhichEqualiserRuns)
{
    auto p = testutil::makeProcessor (48000.0, 512, 2);
    auto& tree = p->getParameters();
    auto& chain = p->getEffectChain();
    const auto dry = levelDb (*p);

    // Slot 1: graphic +12 dB at 1 kHz, parametric +6 dB at 1 kHz.
    chain.getGraphicEQ (0).setSeedAtFrequency (1000.0f, 1.0f);
    testutil::setParam (tree, "peq1NumBands", 1.0f);
    testutil::setParam (tree, "peq1Freq0", 1000.0f);
    testutil::setParam (tree, "peq1Gain0", 0.25f);
    testutil::setParam (tree, "eq1Enabled", 1.0f);
    levelDb (*p); // let the bypass fade in
    EXPECT_NEAR (levelDb (*p) - dry, 12.0f, 0.1f) << "slot 1 in graphic mode";

    testutil::setParam (tree, bo::ids::eq1Mode, 1.0f);
    EXPECT_NEAR (levelDb (*p) - dry, 6.0f, 0.1f) << "slot 1 in parametric mode";

    // Slot 2 adds its own: graphic -6 dB, then parametric -12 dB.
    chain.getGraphicEQ (1).setSeedAtFrequency (1000.0f, -0.5f);
    testutil::setParam (tree, "peq2NumBands", 1.0f);
    testutil::setParam (tree, "peq2Freq0", 1000.0f);
    testutil::setParam (tree, "peq2Gain0", -0.5f);
    testutil::setParam (tree, "eq2Enabled", 1.0f);
    levelDb (*p);
    EXPECT_NEAR (levelDb (*p) - dry, 0.0f, 0.1f) << "slot 2 in graphic mode";

    testutil::setParam (tree, bo::ids::eq2Mode, 1.0f);
    EXPECT_NEAR (levelDb (*p) - dry, -6.0f, 0.1f) << "slot 2 in parametric mode";
}

// The processor hands the band-count choice to the graphic equaliser of the same slot.
TEST (EqualiserSlots, BandCountParameterSetsTheGraphicEqualisersBands)
{
    auto p = testutil::makeProcessor (48000.0, 512, 2);
    auto& tree = p->getParameters();
    auto& chain = p->getEffectChain();

    EXPECT_EQ (chain.getGraphicEQ (0).getNumBands(), 31);
    EXPECT_EQ (chain.getGraphicEQ (1).getNumBands(), 31);

    const int counts[] = { 10, 15, 31, 61, 121 };

    for (int index = 0; index < 5; ++index)
    {
        testutil::setParam (tree, bo::ids::geq1Bands, (float) index);
        testutil::setParam (tree, bo::ids::geq2Bands, (float) (4 - index));
        EXPECT_EQ (chain.getGraphicEQ (0).getNumBands(), counts[index]);
        EXPECT_EQ (chain.getGraphicEQ (1).getNumBands(), counts[4 - index]);
    }
}
