#include "EditorTestHelpers.h"

#include "gui/SharedTimer.h"
#include "gui/controls/boRandomizableSlider.h"

#include <set>
#include <vector>

// The editor's shared display timers: one framework timer per period for all of them, the order
// and safety of a tick, and the timers tied to a component that are called only while it is on
// screen. The knobs' modulation display runs on them: on a real editor it still follows an
// active modulator.

using bo::gui::SharedTimer;

namespace
{

/** A shared timer that writes its name into a log on every call and runs an optional action. */
struct LoggingTimer : public SharedTimer
{
    LoggingTimer (std::vector<juce::String>& logToUse, juce::String timerName, const juce::Component* gate = nullptr)
        : SharedTimer (gate), log (logToUse), name (std::move (timerName)) {}

    ~LoggingTimer() override { stopTimer(); }

    void timerCallback() override
    {
        log.push_back (name);

        if (action)
            action();
    }

    std::vector<juce::String>& log;
    juce::String name;
    std::function<void()> action;
};

int count (const std::vector<juce::String>& log, const juce::String& name)
{
    return (int) std::count (log.begin(), log.end(), name);
}

class SharedTimers : public testutil::GuiTest
{
protected:
    std::vector<juce::String> log;
};

} // namespace

// Timers of one period share one framework timer and are called back to back in the order they
// started; another period gets its own; the clocks stop with their last timer.
TEST_F (SharedTimers, OnePeriodOneClock)
{
    const auto clocksBefore = SharedTimer::getNumClocks();
    LoggingTimer a (log, "a"), b (log, "b"), c (log, "c"), slow (log, "slow");
    a.startTimerHz (30);
    b.startTimerHz (30);
    c.startTimer (33);
    slow.startTimerHz (20);

    EXPECT_EQ (SharedTimer::getNumClocks(), clocksBefore + 2);
    EXPECT_EQ (a.getTimerInterval(), 33) << "the framework's rate form: 1000 / 30 in integer division";
    EXPECT_EQ (slow.getTimerInterval(), 50);

    ASSERT_TRUE (testutil::runMessageLoopUntil ([this] { return count (log, "c") >= 3 && count (log, "slow") >= 2; }));

    // Within the 33 ms clock's ticks the order is a, b, c.
    std::vector<juce::String> fast;
    std::copy_if (log.begin(), log.end(), std::back_inserter (fast), [] (const auto& n) { return n != "slow"; });

    for (size_t i = 0; i < fast.size(); ++i)
        EXPECT_EQ (fast[i], juce::StringArray ({ "a", "b", "c" })[(int) (i % 3)]) << "call " << i;

    a.stopTimer();
    b.stopTimer();
    EXPECT_EQ (SharedTimer::getNumClocks(), clocksBefore + 2);
    c.stopTimer();
    EXPECT_EQ (SharedTimer::getNumClocks(), clocksBefore + 1);
    slow.startTimerHz (0);
    EXPECT_FALSE (slow.isTimerRunning());
    EXPECT_EQ (SharedTimer::getNumClocks(), clocksBefore);

    log.clear();
    testutil::runMessageLoopFor (120);
    EXPECT_TRUE (log.empty()) << "stopped timers are not called";
}

// A callback that stops, destroys or starts other timers of its tick: the stopped and destroyed
// ones are not called any more, a started one begins at the next tick; a timer may stop itself.
TEST_F (SharedTimers, ChangesDuringATick)
{
    LoggingTimer first (log, "first"), stopped (log, "stopped"), restarted (log, "restarted"), late (log, "late");
    auto destroyed = std::make_unique<LoggingTimer> (log, "destroyed");

    first.startTimerHz (30);
    stopped.startTimerHz (30);
    destroyed->startTimerHz (30);
    restarted.startTimerHz (30);

    first.action = [&]
    {
        first.stopTimer();      // itself
        stopped.stopTimer();
        destroyed.reset();
        restarted.stopTimer();  // stopped and started again: it moves to the end of the next tick
        restarted.startTimerHz (30);
        late.startTimerHz (30);
    };

    ASSERT_TRUE (testutil::runMessageLoopUntil ([this] { return count (log, "late") >= 2; }));

    const std::vector<juce::String> expected { "first", "restarted", "late", "restarted", "late" };
    ASSERT_GE (log.size(), expected.size());
    EXPECT_EQ (std::vector<juce::String> (log.begin(), log.begin() + (long) expected.size()), expected);
    EXPECT_EQ (count (log, "stopped"), 0);
    EXPECT_EQ (count (log, "destroyed"), 0);
    EXPECT_FALSE (first.isTimerRunning());
}

// Without a window nothing is on screen: a timer tied to a component keeps running but is not
// called, an untied one is.
TEST_F (SharedTimers, TiedTimerOfAComponentOffScreenIsNotCalled)
{
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    parent.setVisible (true);
    EXPECT_FALSE (SharedTimer::isOnScreen (child));

    LoggingTimer tied (log, "tied", &child), free (log, "free");
    tied.startTimerHz (30);
    free.startTimerHz (30);

    ASSERT_TRUE (testutil::runMessageLoopUntil ([this] { return count (log, "free") >= 3; }));
    EXPECT_EQ (count (log, "tied"), 0);
    EXPECT_TRUE (tied.isTimerRunning());
}

