#include "ControlTestHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "core/ModulationManager.h"
#include "gui/controls/boFileLabelButton.h"
#include "gui/controls/boLevelMeter.h"
#include "gui/controls/boRandomizableSlider.h"
#include "gui/bindings/boRandomizationButton.h"
#include "gui/bindings/boRandomizationControlStrip.h"

using namespace testutil;

namespace
{

/** A processor prepared once per test (so the registry knows the modulation manager), with two
    knobs of one group registered the way a panel registers them: "flangerMix" unlocked and
    "flangerFeedback" locked. */
class RandomizationWidgets : public GuiTest
{
protected:
    RandomizationWidgets()
    {
        processor.prepareToPlay (48000.0, 256);
        auto& locks = processor.getRandomizableMap();
        locks.clear();
        locks.toggle ("flangerFeedback");

        for (auto [knob, id] : { std::pair { &mix, "flangerMix" }, std::pair { &feedback, "flangerFeedback" } })
        {
            knob->setRange (0.0, 1.0);
            knob->setValue (0.5, juce::dontSendNotification);
            knob->parameterId = id;
            knob->lockMap = &locks;
            knob->tags = { "global", "flanger" };
            knob->setVisible (true);
            registry.registerSlider (knob);
        }
    }

    struct CountingSlider : boRandomizableSlider
    {
        int changes = 0;
        void valueChanged() override { ++changes; }
    };

    BoEffectAudioProcessor processor;
    bo::RandomizationRegistry& registry = processor.getRandomizationRegistry();
    boModulationManager& manager = processor.getModulationManager();
    CountingSlider mix, feedback;
};

} // namespace

// The strip's layout in design units at scale 1 and 0.5, with a wider gradient, and without a look
// and feel.
TEST_F (RandomizationWidgets, StripLayout)
{
    struct Row { float scale; bool withLookAndFeel; int gradientWidth; juce::Rectangle<int> reset, gradient, toggle; int preferred; };
    const Row rows[] = {
        { 1.0f, true,  0,  { 0, 0, 22, 22 }, { 24, 4, 40, 18 }, { 62, 0, 22, 22 }, 84 },
        { 0.5f, true,  0,  { 0, 0, 11, 11 }, { 12, 2, 20, 9 },  { 31, 0, 11, 11 }, 42 },
        { 1.0f, true,  81, { 0, 0, 22, 22 }, { 24, 4, 81, 18 }, { 103, 0, 22, 22 }, 125 },
        { 1.0f, false, 0,  { 0, 0, 24, 24 }, { 26, 4, 40, 20 }, { 64, 0, 24, 24 }, 88 },
    };

    for (const auto& row : rows)
    {
        lnf->uiScale = row.scale;
        bo::boRandomizationControlStrip strip;
        strip.preferredGradientWidth = row.gradientWidth;
        strip.setCustomLookAndFeel (row.withLookAndFeel ? lnf.get() : nullptr);
        strip.setSize (strip.getPreferredWidth(), 24);

        EXPECT_EQ (strip.getPreferredWidth(), row.preferred) << row.scale;
        EXPECT_EQ (strip.resetButton.getBounds(), row.reset) << row.scale;
        EXPECT_EQ (strip.gradientButton.getBounds(), row.gradient) << row.scale;
        EXPECT_EQ (strip.affectsModulationToggle.getBounds(), row.toggle) << row.scale;
        EXPECT_EQ (strip.affectsModulationToggle.getRight(), row.preferred) << "the toggle ends the strip";

        if (row.scale == 1.0f && row.withLookAndFeel && row.gradientWidth == 0)
        {
            strip.affectsModulationToggle.setToggleState (true, juce::dontSendNotification);
            snapshot (strip, "RandomizationControlStrip");
        }

        strip.setCustomLookAndFeel (nullptr);
    }

    lnf->uiScale = 1.0f;
}

