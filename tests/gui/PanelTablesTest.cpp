#include "OutputStagePanelCases.h"
#include "gui/bindings/ControlTable.h"

#include <set>

using namespace testutil;
using namespace bo::gui;

// Every effect panel's control table against the parameter layout: its ids exist and are bound
// once, every continuous parameter of its effect has a row (or is listed below as absent on
// purpose), and the panel's reset and randomise reach exactly the rows.

namespace
{

/** Which parameters are the effect's, and which of its continuous ones no row of the panel
    binds, on purpose. */
struct TableCase
{
    const char* panel;
    std::function<bool (const juce::String&)> ownsParameter;
    juce::StringArray absent;
};

std::function<bool (const juce::String&)> prefix (juce::String p, juce::StringArray other = {})
{
    return [p, other] (const juce::String& id)
    {
        if (! id.startsWith (p))
            return false;

        for (const auto& o : other)
            if (id.startsWith (o))
                return false;

        return true;
    };
}

std::function<bool (const juce::String&)> only (juce::StringArray ids)
{
    return [ids] (const juce::String& id) { return ids.contains (id); };
}

const std::vector<TableCase>& tableCases()
{
    static const std::vector<TableCase> cases {
        { "noise-gate", prefix ("denoise"), {} },
        { "compressor-pre", prefix ("comp", { "comp2" }), {} },
        { "compressor-post", prefix ("comp2"), {} },
        // The octaver's own dry level has no control on any panel (a host sets it); reset keeps it.
        { "pitch-shifter", prefix ("ps"), { "psOctaverDry" } },
        { "flanger-pre", prefix ("flanger", { "flanger2" }), {} },
        { "flanger-post", prefix ("flanger2"), {} },
        { "phaser-pre", prefix ("phaser", { "phaser2" }), {} },
        { "phaser-post", prefix ("phaser2"), {} },
        { "wah-pre", prefix ("wah", { "wah2" }), {} },
        { "wah-post", prefix ("wah2"), {} },
        { "signal-generator", prefix ("testGen"), {} },
        { "filter-1", prefix ("flt1"), {} },
        { "filter-2", prefix ("flt2"), {} },
        // The saturator's curve constant has no control on any panel (a host sets it).
        { "saturator", prefix ("amp"), { "ampB" } },
        { "tremolo", prefix ("tremolo"), {} },
        { "reverb", prefix ("reverb"), {} },
        { "delay", prefix ("delay", { "delayRightSamples" }), {} },
        { "output", only ({ "outputGain", "outputPan", "delayRightSamples", "invertRight" }), {} },
        { "limiter", prefix ("limiter"), {} },
        { "cabinet", prefix ("cab"), {} },
    };

    return cases;
}

bool isContinuous (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter (id)) != nullptr;
}

juce::StringArray parameterIdsOf (juce::AudioProcessorValueTreeState& tree, const std::function<bool (const juce::String&)>& owns)
{
    juce::StringArray ids;

    for (const auto& [id, value] : parameterValues (tree))
        if (owns (id))
            ids.add (id);

    return ids;
}

} // namespace

class PanelTables : public PanelTest
{
protected:
    std::unique_ptr<EffectPanel> buildAny (const juce::String& name)
    {
        for (const auto& c : allPanels())
            if (c.name == name)
                return c.bind (*lnf, proc());

        return outputStagePanel (name).bind (*lnf, proc());
    }
};

// Every id a row names exists, and no parameter is bound by two rows; every continuous parameter
// of the effect has a row unless it is listed as absent (and then it has none).
TEST_F (PanelTables, RowsMatchTheParameterLayout)
{
    for (const auto& c : tableCases())
    {
        SCOPED_TRACE (c.panel);
        auto panel = buildAny (c.panel);
        const auto* table = panel->getControlTable();
        ASSERT_NE (table, nullptr);

        const auto ids = table->getParameterIds();
        std::set<juce::String> seen;

        for (const auto& id : ids)
        {
            EXPECT_NE (tree().getParameter (id), nullptr) << id << " is not a parameter";
            EXPECT_TRUE (seen.insert (id).second) << id << " has two rows";
            EXPECT_TRUE (c.ownsParameter (id)) << id << " belongs to another effect";
        }

        for (const auto& id : parameterIdsOf (tree(), c.ownsParameter))
        {
            if (! isContinuous (tree(), id))
                continue;

            if (c.absent.contains (id))
                EXPECT_FALSE (ids.contains (id)) << id << " is listed as absent but has a row";
            else
                EXPECT_TRUE (ids.contains (id)) << id << " has no row";
        }
    }
}

// The panel's reset puts exactly the rows' parameters back (the tempo-sync controls their rates
// or times only) and leaves the rest of the effect's parameters where they are.
TEST_F (PanelTables, ResetReachesExactlyTheRows)
{
    for (const auto& c : tableCases())
    {
        auto panel = buildAny (c.panel);
        const auto resetIds = panel->getControlTable()->getResetIds();
        juce::StringArray kept;

        for (const auto& id : parameterIdsOf (tree(), c.ownsParameter))
            if (! resetIds.contains (id))
                kept.add (id);

        // The limiter's on/off is its own control's (it asks before switching off), outside the table.
        if (juce::String (c.panel) == "limiter")
            kept.removeString ("limiterEnabled");

        expectResetRestoresDefaults (*panel, tree(), c.panel, resetIds, kept);
    }
}

// The panel's randomise changes no parameter outside its rows, and every continuous parameter of
// a visible, unlocked control of its rows changes.
TEST_F (PanelTables, RandomiseReachesExactlyTheRows)
{
    for (const auto& c : tableCases())
    {
        SCOPED_TRACE (c.panel);
        auto panel = buildAny (c.panel);
        panel->setSize (1300, 140);
        const auto* table = panel->getControlTable();
        const auto rowIds = table->getParameterIds();
        const auto& locks = proc().getRandomizableMap();

        juce::StringArray expected;

        for (const auto& bound : table->getRandomisedControls())
            if (bound.control->isVisible() && isContinuous (tree(), bound.parameterId) && locks.isRandomizable (bound.parameterId))
                expected.addIfNotAlreadyThere (bound.parameterId);

        juce::StringArray changed;

        for (int round = 0; round < 6; ++round)
        {
            const auto before = parameterValues (tree());
            panel->randomise();
            runMessageLoopFor (10);

            for (const auto& id : changedIds (before, parameterValues (tree())))
                changed.addIfNotAlreadyThere (id);
        }

        for (const auto& id : changed)
            EXPECT_TRUE (rowIds.contains (id)) << id << " changed but has no row";

        for (const auto& id : expected)
            EXPECT_TRUE (changed.contains (id)) << id << " never changed";

        for (const auto& id : parameterIdsOf (tree(), c.ownsParameter))
            bo::gui::resetParameterToDefault (id, &tree());

        runMessageLoopFor (10);
    }
}
