#include "PanelTestHelpers.h"
#include "gui/panels/CompressorAdvancedPanel.h"
#include "gui/panels/NoiseGateAdvancedPanel.h"
#include "gui/panels/PitchShifterAdvancedPanel.h"

using namespace testutil;
using namespace bo::gui;

namespace
{
using R = juce::Rectangle<int>;

template <typename Panel>
Panel& as (juce::Component* component)
{
    auto* p = dynamic_cast<Panel*> (component);
    EXPECT_NE (p, nullptr);
    return *p;
}

/** Every control of an advanced panel that takes part in randomisation. */
std::vector<juce::Component*> randomisedControls (EffectAdvancedPanel& panel)
{
    std::vector<juce::Component*> controls;

    if (auto* gate = dynamic_cast<NoiseGateAdvancedPanel*> (&panel))
        controls = { &gate->thresholdKnob, &gate->ratioKnob, &gate->attackKnob, &gate->releaseKnob };
    else if (auto* comp = dynamic_cast<CompressorAdvancedPanel*> (&panel))
        controls = { &comp->kneeKnob, &comp->feedforwardBackwardKnob, &comp->peakRmsKnob, &comp->parallelKnob,
                     &comp->programReleaseToggle, &comp->autoAttackToggle };
    else if (auto* ps = dynamic_cast<PitchShifterAdvancedPanel*> (&panel))
        controls = { &ps->crossfadeKnob, &ps->signalsmith.blockKnob, &ps->signalsmith.intervalKnob, &ps->signalsmith.splitToggle,
                     &ps->signalsmith.tonalityKnob, &ps->signalsmith.formantKnob, &ps->signalsmith.formantCompensateToggle,
                     &ps->signalsmith.formantBaseKnob };

    return controls;
}

/** The ids an advanced panel of the first set binds, by owner. */
juce::StringArray advancedIds (const juce::String& prefix)
{
    if (prefix == "denoise")
        return { "denoiseFilterBandThreshold", "denoiseRatio", "denoiseAttack", "denoiseRelease" };

    if (prefix == "ps")
        return { "psResampleCrossfadeMs", "psSignalsmithBlockSamples", "psSignalsmithIntervalSamples", "psSignalsmithTonalityLimit",
                 "psSignalsmithFormantFactor", "psSignalsmithFormantBase", "psSignalsmithSplitComputation",
                 "psSignalsmithFormantCompensate" };

    juce::StringArray ids;

    for (auto* suffix : { "Knee", "FeedforwardBackward", "PeakRms", "ParallelMix", "ProgramRelease", "AutoAttack" })
        ids.add (prefix + suffix);

    return ids;
}

} // namespace

/** Panels inside a tab-sized parent, as the tab contents hold them: the advanced panel opens in
    the parent (the panel's top-level component) below its owner. */
class EffectAdvancedPanels : public PanelTest
{
protected:
    EffectAdvancedPanels()
    {
        tab.setLookAndFeel (lnf.get());
        tab.setSize (1000, 420);
    }

    ~EffectAdvancedPanels() override
    {
        owned.clear();
        tab.setLookAndFeel (nullptr);
    }

    /** Builds a panel into the tab at (20, 20) with its size at the look and feel's scale. */
    EffectPanel& place (const juce::String& name, juce::Point<int> at = { 20, 20 })
    {
        const auto& c = panelCase (name);
        owned.push_back (build (name));
        auto& panel = *owned.back();
        tab.addAndMakeVisible (panel);
        panel.sendLookAndFeelChange();   // the text boxes as the tab's look and feel makes them
        const auto s = lnf->uiScale;
        panel.setBounds (at.x, at.y, (int) ((float) c.width * s), (int) ((float) c.height * s));
        return panel;
    }

    void setScale (float scale)
    {
        lnf->uiScale = scale;
        lnf->invalidateFonts();
    }

    juce::Component tab;
    std::vector<std::unique_ptr<EffectPanel>> owned;
};