// "rnd": the click's position is the amount (0 at the left edge, 1 at the right); a right press
// does nothing. A strip with a registry randomises its group once per click, through the owner's
// action wrapper, with the amount and toggle state of the click.
TEST_F (RandomizationWidgets, StripRandomiseClicks)
{
    bo::boRandomizationControlStrip strip;
    strip.setCustomLookAndFeel (lnf.get());
    strip.setSize (strip.getPreferredWidth(), 22);
    strip.setRegistry (&registry);
    strip.setTags ({ "flanger" });
    EXPECT_EQ (strip.modulationManager, &manager);

    std::vector<float> amounts;
    std::vector<std::function<void()>> wrapped;
    strip.setOnRandomize ([&] (float x) { amounts.push_back (x); });
    strip.actionWrapper = [&] (std::function<void()> action) { wrapped.push_back (std::move (action)); };

    auto& gradient = strip.gradientButton;
    const auto w = (float) gradient.getWidth();

    gradient.mouseDown (mouseEvent (gradient, { w, 5.0f }, mods::right));
    EXPECT_TRUE (wrapped.empty()) << "a right press does nothing";

    mix.changes = 0;
    gradient.mouseDown (mouseEvent (gradient, { w, 5.0f }, mods::left));
    ASSERT_EQ (wrapped.size(), 1u);
    EXPECT_EQ (mix.changes, 0) << "nothing changes before the wrapper runs the action";
    EXPECT_EQ (gradient.lastAmount, 1.0f);

    // The toggle is switched on after the click: the action still has the click's state (off).
    strip.affectsModulationToggle.setToggleState (true, juce::dontSendNotification);
    wrapped.back()();
    EXPECT_EQ (mix.changes, 1) << "randomised once per click";
    EXPECT_EQ (feedback.changes, 0) << "locked";
    EXPECT_FALSE (manager.hasModulation ("flangerMix")) << "the toggle was off at the click";
    EXPECT_EQ (amounts, std::vector<float> { 1.0f });

    // Now with the toggle on at the click: only the unlocked parameter's modulation is randomised.
    gradient.mouseDown (mouseEvent (gradient, { 0.0f, 5.0f }, mods::left));
    ASSERT_EQ (wrapped.size(), 2u);
    wrapped.back()();
    EXPECT_EQ (amounts.back(), 0.0f) << "the far left is amount 0";
    EXPECT_TRUE (manager.hasModulation ("flangerMix"));
    EXPECT_FALSE (manager.hasModulation ("flangerFeedback"));

    gradient.mouseDown (mouseEvent (gradient, { w * 0.25f, 5.0f }, mods::left));
    EXPECT_FLOAT_EQ (gradient.lastAmount, 0.25f);
}

// "i": the group back to its defaults (locks ignored) and the modulation of every parameter of the
// group removed, locked or not; then onReset. Without a registry only the callbacks run.
TEST_F (RandomizationWidgets, StripReset)
{
    bo::boRandomizationControlStrip strip;
    strip.setRegistry (&registry);
    strip.setTags ({ "flanger" });
    mix.defaultValue = 0.1;
    feedback.defaultValue = 0.2;

    for (auto* id : { "flangerMix", "flangerFeedback", "wahMix" })
        manager.setModulation (id, {});

    int resets = 0;
    strip.setOnReset ([&] { ++resets; });
    strip.resetButton.triggerClick();
    runMessageLoopFor (20);

    EXPECT_EQ (resets, 1);
    EXPECT_DOUBLE_EQ (mix.getValue(), 0.1);
    EXPECT_DOUBLE_EQ (feedback.getValue(), 0.2) << "reset ignores the lock";
    EXPECT_FALSE (manager.hasModulation ("flangerMix"));
    EXPECT_FALSE (manager.hasModulation ("flangerFeedback"));
    EXPECT_TRUE (manager.hasModulation ("wahMix")) << "another group keeps its modulation";

    bo::boRandomizationControlStrip alone;
    float amount = -1.0f;
    alone.setOnRandomize ([&] (float x) { amount = x; });
    alone.setOnReset ([&] { ++resets; });
    alone.setSize (alone.getPreferredWidth(), 24);
    alone.gradientButton.mouseDown (mouseEvent (alone.gradientButton, { 20.0f, 5.0f }, mods::left));
    alone.resetButton.triggerClick();
    runMessageLoopFor (20);
    EXPECT_FLOAT_EQ (amount, 0.5f);
    EXPECT_EQ (resets, 2);
    EXPECT_DOUBLE_EQ (mix.getValue(), 0.1) << "a strip without a registry changes no control";
}

