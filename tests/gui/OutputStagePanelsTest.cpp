/*
 * Checks the panels of the case table against a real processor: pixel layout, pictures, tags,
 * randomising, resetting, and the way from a moved control through its parameter to the sound. A
 * typical test builds a panel by name, acts on a control or a parameter, runs the message loop
 * where the result may arrive later, and then compares parameter values. The panels of one test
 * share the fixture's processor, so a parameter set through one panel is still set when the next
 * is built.
 */
#include "OutputStagePanelCases.h"
#include "core/SettingsManager.h"
#include "gui/panels/CabSimulator2AdvancedPanel.h"

using namespace testutil;
using namespace bo::gui;

using R = juce::Rectangle<int>;

class OutputStagePanels : public OutputStagePanelTest
{
protected:
    // The display setting lives in a singleton and would outlast the test that switches it off.
    // The destructor also runs when an ASSERT ends a test early, so the next test starts with the
    // levels shown.
    ~OutputStagePanels() override { bo::SettingsManager::getInstance().setDisplaySignalLevels (true); }
};

// Every panel laid out headless at scale 1: the numbers of the design.
TEST_F (OutputStagePanels, LayoutAtScaleOneMatchesTheDesign)
{
    using Tr = TremoloComponent;
    using Rv = ReverbComponent;
    using Dl = DelayComponent;
    using Out = OutputComponent;
    using Lim = LimiterComponent;
    using Cab = CabSimulator2Component;

    // Both meters are 3 pixels wide and stand 5 pixels from their edge: on the 210 wide tremolo
    // the output meter starts at 202 and ends at 205.
    const auto meters = [] (int width, int height = 60)
    {
        return std::vector<Placement> { { "input meter", child (&EffectPanel::inputMeter), R (5, 40, 3, height) },
                                        { "output meter", child (&EffectPanel::outputMeter), R (width - 8, 40, 3, height) } };
    };

    struct Layout { const char* panel; std::vector<Placement> placements; };

    // Rectangles are x, y, width, height inside the panel. The slope boxes of the cabinet are
    // centred on the knobs beside them: a knob from 35 to 95 has its middle at 65, and so has a
    // box at 53 that is 24 high.
    const std::vector<Layout> layouts {
        { "tremolo", { { "toggle", child (&EffectPanel::enableToggle), R (9, 4, 22, 22) },
                       { "strip", child (&EffectPanel::strip), R (35, 4, 84, 22) },
                       { "rate", child (&Tr::rateControl), R (10, 40, 130, 60) },
                       { "depth", child (&Tr::depthKnob), R (140, 40, 60, 60) },
                       { "waveform", child (&Tr::waveformBox), R (5, 105, 80, 22) } } },
        { "reverb", { { "toggle", child (&EffectPanel::enableToggle), R (9, 4, 22, 22) },
                      { "strip", child (&EffectPanel::strip), R (35, 4, 84, 22) },
                      { "size", child (&Rv::roomSizeKnob), R (10, 40, 60, 60) },
                      { "damping", child (&Rv::dampingKnob), R (75, 40, 60, 60) },
                      { "width", child (&Rv::widthKnob), R (140, 40, 60, 60) },
                      { "filter", child (&Rv::filterControl), R (200, 40, 160, 90) },
                      { "mix", child (&Rv::mixKnob), R (365, 40, 60, 60) },
                      { "spillover", child (&Rv::spilloverToggle), R (15, 105, 90, 22) } } },
        { "delay", { { "toggle", child (&EffectPanel::enableToggle), R (9, 4, 22, 22) },
                     { "strip", child (&EffectPanel::strip), R (35, 4, 84, 22) },
                     { "time", child (&Dl::timeControl), R (10, 40, 130, 60) },
                     { "feedback", child (&Dl::feedbackKnob), R (140, 40, 60, 60) },
                     { "filter", child (&Dl::filterControl), R (200, 40, 160, 90) },
                     { "mix", child (&Dl::mixKnob), R (365, 40, 60, 60) },
                     { "spillover", child (&Dl::spilloverToggle), R (20, 105, 90, 22) } } },
        { "output", { { "reset", child (&Out::resetButton), R (9, 4, 22, 22) },
                      { "gain", child (&Out::gainKnob), R (10, 40, 60, 60) },
                      { "pan", child (&Out::panKnob), R (72, 40, 60, 60) },
                      { "delay", child (&Out::delayKnob), R (134, 40, 60, 60) },
                      { "invert", child (&Out::invertToggle), R (20, 105, 100, 22) } } },
        { "limiter", { { "toggle", child (&EffectPanel::enableToggle), R (9, 4, 22, 22) },
                       { "reset", child (&Lim::resetButton), R (35, 4, 22, 22) },
                       { "threshold", child (&Lim::thresholdKnob), R (10, 40, 60, 60) },
                       { "attack", child (&Lim::attackKnob), R (72, 40, 60, 60) },
                       { "release", child (&Lim::releaseKnob), R (134, 40, 60, 60) },
                       { "makeup", child (&Lim::makeupKnob), R (196, 40, 60, 60) } } },
        { "cabinet", { { "toggle", child (&EffectPanel::enableToggle), R (9, 4, 22, 22) },
                       { "strip", child (&EffectPanel::strip), R (35, 4, 84, 22) },
                       { "HP freq", child (&Cab::hpFreqKnob), R (10, 35, 60, 60) },
                       { "HP Q", child (&Cab::hpQKnob), R (72, 35, 60, 60) },
                       { "HP slope", child (&Cab::hpSlopeBox), R (134, 53, 70, 24) },
                       { "LP freq", child (&Cab::lpFreqKnob), R (209, 35, 60, 60) },
                       { "LP Q", child (&Cab::lpQKnob), R (271, 35, 60, 60) },
                       { "LP slope", child (&Cab::lpSlopeBox), R (333, 53, 70, 24) },
                       { "volume", child (&Cab::volumeKnob), R (408, 35, 60, 60) },
                       { "gear", child (&Cab::advancedButton), R (480, 75, 20, 20) } } },
    };

    for (const auto& layout : layouts)
    {
        const auto& c = outputStagePanel (layout.panel);
        auto panel = buildPanel (layout.panel);
        // A copy, since the table is const and the meters, whose place depends on the panel's
        // width, are still to be added.
        auto placements = layout.placements;

        // The cabinet is only 105 high, so its meters are 55 instead of 60: they end at 95 and
        // leave the same 10 pixels below as the meters of the 110 high limiter, which end at 100.
        for (auto& m : meters (c.width, juce::String (layout.panel) == "cabinet" ? 55 : 60))
            placements.push_back (m);

        for (const auto& p : placements)
            EXPECT_EQ (p.child (*panel).getBounds(), p.bounds) << layout.panel << ": " << p.what;

        EXPECT_EQ (panel->group.getBounds(), R (0, 0, c.width, c.height)) << layout.panel;
    }

    // The output and limiter panels have no strip; the output panel no enable toggle.
    for (auto* name : { "output", "limiter" })
    {
        auto panel = buildPanel (name);
        // Strip and toggle are members of the base class and so exist in every panel; an index of
        // -1 means that this panel did not add the component as a child.
        EXPECT_EQ (panel->getIndexOfChildComponent (&panel->strip), -1) << name;
        EXPECT_EQ (panel->getIndexOfChildComponent (&panel->enableToggle) >= 0, juce::String (name) == "limiter") << name;
    }

    // The cabinet's own size and its advanced panel.
    auto cab = buildPanel ("cabinet");
    auto& cabinet = as<CabSimulator2Component> (*cab);
    EXPECT_EQ (cabinet.getPreferredBounds(), R (0, 0, 515, 105));

    // Built alone, with no owner and nothing attached, so the bounds checked below come from its
    // constructor.
    CabSimulator2AdvancedPanel advanced (*lnf);
    EXPECT_EQ (advanced.getBounds(), R (0, 0, 720, 247));
    EXPECT_EQ (advanced.strip.getBounds(), R (5, 5, 84, 22));
    EXPECT_EQ (advanced.knob (0, 0).getBounds(), R (5, 52, 60, 60));
    // Columns and rows are 65 pixels apart: column 5 starts at 5 + 5 * 65 = 330, column 10 at 655
    // and row 2 at 52 + 2 * 65 = 182. The last knob ends at 715 and 242, which leaves 5 pixels to
    // the right and below.
    EXPECT_EQ (advanced.knob (5, 0).getBounds().getX(), 330) << "column P5";
    EXPECT_EQ (advanced.knob (10, 2).getBounds(), R (655, 182, 60, 60));
}