// The advanced panels' sizes and layouts at scale 1, and where the gear button sits on its owner.
TEST_F (EffectAdvancedPanels, LayoutAtScaleOneMatchesTheDesign)
{
    auto& gate = place ("noise-gate");
    EXPECT_EQ (gate.advancedButton.getBounds(), R (95, 105, 20, 20));
    gate.toggleAdvancedPanel();
    auto& gateAdvanced = as<NoiseGateAdvancedPanel> (gate.getAdvancedPanel());
    EXPECT_EQ (gateAdvanced.getBounds().getWidth(), 265);
    EXPECT_EQ (gateAdvanced.getBounds().getHeight(), 102);
    EXPECT_EQ (gateAdvanced.strip.getBounds(), R (5, 0, gateAdvanced.strip.getPreferredWidth(), 22));
    EXPECT_EQ (gateAdvanced.thresholdKnob.getBounds(), R (5, 37, 60, 60));
    EXPECT_EQ (gateAdvanced.ratioKnob.getBounds(), R (70, 37, 60, 60));
    EXPECT_EQ (gateAdvanced.attackKnob.getBounds(), R (135, 37, 60, 60));
    EXPECT_EQ (gateAdvanced.releaseKnob.getBounds(), R (200, 37, 60, 60));
    EXPECT_EQ (gateAdvanced.getTitle(), "denoise/advanced");
    EXPECT_EQ (gateAdvanced.getParentComponent(), &tab);
    EXPECT_EQ (gateAdvanced.getY(), gate.getBottom() - 1) << "the advanced panel opens below its owner";
    gate.toggleAdvancedPanel();

    auto& comp = place ("compressor-pre");
    EXPECT_EQ (comp.advancedButton.getBounds(), R (320, 105, 20, 20));
    comp.toggleAdvancedPanel();
    auto& compAdvanced = as<CompressorAdvancedPanel> (comp.getAdvancedPanel());
    EXPECT_EQ (compAdvanced.getWidth(), 395);
    EXPECT_EQ (compAdvanced.getHeight(), 102);
    EXPECT_EQ (compAdvanced.kneeKnob.getBounds(), R (5, 37, 60, 60));
    EXPECT_EQ (compAdvanced.feedforwardBackwardKnob.getBounds(), R (70, 37, 60, 60));
    EXPECT_EQ (compAdvanced.peakRmsKnob.getBounds(), R (135, 37, 60, 60));
    EXPECT_EQ (compAdvanced.parallelKnob.getBounds(), R (200, 37, 60, 60));
    EXPECT_EQ (compAdvanced.programReleaseToggle.getBounds(), R (265, 40, 100, 22));
    EXPECT_EQ (compAdvanced.autoAttackToggle.getBounds(), R (265, 70, 100, 22));
    EXPECT_EQ (compAdvanced.getTitle(), "compressor/advanced");
    EXPECT_EQ (compAdvanced.kneeKnob.getTextBoxWidth(), 80);
    EXPECT_EQ (compAdvanced.kneeKnob.getTextBoxHeight(), 20);
    comp.toggleAdvancedPanel();

    auto& pitch = place ("pitch-shifter");
    EXPECT_EQ (pitch.advancedButton.getBounds(), R (445, 105, 20, 20));

    for (int algorithm : { 0, 1 })
    {
        setParam (tree(), "psAlgorithm", (float) algorithm);
        pitch.toggleAdvancedPanel();
        auto& advanced = as<PitchShifterAdvancedPanel> (pitch.getAdvancedPanel());
        EXPECT_EQ (advanced.getWidth(), 350) << algorithm;
        EXPECT_EQ (advanced.getHeight(), 150) << algorithm;
        EXPECT_EQ (advanced.crossfadeKnob.isVisible(), algorithm == 0);
        EXPECT_EQ (advanced.signalsmith.isVisible(), algorithm == 1);

        if (algorithm == 0)
        {
            EXPECT_EQ (advanced.getTitle(), "octaver/advanced");
            EXPECT_EQ (advanced.crossfadeKnob.getBounds(), R (5, 37, 60, 60));
            EXPECT_EQ (advanced.crossfadeKnob.getTextBoxWidth(), 80);
        }
        else
        {
            auto& s = advanced.signalsmith;
            EXPECT_EQ (advanced.getTitle(), "signalsmith/advanced");
            EXPECT_EQ (s.getBounds(), R (5, 37, 325, 87));
            EXPECT_EQ (s.getPreferredBounds(), R (0, 0, 320, 87));
            EXPECT_EQ (s.blockKnob.getBounds(), R (0, 0, 60, 60));
            EXPECT_EQ (s.intervalKnob.getBounds(), R (65, 0, 60, 60));
            EXPECT_EQ (s.tonalityKnob.getBounds(), R (130, 0, 60, 60));
            EXPECT_EQ (s.formantKnob.getBounds(), R (195, 0, 60, 60));
            EXPECT_EQ (s.formantBaseKnob.getBounds(), R (260, 0, 60, 60));
            EXPECT_EQ (s.splitToggle.getBounds(), R (0, 65, 100, 22));
            EXPECT_EQ (s.formantCompensateToggle.getBounds(), R (105, 65, 100, 22));
            EXPECT_EQ (s.blockKnob.getTextBoxWidth(), 70);
            EXPECT_EQ (s.blockKnob.getTextBoxHeight(), 20);
        }

        pitch.toggleAdvancedPanel();
        EXPECT_EQ (pitch.getAdvancedPanel(), nullptr);
    }
}

