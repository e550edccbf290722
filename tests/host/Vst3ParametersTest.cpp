#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "ParameterTable.h"

#include <cmath>

// What a VST3 host sees of the parameters: every parameter of the layout in layout order with its
// display name and texts, then the bypass switch that the VST3 wrapper adds.
TEST (Vst3Host, ListsEveryParameterWithItsNameAndTexts)
{
    hosttest::HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);

    const auto& table = expected::layout();
    const auto& params = host.instance->getParameters();
    ASSERT_EQ ((size_t) params.size(), table.size() + 1) << "the layout's parameters plus the wrapper's bypass";

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];
        auto& p = *params[(int) i];
        SCOPED_TRACE ("host position " + std::to_string (i) + ": " + e.id.toStdString());

        EXPECT_EQ (p.getName (1024), e.name);
        EXPECT_EQ (p.getText (0.0f, 1024), expected::textAtMinimum (e));
        EXPECT_EQ (p.getText (p.getDefaultValue(), 1024), expected::textAtDefault (e));
        EXPECT_EQ (p.getText (1.0f, 1024), expected::textAtMaximum (e));
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_TRUE (p.getLabel().isEmpty());

        // The default the host is told, as a normalised value: the snapped plain default through the skew.
        const auto snapped = e.start + e.interval * std::floor ((e.def - e.start) / e.interval + 0.5f);
        EXPECT_NEAR (p.getDefaultValue(), std::pow ((snapped - e.start) / (e.end - e.start), e.skew), 1.0e-5);

        if (e.kind == expected::Kind::choiceParam)
            EXPECT_EQ (p.getNumSteps(), e.choices.size());
    }

    auto& bypass = *params[(int) table.size()];
    EXPECT_EQ (bypass.getName (1024), "Bypass");
    EXPECT_EQ (bypass.getText (bypass.getDefaultValue(), 1024), "Off");
}

// A host that writes a normalised value reads back the plain value and text of the layout's mapping.
TEST (Vst3Host, HostValuesMapThroughSkewAndSnapping)
{
    hosttest::HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);

    const auto& table = expected::layout();
    const auto& params = host.instance->getParameters();
    ASSERT_GT ((size_t) params.size(), table.size());

    struct Case { const char* id; float normalised; const char* text; };

    const Case cases[] = {
        { "delayRightSamples", 0.25f, "250" },
        { "globalModRate", 0.5f, "17.50" },
        { "peq1GlobalQ", 0.25f, "1.22" },
        { "testGenSweepTime", 0.5f, "7.6" },
        { "phaserMinFrequency", 0.5f, "2201" },
        { "psSignalsmithBlockSamples", 0.5f, "5000" },
        { "advLoopGain5", 1.0f, "12.0" },
        { "testPlayerPlay", 1.0f, "1.00" },
    };

    for (const auto& c : cases)
    {
        const auto it = std::find_if (table.begin(), table.end(), [&] (const expected::Param& e) { return e.id == c.id; });
        ASSERT_NE (it, table.end()) << c.id;
        auto& p = *params[(int) std::distance (table.begin(), it)];

        p.setValueNotifyingHost (c.normalised);
        EXPECT_EQ (p.getCurrentValueAsText(), c.text) << c.id;
    }
}
