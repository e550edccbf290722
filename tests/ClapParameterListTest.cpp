#include "TestHelpers.h"
#include "blocks/ParameterIds.h"
#include "host/ClapHost.h"

#include <gtest/gtest.h>

// The CLAP module exposes the processor's own parameter list: every parameter, in the processor's
// order, with its name, range, default and texts.
namespace
{
    /** One instance of the built CLAP module beside a processor made directly. */
    struct ClapBesideProcessor : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (module.isLoaded()) << module.error;
            ASSERT_TRUE (plugin.isValid());
        }

        claphost::Module module { VELLICOR_CLAP_MODULE };
        claphost::Host host;
        claphost::Instance plugin { module, host };
        BoEffectAudioProcessor processor;
    };
}

TEST_F (ClapBesideProcessor, MatchesTheProcessorsParameters)
{
    const auto& expected = static_cast<juce::AudioProcessor&> (processor).getParameters();
    const auto infos = plugin.paramInfos();
    ASSERT_EQ ((int) infos.size(), expected.size());
    EXPECT_EQ (infos.size(), 621u);

    for (int i = 0; i < expected.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (expected[i]);
        ASSERT_NE (p, nullptr);
        const auto& info = infos[(size_t) i];
        SCOPED_TRACE (p->getParameterID());

        EXPECT_EQ (juce::String (info.name), p->getName (255)) << "parameter " << i << " out of order";
        EXPECT_DOUBLE_EQ (info.min_value, p->getNormalisableRange().start);
        EXPECT_DOUBLE_EQ (info.max_value, p->getNormalisableRange().end);
        EXPECT_DOUBLE_EQ (info.default_value, p->convertFrom0to1 (p->getDefaultValue()));
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, p->isDiscrete() || dynamic_cast<juce::AudioParameterInt*> (p) != nullptr);
        EXPECT_EQ (juce::String (plugin.paramText (info.id, info.default_value)), p->getText (p->getDefaultValue(), 255));
    }
}

// The CLAP state is the processor's own state block, so a state moves between the plug-in formats
// and the standalone program unchanged.
TEST_F (ClapBesideProcessor, StateIsTheProcessorsOwnStateBlock)
{
    juce::MemoryBlock fresh;
    processor.getStateInformation (fresh);
    const auto clapFresh = plugin.saveState();
    EXPECT_EQ (clapFresh, std::vector<uint8_t> (fresh.begin(), fresh.end()));

    // A value set through CLAP arrives in the processor through the saved bytes.
    const auto gain = plugin.paramId ("Output Gain");
    claphost::InputEvents events;
    events.addValue (0, gain, -7.5);
    plugin.flush (events);
    const auto saved = plugin.saveState();
    processor.setStateInformation (saved.data(), (int) saved.size());
    EXPECT_FLOAT_EQ (processor.getParameters().getRawParameterValue (bo::ids::outputGain)->load(), -7.5f);
}
