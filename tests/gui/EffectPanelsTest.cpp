/*
 * Checks the concrete effect panels against a running processor: where their controls sit, which
 * randomisation tags they carry, and what a strip press, a reset or a moved control does to
 * parameters and sound. Most tests are tables whose rows name a panel; a loop builds that panel
 * through the shared helpers, acts on it and compares the parameter tree, the component bounds or
 * the audio with the row. The helpers bind a panel to a processor, so an action on a control is
 * followed by a look at that processor's parameters or output. Tests that change the
 * look-and-feel's scale set it back at their end.
 */
#include "PanelTestHelpers.h"

using namespace testutil;
using namespace bo::gui;

namespace
{

// Gives the concrete type behind a panel that was built through the common base, so that a table
// row can reach members such as a single knob. The cast is checked at run time, and a row that
// names the wrong class shows up as a test failure. The reference points into the caller's panel
// and is valid only as long as that panel is.
template <typename Panel>
Panel& as (EffectPanel& panel)
{
    auto* p = dynamic_cast<Panel*> (&panel);
    EXPECT_NE (p, nullptr);
    return *p;
}

using R = juce::Rectangle<int>;

// One row of the layout table. The name is the key that panelCase looks up, and the placements
// hold a label for failure messages, a way to fetch the child from the panel, and the bounds
// expected of it.
struct PanelLayout
{
    juce::String panel;
    std::vector<Placement> placements;
};

} // namespace

// Adds nothing to the shared fixture; it exists to give these tests a suite name of their own.
class EffectPanels : public PanelTest {};