// Every panel at scale 1 and 0.5, enabled with signal, and at scale 1 also disabled: pictures to
// look at. The cabinet's advanced panel, open beside its owner, too.
TEST_F (OutputStagePanels, Snapshots)
{
    for (const auto& id : { "tremoloEnabled", "reverbEnabled", "delayEnabled", "limiterEnabled", "cabEnabled" })
        setParam (tree(), id, 1.0f);

    setParam (tree(), "reverbMix", 0.6f);
    setParam (tree(), "outputGain", 3.0f);

    for (auto scale : { 1.0f, 0.5f })
    {
        // The scale is set before the panels are built and the fonts are invalidated after it, so
        // that no font made for the previous scale is used in the pictures.
        lnf->uiScale = scale;
        lnf->invalidateFonts();

        for (const auto& c : outputStagePanels())
        {
            // The case is bound directly because buildPanel would give the panel its size at scale
            // 1.
            auto panel = c.bind (*lnf, proc());
            panel->setLookAndFeel (lnf.get());
            // The casts cut off fractions: at scale 0.5 a height of 135 becomes 67 and the output
            // panel's width of 205 becomes 102.
            panel->setSize ((int) ((float) c.width * scale), (int) ((float) c.height * scale));
            play (8);
            // Called by hand after the signal has been played, so the picture shows the panel's
            // state after it without waiting for a timer to fire.
            panel->timerCallback();
            snapshot (*panel, "EffectPanel-" + c.name + "-scale-" + juce::String (scale));

            if (scale == 1.0f && panel->hasEnableToggle())
            {
                // Without a notification just the button changes and its listeners are not told,
                // so the parameter stays on and the panels built at the next scale start enabled
                // again.
                panel->enableToggle.setToggleState (false, juce::dontSendNotification);
                snapshot (*panel, "EffectPanel-" + c.name + "-disabled");
                panel->enableToggle.setToggleState (true, juce::dontSendNotification);
            }

            panel->setLookAndFeel (nullptr);
        }
    }

    // The cabinet below is placed with scale 1 numbers, so the scale left by the last pass has to
    // go first.
    lnf->uiScale = 1.0f;
    lnf->invalidateFonts();

    // The cabinet with its advanced panel open, in a window-sized parent, enabled and disabled.
    juce::Component editor;
    editor.setSize (1300, 400);
    auto panel = outputStagePanel ("cabinet").bind (*lnf, proc());
    auto& cab = as<CabSimulator2Component> (*panel);
    editor.setLookAndFeel (lnf.get());
    cab.setLookAndFeel (lnf.get());
    editor.addAndMakeVisible (cab);
    cab.setBounds (20, 260, 515, 105);
    cab.toggleAdvancedPanel();
    ASSERT_NE (cab.getAdvancedPanel(), nullptr);
    // The cabinet's right edge is at 20 + 515 = 535 and its bottom at 260 + 105 = 365. The
    // advanced panel starts one pixel inside that edge and shares the bottom line, which puts its
    // top at 118; it ends at 1254, within the 1300 wide parent.
    EXPECT_EQ (cab.getAdvancedPanel()->getBounds(), R (534, 365 - 247, 720, 247));
    snapshot (editor, "EffectPanel-cabinet-advanced-open");
    snapshot (*cab.getAdvancedPanel(), "EffectPanel-cabinet-advanced");

    // Here the listeners must hear of the change, and synchronously: the overlay is checked on the
    // next line with no message loop in between.
    cab.enableToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (cab.getAdvancedPanel()->isOwnerDisabled());
    snapshot (editor, "EffectPanel-cabinet-advanced-disabled");
    cab.enableToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (cab.getAdvancedPanel()->isOwnerDisabled()) << "switching the cabinet on removes the overlay at once";

    cab.setLookAndFeel (nullptr);
    // The cabinet is deleted while its parent still exists, and the parent gives up the
    // look-and-feel last.
    panel.reset();
    editor.setLookAndFeel (nullptr);
}

