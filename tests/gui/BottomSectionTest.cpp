/*
 * Checks where the bottom section places its parts, and which of them show, by binding it to a
 * processor and reading component bounds and state. The section owns a set of fake panels to which
 * the tests keep a plain pointer, so that they can count calls and fire the callbacks the section
 * installs. Parameters, the processor's loopers and the settings singleton are the inputs.
 * Layouts, timer ticks and the message loop are driven by hand, so a change shows only after the
 * step that applies it. The section has to be bound before it lays anything out, and the fixture
 * destroys it before the processor.
 */
#include "EditorTestHelpers.h"

#include "blocks/ParameterIds.h"

#include <thread>

// The bottom section: its layout in both orders and with the visualiser expanded, the swap button,
// the looper mode of the process (also when it changes on another thread), the looper meters.

namespace
{
class Bottom : public testutil::GuiTest
{
protected:
    ~Bottom() override
    {
        // Destroyed here instead of with the members, so that messages still in the queue are
        // delivered while the processor and the settings exist.
        section.reset();
        testutil::runMessageLoopFor (10);
    }

    testutil::FreshSettings settings;

    /** A bound section with stand-in panels, laid out at the scale. */
    void build (float scale)
    {
        lnf->uiScale = scale;
        auto fake = std::make_unique<testutil::FakeBottomPanels>();
        panels = fake.get();
        // The section takes ownership of the fakes, so panels is valid only as long as this
        // section. On a second call the assignment destroys the previous section before the new
        // one is bound.
        section = std::make_unique<bo::gui::BottomSection> (lnf.get(), std::move (fake));
        section->setBounds (0, 0, (int) (1400.0f * scale), (int) (250.0f * scale));
        // The bounds were set while the section was unbound and laid out nothing, so binding has
        // to do the layout itself.
        section->bindProcessor (*processor);
    }

    // Only writes the parameter; a section that is already laid out keeps its order until its next
    // layout.
    void setSwapped (bool swapped)
    {
        testutil::setParam (processor->getParameters(), bo::ids::looper::limiterSwapped, swapped ? 1.0f : 0.0f);
    }

    std::unique_ptr<BoEffectAudioProcessor> processor = testutil::makeProcessor();
    testutil::FakeBottomPanels* panels = nullptr;
    std::unique_ptr<bo::gui::BottomSection> section;
};
} // namespace

TEST_F (Bottom, LayoutTableInBothOrdersAtScalesOneAndThreeQuarters)
{
    struct Case
    {
        float scale;
        bool swapped;
        juce::Rectangle<int> looper, swap, limiter, inMeter, outMeter, visualiser;
    };

    // Scale 1, looper first: 10 + 625 + a gap of 4 puts the swap button at 639, and 639 + 16 + 4
    // puts the limiter at 659. Swapped, 10 + 265 + 4 gives 279 and the looper starts at 299; both
    // orders end at 924. The button is centred in the row: 5 + (110 - 16) / 2 = 52. At 0.75 the
    // lengths are cut to whole pixels first and then added, so its y is 3 + (82 - 12) / 2 = 38 and
    // not 52 * 0.75 = 39.
    const Case cases[] = {
        { 1.0f, false, { 10, 5, 625, 110 }, { 639, 52, 16, 16 }, { 659, 5, 265, 110 }, { 15, 45, 3, 60 }, { 627, 45, 3, 60 }, { 10, 125, 1380, 115 } },
        { 1.0f, true, { 299, 5, 625, 110 }, { 279, 52, 16, 16 }, { 10, 5, 265, 110 }, { 304, 45, 3, 60 }, { 916, 45, 3, 60 }, { 10, 125, 1380, 115 } },
        // s = 0.75: x0 7, y0 3, lw 468, mw 198, b 12, g 3, rh 82, by 38, mh 45, t 2.
        { 0.75f, false, { 7, 3, 468, 82 }, { 478, 38, 12, 12 }, { 493, 3, 198, 82 }, { 10, 33, 2, 45 }, { 470, 33, 2, 45 }, { 7, 93, 1036, 86 } },
        { 0.75f, true, { 223, 3, 468, 82 }, { 208, 38, 12, 12 }, { 7, 3, 198, 82 }, { 226, 33, 2, 45 }, { 686, 33, 2, 45 }, { 7, 93, 1036, 86 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale) + (c.swapped ? ", swapped" : ""));
        // Set before the section is built, so that its first layout already uses the order under
        // test.
        setSwapped (c.swapped);
        build (c.scale);

        auto& looper = section->advancedLooper;   // the process starts in advanced mode
        EXPECT_TRUE (looper.isVisible());
        EXPECT_FALSE (section->simpleLooper.isVisible());
        EXPECT_EQ (looper.getBounds(), c.looper);
        EXPECT_EQ (section->swapButton.getBounds(), c.swap);
        EXPECT_EQ (section->limiterPanel.getBounds(), c.limiter);
        EXPECT_EQ (section->inputMeter.getBounds(), c.inMeter);
        EXPECT_EQ (section->outputMeter.getBounds(), c.outMeter);
        EXPECT_EQ (section->visualiser.getBounds(), c.visualiser);
    }
}