// Every panel laid out headless at scale 1 in its tab slot: the numbers of the design.
TEST_F (EffectPanels, LayoutAtScaleOneMatchesTheDesign)
{
    using Comp = CompressorComponent;
    using Fl = FlangerComponent;
    using Ph = PhaserComponent;
    using Pitch = PitchShifterComponent;
    using Gen = TestAudioGeneratorComponent;
    using Sat = MultibandSaturatorComponent;

    // The toggle and meters of the panels that use the common frame. Only the output meter depends
    // on the width: it is 3 wide and starts 8 before the right edge, which leaves the same gap of
    // 5 as the input meter has on the left. A panel 350 wide has it at x 342 to 345.
    const auto standardFrame = [] (int width)
    {
        return std::vector<Placement> { { "toggle", child (&EffectPanel::enableToggle), R (9, 4, 22, 22) },
                                        { "input meter", child (&EffectPanel::inputMeter), R (5, 40, 3, 60) },
                                        { "output meter", child (&EffectPanel::outputMeter), R (width - 8, 40, 3, 60) } };
    };

    // Expected bounds, checked whether or not a control is visible, so overlaps are legitimate:
    // the generator's frequency and wear sliders share one rectangle and its trigger button lies
    // inside it. The saturator's band groups repeat every 275 (105, 380, 655, and the type group
    // at 930). Sliders are 65 apart inside a group, starting 5 from its left edge: 110, 175, 240,
    // 305. Controls held in a nested band, or behind a pointer like the curve editor, need a
    // lambda because child takes a direct member of the panel.
    const std::vector<PanelLayout> layouts {
        { "noise-gate", { { "learn", child (&NoiseGateComponent::learnButton), R (17, 50, 90, 22) },
                          { "label", child (&NoiseGateComponent::learningLabel), R (17, 74, 90, 16) } } },
        { "compressor-pre", { { "threshold", child (&Comp::thresholdKnob), R (10, 40, 60, 60) },
                              { "ratio", child (&Comp::ratioKnob), R (75, 40, 60, 60) },
                              { "attack", child (&Comp::attackKnob), R (140, 40, 60, 60) },
                              { "release", child (&Comp::releaseKnob), R (205, 40, 60, 60) },
                              { "makeup", child (&Comp::makeupKnob), R (270, 40, 60, 60) },
                              { "auto makeup", child (&Comp::autoMakeupToggle), R (20, 105, 100, 22) } } },
        { "flanger-pre", { { "rate", child (&Fl::rateControl), R (10, 40, 130, 60) },
                           { "delay range", child (&Fl::range), R (140, 40, 100, 90) },
                           { "feedback", child (&Fl::feedbackKnob), R (240, 40, 60, 60) },
                           { "mix", child (&Fl::mixKnob), R (300, 40, 60, 60) },
                           { "mode", child (&Fl::modeBox), R (10, 105, 130, 22) },
                           { "waveform", child (&Fl::waveformBox), R (250, 105, 100, 22) } } },
        { "phaser-pre", { { "rate", child (&Ph::rateControl), R (10, 40, 130, 60) },
                          { "range", child (&Ph::range), R (140, 40, 100, 90) },
                          { "feedback", child (&Ph::feedbackKnob), R (240, 40, 60, 60) },
                          { "mix", child (&Ph::mixKnob), R (305, 40, 60, 60) },
                          { "mode", child (&Ph::modeBox), R (10, 105, 130, 22) },
                          { "waveform", child (&Ph::waveformBox), R (245, 105, 100, 22) },
                          { "stages", child (&Ph::stagesBox), R (350, 105, 50, 22) } } },
        { "wah-pre", { { "position", child (&WahComponent::positionKnob), R (10, 40, 60, 60) },
                       { "range", child (&WahComponent::frequencyRange), R (75, 40, 100, 90) },
                       { "Q", child (&WahComponent::qKnob), R (180, 40, 60, 60) },
                       { "mix", child (&WahComponent::mixKnob), R (245, 40, 60, 60) } } },
        { "pitch-shifter", { { "pitch", child (&Pitch::pitchKnob), R (10, 40, 60, 60) },
                             { "-2 Oct", child (&Pitch::octMinus2Knob), R (75, 40, 60, 60) },
                             { "-1 Oct", child (&Pitch::octMinus1Knob), R (140, 40, 60, 60) },
                             { "Base", child (&Pitch::octBaseKnob), R (205, 40, 60, 60) },
                             { "+1 Oct", child (&Pitch::octPlus1Knob), R (270, 40, 60, 60) },
                             { "+2 Oct", child (&Pitch::octPlus2Knob), R (335, 40, 60, 60) },
                             { "Dry", child (&Pitch::dryKnob), R (400, 40, 60, 60) },
                             { "algorithm", child (&Pitch::algorithmBox), R (20, 105, 150, 22) },
                             { "delay dry", child (&Pitch::delayDryToggle), R (180, 105, 100, 22) } } },
        { "signal-generator", { { "toggle", child (&EffectPanel::enableToggle), R (4, 4, 22, 22) },
                                { "type", child (&Gen::typeBox), R (5, 40, 130, 22) },
                                { "direction", child (&Gen::sweepDirectionBox), R (140, 40, 85, 22) },
                                { "gain", child (&Gen::gainSlider), R (5, 70, 60, 60) },
                                { "frequency", child (&Gen::frequencySlider), R (65, 70, 60, 60) },
                                { "wear", child (&Gen::wearSlider), R (65, 70, 60, 60) },
                                { "trigger", child (&Gen::triggerButton), R (65, 80, 60, 22) },
                                { "output meter", child (&EffectPanel::outputMeter), R (242, 65, 3, 60) } } },
        { "filter-1", { { "toggle", child (&EffectPanel::enableToggle), R (4, 4, 22, 22) },
                        { "control", child (&HpLpComponent::control), R (5, 40, 160, 90) },
                        { "input meter", child (&EffectPanel::inputMeter), R (5, 40, 3, 60) },
                        { "output meter", child (&EffectPanel::outputMeter), R (167, 40, 3, 60) } } },
        { "saturator", { { "toggle", child (&EffectPanel::enableToggle), R (4, 4, 22, 22) },
                         { "crossover", child (&Sat::crossoverSlider), R (5, 40, 100, 90) },
                         { "low band", [] (EffectPanel& p) -> juce::Component& { return as<Sat> (p).lowBand.group; }, R (105, 40, 270, 90) },
                         { "mid band", [] (EffectPanel& p) -> juce::Component& { return as<Sat> (p).midBand.group; }, R (380, 40, 270, 90) },
                         { "high band", [] (EffectPanel& p) -> juce::Component& { return as<Sat> (p).highBand.group; }, R (655, 40, 270, 90) },
                         { "low asym", [] (EffectPanel& p) -> juce::Component& { return as<Sat> (p).lowBand.asymmetrySlider; }, R (110, 60, 60, 60) },
                         { "low saturation", [] (EffectPanel& p) -> juce::Component& { return as<Sat> (p).lowBand.saturationSlider; }, R (175, 60, 60, 60) },
                         { "low wet", [] (EffectPanel& p) -> juce::Component& { return as<Sat> (p).lowBand.wetSlider; }, R (240, 60, 60, 60) },
                         { "low dry", [] (EffectPanel& p) -> juce::Component& { return as<Sat> (p).lowBand.drySlider; }, R (305, 60, 60, 60) },
                         { "type group", child (&Sat::mixGroup), R (930, 40, 140, 90) },
                         { "sat mix", child (&Sat::satMixSlider), R (935, 60, 60, 60) },
                         { "ws mix", child (&Sat::wsMixSlider), R (1000, 60, 60, 60) },
                         { "curve editor", [] (EffectPanel& p) -> juce::Component& { return *as<Sat> (p).curveEditor; }, R (1075, 40, 210, 90) },
                         { "input meter", child (&EffectPanel::inputMeter), R (5, 40, 3, 60) },
                         { "output meter", child (&EffectPanel::outputMeter), R (1292, 40, 3, 60) } } },
    };

    for (const auto& layout : layouts)
    {
        // The case supplies the design width and height, so the table does not have to repeat
        // them.
        const auto& c = panelCase (layout.panel);
        auto panel = c.bind (*lnf, proc());
        // Setting the size is what makes JUCE call resized, and with it the layout under test;
        // before this the children have no meaningful bounds.
        panel->setSize (c.width, c.height);

        // A copy, because the table is const and the common frame's placements are appended for
        // some panels.
        auto placements = layout.placements;

        // These three panels place their frame differently, for instance with the toggle at x 4
        // instead of 9, so their rows list toggle and meters themselves. Any other panel gets the
        // common frame added here. A new panel with a frame of its own has to join this condition,
        // or it would be held to the common positions.
        if (dynamic_cast<TestAudioGeneratorComponent*> (panel.get()) == nullptr && dynamic_cast<HpLpComponent*> (panel.get()) == nullptr
            && dynamic_cast<MultibandSaturatorComponent*> (panel.get()) == nullptr)
            for (auto& p : standardFrame (c.width))
                placements.push_back (p);

        for (const auto& p : placements)
            EXPECT_EQ (p.child (*panel).getBounds(), p.bounds) << layout.panel << ": " << p.what;

        // The group outline has to fill the whole panel, with no margin.
        EXPECT_EQ (panel->group.getBounds(), R (0, 0, c.width, c.height)) << layout.panel;

        // The strip is a member of the base class and so exists in every panel, but one that does
        // not use it never adds it as a child, and the index is then -1. Where it is used it
        // starts 4 after the toggle: at x 35 beside the common toggle (9 + 22 + 4), at x 30 beside
        // one placed at x 4.
        if (panel->getIndexOfChildComponent (&panel->strip) >= 0)
            EXPECT_EQ (panel->strip.getBounds(), R (panel->enableToggle.getRight() + 4, 4, panel->strip.getPreferredWidth(), 22)) << layout.panel;
    }
}

