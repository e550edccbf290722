#include "OutputStagePanelCases.h"
#include "gui/panels/CabSimulator2AdvancedPanel.h"

using namespace testutil;
using namespace bo::gui;

class CabinetPanel : public OutputStagePanelTest
{
protected:
    CabinetPanel()
    {
        editor.setSize (1300, 400);
        panel = buildPanel ("cabinet");
        cab = &as<CabSimulator2Component> (*panel);
        editor.addAndMakeVisible (*cab);
        cab->setTopLeftPosition (20, 260);
    }

    ~CabinetPanel() override
    {
        panel.reset();
    }

    CabSimulator2AdvancedPanel* advancedPanel() const { return dynamic_cast<CabSimulator2AdvancedPanel*> (cab->getAdvancedPanel()); }

    const std::array<juce::String, 33>& advancedIds() { return CabSimulator2AdvancedPanel::parameterIds(); }

    /** Normalised values of the 33 advanced parameters. */
    std::vector<float> advancedValues()
    {
        std::vector<float> values;

        for (const auto& id : advancedIds())
            values.push_back (tree().getParameter (id)->getValue());

        return values;
    }

    bo::dsp::TransitionFade& fade() { return proc().getEffectChain().getCabinet().getTransitionFade(); }

    /** Audio and messages until the cabinet's fade is idle again. */
    void finishFade()
    {
        for (int i = 0; i < 40 && ! fade().isIdle(); ++i)
        {
            play (1);
            runMessageLoopFor (5);
        }

        EXPECT_TRUE (fade().isIdle());
    }

    juce::Component editor;
    std::unique_ptr<EffectPanel> panel;
    CabSimulator2Component* cab = nullptr;
};

// The 33 advanced parameters: ids, knob names and tooltips, and the ranges the knobs show.
TEST_F (CabinetPanel, AdvancedKnobsAreBoundToTheirParameters)
{
    cab->toggleAdvancedPanel();
    auto* advanced = advancedPanel();
    ASSERT_NE (advanced, nullptr);

    struct Row { int column, row; const char* id; const char* name; const char* tooltip; double min, max, def; };

    const Row rows[] {
        { 0, 0, "cabLowShelfFreq", "LS Freq", "Low shelf frequency - bass shaping", 40, 200, 120 },
        { 0, 2, "cabLowShelfQ", "LS Q", "Low shelf Q - slope steepness", 0.3, 2, 0.7 },
        { 1, 0, "cabPeak1Freq", "P1 Freq", "Peak 1 frequency", 100, 300, 220 },
        { 3, 1, "cabPeak3Gain", "P3 Gain", "Peak 3 gain - boost/cut", -12, 12, -3.4 },
        { 6, 2, "cabPeak6Q", "P6 Q", "Peak 6 Q - bandwidth", 0.3, 8, 6.6 },
        { 9, 0, "cabPeak9Freq", "P9 Freq", "Peak 9 frequency", 3000, 4600, 3200 },
        { 10, 1, "cabHighShelfGain", "HS Gain", "High shelf gain - brightness boost/cut", -12, 6, 3 },
        { 10, 2, "cabHighShelfQ", "HS Q", "High shelf Q - slope steepness", 0.3, 2, 0.707 },
    };

    for (const auto& row : rows)
    {
        auto& knob = advanced->knob (row.column, row.row);
        EXPECT_EQ (knob.parameterId, row.id);
        EXPECT_EQ (knob.getName(), row.name);
        EXPECT_EQ (knob.getTooltip(), row.tooltip);
        EXPECT_NEAR (knob.getMinimum(), row.min, 1.0e-6) << row.id;
        EXPECT_NEAR (knob.getMaximum(), row.max, 1.0e-6) << row.id;
        // Within half a step: the 0.01 step of the Q range holds 0.707 as 0.71.
        EXPECT_NEAR (knob.defaultValue, row.def, 0.005) << row.id;
        EXPECT_NEAR (knob.getValue(), row.def, 0.005) << row.id;
        EXPECT_EQ (knob.tags, juce::StringArray ({ "global", "cabsim2-advanced", "cabsim2", "tone" }));
        EXPECT_EQ (knob.getTextBoxWidth(), 80);
        EXPECT_EQ (knob.getTextBoxHeight(), 20);
    }
}