// A gradient button used alone, with its own registry and tags, randomises them itself.
TEST_F (RandomizationWidgets, GradientButtonAlone)
{
    boGradientButton button ("rnd");
    button.setSize (30, 18);
    button.registry = &registry;
    button.tags = { "global" };
    float clicked = -1.0f;
    button.onClick = [&] (float x) { clicked = x; };

    mix.changes = 0;
    button.mouseDown (mouseEvent (button, { 30.0f, 5.0f }, mods::left));
    EXPECT_EQ (clicked, 1.0f);
    EXPECT_EQ (mix.changes, 1);

    boGradientButton empty;
    empty.onClick = [&] (float x) { clicked = x; };
    clicked = -1.0f;
    empty.mouseDown (mouseEvent (empty, { 0.0f, 0.0f }, mods::left));
    EXPECT_EQ (clicked, -1.0f) << "a button without width does nothing";
}

// Ballistics: a rise is taken at once, a fall by 15 % of the gap per update; the bar empties below
// -60 dB and is red above 0 dB; it repaints only when the bar's pixel height or the clip state
// changes.
TEST_F (RandomizationWidgets, LevelMeterBallistics)
{
    bo::boLevelMeter meter;
    meter.setLookAndFeel (lnf.get());
    meter.setSize (3, 60);
    EXPECT_EQ (meter.getLevelDb(), -60.0f);
    bool clicks = true, childClicks = true;
    meter.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks) << "the meter never takes the mouse";

    auto expected = -60.0f;

    for (int i = 0; i < 40; ++i)
    {
        meter.setLevel (-100.0f);
        expected += (-100.0f - expected) * 0.15f;
        ASSERT_NEAR (meter.getLevelDb(), expected, 1.0e-4f) << "update " << i;
        ASSERT_EQ (meter.getProportion(), 0.0f) << "below -60 dB the bar is empty";
    }

    EXPECT_TRUE (meter.setLevel (-6.0f)) << "a rise shows at once";
    EXPECT_EQ (meter.getLevelDb(), -6.0f);
    EXPECT_NEAR (meter.getProportion(), 54.0f / 66.0f, 1.0e-6f);
    EXPECT_EQ (meter.getBarHeight(), 49);
    EXPECT_FALSE (meter.setLevel (-6.0f)) << "no change, no repaint";

    EXPECT_TRUE (meter.setLevel (3.0f));
    EXPECT_TRUE (meter.isClipping());

    // Falling back from +3 dB: red until the level is at or below 0 dB.
    int updates = 0;
    while (meter.isClipping())
    {
        meter.setLevel (-20.0f);
        ++updates;
        if (meter.isClipping())
            EXPECT_GT (meter.getLevelDb(), 0.0f);
    }
    EXPECT_LE (meter.getLevelDb(), 0.0f);
    EXPECT_EQ (updates, 1) << "3 + (-20 - 3) * 0.15 = -0.45 dB after one update";

    // A slow fall: every repaint request comes with a new bar height.
    int repaints = 0, heightChanges = 0;
    for (int i = 0; i < 100; ++i)
    {
        const auto before = meter.getBarHeight();
        repaints += meter.setLevel (-30.0f) ? 1 : 0;
        heightChanges += meter.getBarHeight() != before ? 1 : 0;
    }
    EXPECT_EQ (repaints, heightChanges);

    // A row of meters at a few levels, one of them clipping.
    std::vector<std::unique_ptr<bo::boLevelMeter>> meters;
    for (auto level : { -100.0f, -48.0f, -24.0f, -6.0f, 0.0f, 4.0f })
    {
        auto m = std::make_unique<bo::boLevelMeter>();
        m->setLookAndFeel (lnf.get());
        m->setSize (6, 60);
        m->setLevel (level);
        meters.push_back (std::move (m));
    }

    const auto image = snapshotRow ({ meters[0].get(), meters[1].get(), meters[2].get(), meters[3].get(), meters[4].get(), meters[5].get() },
                                    lnf->groupBkgColour, "LevelMeters");
    const auto bottomOf = [&] (bo::boLevelMeter& m) { return image.getPixelAt (m.getX() + 3, m.getBottom() - 2); };
    EXPECT_TRUE (closeTo (bottomOf (*meters[0]), lnf->meterBkgColour));
    EXPECT_TRUE (closeTo (bottomOf (*meters[3]), lnf->fillColour));
    EXPECT_TRUE (closeTo (bottomOf (*meters[5]), juce::Colour (0xffff0000)));

    for (auto& m : meters)
        m->setLookAndFeel (nullptr);
    meter.setLookAndFeel (nullptr);
}