// At half scale every design value is truncated on its own.
TEST_F (EffectPanels, HalfScaleTruncatesEachTerm)
{
    // The scale and the fonts are changed as a pair throughout these tests, since fonts made for
    // the old scale must not be used at the new one. Both are set before the panel is built.
    lnf->uiScale = 0.5f;
    lnf->invalidateFonts();
    auto panel = build ("compressor-pre");
    panel->setSize (175, 67);

    // 9 halved is 4.5 and becomes 4; the other values halve exactly.
    EXPECT_EQ (panel->enableToggle.getBounds(), R (4, 2, 11, 11));
    // This is the line that tells the two ways of rounding apart. The design x of 75 halved in one
    // step would give 37, while a sum such as 5 + 5 + 60 + 5 with each term cut on its own gives 2
    // + 2 + 30 + 2 = 36.
    EXPECT_EQ (as<CompressorComponent> (*panel).ratioKnob.getBounds(), R (36, 20, 30, 30));
    // The margin of 5 becomes 2 and the meter's width of 3 becomes 1, so the meter starts at 172.
    // Halving the combined 8 would put it at 171.
    EXPECT_EQ (panel->outputMeter.getBounds(), R (175 - 2 - 1, 20, 1, 30));

    lnf->uiScale = 1.0f;
    lnf->invalidateFonts();
}