// The group tags: the strip works on the module's tag alone, the panel's randomise on
// {"global", module}, and the enable toggles of these panels carry only "global", so no strip
// switches its effect; the spillover toggles have no lock, no tags and are never registered.
TEST_F (OutputStagePanels, GroupTags)
{
    struct Row { const char* panel; juce::StringArray strip, panelTags, knobTags; std::function<juce::Component& (EffectPanel&)> knob; };

    // An empty strip list marks a panel without a strip and skips the strip and toggle checks
    // below. The cabinet goes by "cabsim2" instead of its panel name and has "tone" as well, so a
    // randomise on "tone" concerns it too. The limiter's knob is expected to have no tags although
    // its panel has two.
    const Row rows[] {
        { "tremolo", { "tremolo" }, { "global", "tremolo" }, { "global", "tremolo" }, child (&TremoloComponent::depthKnob) },
        { "reverb", { "reverb" }, { "global", "reverb" }, { "global", "reverb" }, child (&ReverbComponent::mixKnob) },
        { "delay", { "delay" }, { "global", "delay" }, { "global", "delay" }, child (&DelayComponent::feedbackKnob) },
        { "cabinet", { "cabsim2" }, { "global", "cabsim2", "tone" }, { "global", "cabsim2", "tone" }, child (&CabSimulator2Component::lpQKnob) },
        { "output", {}, { "global", "output" }, { "global", "output" }, child (&OutputComponent::panKnob) },
        { "limiter", {}, { "global", "limiter" }, {}, child (&LimiterComponent::releaseKnob) },
    };

    for (const auto& row : rows)
    {
        auto panel = buildPanel (row.panel);
        EXPECT_EQ (panel->getRandomizationTags(), row.panelTags) << row.panel;
        // The cast to a reference throws if the knob is not a randomizable slider, so a knob of
        // the wrong type fails the test instead of being passed over.
        EXPECT_EQ (dynamic_cast<boRandomizableSlider&> (row.knob (*panel)).tags, row.knobTags) << row.panel;

        if (! row.strip.isEmpty())
        {
            EXPECT_EQ (panel->strip.tags, row.strip) << row.panel;
            EXPECT_EQ (panel->enableToggle.tags, juce::StringArray ({ "global" })) << row.panel;
        }
    }

    for (auto* name : { "reverb", "delay" })
    {
        auto panel = buildPanel (name);
        // Both branches name a member of the same type, so the reference is bound to the panel's
        // own toggle and not to a copy.
        auto& spillover = juce::String (name) == "reverb" ? as<ReverbComponent> (*panel).spilloverToggle
                                                          : as<DelayComponent> (*panel).spilloverToggle;
        EXPECT_EQ (spillover.parameterId, juce::String (name) + "Spillover");
        EXPECT_TRUE (spillover.tags.isEmpty());
        EXPECT_EQ (spillover.lockMap, nullptr);
        EXPECT_FALSE (spillover.getProperties().contains ("randomizable")) << name;
    }
}