// At half scale every design value is truncated on its own, and the settings panel's text boxes
// shrink with the scale.
TEST_F (EffectAdvancedPanels, HalfScale)
{
    setScale (0.5f);
    auto& comp = place ("compressor-post");
    comp.toggleAdvancedPanel();
    auto& compAdvanced = as<CompressorAdvancedPanel> (comp.getAdvancedPanel());
    // 7 x 2 + 6 x 30 by 11 + 2 x 2 + 5 + 30.
    EXPECT_EQ (compAdvanced.getWidth(), 194);
    EXPECT_EQ (compAdvanced.getHeight(), 50);
    EXPECT_EQ (compAdvanced.peakRmsKnob.getBounds(), R (2 + 2 * 32, 2 + 5 + 11, 30, 30));
    comp.toggleAdvancedPanel();

    setParam (tree(), "psAlgorithm", 1.0f);
    auto& pitch = place ("pitch-shifter", { 20, 200 });
    pitch.toggleAdvancedPanel();
    auto& advanced = as<PitchShifterAdvancedPanel> (pitch.getAdvancedPanel());
    EXPECT_EQ (advanced.getWidth(), 175);
    EXPECT_EQ (advanced.getHeight(), 75);
    EXPECT_EQ (advanced.signalsmith.blockKnob.getTextBoxWidth(), 35);
    EXPECT_EQ (advanced.signalsmith.blockKnob.getTextBoxHeight(), 10);
    EXPECT_EQ (advanced.signalsmith.formantCompensateToggle.getBounds(), R (2 + 50, 30 + 2, 50, 11));
    pitch.toggleAdvancedPanel();
    setScale (1.0f);
}

// Each advanced panel open below its owner, on the darkened tab, at scales 1 and 0.5; and the
// compressor's greyed while its owner is off.
TEST_F (EffectAdvancedPanels, Snapshots)
{
    struct Shot { const char* panel; const char* name; float algorithm; };

    for (auto scale : { 1.0f, 0.5f })
    {
        setScale (scale);

        for (const auto& shot : { Shot { "noise-gate", "noise-gate", 0 }, Shot { "compressor-pre", "compressor", 0 },
                                  Shot { "pitch-shifter", "pitch-shifter-octaver", 0 },
                                  Shot { "pitch-shifter", "pitch-shifter-signalsmith", 1 } })
        {
            setParam (tree(), "psAlgorithm", shot.algorithm);
            auto& panel = place (shot.panel);
            panel.enableToggle.setToggleState (true, juce::sendNotificationSync);
            tab.setSize ((int) (560 * scale), (int) (340 * scale));
            panel.toggleAdvancedPanel();
            ASSERT_NE (panel.getAdvancedPanel(), nullptr);
            play (4);
            panel.timerCallback();
            snapshot (tab, "EffectAdvancedPanel-" + juce::String (shot.name) + "-scale-" + juce::String (scale));

            if (scale == 1.0f && juce::String (shot.panel) == "compressor-pre")
            {
                panel.enableToggle.setToggleState (false, juce::sendNotificationSync);
                snapshot (tab, "EffectAdvancedPanel-compressor-disabled");
            }

            panel.toggleAdvancedPanel();
            owned.clear();
        }
    }

    setScale (1.0f);
}