TEST_F (Bottom, TheRealSectionShowsItsPlacesAtScaleOne)
{
    lnf->uiScale = 1.0f;
    bo::gui::BottomSection real (lnf.get());
    real.setBounds (0, 0, 1400, 250);
    real.bindProcessor (*processor);
    real.timerCallback();
    testutil::snapshot (real, "bottom-section");
    EXPECT_EQ (real.limiterPanel.getBounds(), juce::Rectangle<int> (659, 5, 265, 110));
}

TEST_F (Bottom, UnboundItLaysOutNothingAndItsLimiterCommandsDoNothing)
{
    auto fake = std::make_unique<testutil::FakeBottomPanels>();
    auto* p = fake.get();
    bo::gui::BottomSection unbound (lnf.get(), std::move (fake));
    unbound.setBounds (0, 0, 1400, 250);
    unbound.randomiseLimiter();
    unbound.resetLimiter();

    EXPECT_EQ (p->limiter.randomised + p->limiter.resets, 0);
    EXPECT_EQ (p->limiter.getParentComponent(), nullptr);
    EXPECT_TRUE (p->limiter.getBounds().isEmpty());

    unbound.bindProcessor (*processor);
    unbound.bindProcessor (*processor);
    EXPECT_EQ (p->attachCalls, 1) << "binding twice binds once";
    unbound.randomiseLimiter();
    unbound.resetLimiter();
    EXPECT_EQ (p->limiter.randomised, 1);
    EXPECT_EQ (p->limiter.resets, 1);
    // Addresses are compared: the limiter must get the processor's own lock map, registry and
    // store, not copies.
    EXPECT_EQ (p->limiter.lockMap, &processor->getRandomizableMap());
    EXPECT_EQ (p->limiter.registry, &processor->getRandomizationRegistry());
    EXPECT_EQ (p->limiter.parameterStore, &processor->getParameterRandomizableStore());
}

TEST_F (Bottom, TheSwapButtonFlipsTheParameterAndTheOrderAtOnce)
{
    setSwapped (true);
    build (1.0f);
    EXPECT_EQ (section->limiterPanel.getX(), 10);

    // The click has to write the parameter and redo the layout within the call, since nothing runs
    // between it and the position check.
    section->swapClicked();
    EXPECT_LT (processor->getParameters().getRawParameterValue (bo::ids::looper::limiterSwapped)->load(), 0.5f);
    EXPECT_EQ (section->limiterPanel.getX(), 659) << "the limiter moves back to the right of the looper";

    section->swapClicked();
    EXPECT_GT (processor->getParameters().getRawParameterValue (bo::ids::looper::limiterSwapped)->load(), 0.5f);
    EXPECT_EQ (section->limiterPanel.getX(), 10);

    // Automation moves the panels only at the next layout.
    setSwapped (false);
    EXPECT_EQ (section->limiterPanel.getX(), 10);
    section->resized();
    EXPECT_EQ (section->limiterPanel.getX(), 659);
}

TEST_F (Bottom, ExpandingTheVisualiserHidesEverythingElseAndCollapsingBringsTheModesLooperBack)
{
    build (1.0f);
    ASSERT_TRUE (panels->maximise != nullptr);

    panels->maximise();
    EXPECT_TRUE (section->visualiserExpanded);
    // The expanded visualiser starts at the top of the row and keeps its bottom edge: 5 + 235 =
    // 240, the same as 125 + 115 when collapsed.
    EXPECT_EQ (section->visualiser.getBounds(), juce::Rectangle<int> (10, 5, 1380, 235));

    // A braced list in a range-for needs one element type, hence the casts to Component pointers.
    for (auto* c : { &section->simpleLooper, &section->advancedLooper, static_cast<juce::Component*> (&section->limiterPanel),
                     static_cast<juce::Component*> (&section->swapButton), static_cast<juce::Component*> (&section->inputMeter),
                     static_cast<juce::Component*> (&section->outputMeter) })
        EXPECT_FALSE (c->isVisible());

    section->timerCallback();
    EXPECT_FALSE (section->inputMeter.isVisible()) << "the meters stay hidden with their looper panel";

    // The mode changes while both loopers are hidden, so collapsing must show the looper of the
    // current mode and not the one that was visible before.
    bo::SettingsManager::getInstance().setLooperMode (bo::simpleLooper);
    panels->maximise();
    EXPECT_TRUE (section->simpleLooper.isVisible());
    EXPECT_FALSE (section->advancedLooper.isVisible());
    EXPECT_EQ (section->simpleLooper.getBounds(), juce::Rectangle<int> (10, 5, 625, 110));
    section->timerCallback();
    EXPECT_TRUE (section->inputMeter.isVisible());
}