// No randomisation, however broad, reaches spillover; strips never switch their effect on or
// off; the panels' own randomise may.
TEST_F (OutputStagePanels, RandomisationLeavesSpilloverAndStripsLeaveTheEnableToggles)
{
    auto reverb = buildPanel ("reverb");
    auto delay = buildPanel ("delay");
    auto tremolo = buildPanel ("tremolo");
    auto cab = buildPanel ("cabinet");
    // One spillover is on and the other stays at 0, so the test would notice a randomise that
    // switches spillover off as well as one that switches it on.
    setParam (tree(), "reverbSpillover", 1.0f);

    bool switchedByPanels = false;

    // The outcome of a randomise is a matter of chance and one round may leave every effect off,
    // so there are twelve, and a single effect found on in any of them is enough.
    for (int i = 0; i < 12; ++i)
    {
        for (auto* panel : { reverb.get(), delay.get(), tremolo.get(), cab.get() })
            panel->strip.randomiseAction (1.0f, false);

        // The tremolo's own tag is not in the list; it is reached through "global", which is also
        // the one tag of the enable toggles.
        proc().getRandomizationRegistry().randomise ({ "global", "reverb", "delay", "tone" }, 1.0f);
        runMessageLoopFor (5);
        EXPECT_EQ (value ("reverbSpillover"), 1.0f);
        EXPECT_EQ (value ("delaySpillover"), 0.0f);

        for (auto* id : { "tremoloEnabled", "reverbEnabled", "delayEnabled", "cabEnabled" })
            switchedByPanels = switchedByPanels || value (id) > 0.5f;

        // Each round ends with the four effects off. The last round thereby gives the strip-only
        // loop below a known start, where a value other than 0 can have come from nothing but a
        // strip.
        for (auto* id : { "tremoloEnabled", "reverbEnabled", "delayEnabled", "cabEnabled" })
            setParam (tree(), id, 0.0f);
    }

    // The strips alone never switch.
    for (int i = 0; i < 12; ++i)
        for (auto* panel : { reverb.get(), delay.get(), tremolo.get(), cab.get() })
            panel->strip.randomiseAction (1.0f, false);

    runMessageLoopFor (5);

    for (auto* id : { "tremoloEnabled", "reverbEnabled", "delayEnabled", "cabEnabled" })
        EXPECT_EQ (value (id), 0.0f) << id << " switched by its strip";

    // Guards against an empty success: if the toggles could not be switched by any randomise, the
    // check on the strips would prove nothing.
    EXPECT_TRUE (switchedByPanels) << "the global randomise never switched an effect on";
}