// The gear opens and closes; a new panel each time with the parameters' current values; it greys
// with its owner, also when opened while the owner is off; it follows the owner when that moves.
TEST_F (EffectAdvancedPanels, OpenCloseGreyAndFollow)
{
    auto& comp = place ("compressor-pre");
    setParam (tree(), "compKnee", 9.0f);
    setParam (tree(), "compEnabled", 1.0f);

    click (comp.advancedButton, mods::left);
    auto* first = comp.getAdvancedPanel();
    ASSERT_NE (first, nullptr);
    EXPECT_DOUBLE_EQ (as<CompressorAdvancedPanel> (first).kneeKnob.getValue(), 9.0);
    EXPECT_FALSE (first->isOwnerDisabled());

    // Switching the owner off greys the open panel.
    click (comp.enableToggle, mods::left);
    EXPECT_FALSE (comp.enableToggle.getToggleState());
    EXPECT_TRUE (first->isOwnerDisabled());

    // The owner moves: the panel stays under it.
    comp.setTopLeftPosition (60, 30);
    EXPECT_EQ (first->getX(), comp.getX());
    EXPECT_EQ (first->getY(), comp.getBottom() - 1);

    click (comp.advancedButton, mods::left);
    EXPECT_EQ (comp.getAdvancedPanel(), nullptr);

    // Reopened while off: greyed at once, with the value written meanwhile.
    setParam (tree(), "compKnee", 3.0f);
    click (comp.advancedButton, mods::left);
    ASSERT_NE (comp.getAdvancedPanel(), nullptr);
    EXPECT_TRUE (comp.getAdvancedPanel()->isOwnerDisabled());
    EXPECT_DOUBLE_EQ (as<CompressorAdvancedPanel> (comp.getAdvancedPanel()).kneeKnob.getValue(), 3.0);

    // Before attach the gear does nothing.
    CompressorComponent unbound (*lnf);
    tab.addAndMakeVisible (unbound);
    unbound.setBounds (400, 20, 350, 135);
    unbound.toggleAdvancedPanel();
    EXPECT_EQ (unbound.getAdvancedPanel(), nullptr);
}

// A knob moved on an advanced panel changes its owner's parameter (and only that instance's), and
// the sound: the parallel mix at 0 lets the dry tone past the heavy compression (the knob is the
// share of the compressed signal, and its tooltip says so).
TEST_F (EffectAdvancedPanels, AdvancedKnobsDriveTheirOwnInstance)
{
    auto& pre = place ("compressor-pre");
    auto& post = place ("compressor-post", { 20, 200 });

    for (auto* panel : { &pre, &post })
    {
        const juce::String own = panel == &pre ? "comp" : "comp2";
        panel->toggleAdvancedPanel();
        auto& advanced = as<CompressorAdvancedPanel> (panel->getAdvancedPanel());
        EXPECT_EQ (advanced.getIdPrefix(), own);

        const auto before = parameterValues (tree());
        advanced.parallelKnob.setValue (0.8, juce::sendNotificationSync);
        advanced.autoAttackToggle.setToggleState (! advanced.autoAttackToggle.getToggleState(), juce::sendNotificationSync);
        juce::StringArray expected;
        expected.add (own + "AutoAttack");
        expected.add (own + "ParallelMix");
        EXPECT_EQ (changedIds (before, parameterValues (tree())), expected);
        panel->toggleAdvancedPanel();
    }

    // The parallel mix is heard: a heavily compressed tone, with and without the dry blend.
    auto reference = makeProcessor (48000.0, 256);
    auto blended = makeProcessor (48000.0, 256);

    for (auto* p : { reference.get(), blended.get() })
    {
        setParam (p->getParameters(), "compEnabled", 1.0f);
        setParam (p->getParameters(), "compThreshold", -40.0f);
        setParam (p->getParameters(), "compRatio", 20.0f);
    }

    auto panel = panelCase ("compressor-pre").bind (*lnf, *blended);
    tab.addAndMakeVisible (*panel);
    panel->setBounds (500, 20, 350, 135);
    panel->toggleAdvancedPanel();
    auto& parallel = as<CompressorAdvancedPanel> (panel->getAdvancedPanel()).parallelKnob;
    parallel.setValue (0.0, juce::sendNotificationSync);
    EXPECT_TRUE (parallel.getTooltip().contains ("0% = Pure dry signal")) << "the tooltip contradicts the knob";

    const auto a = toneThrough (*reference);
    const auto b = toneThrough (*blended);
    EXPECT_GT (b.getRMSLevel (0, 24000, 24000), 1.5f * a.getRMSLevel (0, 24000, 24000)) << "the dry blend was not heard";
    panel.reset();
}