// With the advanced panel closed, the strip's "rnd" changes every advanced parameter but a locked
// one (its lock set on its knob while the panel was open), and "i" restores their defaults; the
// enable toggle is never touched by the strip.
TEST_F (CabinetPanel, StripReachesTheClosedAdvancedParameters)
{
    // Lock "cabPeak4Gain" on its knob, then close the panel.
    cab->toggleAdvancedPanel();
    auto& locked = advancedPanel()->knob (4, 1);
    ASSERT_EQ (locked.parameterId, "cabPeak4Gain");
    click (locked, mods::right);
    ASSERT_FALSE (proc().getRandomizableMap().isRandomizable ("cabPeak4Gain"));
    cab->toggleAdvancedPanel();
    ASSERT_EQ (cab->getAdvancedPanel(), nullptr);

    setParam (tree(), "cabEnabled", 0.0f);   // off: the actions run at once
    const auto before = advancedValues();
    cab->strip.randomiseAction (1.0f, false);
    runMessageLoopFor (20);
    const auto after = advancedValues();

    // A stepped parameter may draw its old value again (one in 241 for a gain): a few may stay.
    int unchanged = 0;

    for (size_t i = 0; i < before.size(); ++i)
    {
        if (advancedIds()[i] == "cabPeak4Gain")
            EXPECT_EQ (after[i], before[i]) << "the locked parameter changed";
        else if (after[i] == before[i])
            ++unchanged;
    }

    EXPECT_LE (unchanged, 3) << "the closed advanced parameters were not randomised";

    EXPECT_EQ (value ("cabEnabled"), 0.0f);

    cab->strip.resetAction();
    runMessageLoopFor (20);

    for (const auto& id : advancedIds())
    {
        auto* p = tree().getParameter (id);
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6f) << id;
    }
}

// Half the amount: with the panel closed each advanced parameter ends half way between its value
// before and a draw. With the panel open the registry moves the knobs first and the custom entry
// last: each parameter and its knob agree at the end. Its strip's "i" ends at the defaults.
TEST_F (CabinetPanel, OpenOrClosedEndsAtTheCustomEntrysValues)
{
    const auto before = advancedValues();
    proc().getRandomizationRegistry().randomise ({ "cabsim2-advanced" }, 0.5f);
    runMessageLoopFor (30);
    const auto after = advancedValues();

    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_GE (after[i], 0.5f * before[i] - 1.0e-2f) << advancedIds()[i];
        EXPECT_LE (after[i], 0.5f * before[i] + 0.5f + 1.0e-2f) << advancedIds()[i];
    }

    cab->toggleAdvancedPanel();
    auto* advanced = advancedPanel();
    ASSERT_NE (advanced, nullptr);

    for (auto amount : { 1.0f, 0.5f })
    {
        proc().getRandomizationRegistry().randomise ({ "cabsim2-advanced" }, amount);
        runMessageLoopFor (30);

        for (size_t i = 0; i < advancedIds().size(); ++i)
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (tree().getParameter (advancedIds()[i]));
            const auto& range = p->getNormalisableRange();
            EXPECT_NEAR (advanced->grid[i].getValue(), p->convertFrom0to1 (p->getValue()), 0.006 * (range.end - range.start))
                << advancedIds()[i] << ": knob and parameter disagree";
        }
    }

    advanced->strip.resetAction();
    runMessageLoopFor (30);

    for (size_t i = 0; i < advancedIds().size(); ++i)
    {
        auto* p = tree().getParameter (advancedIds()[i]);
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-4f) << advancedIds()[i];
        EXPECT_NEAR (advanced->grid[i].getValue(), advanced->grid[i].defaultValue, 1.0e-3) << advancedIds()[i];
    }
}