// resetToDefaults restores every parameter of the panel (the cabinet's advanced ones too, with
// its panel closed) and leaves what the panel keeps (sync, link, notes, spillover).
TEST_F (OutputStagePanels, ResetRestoresTheDefaults)
{
    struct Row { const char* panel; juce::StringArray restored, kept; };

    juce::StringArray cabinet { "cabEnabled", "cabHPFreq", "cabHPQ", "cabHPCascade", "cabLPFreq", "cabLPQ", "cabLPCascade", "cabVolume" };

    // The advanced ids come from the panel's own list, so a parameter added there is tested here
    // without a change to this table.
    for (const auto& id : CabSimulator2AdvancedPanel::parameterIds())
        cabinet.add (id);

    const Row rows[] {
        { "tremolo", { "tremoloLeftRate", "tremoloRightRate", "tremoloDepth", "tremoloWaveform", "tremoloEnabled" },
          { "tremoloTempoSync", "tremoloRateLinked", "tremoloLeftNoteValue", "tremoloRightNoteValue" } },
        { "reverb", { "reverbRoomSize", "reverbDamping", "reverbWidth", "reverbHPFFreq", "reverbLPFFreq", "reverbFilterQ", "reverbMix", "reverbEnabled" },
          { "reverbSpillover" } },
        { "delay", { "delayLeftTime", "delayRightTime", "delayFeedback", "delayMix", "delayHPFFreq", "delayLPFFreq", "delayFilterQ", "delayEnabled" },
          { "delayTempoSync", "delayTimeLinked", "delayLeftNoteValue", "delayRightNoteValue", "delaySpillover" } },
        { "output", { "outputGain", "outputPan", "delayRightSamples", "invertRight" }, {} },
        { "limiter", { "limiterThreshold", "limiterAttack", "limiterRelease", "limiterMakeup", "limiterEnabled" }, {} },
        { "cabinet", cabinet, {} },
    };

    for (const auto& row : rows)
    {
        auto panel = buildPanel (row.panel);
        expectResetRestoresDefaults (*panel, tree(), row.panel, row.restored, row.kept);
    }

    // The values the design names.
    auto cab = buildPanel ("cabinet");
    // The parameters belong to the processor and not to the panels, so this new cabinet shows what
    // the resets in the loop left behind, and the values below can be read with their panels
    // already gone.
    auto& c = as<CabSimulator2Component> (*cab);
    EXPECT_EQ (c.hpSlopeBox.getText(), "24dB");
    EXPECT_EQ (c.lpSlopeBox.getText(), "48dB");
    EXPECT_FALSE (c.enableToggle.getToggleState());
    EXPECT_NEAR (value ("reverbDamping"), 1.0f, 1.0e-6f);
    EXPECT_NEAR (value ("reverbMix"), 0.3f, 1.0e-6f);
    EXPECT_NEAR (value ("delayLeftTime"), 500.0f, 1.0e-3f);
    EXPECT_NEAR (value ("limiterThreshold"), -1.0f, 1.0e-4f);
    EXPECT_NEAR (value ("limiterAttack"), 0.5f, 1.0e-4f);
    // Unlike the cabinet, the limiter is on after a reset; the sound test below relies on this and
    // does not enable it.
    EXPECT_EQ (value ("limiterEnabled"), 1.0f);
}