// Groups: the advanced controls carry {"global", advanced tag}, so the owner's strip never reaches
// them while a panel's randomise ("global") does; the advanced strip randomises and resets just
// its own controls; while the panel is closed no randomise reaches them.
TEST_F (EffectAdvancedPanels, AdvancedGroups)
{
    struct Row { const char* panel; const char* prefix; const char* tag; };

    for (const auto& row : { Row { "noise-gate", "denoise", "denoise-advanced" }, Row { "compressor-post", "comp2", "compressor-advanced" } })
    {
        auto& panel = place (row.panel);
        const auto ids = advancedIds (row.prefix);

        // Closed: nothing reaches the advanced parameters.
        auto before = parameterValues (tree());
        panel.randomise();
        runMessageLoopFor (20);
        panel.strip.randomiseAction (1.0f, false);
        runMessageLoopFor (20);

        for (const auto& id : changedIds (before, parameterValues (tree())))
            EXPECT_FALSE (ids.contains (id)) << row.panel << ": closed, yet " << id << " changed";

        panel.toggleAdvancedPanel();
        auto& advanced = *panel.getAdvancedPanel();
        EXPECT_EQ (advanced.strip.tags, juce::StringArray ({ row.tag }));
        EXPECT_EQ (advanced.strip.registry, &proc().getRandomizationRegistry());

        for (auto* control : randomisedControls (advanced))
        {
            const auto tags = dynamic_cast<boRandomizableSlider*> (control) != nullptr ? dynamic_cast<boRandomizableSlider*> (control)->tags
                                                                                      : dynamic_cast<boRandomizableButton*> (control)->tags;
            EXPECT_EQ (tags, juce::StringArray ({ "global", row.tag })) << row.panel;
        }

        // The owner's strip: not the advanced controls.
        before = parameterValues (tree());
        panel.strip.randomiseAction (1.0f, false);
        runMessageLoopFor (20);

        for (const auto& id : changedIds (before, parameterValues (tree())))
            EXPECT_FALSE (ids.contains (id)) << row.panel << ": the owner's strip changed " << id;

        // The owner's randomise ("global"): the advanced knobs too.
        before = parameterValues (tree());
        panel.randomise();
        runMessageLoopFor (20);
        auto changed = changedIds (before, parameterValues (tree()));
        EXPECT_TRUE (changed.contains (ids[0])) << row.panel;

        // The advanced strip: its own controls only.
        before = parameterValues (tree());
        advanced.strip.randomiseAction (1.0f, false);
        runMessageLoopFor (20);
        changed = changedIds (before, parameterValues (tree()));
        EXPECT_FALSE (changed.isEmpty()) << row.panel;

        for (const auto& id : changed)
            EXPECT_TRUE (ids.contains (id)) << row.panel << ": the advanced strip changed " << id;

        // Its reset: every advanced parameter back to its default, locks ignored.
        proc().getRandomizableMap().toggle (ids[1]);
        advanced.strip.resetAction();
        runMessageLoopFor (20);

        for (const auto& id : ids)
        {
            auto* p = tree().getParameter (id);
            EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-3f) << row.panel << ": " << id;
        }

        proc().getRandomizableMap().toggle (ids[1]);
        panel.toggleAdvancedPanel();
        owned.clear();
    }
}