// Every panel at scale 1 and 0.5, enabled (some controls moved off their defaults so the knobs show
// values) and, at scale 1, also disabled: pictures to look at.
TEST_F (EffectPanels, Snapshots)
{
    for (auto scale : { 1.0f, 0.5f })
    {
        // The scale has to be in place before the panels of this round are built and sized.
        lnf->uiScale = scale;
        lnf->invalidateFonts();

        for (const auto& c : allPanels())
        {
            auto panel = c.bind (*lnf, proc());
            // JUCE does not take ownership of a look-and-feel. It is attached for the painting and
            // detached again at the end of the round, while both objects still exist.
            panel->setLookAndFeel (lnf.get());
            // The cast cuts the fraction off, as the layout does: a height of 135 becomes 67 at
            // half scale.
            panel->setSize ((int) ((float) c.width * scale), (int) ((float) c.height * scale));
            // The synchronous notification lets the toggle's listeners run before the next line,
            // so the blocks played next already go through an enabled effect.
            panel->enableToggle.setToggleState (true, juce::sendNotificationSync);
            play (4);
            // Called by hand instead of waiting for the timer, so that the meters in the picture
            // show the blocks just played.
            panel->timerCallback();
            snapshot (*panel, "EffectPanel-" + c.name + "-scale-" + juce::String (scale));

            if (scale == 1.0f)
            {
                // Taken after the enabled picture from the same panel, so the two differ by what
                // switching off does. No blocks are played and no timer runs in between, which
                // leaves the meters at the levels they had.
                panel->enableToggle.setToggleState (false, juce::sendNotificationSync);
                snapshot (*panel, "EffectPanel-" + c.name + "-disabled");
            }

            panel->setLookAndFeel (nullptr);
        }
    }

    lnf->uiScale = 1.0f;
    lnf->invalidateFonts();
}

// The group tags: the strip works on the panel's working tag, the panel's randomise on
// {"global", working tag} (plus "tone" in the tone section), and the enable toggles carry what
// their module's rule says.
TEST_F (EffectPanels, GroupTags)
{
    // The three lists are the tags the strip works with, those the panel's own randomise uses, and
    // those attached to the enable toggle.
    struct Row { const char* panel; juce::StringArray strip, panelTags, enableTags; };

    // The lists are compared in order, so "tone" has to come last. The rows differ mainly in the
    // last column: compressor, pitch shifter, flanger, phaser and wah toggles carry the working
    // tag, while those of the generator, the filter and the saturator leave it out and have only
    // "global", with "tone" added in the tone section. The second of two twins has a working tag
    // ending in 2, which keeps it apart from the first.
    const Row rows[] {
        { "compressor-pre", { "comp" }, { "global", "comp" }, { "global", "comp" } },
        { "compressor-post", { "comp2" }, { "global", "comp2" }, { "global", "comp2" } },
        { "pitch-shifter", { "pitchshifter" }, { "global", "pitchshifter" }, { "global", "pitchshifter" } },
        { "flanger-post", { "flanger2" }, { "global", "flanger2" }, { "global", "flanger2" } },
        { "phaser-post", { "phaser2" }, { "global", "phaser2" }, { "global", "phaser2" } },
        { "wah-post", { "wah2" }, { "global", "wah2" }, { "global", "wah2" } },
        { "signal-generator", { "audioGenerator" }, { "global", "audioGenerator" }, { "global" } },
        { "filter-2", { "flt2" }, { "global", "flt2", "tone" }, { "global", "tone" } },
        { "saturator", { "saturator" }, { "global", "saturator", "tone" }, { "global", "tone" } },
    };

    for (const auto& row : rows)
    {
        auto panel = build (row.panel);
        EXPECT_EQ (panel->strip.tags, row.strip) << row.panel;
        EXPECT_EQ (panel->getRandomizationTags(), row.panelTags) << row.panel;
        EXPECT_EQ (panel->enableToggle.tags, row.enableTags) << row.panel;
        // Compares addresses: the strip must use this processor's registry itself, not another one
        // with equal contents.
        EXPECT_EQ (panel->strip.registry, &proc().getRandomizationRegistry()) << row.panel;
        EXPECT_TRUE (panel->enableToggle.parameterId.endsWith ("Enabled")) << row.panel;
    }

    // The noise gate has no strip, and its enable toggle no tags.
    auto gate = build ("noise-gate");
    // The strip object is still there as a member, so its absence shows only in the list of
    // children.
    EXPECT_EQ (gate->getIndexOfChildComponent (&gate->strip), -1);
    EXPECT_EQ (gate->getRandomizationTags(), juce::StringArray ({ "global", "denoise" }));
    EXPECT_TRUE (gate->enableToggle.tags.isEmpty());

    // The twins' enable tooltips name the module, whatever the prefix.
    EXPECT_EQ (build ("wah-post")->enableToggle.getTooltip(), "Enable/disable wah");
    EXPECT_EQ (build ("phaser-post")->enableToggle.getTooltip(), "Enable/disable phaser");
}