// A control moved on a panel changes its parameter and the sound: the same tone through two
// processors set up alike, one of them with the control moved on its panel.
TEST_F (OutputStagePanels, MovingAControlChangesTheParameterAndTheSound)
{
    struct Row
    {
        const char* panel;
        std::map<juce::String, float> setUp;
        std::function<void (EffectPanel&)> move;
        const char* changedId;
    };

    const auto setKnob = [] (std::function<juce::Component& (EffectPanel&)> get, double v)
    {
        // Getter and value are captured by copy because the returned function is kept in a row and
        // runs long after setKnob has returned. The synchronous notification lets the parameters
        // be compared right after the move.
        return [get, v] (EffectPanel& p) { dynamic_cast<juce::Slider&> (get (p)).setValue (v, juce::sendNotificationSync); };
    };

    // An effect that is off by default is enabled in the set-up, or its control could not be
    // heard. The delay also gets a mix of 0.5, so that its repeats are part of the output and a
    // moved time makes a difference.
    const Row rows[] {
        { "tremolo", { { "tremoloEnabled", 1.0f } }, setKnob (child (&TremoloComponent::depthKnob), 1.0), "tremoloDepth" },
        { "reverb", { { "reverbEnabled", 1.0f } }, setKnob (child (&ReverbComponent::mixKnob), 0.9), "reverbMix" },
        { "delay", { { "delayEnabled", 1.0f }, { "delayMix", 0.5f } },
          [] (EffectPanel& p) { dynamic_cast<DelayComponent&> (p).timeControl.leftRateSlider.setValue (100.0, juce::sendNotificationSync); }, "delayLeftTime" },
        { "output", {}, setKnob (child (&OutputComponent::gainKnob), -12.0), "outputGain" },
        { "output", {}, [] (EffectPanel& p) { dynamic_cast<OutputComponent&> (p).invertToggle.setToggleState (true, juce::sendNotificationSync); }, "invertRight" },
        { "limiter", {}, setKnob (child (&LimiterComponent::thresholdKnob), -30.0), "limiterThreshold" },
        { "cabinet", { { "cabEnabled", 1.0f } }, setKnob (child (&CabSimulator2Component::lpFreqKnob), 3000.0), "cabLPFreq" },
        { "cabinet", { { "cabEnabled", 1.0f } },
          [] (EffectPanel& p) { dynamic_cast<CabSimulator2Component&> (p).hpSlopeBox.setSelectedId (4, juce::sendNotificationSync); }, "cabHPCascade" },
    };

    for (const auto& row : rows)
    {
        // Both processors are new for every row, so nothing from an earlier row, such as a reverb
        // tail, can pass for the effect of the move.
        auto reference = makeProcessor (48000.0, 256);
        auto moved = makeProcessor (48000.0, 256);

        for (auto* p : { reference.get(), moved.get() })
            for (const auto& [id, v] : row.setUp)
                setParam (p->getParameters(), id, v);

        // Bound directly, because buildPanel would attach the panel to the fixture's processor and
        // the move would then miss the one that is compared.
        auto panel = outputStagePanel (row.panel).bind (*lnf, *moved);
        // Taken after the panel is bound, so that a parameter changed by the binding itself is not
        // counted as moved.
        const auto before = parameterValues (moved->getParameters());
        row.move (*panel);
        // Asks whether the id is among the changed ones and not whether it is alone, since a
        // control may carry others along.
        EXPECT_TRUE (changedIds (before, parameterValues (moved->getParameters())).contains (row.changedId))
            << row.panel << ": " << row.changedId << " did not change";

        // A 110 Hz tone (the cabinet's steepest high-pass is heard on it), one second.
        EXPECT_GT (relativeDifference (*reference, *moved, 110.0), 1.0e-3) << row.panel << " (" << row.changedId << "): the sound did not change";
        // The panel is attached to the moved processor and has to go before it.
        panel.reset();
    }
}