// The custom entry lives as long as the panel: one registration, gone with the panel, and a
// registry request afterwards reaches nothing of it.
TEST_F (CabinetPanel, CustomEntryLivesWithThePanel)
{
    auto& registry = proc().getRandomizationRegistry();
    const auto entries = registry.getNumCustomEntries();
    EXPECT_NE (cab->getCustomEntryId(), 0);

    cab->setRandomization (&proc().getRandomizableMap(), &registry);
    EXPECT_EQ (registry.getNumCustomEntries(), entries) << "registered twice";

    panel.reset();
    EXPECT_EQ (registry.getNumCustomEntries(), entries - 1);
    const auto before = advancedValues();
    registry.randomise ({ "cabsim2" }, 1.0f);
    EXPECT_EQ (advancedValues(), before);
}

// Strip actions run inside the cabinet's own fade: the parameters change only once the cabinet
// is silent; a second press within the fade is dropped; while the cabinet is off the action runs
// at once; an action still waiting when the panel goes is never run.
TEST_F (CabinetPanel, StripActionsInsideTheCabinetsFade)
{
    setParam (tree(), "cabEnabled", 1.0f);
    setParam (tree(), "cabVolume", 6.0f);
    play (4);

    cab->strip.resetButton.onClick();
    EXPECT_FALSE (fade().isIdle());
    EXPECT_EQ (value ("cabVolume"), 6.0f) << "reset before the fade-out";

    setParam (tree(), "cabLPQ", 1.5f);
    click (cab->strip.gradientButton, mods::left, { 20.0f, 5.0f });   // dropped: the fade is busy
    finishFade();
    runMessageLoopFor (20);
    EXPECT_EQ (value ("cabVolume"), 0.0f);
    EXPECT_NEAR (value ("cabLPQ"), 0.8f, 1.0e-6f) << "the reset ran, not the dropped randomise";

    // The panel goes while its action waits.
    setParam (tree(), "cabVolume", 6.0f);
    play (2);
    cab->strip.resetButton.onClick();
    ASSERT_FALSE (fade().isIdle());
    panel.reset();
    finishFade();
    runMessageLoopFor (20);
    EXPECT_EQ (value ("cabVolume"), 6.0f);

    // Off: at once.
    panel = buildPanel ("cabinet");
    cab = &as<CabSimulator2Component> (*panel);
    setParam (tree(), "cabEnabled", 0.0f);
    play (8);
    cab->strip.resetButton.onClick();
    runMessageLoopFor (20);
    EXPECT_EQ (value ("cabVolume"), 0.0f);
    EXPECT_TRUE (fade().isIdle());
}

// The panel host: the advanced panel opens to the right, bottoms aligned, follows its owner,
// closes on the second press and when the owner goes; the gear does nothing before attach.
TEST_F (CabinetPanel, AdvancedPanelOpensToTheRightAndFollows)
{
    cab->advancedButton.onClick();
    auto* advanced = advancedPanel();
    ASSERT_NE (advanced, nullptr);
    EXPECT_EQ (advanced->getParentComponent(), &editor);
    EXPECT_EQ (advanced->getX(), cab->getRight() - 1);
    EXPECT_EQ (advanced->getBottom(), cab->getBottom());
    EXPECT_EQ (advanced->getConnectionLineY(), 247 + 30 - 105);

    cab->setTopLeftPosition (40, 200);
    EXPECT_EQ (advanced->getX(), cab->getRight() - 1);
    EXPECT_EQ (advanced->getBottom(), cab->getBottom());

    cab->advancedButton.onClick();
    EXPECT_EQ (cab->getAdvancedPanel(), nullptr);

    cab->advancedButton.onClick();
    ASSERT_NE (cab->getAdvancedPanel(), nullptr);
    panel.reset();
    EXPECT_EQ (editor.getNumChildComponents(), 0);

    CabSimulator2Component unbound (*lnf);
    unbound.toggleAdvancedPanel();
    EXPECT_EQ (unbound.getAdvancedPanel(), nullptr);
}