// The file label button reports right clicks instead of clicking, and shows its lock.
TEST_F (RandomizationWidgets, FileLabelButton)
{
    boFileLabelButton button;
    button.setButtonText ("clean-riff.wav");
    button.setBounds (0, 0, 140, 22);
    button.setVisible (true);
    int rightClicks = 0, clicks = 0;
    button.onRightClick = [&] { ++rightClicks; };
    button.onClick = [&] { ++clicks; };

    click (button, mods::right);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.suppressNextMouseUp);

    click (button, mods::left);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rightClicks, 1);

    // Unlocked (mark and inset body), locked (inset body, no mark), never set (whole body).
    boFileLabelButton locked, plain;
    std::vector<boFileLabelButton*> buttons { &button, &locked, &plain };

    for (auto* b : buttons)
    {
        b->setLookAndFeel (lnf.get());
        b->setButtonText ("clean-riff.wav");
        b->setSize (140, 22);
        b->setColour (0x1000300, lnf->buttonTrackColour);
        b->setColour (0x1000301, lnf->buttonTextColour);
    }

    button.setRandomizable (true);
    locked.setRandomizable (false);
    EXPECT_FALSE ((bool) locked.getProperties()["randomizable"]);

    const auto image = snapshotRow ({ &button, &locked, &plain }, lnf->groupBkgColour, "FileLabelButton");
    const auto at = [&] (juce::Component& c, int x, int y) { return image.getPixelAt (c.getX() + x, c.getY() + y); };

    EXPECT_TRUE (closeTo (at (button, 60, 0), lnf->randomizableColour));
    EXPECT_TRUE (closeTo (at (button, 0, 12), lnf->randomizableColour));
    EXPECT_TRUE (closeTo (at (locked, 60, 1), lnf->groupBkgColour)) << "locked: no mark, body inset";
    EXPECT_TRUE (closeTo (at (locked, 60, 5), lnf->buttonTrackColour));
    EXPECT_TRUE (closeTo (at (plain, 1, 1), lnf->buttonTrackColour)) << "without the property the body fills the button";

    for (auto* b : buttons)
        b->setLookAndFeel (nullptr);
}

// The "r" / "i" buttons: a click randomises (amount 1) or resets their tags; a host pressing the
// trigger parameter does the same on the message thread and the trigger falls back to 0; a right
// click opens the trigger's host menu instead of clicking.
TEST_F (RandomizationWidgets, RandomizationButtonAndItsTrigger)
{
    auto& tree = processor.getParameters();
    auto* trigger = tree.getParameter ("learnNoise");
    ASSERT_NE (trigger, nullptr);

    boRandomizationButton randomiseButton ("r", boRandomizationButton::randomiseMode);
    boRandomizationButton resetButton ("i", boRandomizationButton::resetMode);
    for (auto* b : { &randomiseButton, &resetButton })
    {
        b->registry = &registry;
        b->tags = { "flanger" };
        b->setBounds (0, 0, 22, 22);
        b->setVisible (true);
    }

    mix.defaultValue = 0.25;
    mix.changes = 0;
    click (randomiseButton, mods::left);
    EXPECT_EQ (mix.changes, 1);
    EXPECT_EQ (feedback.changes, 0) << "locked";

    click (resetButton, mods::left);
    EXPECT_DOUBLE_EQ (mix.getValue(), 0.25);

    randomiseButton.attachTrigger (tree, "learnNoise");
    mix.changes = 0;
    trigger->setValueNotifyingHost (1.0f);
    EXPECT_EQ (mix.changes, 0) << "the press is posted, not run on the caller's thread";
    runMessageLoopUntil ([&] { return trigger->getValue() < 0.5f; });
    EXPECT_EQ (mix.changes, 1);
    EXPECT_EQ (trigger->getValue(), 0.0f) << "the trigger is released after the action";

    juce::String menuId;
    randomiseButton.setParameterMenuCallback ([&] (const juce::String& id, juce::Point<int>) { menuId = id; });
    mix.changes = 0;
    click (randomiseButton, mods::right);
    EXPECT_EQ (menuId, "learnNoise");
    EXPECT_EQ (mix.changes, 0) << "a right click does not click";

    randomiseButton.setLookAndFeel (lnf.get());
    resetButton.setLookAndFeel (lnf.get());
    snapshotRow ({ &randomiseButton, &resetButton }, lnf->groupBkgColour, "RandomizationButtons");
    randomiseButton.setLookAndFeel (nullptr);
    resetButton.setLookAndFeel (nullptr);
}