// A strip press (here "rnd" at its left edge, which changes nothing) on a fully-on effect makes it
// fade to its dry signal and back, around the burst of changes the strip writes.
TEST_F (EffectPanels, StripPressRaisesTheRetriggerRequest)
{
    using Chain = bo::EffectChain;
    // The fader is fetched through a function because the chain has a different getter for each
    // effect type, and twins are told apart by index: 0 for the pre instance, 1 for the post one.
    // The id names the parameter that switches the effect on.
    struct Row { const char* panel; const char* enabledId; std::function<bo::dsp::BypassFader& (Chain&)> fader; };

    const Row rows[] {
        { "compressor-pre", "compEnabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getCompressor (0).fader; } },
        { "compressor-post", "comp2Enabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getCompressor (1).fader; } },
        { "pitch-shifter", "psEnabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getPitchShifter().fader; } },
        { "flanger-pre", "flangerEnabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getFlanger (0).fader; } },
        { "flanger-post", "flanger2Enabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getFlanger (1).fader; } },
        { "phaser-pre", "phaserEnabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getPhaser (0).fader; } },
        { "phaser-post", "phaser2Enabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getPhaser (1).fader; } },
        { "wah-pre", "wahEnabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getWah (0).fader; } },
        { "wah-post", "wah2Enabled", [] (Chain& c) -> bo::dsp::BypassFader& { return c.getWah (1).fader; } },
    };

    for (const auto& row : rows)
    {
        auto panel = build (row.panel);
        // One size serves every row here: the strip has to be laid out before it can be pressed,
        // while the exact design width does not matter to the fade.
        panel->setSize (400, 135);
        expectStripFadesToDry (*panel, row.fader (proc().getEffectChain()), row.enabledId, row.panel);
    }
}

// The filter keeps its fader to itself: its retrigger is heard. With the high-pass far above the
// 220 Hz tone the filter passes almost nothing; during the fade to dry the tone comes through
// (after the tone section's latency, so over a few short blocks).
TEST_F (EffectPanels, FilterStripPressFadesToTheDrySignal)
{
    auto panel = build ("filter-1");
    panel->setSize (175, 140);
    // 5000 Hz is more than four octaves above the 220 Hz tone, so what is left of the tone is
    // tiny. The blocks played afterwards give the filter time to finish switching on and settle.
    setParam (tree(), "flt1HPFFreq", 5000.0f);
    setParam (tree(), "flt1Enabled", 1.0f);
    play (20);

    // Plays four blocks of 64 samples and returns the highest peak of the first channel. Together
    // they are 256 samples, a little more than one cycle of 220 Hz at 48 kHz (about 218 samples),
    // so a peak of the tone is caught wherever the blocks begin. Each call moves the processor on,
    // so the order of the calls matters.
    const auto loudestOfFourBlocks = [this]
    {
        float loudest = 0.0f;

        for (int i = 0; i < 4; ++i)
            loudest = juce::jmax (loudest, play (1, 64).getMagnitude (0, 0, 64));

        return loudest;
    };

    // The silence has to be shown before the press; otherwise the level afterwards would not prove
    // that a fade took place. The two limits lie a factor of ten apart, at about -40 dB and -20
    // dB.
    EXPECT_LT (loudestOfFourBlocks(), 0.01f);
    click (panel->strip.gradientButton, mods::left, { 0.0f, 5.0f });
    EXPECT_GT (loudestOfFourBlocks(), 0.1f) << "the strip press did not fade the filter to its dry signal";
}

// Twin panels never touch each other's parameters: each strip randomises its own instance, and
// each panel's reset (advanced parameters included) restores its own instance only.
TEST_F (EffectPanels, TwinPanelsKeepToTheirOwnParameters)
{
    // The prefixes are those of the parameter ids. For most twins the first prefix is also the
    // beginning of the second, which is why a plain prefix test is not enough below.
    struct Twin { const char* first; const char* firstPrefix; const char* second; const char* secondPrefix; };

    for (const auto& twin : { Twin { "compressor-pre", "comp", "compressor-post", "comp2" },
                              Twin { "flanger-pre", "flanger", "flanger-post", "flanger2" },
                              Twin { "phaser-pre", "phaser", "phaser-post", "phaser2" },
                              Twin { "wah-pre", "wah", "wah-post", "wah2" },
                              Twin { "filter-1", "flt1", "filter-2", "flt2" } })
    {
        auto first = build (twin.first);
        auto second = build (twin.second);
        const juce::String a (twin.firstPrefix), b (twin.secondPrefix);
        // "comp2Knee" begins with "comp" as well as "comp2", so the second condition is needed to
        // give it to the second twin; "compKnee" passes both. For "flt1" and "flt2" the first
        // condition alone would do.
        const auto belongsToFirst = [&] (const juce::String& id) { return id.startsWith (a) && ! id.startsWith (b); };

        // Both panels stay alive for the whole round, so a strip that reached across to its twin
        // would have a live target.
        for (auto* panel : { first.get(), second.get() })
        {
            const auto ownPrefix = panel == first.get() ? a : b;
            const auto before = parameterValues (tree());
            panel->strip.randomiseAction (1.0f, false);
            // Gives the message loop 20 ms, so that changes delivered through it have arrived
            // before the values are compared.
            runMessageLoopFor (20);
            const auto changed = changedIds (before, parameterValues (tree()));

            // Without this, a strip that did nothing would pass, because the loop below would have
            // no ids to look at.
            EXPECT_FALSE (changed.isEmpty()) << ownPrefix << ": the strip changed nothing";

            // One comparison covers both directions. On the first panel's turn each changed id
            // must belong to the first instance; on the second panel's turn none may.
            for (const auto& id : changed)
                EXPECT_EQ (belongsToFirst (id), panel == first.get()) << ownPrefix << "'s strip changed " << id;
        }

        // Both instances off their defaults, then the second panel's reset.
        for (auto* prefix : { twin.firstPrefix, twin.secondPrefix })
            if (juce::String (prefix).startsWith ("comp"))
                setParam (tree(), juce::String (prefix) + "Knee", 1.0f);

        // Taken after the randomising and the knee settings, so the difference found below is the
        // work of the reset alone.
        const auto before = parameterValues (tree());
        second->resetToDefaults();
        runMessageLoopFor (20);

        for (const auto& id : changedIds (before, parameterValues (tree())))
            EXPECT_FALSE (belongsToFirst (id)) << b << "'s reset changed " << id;

        // Only the compressors had a parameter of their advanced panel moved above, to 1. The
        // second one's reset must bring its own knee back to 6 and leave the first one's at 1.
        if (a == "comp")
        {
            EXPECT_NEAR (parameterValues (tree())["comp2Knee"], 6.0f, 1.0e-4f) << "the closed advanced panel's parameter";
            EXPECT_NEAR (parameterValues (tree())["compKnee"], 1.0f, 1.0e-4f);
        }
    }
}

// resetToDefaults restores every parameter of the panel, those of a closed advanced panel too,
// and leaves the ones its module keeps (note values, sync and link; the saturator's mixes and
// curve; the octaver's own dry settings).
TEST_F (EffectPanels, ResetRestoresTheDefaults)
{
    // Restored ids must be back at their defaults after the reset; kept ids must come through it
    // unchanged.
    struct Row { const char* panel; juce::StringArray restored, kept; };

    // The kept column holds two kinds of ids: the panel's own parameters that its reset leaves
    // alone, such as the flanger's note values or the saturator's mixes, and parameters of the
    // twin, such as "compKnee" in the row of the second compressor, which guard against a reset
    // with the wrong prefix. A parameter added to a panel belongs in one of the two columns, as an
    // id in neither is not named to the check.
    const Row rows[] {
        { "noise-gate", { "denoiseEnabled", "denoiseRatio", "denoiseAttack", "denoiseRelease", "denoiseFilterBandThreshold" }, {} },
        { "compressor-post", { "comp2Threshold", "comp2Ratio", "comp2Attack", "comp2Release", "comp2Makeup", "comp2AutoMakeup", "comp2Enabled",
                               "comp2Knee", "comp2FeedforwardBackward", "comp2PeakRms", "comp2ParallelMix", "comp2ProgramRelease", "comp2AutoAttack" },
          { "compKnee" } },
        { "pitch-shifter", { "psSemitones", "psSignalsmithDelayDry", "psEnabled", "psAlgorithm", "psOctMinus2", "psOctMinus1", "psOctBase",
                             "psOctPlus1", "psOctPlus2", "psSignalsmithDry", "psResampleCrossfadeMs", "psSignalsmithBlockSamples",
                             "psSignalsmithIntervalSamples", "psSignalsmithTonalityLimit", "psSignalsmithFormantFactor",
                             "psSignalsmithFormantBase", "psSignalsmithSplitComputation", "psSignalsmithFormantCompensate" },
          { "psOctaverDry", "psOctaverDelayDry" } },
        { "flanger-pre", { "flangerMinDelay", "flangerMaxDelay", "flangerFeedback", "flangerMix", "flangerWaveform", "flangerMode",
                           "flangerEnabled", "flangerLeftRate", "flangerRightRate" },
          { "flangerLeftNoteValue", "flangerRightNoteValue", "flangerRateLinked" } },
        { "phaser-post", { "phaser2MinFrequency", "phaser2MaxFrequency", "phaser2Feedback", "phaser2Mix", "phaser2Stages", "phaser2Waveform",
                           "phaser2Mode", "phaser2Enabled", "phaser2LeftRate", "phaser2RightRate" },
          { "phaser2LeftNoteValue", "phaser2RateLinked", "phaserMix" } },
        { "wah-pre", { "wahPosition", "wahQ", "wahMix", "wahMinFreq", "wahMaxFreq", "wahEnabled" }, { "wah2Q" } },
        { "signal-generator", { "testGenEnabled", "testGenType", "testGenGain", "testGenFrequency", "testGenSweepTime", "testGenSweepDir",
                                "testGenVinylWear" }, {} },
        { "filter-2", { "flt2HPFFreq", "flt2LPFFreq", "flt2FilterQ", "flt2Enabled" }, { "flt1FilterQ" } },
        { "saturator", { "ampEnabled", "ampLowMidSplit", "ampMidHighSplit", "ampLowPreAsymmetry", "ampLowSaturation", "ampLowWet", "ampLowDry",
                         "ampMidPreAsymmetry", "ampMidSaturation", "ampMidWet", "ampMidDry", "ampHighPreAsymmetry", "ampHighSaturation",
                         "ampHighWet", "ampHighDry" },
          { "ampSatMix", "ampWsMix" } },
    };

    for (const auto& row : rows)
    {
        auto panel = build (row.panel);
        expectResetRestoresDefaults (*panel, tree(), row.panel, row.restored, row.kept);
    }
}

// A control moved on a panel changes its parameter and the sound: the same input through two
// processors set up alike, one of them with the control moved on its panel.
TEST_F (EffectPanels, MovingAControlChangesTheParameterAndTheSound)
{
    // The set-up goes to both processors so that the move is the only difference between them.
    struct Row
    {
        const char* panel;
        std::map<juce::String, float> setUp;               // on both processors
        std::function<void (EffectPanel&)> move;           // on the panel of the first
        const char* changedId;                             // empty: the control writes no parameter
    };

    // Builds the move for a slider. The getter and the value are captured by copy, because the
    // returned function is stored in the table and runs long after this call. The notification is
    // synchronous because the parameters are read right after the move, with no message loop in
    // between.
    const auto setKnob = [] (std::function<juce::Slider& (EffectPanel&)> get, double value)
    {
        return [get, value] (EffectPanel& p) { get (p).setValue (value, juce::sendNotificationSync); };
    };

    // The rows with a set-up switch their effect on first, since a control of a bypassed effect
    // would not be heard. A target value has to differ from the value the parameter starts with,
    // or nothing would be reported as changed. The wah's range slider moves two parameters at once
    // and the row checks the lower one. In the filter's row the upper end drops to 100 Hz, below
    // the 220 Hz tone, so the tone is clearly weakened. The noise gate's learn button writes no
    // parameter and is judged by sound alone.
    const Row rows[] {
        { "noise-gate", {}, [] (EffectPanel& p) { as<NoiseGateComponent> (p).learnClicked(); }, "" },
        { "compressor-pre", { { "compEnabled", 1.0f } },
          setKnob ([] (EffectPanel& p) -> juce::Slider& { return as<CompressorComponent> (p).thresholdKnob; }, -40.0), "compThreshold" },
        { "compressor-post", { { "comp2Enabled", 1.0f } },
          setKnob ([] (EffectPanel& p) -> juce::Slider& { return as<CompressorComponent> (p).makeupKnob; }, 0.0), "comp2Makeup" },
        { "pitch-shifter", { { "psEnabled", 1.0f } },
          setKnob ([] (EffectPanel& p) -> juce::Slider& { return as<PitchShifterComponent> (p).octPlus1Knob; }, 1.0), "psOctPlus1" },
        { "flanger-pre", { { "flangerEnabled", 1.0f } },
          setKnob ([] (EffectPanel& p) -> juce::Slider& { return as<FlangerComponent> (p).feedbackKnob; }, 0.9), "flangerFeedback" },
        { "flanger-post", { { "flanger2Enabled", 1.0f } },
          setKnob ([] (EffectPanel& p) -> juce::Slider& { return as<FlangerComponent> (p).mixKnob; }, 1.0), "flanger2Mix" },
        { "phaser-pre", { { "phaserEnabled", 1.0f } },
          setKnob ([] (EffectPanel& p) -> juce::Slider& { return as<PhaserComponent> (p).feedbackKnob; }, 0.9), "phaserFeedback" },
        { "phaser-post", { { "phaser2Enabled", 1.0f } },
          [] (EffectPanel& p) { as<PhaserComponent> (p).stagesBox.setSelectedId (12, juce::sendNotificationSync); }, "phaser2Stages" },
        { "wah-pre", { { "wahEnabled", 1.0f } },
          setKnob ([] (EffectPanel& p) -> juce::Slider& { return as<WahComponent> (p).positionKnob; }, 0.05), "wahPosition" },
        { "wah-post", { { "wah2Enabled", 1.0f } },
          [] (EffectPanel& p) { as<WahComponent> (p).frequencyRange.setMinAndMaxValues (2000.0, 4000.0, juce::sendNotificationSync); }, "wah2MinFreq" },
        { "signal-generator", { { "testGenEnabled", 1.0f }, { "testGenType", 12.0f } },
          setKnob ([] (EffectPanel& p) -> juce::Slider& { return as<TestAudioGeneratorComponent> (p).gainSlider; }, -30.0), "testGenGain" },
        { "filter-1", { { "flt1Enabled", 1.0f } },
          [] (EffectPanel& p) { as<HpLpComponent> (p).control.rangeSlider.setMinAndMaxValues (20.0, 100.0, juce::sendNotificationSync); }, "flt1LPFFreq" },
        { "filter-2", { { "flt2Enabled", 1.0f } },
          setKnob ([] (EffectPanel& p) -> juce::Slider& { return as<HpLpComponent> (p).control.qSlider; }, 8.0), "flt2FilterQ" },
        { "saturator", { { "ampEnabled", 1.0f } },
          setKnob ([] (EffectPanel& p) -> juce::Slider& { return as<MultibandSaturatorComponent> (p).lowBand.saturationSlider; }, 40.0), "ampLowSaturation" },
    };

    for (const auto& row : rows)
    {
        // Two new processors for every row, with the same rate and block size, so neither carries
        // filter, delay or fade state over from the row before.
        auto reference = makeProcessor (48000.0, 256);
        auto moved = makeProcessor (48000.0, 256);

        for (auto* p : { reference.get(), moved.get() })
            for (const auto& [id, value] : row.setUp)
                setParam (p->getParameters(), id, value);

        // The panel is bound to the second processor only, and before the values are recorded, so
        // anything that binding itself might write is not taken for an effect of the move.
        auto panel = panelCase (row.panel).bind (*lnf, *moved);
        const auto before = parameterValues (moved->getParameters());
        row.move (*panel);

        // Asks only that the named id is among the changed ones, as a move may change others as
        // well.
        if (juce::String (row.changedId).isNotEmpty())
            EXPECT_TRUE (changedIds (before, parameterValues (moved->getParameters())).contains (row.changedId))
                << row.panel << ": " << row.changedId << " did not change";

        // The same 220 Hz tone through both, one second.
        EXPECT_GT (relativeDifference (*reference, *moved), 1.0e-3) << row.panel << ": the sound did not change";
        // The panel stays bound while the sound is compared, and goes here, while the processor it
        // is bound to still exists.
        panel.reset();
    }
}
