#include "TestHelpers.h"
#include "host/ClapHost.h"

#include <gtest/gtest.h>

// The CLAP module exposes the processor's own parameter list: every parameter, in the processor's
// order, with its name, range, default and texts.
TEST (ClapParameterList, MatchesTheProcessorsParameters)
{
    claphost::Module module (VELLICOR_CLAP_MODULE);
    ASSERT_TRUE (module.isLoaded()) << module.error;
    claphost::Host host;
    claphost::Instance plugin (module, host);
    ASSERT_TRUE (plugin.isValid());

    BoEffectAudioProcessor processor;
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