// The pitch shifter: the algorithm chosen while the panel is open rebuilds it with the other
// content and title; while it is closed nothing opens. The main strip's group includes the
// settings panel's controls (while they exist) but never the crossfade knob; the advanced strip's
// group includes both.
TEST_F (EffectAdvancedPanels, PitchShifterFollowsTheAlgorithm)
{
    auto& panel = place ("pitch-shifter");
    auto& pitch = dynamic_cast<PitchShifterComponent&> (panel);

    pitch.algorithmBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (panel.getAdvancedPanel(), nullptr) << "a change while closed opened the panel";

    click (panel.advancedButton, mods::left);
    auto* first = panel.getAdvancedPanel();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getTitle(), "signalsmith/advanced");

    click (panel.enableToggle, mods::left);
    click (panel.enableToggle, mods::left);
    const auto ownerOff = ! panel.enableToggle.getToggleState();

    pitch.algorithmBox.setSelectedId (1, juce::sendNotificationSync);
    auto* second = panel.getAdvancedPanel();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getTitle(), "octaver/advanced");
    EXPECT_TRUE (as<PitchShifterAdvancedPanel> (second).crossfadeKnob.isVisible());
    EXPECT_FALSE (as<PitchShifterAdvancedPanel> (second).signalsmith.isVisible());
    EXPECT_EQ (second->isOwnerDisabled(), ownerOff);

    // The settings panel's controls are registered (though hidden) and tagged for both groups.
    auto& advanced = as<PitchShifterAdvancedPanel> (second);
    EXPECT_EQ (advanced.signalsmith.formantKnob.tags, juce::StringArray ({ "global", "pitchshifter", "pitchshifter-advanced" }));
    EXPECT_EQ (advanced.signalsmith.formantKnob.parameterId, "psSignalsmithFormantFactor");
    EXPECT_EQ (advanced.crossfadeKnob.tags, juce::StringArray ({ "global", "pitchshifter-advanced" }));
    EXPECT_EQ (advanced.crossfadeKnob.parameterId, "psResampleCrossfadeMs");

    const auto ids = advancedIds ("ps");
    juce::StringArray signalsmithIds (ids);
    signalsmithIds.remove (0);

    // Main strip: settings yes, crossfade never. The algorithm is locked, so the panel stays.
    proc().getRandomizableMap().toggle ("psAlgorithm");
    pitch.algorithmBox.updateRandomizableProperty();
    ASSERT_FALSE (pitch.algorithmBox.isRandomizable());
    bool anySettingChanged = false;

    for (int i = 0; i < 4; ++i)
    {
        const auto before = parameterValues (tree());
        panel.strip.randomiseAction (1.0f, false);
        runMessageLoopFor (20);
        const auto changed = changedIds (before, parameterValues (tree()));
        EXPECT_FALSE (changed.contains ("psResampleCrossfadeMs")) << "the main strip reached the crossfade";

        for (const auto& id : signalsmithIds)
            anySettingChanged = anySettingChanged || changed.contains (id);
    }

    EXPECT_TRUE (anySettingChanged) << "the main strip missed the settings panel";
    ASSERT_EQ (panel.getAdvancedPanel(), second);

    // Advanced strip: both, and nothing else.
    const auto before = parameterValues (tree());
    advanced.strip.randomiseAction (1.0f, false);
    runMessageLoopFor (20);
    const auto changed = changedIds (before, parameterValues (tree()));
    EXPECT_TRUE (changed.contains ("psResampleCrossfadeMs"));

    for (const auto& id : changed)
        EXPECT_TRUE (ids.contains (id)) << "the advanced strip changed " << id;

    // Closed: the main strip no longer reaches the settings.
    panel.toggleAdvancedPanel();
    const auto closedBefore = parameterValues (tree());

    for (int i = 0; i < 4; ++i)
        panel.strip.randomiseAction (1.0f, false);

    runMessageLoopFor (20);

    for (const auto& id : changedIds (closedBefore, parameterValues (tree())))
        EXPECT_FALSE (ids.contains (id)) << "closed, yet " << id << " changed";
}

// The parameter-menu function reaches every advanced control (the settings panel's too), and the
// owner's strip press on the open advanced panel's effect raises the retrigger request.
TEST_F (EffectAdvancedPanels, ParameterMenuReachesTheAdvancedControls)
{
    for (const auto* name : { "noise-gate", "compressor-pre", "pitch-shifter" })
    {
        setParam (tree(), "psAlgorithm", 1.0f);
        auto& panel = place (name);
        juce::StringArray asked;
        panel.setParameterMenuCallback ([&] (const juce::String& id, juce::Point<int>) { asked.add (id); });
        panel.toggleAdvancedPanel();
        auto* advanced = panel.getAdvancedPanel();
        ASSERT_NE (advanced, nullptr);

        juce::StringArray expected;

        for (auto* control : randomisedControls (*advanced))
        {
            if (! control->isVisible() || ! control->getParentComponent()->isVisible())
                continue;

            click (*control, mods::altLeft, { 5.0f, 5.0f });

            if (auto* knob = dynamic_cast<boRandomizableSlider*> (control))
                expected.add (knob->parameterId);
            else
                expected.add (dynamic_cast<boRandomizableButton*> (control)->parameterId);
        }

        EXPECT_FALSE (expected.isEmpty()) << name;
        EXPECT_EQ (asked, expected) << name;
        panel.toggleAdvancedPanel();
        owned.clear();
    }
}