TEST_F (Bottom, TheLooperModeSwitchesThePanelAlsoWhenAStateIsRestoredOnAnotherThread)
{
    build (1.0f);
    ASSERT_TRUE (section->advancedLooper.isVisible());

    processor->setLooperMode (0);
    EXPECT_TRUE (section->simpleLooper.isVisible()) << "on the message thread the switch is immediate";
    EXPECT_FALSE (section->advancedLooper.isVisible());

    // A host restoring a state on its own thread: the panel changes only on the message thread.
    std::thread restorer ([this] { processor->setLooperMode (1); });
    // Joined before the checks and without running the message loop: the mode is stored by then,
    // while the panel change still waits for the message thread.
    restorer.join();
    EXPECT_EQ (bo::SettingsManager::getInstance().getLooperMode(), bo::advancedLooper);
    EXPECT_TRUE (section->simpleLooper.isVisible()) << "no component is touched from that thread";

    testutil::runMessageLoopUntil ([this] { return section->advancedLooper.isVisible(); });
    EXPECT_TRUE (section->advancedLooper.isVisible());
    EXPECT_FALSE (section->simpleLooper.isVisible());

    // The section being destroyed before the posted change arrives: the change finds no callback.
    std::thread again ([this] { processor->setLooperMode (0); });
    again.join();
    // The message loop has not run since the mode was set, so the posted change is still queued
    // when the section goes; running the loop below delivers it.
    section.reset();
    EXPECT_TRUE (bo::SettingsManager::getInstance().looperModeCallback == nullptr);
    testutil::runMessageLoopFor (20);
}

TEST_F (Bottom, MetersFollowTheLooperOfTheModeAndStopMeasuringWhenHidden)
{
    build (1.0f);
    auto& chain = processor->getEffectChain();
    // The two loopers get different peaks so that a meter reading the wrong one is noticed: 0.5 is
    // about -6.02 dB, while the other looper's 1.0 would give 0 dB.
    chain.getAdvancedLooper().inputPeak = 0.5f;
    chain.getAdvancedLooper().outputPeak = 0.0f;
    chain.getLooper().inputPeak = 1.0f;

    section->timerCallback();
    // Measuring is switched on for both loopers whichever mode is active; only the displayed level
    // follows the mode.
    EXPECT_TRUE (chain.getLooper().meterEnabled.load());
    EXPECT_TRUE (chain.getAdvancedLooper().meterEnabled.load());
    EXPECT_TRUE (section->inputMeter.isVisible());
    EXPECT_NEAR (section->inputMeter.getLevelDb(), 20.0f * std::log10 (0.5f), 0.01f) << "the advanced looper's peak";
    EXPECT_LT (section->outputMeter.getLevelDb(), -60.0f) << "a peak of 0 feeds -100 dB";

    bo::SettingsManager::getInstance().setDisplaySignalLevels (false);
    section->timerCallback();
    EXPECT_FALSE (chain.getLooper().meterEnabled.load());
    EXPECT_FALSE (chain.getAdvancedLooper().meterEnabled.load());
    EXPECT_FALSE (section->inputMeter.isVisible());
    EXPECT_FALSE (section->outputMeter.isVisible());
}

TEST_F (Bottom, TheLooperPanelsGetTheParameterMenuOnceBound)
{
    auto fake = std::make_unique<testutil::FakeBottomPanels>();
    auto* p = fake.get();
    bo::gui::BottomSection s (lnf.get(), std::move (fake));

    juce::StringArray asked;
    // Set while the looper panel has no menu yet, so the section has to keep the callback and pass
    // it on when it is bound.
    s.setParameterMenuCallback ([&asked] (const juce::String& id, juce::Point<int>) { asked.add (id); });
    EXPECT_TRUE (p->looperMenu == nullptr);

    s.bindProcessor (*processor);
    ASSERT_TRUE (p->looperMenu != nullptr);
    p->looperMenu ("looperRecord", {});
    EXPECT_EQ (asked, juce::StringArray ({ "looperRecord" }));
}
