#include "PanelTestHelpers.h"
#include "core/SettingsManager.h"

using namespace testutil;

namespace
{

/** A panel that takes the frame in the variants the wah does not use: no enable toggle and no
    strip (the output stage's shape), and actions through an effect's own transition fade (the
    saturator's and the cabinet's shape). */
class VariantPanel : public bo::gui::EffectPanel
{
public:
    VariantPanel (boCustomLookAndFeel& lnf, const Variant& variant) : EffectPanel (lnf, variant) { finishConstruction(); }

    void resetToDefaults() override {}
    void resized() override { layoutFrame (standardToggleX()); }

    using EffectPanel::bind;
    using EffectPanel::runInsideFade;
    using EffectPanel::WhenBusy;
};

class EffectPanelFrame : public PanelTest
{
protected:
    ~EffectPanelFrame() override { bo::SettingsManager::getInstance().setDisplaySignalLevels (true); }
};

} // namespace

TEST_F (EffectPanelFrame, PeaksShowInDecibelsFlooredAt100)
{
    struct Row { float peak, db; };

    for (const auto& row : { Row { 0.0f, -100.0f }, Row { 1.0e-6f, -100.0f }, Row { 1.0e-5f, -100.0f }, Row { 1.0f, 0.0f },
                             Row { 0.5f, -6.0206f }, Row { 2.0f, 6.0206f }, Row { -0.5f, -100.0f } })
        EXPECT_NEAR (bo::gui::EffectPanel::peakToDb (row.peak), row.db, 1.0e-3f) << "peak " << row.peak;
}

// The meter timer follows the process-wide signal-level flag (meters and the effect's metering
// flag), shows the effect's last peaks while it is on, and lets the meters fall towards -60 dB
// while it is off.
TEST_F (EffectPanelFrame, MeterTimerFollowsTheSignalLevelFlagAndTheEffect)
{
    auto panel = build ("wah-pre");
    auto& wah = proc().getEffectChain().getWah (0);
    auto& settings = bo::SettingsManager::getInstance();

    settings.setDisplaySignalLevels (false);
    panel->timerCallback();
    EXPECT_FALSE (panel->inputMeter.isVisible());
    EXPECT_FALSE (panel->outputMeter.isVisible());
    EXPECT_FALSE (wah.meteringEnabled.load()) << "the effect stops gathering peaks";

    settings.setDisplaySignalLevels (true);
    panel->timerCallback();
    EXPECT_TRUE (panel->inputMeter.isVisible());
    EXPECT_TRUE (panel->outputMeter.isVisible());
    EXPECT_TRUE (wah.meteringEnabled.load());

    // On: the peaks of the blocks the wah ran.
    panel->enableToggle.setToggleState (true, juce::sendNotificationSync);
    play (8);
    panel->timerCallback();
    EXPECT_NEAR (panel->inputMeter.getLevelDb(), bo::gui::EffectPanel::peakToDb (wah.inputPeak.load()), 1.0e-4f);
    EXPECT_NEAR (panel->inputMeter.getLevelDb(), -6.0f, 0.5f) << "the -6 dBFS sine";
    EXPECT_NEAR (panel->outputMeter.getLevelDb(), bo::gui::EffectPanel::peakToDb (wah.outputPeak.load()), 1.0e-4f);

    // Off: both fall towards -60 dB by the meter's release, however loud the last peaks were.
    panel->enableToggle.setToggleState (false, juce::sendNotificationSync);
    const auto before = panel->inputMeter.getLevelDb();
    panel->timerCallback();
    EXPECT_LT (panel->inputMeter.getLevelDb(), before);

    for (int i = 0; i < 200; ++i)
        panel->timerCallback();

    EXPECT_NEAR (panel->inputMeter.getLevelDb(), -60.0f, 0.01f);
    EXPECT_NEAR (panel->outputMeter.getLevelDb(), -60.0f, 0.01f);
}