// A strip press on a fully-on tremolo, reverb or delay makes it fade to its dry signal and back.
TEST_F (OutputStagePanels, StripPressRaisesTheRetriggerRequest)
{
    using Chain = bo::EffectChain;
    struct Row { const char* panel; const char* enabledId; std::function<bo::dsp::BypassFader& (Chain&)> fader; };

    // The return type is spelled out because a lambda would otherwise return the fader by value,
    // and the test would not be watching the one in the chain.
    const Row rows[] {
        { "tremolo", "tremoloEnabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getTremolo().fader; } },
        { "reverb", "reverbEnabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getReverb().fader; } },
        { "delay", "delayEnabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getDelay().fader; } },
    };

    for (const auto& row : rows)
    {
        auto panel = buildPanel (row.panel);
        expectStripFadesToDry (*panel, row.fader (proc().getEffectChain()), row.enabledId, row.panel);
    }
}

// The tremolo's note values become rates at 120 BPM whatever the host's tempo; the link makes the
// other side follow; rates computed when sync goes off are limited to 10 Hz.
TEST_F (OutputStagePanels, TremoloNoteValuesAreRatesAt120Bpm)
{
    proc().getEffectChain().getTremolo();
    auto panel = buildPanel ("tremolo");
    auto& rate = as<TremoloComponent> (*panel).rateControl;
    // Replaces the panel's check for the control the user is acting on, as there is no mouse here.
    // It compares addresses and is true for the left note slider alone, the one moved below.
    rate.isUserActingOn = [&rate] (const juce::Component& c) { return &c == &rate.leftNoteSlider; };
    setParam (tree(), "tremoloRateLinked", 1.0f);
    setParam (tree(), "tremoloTempoSync", 1.0f);
    ASSERT_TRUE (rate.leftNoteSlider.isVisible());

    rate.leftNoteSlider.setValue (10.0, juce::sendNotificationSync);   // "1/8"
    runMessageLoopFor (10);
    // At 120 BPM a beat lasts 500 ms, so an eighth lasts 250 ms, which is 4 cycles a second.
    EXPECT_NEAR (value ("tremoloLeftRate"), 4.0f, 1.0e-3f);
    EXPECT_EQ (value ("tremoloRightNoteValue"), 10.0f) << "the link did not carry the note across";
    EXPECT_NEAR (value ("tremoloRightRate"), 4.0f, 1.0e-3f);

    rate.leftNoteSlider.setValue (15.0, juce::sendNotificationSync);   // "1/32": 16 Hz
    runMessageLoopFor (10);
    // A 1/32 note lasts 62.5 ms, which gives 16 Hz. While sync is on the rate may exceed 10 Hz;
    // the limit comes in when sync goes off.
    EXPECT_NEAR (value ("tremoloLeftRate"), 16.0f, 1.0e-3f);

    setParam (tree(), "tremoloTempoSync", 0.0f);
    runMessageLoopFor (10);
    EXPECT_NEAR (value ("tremoloLeftRate"), 10.0f, 1.0e-3f) << "16 Hz limited to the conversion range";
    EXPECT_TRUE (rate.leftRateSlider.isVisible());
    EXPECT_FALSE (rate.leftNoteSlider.isVisible());
}

// The delay's note values become times at 120 BPM (a beat of 500 ms); switching sync on snaps the
// times to the nearest note values; times are limited to 1..5000 ms.
TEST_F (OutputStagePanels, DelayNoteValuesAreTimesAt120Bpm)
{
    auto panel = buildPanel ("delay");
    auto& time = as<DelayComponent> (*panel).timeControl;
    time.isUserActingOn = [] (const juce::Component&) { return false; };
    // A tempo away from 120 makes the test tell the two apart: at 93 BPM a beat would last about
    // 645 ms, and times that followed the host would miss the values below.
    proc().getEffectChain().getDelay().setTempo (93.0);

    setParam (tree(), "delayLeftTime", 300.0f);
    setParam (tree(), "delayRightTime", 700.0f);
    setParam (tree(), "delayTempoSync", 1.0f);
    runMessageLoopFor (10);
    // The 300 ms are 33 ms away from the quarter triplet at 333.33 and 50 ms from the eighth at
    // 250, so the triplet wins. The 700 ms on the right go to the half triplet at 666.67 in the
    // same way.
    EXPECT_EQ (value ("delayLeftNoteValue"), 9.0f) << "1/4T";
    EXPECT_EQ (value ("delayRightNoteValue"), 6.0f) << "1/2T";
    EXPECT_NEAR (value ("delayLeftTime"), 333.33f, 0.05f);
    EXPECT_NEAR (value ("delayRightTime"), 666.67f, 0.05f);

    struct Row { int note; float ms; };

    // A higher number is a shorter note: 7 is a beat of 500 ms, 10 is half of it and 15 an eighth
    // of it. Note 1 is eight beats, 4000 ms, and note 0 lands on the upper limit of 5000 ms.
    for (const auto& row : { Row { 7, 500.0f }, Row { 10, 250.0f }, Row { 8, 375.09f }, Row { 13, 125.0f }, Row { 15, 62.5f },
                             Row { 2, 2000.0f }, Row { 1, 4000.0f }, Row { 0, 5000.0f } })
    {
        time.leftNoteSlider.setValue (row.note, juce::sendNotificationSync);
        runMessageLoopFor (5);
        EXPECT_NEAR (value ("delayLeftTime"), row.ms, 0.2f) << "note " << row.note;
    }

    // Sync off leaves the times the notes gave; the reset leaves sync, link and notes.
    time.leftNoteSlider.setValue (10.0, juce::sendNotificationSync);
    setParam (tree(), "delayTempoSync", 0.0f);
    runMessageLoopFor (10);
    EXPECT_NEAR (value ("delayLeftTime"), 250.0f, 0.2f);
    EXPECT_NEAR (value ("delayRightTime"), 666.67f, 0.2f);

    setParam (tree(), "delayTempoSync", 1.0f);
    panel->resetToDefaults();
    runMessageLoopFor (20);
    EXPECT_EQ (value ("delayTempoSync"), 1.0f);
    EXPECT_EQ (value ("delayLeftNoteValue"), 10.0f);
}

// The output panel's meters read the two level functions; hidden, and the functions not called,
// while the signal levels are not displayed.
TEST_F (OutputStagePanels, OutputMetersReadTheLevelSources)
{
    auto panel = buildPanel ("output");
    auto& output = as<OutputComponent> (*panel);
    float level = 0.0f;
    int calls = 0;
    // Replaces the processor's levels with functions that read local variables by reference, so
    // each row sets both meters through one number. The output function returns twice the level,
    // which would expose meters with their sources swapped.
    output.setLevelSources ([&] { ++calls; return level; }, [&] { ++calls; return level * 2.0f; });

    struct Row { float level; float inputDb, outputDb; bool clip; };

    // An amplitude of 0.5 is 20 * log10 (0.5) = -6.02 dB and its double is 0 dB, which does not
    // count as clipping yet; 2.0 is 6.02 dB and does. Silence reads as the floor of -100 dB.
    for (const auto& row : { Row { 0.0f, -100.0f, -100.0f, false }, Row { 0.5f, -6.02f, 0.0f, false }, Row { 1.0f, 0.0f, 6.02f, true } })
    {
        level = row.level;
        output.inputMeter.levelDb = -100.0f;   // a rise shows at once
        output.outputMeter.levelDb = -100.0f;
        output.timerCallback();
        EXPECT_NEAR (output.inputMeter.getLevelDb(), row.inputDb, 0.01f) << row.level;
        EXPECT_NEAR (output.outputMeter.getLevelDb(), row.outputDb, 0.01f) << row.level;
        EXPECT_EQ (output.outputMeter.isClipping(), row.clip) << row.level;
    }

    bo::SettingsManager::getInstance().setDisplaySignalLevels (false);
    // The rows above have called the functions, so the count starts again and shows this one timer
    // call alone.
    calls = 0;
    output.timerCallback();
    EXPECT_FALSE (output.inputMeter.isVisible() || output.outputMeter.isVisible());
    EXPECT_EQ (calls, 0);

    // Bound to the processor's published levels: the tone shows on both.
    bo::SettingsManager::getInstance().setDisplaySignalLevels (true);
    // This panel keeps the level functions from the case table, so what its meters show has come
    // through the processor.
    auto bound = buildPanel ("output");
    play (8);
    bound->timerCallback();
    EXPECT_GT (bound->inputMeter.getLevelDb(), -10.0f);
    EXPECT_GT (bound->outputMeter.getLevelDb(), -10.0f);
}

// "i" resets the four output parameters, locked ones too; the panel's randomise leaves locked
// controls alone.
TEST_F (OutputStagePanels, OutputResetIgnoresLocksRandomiseKeepsThem)
{
    auto panel = buildPanel ("output");
    auto& output = as<OutputComponent> (*panel);

    for (auto* id : { "outputGain", "outputPan" })
    {
        // toggle flips the lock and does not set it, so the assertion makes sure that the
        // parameter was free before and is locked now.
        proc().getRandomizableMap().toggle (id);
        ASSERT_FALSE (proc().getRandomizableMap().isRandomizable (id));
    }

    // The map was changed directly and not through the knobs, so they are told to bring their own
    // property in line before the panel randomises.
    output.gainKnob.updateRandomizableProperty();
    output.panKnob.updateRandomizableProperty();
    setParam (tree(), "outputGain", 6.0f);
    setParam (tree(), "outputPan", -0.5f);

    for (int i = 0; i < 5; ++i)
        panel->randomise();

    runMessageLoopFor (20);
    EXPECT_EQ (value ("outputGain"), 6.0f);
    EXPECT_EQ (value ("outputPan"), -0.5f);
    // Shows that the randomise did work on this panel; without it the two checks above would also
    // pass if nothing had happened.
    EXPECT_NE (value ("delayRightSamples"), 0.0f) << "the unlocked delay was never randomised";

    // Runs the button's click handler directly, without a simulated mouse. Gain and pan are still
    // locked at this point, so their return to 0 shows that the reset ignores the locks.
    output.resetButton.onClick();
    runMessageLoopFor (20);

    for (auto* id : { "outputGain", "outputPan", "delayRightSamples", "invertRight" })
        EXPECT_EQ (value (id), 0.0f) << id;
}