//==================================================================================================
namespace
{
class SharedTimersDesktop : public testutil::DesktopTest
{
protected:
    std::vector<juce::String> log;
};

/** The first knob below the component bound to a parameter id. */
boRandomizableSlider* findKnob (juce::Component& root, const juce::String& id)
{
    if (auto* knob = dynamic_cast<boRandomizableSlider*> (&root); knob != nullptr && knob->parameterId == id)
        return knob;

    for (auto* child : root.getChildren())
        if (auto* found = findKnob (*child, id))
            return found;

    return nullptr;
}

/** The first knob below the component with a modulation source and a float parameter. */
boRandomizableSlider* firstModulatedKnob (juce::Component& root, juce::AudioProcessorValueTreeState& tree)
{
    if (auto* knob = dynamic_cast<boRandomizableSlider*> (&root);
        knob != nullptr && knob->modulationValueSource && dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter (knob->parameterId)) != nullptr)
        return knob;

    for (auto* child : root.getChildren())
        if (auto* found = firstModulatedKnob (*child, tree))
            return found;

    return nullptr;
}
} // namespace

// On a window: the tied timer is called exactly while its component and every parent are visible,
// as juce::Component::isShowing says.
TEST_F (SharedTimersDesktop, TiedTimerFollowsTheComponentOnScreen)
{
    juce::Component window, panel, knob;
    window.setBounds (0, 0, 200, 100);
    panel.setBounds (0, 0, 100, 100);
    knob.setBounds (10, 10, 20, 20);
    panel.addAndMakeVisible (knob);
    window.addAndMakeVisible (panel);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    LoggingTimer tied (log, "tied", &knob), free (log, "free");
    tied.startTimerHz (30);
    free.startTimerHz (30);

    const auto ticksWhile = [&] (const char* state)
    {
        SCOPED_TRACE (state);
        EXPECT_EQ (SharedTimer::isOnScreen (knob), knob.isShowing());
        log.clear();
        EXPECT_TRUE (testutil::runMessageLoopUntil ([this] { return count (log, "free") >= 3; }));
        return count (log, "tied");
    };

    EXPECT_GE (ticksWhile ("shown"), 3);
    panel.setVisible (false);                               // a hidden tab
    EXPECT_EQ (ticksWhile ("parent hidden"), 0);
    panel.setVisible (true);
    knob.setVisible (false);
    EXPECT_EQ (ticksWhile ("itself hidden"), 0);
    knob.setVisible (true);
    EXPECT_GE (ticksWhile ("shown again"), 3);
    window.removeFromDesktop();
    EXPECT_EQ (ticksWhile ("window closed"), 0);
}

// With a window on the desktop the clocks tick from its vertical blank and keep their rates on
// average; once the window is gone they go back to their own timers and keep ticking.
TEST_F (SharedTimersDesktop, ClocksFollowTheWindowsVerticalBlankAndFallBackWithoutIt)
{
    LoggingTimer before (log, "before");
    before.startTimerHz (30);
    EXPECT_FALSE (SharedTimer::isPacedByWindow()) << "no window yet";

    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    LoggingTimer fast (log, "fast"), slow (log, "slow");
    fast.startTimerHz (30);
    slow.startTimerHz (20);
    EXPECT_TRUE (SharedTimer::isPacedByWindow());

    log.clear();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    testutil::runMessageLoopFor (1000);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    // Not once per frame (60 Hz on the virtual screen), and not far below the rate either; a loaded
    // machine can drop a few frames, so only the upper bound is tight.
    const auto rate = [&] (const char* name) { return count (log, name) / seconds; };
    EXPECT_TRUE (rate ("fast") >= 15.0 && rate ("fast") <= 33.0) << rate ("fast");
    EXPECT_TRUE (rate ("slow") >= 10.0 && rate ("slow") <= 22.0) << rate ("slow");
    EXPECT_TRUE (rate ("before") >= 15.0 && rate ("before") <= 33.0) << "a clock started before the window: " << rate ("before");

    window.removeFromDesktop();
    EXPECT_TRUE (testutil::runMessageLoopUntil ([] { return ! SharedTimer::isPacedByWindow(); }, 1000));
    log.clear();
    EXPECT_TRUE (testutil::runMessageLoopUntil ([this] { return count (log, "fast") >= 3 && count (log, "slow") >= 2; }))
        << "the clocks run on their own timers again";
}