// The overlay covers the body of a disabled panel, not its title bar, and goes at once when the
// toggle is switched on; a panel without an enable toggle never draws it.
TEST_F (EffectPanelFrame, DisabledOverlayCoversTheBodyOnly)
{
    auto panel = build ("wah-pre");
    panel->setSize (320, 135);
    panel->setLookAndFeel (lnf.get());

    // Pixels that differ between the two pictures, in an area.
    const auto differing = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return n;
    };

    panel->enableToggle.setToggleState (false, juce::sendNotificationSync);
    const auto off = paint (*panel);
    panel->enableToggle.setToggleState (true, juce::sendNotificationSync);
    const auto on = paint (*panel);

    const juce::Rectangle<int> body (2, 31, 316, 102), titleBar (40, 2, 278, 26);
    EXPECT_GT (differing (off, on, body), 2000) << "no overlay over the controls of the body";
    EXPECT_EQ (differing (off, on, titleBar.withTrimmedLeft (100)), 0) << "overlay over the title bar";
    writeSnapshot (off, "EffectPanelFrame-overlay-off");

    VariantPanel output (*lnf, { "output", "output", {}, false });
    output.setSize (205, 135);
    output.setLookAndFeel (lnf.get());
    EXPECT_EQ (output.getIndexOfChildComponent (&output.enableToggle), -1);
    EXPECT_EQ (output.getIndexOfChildComponent (&output.strip), -1);
    const auto outputPicture = paint (output);
    EXPECT_TRUE (closeTo (outputPicture.getPixelAt (30, 120), lnf->groupBkgColour, 2)) << "a panel without a toggle is never disabled";

    panel->setLookAndFeel (nullptr);
    output.setLookAndFeel (nullptr);
}

// Meters fed by other level sources (the output stage's shape): no enable flag, no metering flag.
TEST_F (EffectPanelFrame, MetersFedByLevelFunctions)
{
    VariantPanel output (*lnf, { "output", "output", {}, false });
    float level = 0.25f;
    bo::gui::EffectTap tap;
    tap.inputPeak = [&] { return level; };
    tap.outputPeak = [&] { return level * 2.0f; };
    output.bind (tap, tree());

    output.timerCallback();
    EXPECT_NEAR (output.inputMeter.getLevelDb(), -12.04f, 0.01f);
    EXPECT_NEAR (output.outputMeter.getLevelDb(), -6.02f, 0.01f);
}

// Strip actions through an effect's own transition fade (bound to the saturator here). While the
// effect runs, the action waits for the fade-out; a busy fade drops it or runs it at once as asked;
// while the effect is off its fade cannot advance, so the action runs at once; and an action
// still waiting when its panel goes is never run.
TEST_F (EffectPanelFrame, ActionsInsideTheEffectsOwnFade)
{
    auto& saturator = proc().getEffectChain().getSaturator();
    auto& fade = saturator.getTransitionFade();
    auto panel = std::make_unique<VariantPanel> (*lnf, bo::gui::EffectPanel::Variant { "amp", "saturator", "Enable" });
    panel->bind (bo::gui::EffectTap::of (saturator), tree());
    using W = VariantPanel::WhenBusy;
    int runs = 0;
    const auto action = [&runs] { ++runs; };

    // Off: at once, and the fade stays idle.
    setParam (tree(), "ampEnabled", 0.0f);
    panel->runInsideFade (fade, action, W::drop);
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (fade.isIdle());

    // On: after the fade-out, on the message thread.
    setParam (tree(), "ampEnabled", 1.0f);
    play (4);
    panel->runInsideFade (fade, action, W::drop);
    EXPECT_EQ (runs, 1);
    EXPECT_FALSE (fade.isIdle());

    // Busy: dropped, or at once.
    panel->runInsideFade (fade, action, W::drop);
    EXPECT_EQ (runs, 1);
    panel->runInsideFade (fade, action, W::runNow);
    EXPECT_EQ (runs, 2);

    play (2);
    runMessageLoopUntil ([&] { return runs == 3; }, 1000);
    EXPECT_EQ (runs, 3) << "the waiting action runs once the saturator is silent";
    play (8);
    runMessageLoopFor (20);
    play (4);
    EXPECT_TRUE (fade.isIdle());

    // The panel goes while its action waits: the fade completes without it.
    panel->runInsideFade (fade, action, W::drop);
    panel.reset();
    play (2);
    runMessageLoopFor (50);
    play (8);
    runMessageLoopFor (20);
    play (4);
    EXPECT_EQ (runs, 3);
    EXPECT_TRUE (fade.isIdle());
}