// A display that reports no refresh rate (the virtual screen) is taken as a 60 Hz one, and a window
// that was already open when the clocks started follows it: its vertical blank, which flushes its
// repaints, no longer runs at the framework's fallback of 100 Hz.
TEST_F (SharedTimersDesktop, WindowOnADisplayWithoutARefreshRateRunsItsVerticalBlankAtSixtyHertz)
{
    struct FrameCounter : juce::ComponentPeer::VBlankListener
    {
        void onVBlank() override { ++frames; }
        int frames = 0;
    };

    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    testutil::runMessageLoopFor (100);

    LoggingTimer timer (log, "timer");
    timer.startTimerHz (30);

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        EXPECT_GE (display.verticalFrequencyHz.value_or (0.0), 1.0) << "every display has a rate";

    FrameCounter counter;
    window.getPeer()->addVBlankListener (&counter);
    testutil::runMessageLoopFor (200);   // the window reads its display's rate again
    counter.frames = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    testutil::runMessageLoopFor (1000);
    const auto rate = counter.frames * 1000.0 / (juce::Time::getMillisecondCounterHiRes() - start);
    window.getPeer()->removeVBlankListener (&counter);

    // A loaded machine can drop frames, so only the upper bound is tight.
    const auto expected = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->verticalFrequencyHz.value_or (0.0);
    EXPECT_TRUE (rate >= 0.5 * expected && rate <= expected + 6.0) << rate << " frames a second on a " << expected << " Hz display";
}

// A knob of the editor on screen whose parameter an LFO modulates: its modulation display moves
// while the processor runs, and clears once the modulation is removed. The knobs' display timers
// ask their sources only on the shown tab.
TEST_F (SharedTimersDesktop, KnobModulationDisplayMovesOnTheEditor)
{
    testutil::FreshSettings settings;
    auto processor = testutil::makeProcessor();
    std::unique_ptr<BoEffectAudioProcessorEditor> editor;
    auto& e = testutil::openEditorOnDesktop (*processor, editor);
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&e] { return e.preBuilt && e.toneBuilt && e.postBuilt; }));

    auto* knob = firstModulatedKnob (*e.preContent, processor->getParameters());
    ASSERT_NE (knob, nullptr);
    ASSERT_TRUE (knob->isShowing()) << "the Pre tab is shown";
    ASSERT_EQ (findKnob (e, knob->parameterId), knob);

    auto& manager = processor->getModulationManager();
    bo::modulation::ModulationSettings lfo;
    lfo.lfoEnabled = true;
    lfo.lfoDepth = 1.0f;
    manager.setModulation (knob->parameterId, lfo);

    // The processor runs in 256-sample blocks (about 21 ms for four) between message-loop turns.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto run = [&] (int rounds)
    {
        for (int round = 0; round < rounds; ++round)
        {
            for (int block = 0; block < 4; ++block)
            {
                buffer.clear();
                processor->processBlock (buffer, midi);
            }

            testutil::runMessageLoopFor (40);
        }
    };

    std::set<double> shown;

    for (int round = 0; round < 12; ++round)
    {
        run (1);

        if ((bool) knob->getProperties().getWithDefault ("hasModulation", false))
            shown.insert ((double) knob->getProperties()["modulationValue"]);
    }

    EXPECT_GE (shown.size(), 4u) << "the modulation ring follows the LFO";

    manager.removeModulation (knob->parameterId);
    run (3);
    EXPECT_FALSE ((bool) knob->getProperties().getWithDefault ("hasModulation", false));

    // A knob of the hidden Tone tab is brought up to date only once it is shown: the manager's
    // refresh (the only writer of "modulationModulatedNorm") passes it by while it is hidden.
    auto* toneKnob = firstModulatedKnob (*e.toneContent, processor->getParameters());
    ASSERT_NE (toneKnob, nullptr);
    ASSERT_FALSE (toneKnob->isShowing());
    manager.setModulation (toneKnob->parameterId, lfo);
    run (4);
    EXPECT_FALSE (toneKnob->getProperties().contains ("modulationModulatedNorm"));
    e.mouseDown (testutil::mouseEvent (e.toneLabel, { 5.0f, 5.0f }));
    run (4);
    EXPECT_TRUE ((bool) toneKnob->getProperties().getWithDefault ("hasModulation", false));
    EXPECT_TRUE (toneKnob->getProperties().contains ("modulationModulatedNorm"));
    manager.removeModulation (toneKnob->parameterId);
    e.mouseDown (testutil::mouseEvent (e.preLabel, { 5.0f, 5.0f }));
    ASSERT_TRUE (knob->isShowing());

    // Counting sources on a Pre knob and on a knob of the hidden Tone tab.
    int preCalls = 0, toneCalls = 0;
    knob->setModulationSource ([] { return 0.0f; }, [&preCalls] { ++preCalls; return false; });
    toneKnob->setModulationSource ([] { return 0.0f; }, [&toneCalls] { ++toneCalls; return false; });

    testutil::runMessageLoopFor (200);
    EXPECT_GE (preCalls, 3);
    EXPECT_EQ (toneCalls, 0) << "a knob on a hidden tab costs nothing";

    e.mouseDown (testutil::mouseEvent (e.toneLabel, { 5.0f, 5.0f }));
    ASSERT_TRUE (toneKnob->isShowing());
    preCalls = 0;
    testutil::runMessageLoopFor (200);
    EXPECT_GE (toneCalls, 3) << "shown, it follows its source again";
    EXPECT_EQ (preCalls, 0);

    editor.reset();
    testutil::runMessageLoopFor (20);
}
