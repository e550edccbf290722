/*
 * Sends synthetic mouse events to the lockable slider, the two toggle button classes and the
 * choice box, and checks the one thing each press did. Table rows pair modifier keys with an
 * expected Effect. Callbacks record into a Calls object, while silent changes (a moved value, a
 * flipped toggle, a changed lock) are read off the control or lock map after the press and added
 * to the same record. One processor serves the suite, so its lock map and store carry over between
 * tests and are cleared before use. The later tests cover double clicks, the lock property, the
 * store fallback, the modulation timer and the drawn lock mark.
 */
#include "ControlTestHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "gui/controls/RandomizableToggleButton.h"
#include "gui/controls/boRandomizableButton.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"

#include <gtest/gtest.h>

using namespace testutil;

namespace
{

/** What one press did to a control. */
enum class Effect { nothing, menu, modulationRequest, ctrlClick, drag, modulationToggle, randomValue, lock, toggle, popup };

const char* name (Effect e)
{
    // Indexed by the enumerator's value, so the strings must stay in the order of Effect:
    // Effect::drag is 4 and names[4] is "drag". A new enumerator needs its string at the same
    // position, or the lookup returns the wrong name or reads past the array.
    static const char* names[] = { "nothing", "menu", "modulationRequest", "ctrlClick", "drag", "modulationToggle",
                                   "randomValue", "lock", "toggle", "popup" };
    return names[(int) e];
}

/** A processor for its lock map and parameter store, shared by the tests of this suite. */
class RandomizableControls : public testutil::GuiTest
{
public:
    // Runs once before the first test of the suite. What one test leaves in the processor is seen
    // by the next, which is why tests clear the lock map themselves.
    static void SetUpTestSuite()    { shared = std::make_unique<BoEffectAudioProcessor>(); }
    // Destroys the processor after the last test of the suite instead of leaving it to static
    // destruction at program exit.
    static void TearDownTestSuite() { shared.reset(); }

protected:
    // Valid only between SetUpTestSuite and TearDownTestSuite; outside that span the pointer is
    // null.
    static BoEffectAudioProcessor& processor() { return *shared; }

private:
    static inline std::unique_ptr<BoEffectAudioProcessor> shared;
};

/** Records the callbacks a control makes. */
struct Calls
{
    std::vector<Effect> seen;
    // Holds the id of the latest add only. An effect added without an id resets it to the empty
    // string.
    juce::String lastId;

    void add (Effect e, const juce::String& id = {}) { seen.push_back (e); lastId = id; }

    // Gives the effect only if exactly one was recorded. None and several both give nothing, so a
    // press that opened the menu and also flipped the lock fails a row that expects Effect::menu.
    Effect single() const
    {
        if (seen.empty())
            return Effect::nothing;

        return seen.size() == 1 ? seen.front() : Effect::nothing;
    }
};

// One press on a slider. The flags choose which callbacks and whether a parameter id the slider
// gets beforehand, so that rows can show what a gesture does when something it needs is absent.
struct SliderRow
{
    const char* what;
    juce::ModifierKeys press;
    bool withMenu, withRequest, withCtrlClick, withId;
    Effect expected;
};

} // namespace

// Every row of the slider's gesture table, with and without the functions and id a row needs: a
// consumed press never starts a drag, and Shift + right sets a random value even when locked.
TEST_F (RandomizableControls, SliderGestureTable)
{
    const SliderRow rows[] = {
        { "Alt + left opens the host menu",                 mods::altLeft,    true,  true,  true,  true,  Effect::menu },
        { "Alt + left without a menu function",            mods::altLeft,    false, true,  true,  true,  Effect::nothing },
        { "Alt + left without an id",                      mods::altLeft,    true,  true,  true,  false, Effect::nothing },
        { "Ctrl + left asks for the modulation editor",    mods::ctrlLeft,   true,  true,  true,  true,  Effect::modulationRequest },
        { "Ctrl + left of an unregistered slider",         mods::ctrlLeft,   true,  false, true,  true,  Effect::ctrlClick },
        { "Ctrl + left without an id falls back",          mods::ctrlLeft,   true,  true,  true,  false, Effect::ctrlClick },
        { "Ctrl + left with neither function",             mods::ctrlLeft,   true,  false, false, true,  Effect::nothing },
        { "left drags",                                    mods::left,       true,  true,  true,  true,  Effect::drag },
        { "Shift + left drags",                            mods::shiftLeft,  true,  true,  true,  true,  Effect::drag },
        { "middle drags",                                  mods::middle,     true,  true,  true,  true,  Effect::drag },
        { "Ctrl + right switches modulation",              mods::ctrlRight,  true,  true,  true,  true,  Effect::modulationToggle },
        { "Ctrl + Shift + right: Ctrl wins",               mods::ctrlShiftRight, true, true, true, true,  Effect::modulationToggle },
        { "Ctrl + right without an id",                    mods::ctrlRight,  true,  true,  true,  false, Effect::nothing },
        { "Shift + right sets a random value",             mods::shiftRight, true,  true,  true,  true,  Effect::randomValue },
        { "Shift + right without an id too",               mods::shiftRight, true,  true,  true,  false, Effect::randomValue },
        { "right toggles the lock",                        mods::right,      true,  true,  true,  true,  Effect::lock },
        { "Alt + right toggles the lock",                  mods::altRight,   true,  true,  true,  true,  Effect::lock },
        { "right without an id",                           mods::right,      true,  true,  true,  false, Effect::nothing },
    };

    const juce::String id = "flangerMix";

    for (const auto& row : rows)
    {
        auto& locks = processor().getRandomizableMap();
        // An earlier row may have unlocked the id, so the map is reset for each row before the
        // lock is set again.
        locks.clear();
        locks.setRandomizable (id, false); // locked: the random gesture must not care

        // A new slider per row, so that a callback installed for one row cannot answer in a row
        // that wants it absent.
        boRandomizableSlider slider;
        // This style changes the value by the distance dragged, so a press without movement leaves
        // 50.0 in place even when it starts a drag. A style that jumps to the mouse position would
        // break the value check at the end of the row.
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange (0.0, 100.0);
        // 50.0 is the baseline for the later comparisons. It is set silently, so that the setup
        // itself triggers no listener.
        slider.setValue (50.0, juce::dontSendNotification);
        slider.setBounds (0, 0, 100, 100);
        slider.setName ("Mix");
        slider.lockMap = &locks;
        slider.parameterId = row.withId ? id : juce::String();

        Calls calls;
        juce::Point<int> menuPosition;
        if (row.withMenu)
            slider.setParameterMenuCallback ([&] (const juce::String& p, juce::Point<int> at) { calls.add (Effect::menu, p); menuPosition = at; });
        // The request carries the parameter id and, separately, a display text, which must be the
        // component's name ("Mix") and not the id.
        if (row.withRequest)
            slider.onModulationRequest = [&] (const juce::String& p, const juce::String& display, juce::Rectangle<int>)
            {
                calls.add (Effect::modulationRequest, p);
                EXPECT_EQ (display, "Mix");
            };
        if (row.withCtrlClick)
            slider.onCtrlClick = [&] { calls.add (Effect::ctrlClick); };
        // Installed in every row, unlike the three callbacks above, so a row without an id that
        // expects nothing shows that the slider itself held the call back.
        slider.onModulationToggle = [&] (const juce::String& p) { calls.add (Effect::modulationToggle, p); };
        // JUCE calls this when a drag begins, so it tells whether the press got through to the
        // normal slider handling or was consumed before it.
        slider.onDragStart = [&] { calls.add (Effect::drag); };

        // Only the press is sent here; the release follows after the checks, so they see the
        // effect of the press alone. The position is relative to the slider.
        slider.mouseDown (mouseEvent (slider, { 30.0f, 40.0f }, row.press));

        // A random value makes no callback and is recognised by the value having left 50.0. It is
        // recorded only where the row expects it; in other rows a moved value is reported by the
        // value check further down.
        if (slider.getValue() != 50.0 && row.expected == Effect::randomValue)
            calls.add (Effect::randomValue);
        // The id started locked, so finding it randomizable means the press flipped the lock. Here
        // the lock effect is an unlocking; in the button and choice box tables it is a locking.
        if (locks.isRandomizable (id))
            calls.add (Effect::lock);

        EXPECT_STREQ (name (calls.single()), name (row.expected)) << row.what;

        // The menu position is in screen coordinates: the local press point (30, 40) converted
        // through the slider.
        if (calls.single() == Effect::menu)
            EXPECT_EQ (menuPosition, slider.localPointToGlobal (juce::Point<int> (30, 40))) << row.what;
        // Only the menu, the modulation request and the modulation toggle are recorded with an id.
        // For the effects excluded here lastId is empty, so comparing it would fail.
        if (calls.single() != Effect::nothing && calls.single() != Effect::drag && calls.single() != Effect::ctrlClick
            && calls.single() != Effect::randomValue && calls.single() != Effect::lock)
            EXPECT_EQ (calls.lastId, id) << row.what;
        if (calls.single() != Effect::randomValue)
            EXPECT_EQ (slider.getValue(), 50.0) << row.what << ": the press moved the slider";

        // Matches the press with a release, so that a drag begun by this row is ended while its
        // slider and recorders still exist.
        slider.mouseUp (mouseEvent (slider, { 30.0f, 40.0f }, row.press));
    }
}

namespace
{
// Needs no flags, because the tables built from it give the control a menu function, an id and a
// place for the lock in every row.
struct ButtonRow
{
    const char* what;
    juce::ModifierKeys press;
    Effect expected;
};

// Both button classes are run against this one table, so a change to a row changes what is
// demanded of both.
const ButtonRow buttonRows[] = {
    { "Alt + left opens the host menu and does not switch", mods::altLeft,    Effect::menu },
    { "Ctrl + left switches",                               mods::ctrlLeft,   Effect::toggle },
    { "left switches",                                      mods::left,       Effect::toggle },
    { "Shift + left switches",                              mods::shiftLeft,  Effect::toggle },
    { "Ctrl + right toggles the lock",                      mods::ctrlRight,  Effect::lock },
    { "Shift + right is a plain lock toggle",               mods::shiftRight, Effect::lock },
    { "right toggles the lock and never switches",          mods::right,      Effect::lock },
    { "Alt + right toggles the lock",                       mods::altRight,   Effect::lock },
};

/** Clicks a lockable toggle with every row of the table and checks the one thing each row does. */
template <typename Button>
void checkButtonTable (const std::function<void (Button&)>& giveLock, const std::function<bool()>& isLocked)
{
    // The isLocked functions passed in by the tests look up this same literal. If the id changes
    // here, it must change there too, or the lock rows no longer see the press.
    const juce::String id = "tremoloEnabled";

    for (const auto& row : buttonRows)
    {
        Button button;
        button.setBounds (0, 0, 22, 22);
        button.setVisible (true);
        button.parameterId = id;
        // Besides attaching the map or store, the callers' functions clear it. Each row therefore
        // starts with an id that has no entry, which counts as randomizable, so one toggle locks
        // it.
        giveLock (button);

        Calls calls;
        button.setParameterMenuCallback ([&] (const juce::String& p, juce::Point<int>) { calls.add (Effect::menu, p); });

        click (button, row.press);

        // The new button starts switched off, so being on after the click means that the click
        // switched it.
        if (button.getToggleState())
            calls.add (Effect::toggle);
        if (isLocked())
            calls.add (Effect::lock);

        EXPECT_STREQ (name (calls.single()), name (row.expected)) << row.what;
        // The flag must be down again after the whole click, also in rows where the press was
        // consumed. Left set, it would outlast the click that raised it.
        EXPECT_FALSE (button.suppressNextMouseUp) << row.what << ": the release was not matched";
    }
}
} // namespace

TEST_F (RandomizableControls, ButtonGestureTable)
{
    auto& locks = processor().getRandomizableMap();
    // The button class has to be named explicitly, because the compiler cannot deduce it from a
    // lambda passed as a std::function.
    checkButtonTable<boRandomizableButton> ([&] (boRandomizableButton& b) { locks.clear(); b.lockMap = &locks; },
                                            [&] { return ! locks.isRandomizable ("tremoloEnabled"); });
}

TEST_F (RandomizableControls, ToggleButtonGestureTableWithLockMapAndWithParameterStore)
{
    auto& locks = processor().getRandomizableMap();
    checkButtonTable<bo::gui::RandomizableToggleButton> ([&] (bo::gui::RandomizableToggleButton& b) { locks.clear(); b.lockMap = &locks; },
                                                         [&] { return ! locks.isRandomizable ("tremoloEnabled"); });

    // Without a lock map the lock goes to the parameter store.
    auto& store = processor().getParameterRandomizableStore();
    // Each row builds a new button and only the store is attached here, so its lockMap stays unset
    // and the same table must hold with the lock read from the store.
    checkButtonTable<bo::gui::RandomizableToggleButton> ([&] (bo::gui::RandomizableToggleButton& b) { store.clear(); b.parameterStore = &store; },
                                                         [&] { return ! store.isRandomizable ("tremoloEnabled"); });
}

TEST_F (RandomizableControls, ComboBoxGestureTable)
{
    // Differs from the button table in two ways: a left press opens the popup instead of
    // switching, and Shift + right picks an item instead of toggling the lock.
    const ButtonRow rows[] = {
        { "Alt + left opens the host menu and no popup",  mods::altLeft,    Effect::menu },
        { "Ctrl + left opens the popup",                  mods::ctrlLeft,   Effect::popup },
        { "left opens the popup",                         mods::left,       Effect::popup },
        { "Ctrl + right toggles the lock",                mods::ctrlRight,  Effect::lock },
        { "Shift + right selects a random item",          mods::shiftRight, Effect::randomValue },
        { "right toggles the lock",                       mods::right,      Effect::lock },
        { "Alt + right toggles the lock",                 mods::altRight,   Effect::lock },
    };

    auto& locks = processor().getRandomizableMap();
    const juce::String id = "tremoloWaveform";

    for (const auto& row : rows)
    {
        locks.clear();
        // Declared outside the inner block because the result is checked after the box has been
        // destroyed.
        Calls calls;

        {
            boRandomizableComboBox box;
            box.setBounds (0, 0, 80, 22);
            // Item ids start at 1, since JUCE reserves 0 for "nothing selected". The four items
            // get ids 1 to 4 and indices 0 to 3.
            box.addItemList ({ "Sine", "Triangle", "Square", "Saw" }, 1);
            box.parameterId = id;
            box.lockMap = &locks;
            box.setParameterMenuCallback ([&] (const juce::String& p, juce::Point<int>) { calls.add (Effect::menu, p); });

            box.mouseDown (mouseEvent (box, { 10.0f, 10.0f }, row.press));

            // The box reports its popup as active right after the press, before any message loop
            // has run, so the check needs no waiting.
            if (box.isPopupActive())
                calls.add (Effect::popup);
            // Nothing was selected beforehand, which is index -1, so any index from 0 up was
            // chosen by the press.
            if (box.getSelectedItemIndex() >= 0)
                calls.add (Effect::randomValue);
            if (! locks.isRandomizable (id))
                calls.add (Effect::lock);

            box.hidePopup();
        } // the box goes before the message loop could show its popup

        EXPECT_STREQ (name (calls.single()), name (row.expected)) << row.what;
    }

    // With no items, there is nothing to draw from, and the selection must stay at -1. This box
    // also has no id and no lock map.
    boRandomizableComboBox empty;
    empty.mouseDown (mouseEvent (empty, { 10.0f, 10.0f }, mods::shiftRight));
    EXPECT_EQ (empty.getSelectedItemIndex(), -1) << "a box without items ignores the random gesture";
}

// A double click restores the default on every class; with the right button held it does not.
TEST_F (RandomizableControls, DoubleClickRestoresTheDefaultExceptWithTheRightButton)
{
    for (const auto& press : { mods::left, mods::right })
    {
        // True in the left pass and false in the right one. The expectations below use it to
        // choose between the default and the starting value.
        const auto restores = ! press.isRightButtonDown();

        boRandomizableSlider slider;
        slider.setRange (0.0, 10.0);
        slider.setValue (3.0);
        slider.defaultValue = 7.0;
        slider.mouseDoubleClick (mouseEvent (slider, { 10.0f, 10.0f }, press, 2));
        EXPECT_EQ (slider.getValue(), restores ? 7.0 : 3.0);

        // A new button is off and its default is on, so its state after the double click must
        // equal restores. The same holds for the toggle below.
        boRandomizableButton button;
        button.defaultValue = true;
        button.mouseDoubleClick (mouseEvent (button, { 10.0f, 10.0f }, press, 2));
        EXPECT_EQ (button.getToggleState(), restores);

        bo::gui::RandomizableToggleButton toggle;
        toggle.defaultValue = true;
        toggle.mouseDoubleClick (mouseEvent (toggle, { 10.0f, 10.0f }, press, 2));
        EXPECT_EQ (toggle.getToggleState(), restores);

        boRandomizableComboBox box;
        box.addItemList ({ "a", "b", "c" }, 1);
        box.setSelectedId (1);
        // The box's default is an item id, not an index: 3 selects "c", which has index 2.
        box.defaultValue = 3;
        box.mouseDoubleClick (mouseEvent (box, { 10.0f, 10.0f }, press, 2));
        EXPECT_EQ (box.getSelectedId(), restores ? 3 : 1);
    }
}

// The first right click on an id that was never touched locks it, the second unlocks it, the entry
// stays in the map, and the property "randomizable" follows each time.
TEST_F (RandomizableControls, LockTogglingFollowsTheMapAndTheProperty)
{
    auto& locks = processor().getRandomizableMap();
    locks.clear();

    boRandomizableSlider slider;
    slider.parameterId = "wahMix";
    // Called before the map is attached, to show that the property is then not even created.
    slider.updateRandomizableProperty();
    EXPECT_FALSE (slider.getProperties().contains ("randomizable")) << "no lock map: the property is left alone";

    slider.lockMap = &locks;
    slider.updateRandomizableProperty();
    // The map is empty at this point, so an id without an entry counts as randomizable.
    EXPECT_TRUE ((bool) slider.getProperties()["randomizable"]);

    // The values expected after three right clicks: the untouched id becomes locked (false), then
    // unlocked (true), then locked again (false). The property and the map must agree after each
    // click.
    for (const auto expected : { false, true, false })
    {
        slider.mouseDown (mouseEvent (slider, { 10.0f, 10.0f }, mods::right));
        EXPECT_EQ ((bool) slider.getProperties()["randomizable"], expected);
        EXPECT_EQ (locks.isRandomizable ("wahMix"), expected);
        // Still one entry after the unlocking click, so unlocking changes the stored flag and does
        // not erase it.
        EXPECT_EQ (locks.getFlags().count ("wahMix"), 1u);
    }

    locks.toggle ({});
    // The one entry is "wahMix" from the clicks above; toggling the empty id must not add a
    // second.
    EXPECT_EQ (locks.getFlags().size(), 1u) << "an empty id is never stored";
}

// A toggle without a lock map records its lock in the parameter store, writes the store into the
// parameter tree (so the lock travels with the state) and leaves the property unset; its tick
// colour shows the lock.
TEST_F (RandomizableControls, ToggleButtonFallsBackToTheParameterStore)
{
    // A processor of its own, so that preparing it and writing locks into its parameter tree
    // leaves the suite's shared one untouched.
    BoEffectAudioProcessor p;
    p.prepareToPlay (48000.0, 256); // hands the store its parameter tree
    auto& store = p.getParameterRandomizableStore();

    bo::gui::RandomizableToggleButton toggle;
    toggle.parameterId = "looperDisplayLargeIcons";
    toggle.parameterStore = &store;
    // Colours are written as alpha, red, green, blue: opaque cyan while the parameter is
    // randomizable, opaque white once the right click below has locked it.
    EXPECT_EQ (toggle.findColour (juce::ToggleButton::tickDisabledColourId), juce::Colour (0xFF00FFFFu));

    click (toggle, mods::right);

    EXPECT_FALSE (store.isRandomizable ("looperDisplayLargeIcons"));
    EXPECT_FALSE (toggle.getProperties().contains ("randomizable"));
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (toggle.findColour (juce::ToggleButton::tickDisabledColourId), juce::Colour (0xFFFFFFFFu));

    const auto node = p.getParameters().state.getChildWithName ("ParameterRandomizableStates");
    ASSERT_TRUE (node.isValid());
    // A missing property also reads as false, so the flag check below means something only if the
    // entry exists. That is why this check and the one before it stop the test on failure.
    ASSERT_EQ (node.getNumChildren(), 1);
    EXPECT_EQ (node.getChild (0).getProperty ("paramID").toString(), "looperDisplayLargeIcons");
    EXPECT_FALSE ((bool) node.getChild (0).getProperty ("randomizable"));

    // With a lock map set, the map takes the lock and the store is left alone.
    auto& locks = p.getRandomizableMap();
    toggle.lockMap = &locks;
    // The store still holds the lock from the first click. Had this click reached the store as
    // well, it would have toggled the entry back to randomizable and the last check would fail.
    click (toggle, mods::right);
    EXPECT_FALSE (locks.isRandomizable ("looperDisplayLargeIcons"));
    EXPECT_FALSE ((bool) toggle.getProperties()["randomizable"]);
    EXPECT_FALSE (store.isRandomizable ("looperDisplayLargeIcons")) << "unchanged";
}

// The modulation display timer runs only while the slider is visible and has a source; a source
// that reports no modulation clears the properties once.
TEST_F (RandomizableControls, SliderModulationDisplayTimer)
{
    boRandomizableSlider slider;
    slider.setVisible (true);
    EXPECT_FALSE (slider.isTimerRunning()) << "no source yet";

    bool active = true;
    float value = 0.25f;
    // Both functions read the locals by reference, so assigning to value or active decides what
    // the next tick sees.
    slider.setModulationSource ([&] { return value; }, [&] { return active; });
    EXPECT_TRUE (slider.isTimerRunning()) << "the source arrived while visible";

    // The tick is called by hand, so the test neither waits for the timer nor runs a message loop.
    slider.timerCallback();
    EXPECT_TRUE ((bool) slider.getProperties()["hasModulation"]);
    // 0.25 and the later 0.5 are exact in float, so widening to double introduces no difference.
    EXPECT_DOUBLE_EQ ((double) slider.getProperties()["modulationValue"], 0.25);

    value = 0.5f;
    slider.timerCallback();
    EXPECT_DOUBLE_EQ ((double) slider.getProperties()["modulationValue"], 0.5);

    // The value function would still return 0.5, yet the inactive source must win: the flag goes
    // false and the stored value is removed.
    active = false;
    slider.timerCallback();
    EXPECT_FALSE ((bool) slider.getProperties()["hasModulation"]);
    EXPECT_FALSE (slider.getProperties().contains ("modulationValue"));
    slider.timerCallback();
    EXPECT_FALSE (slider.getProperties().contains ("modulationValue")) << "not rewritten on later ticks";

    slider.setVisible (false);
    EXPECT_FALSE (slider.isTimerRunning());
    // No source is set again here, so restarting shows that hiding the slider stopped the timer
    // but kept the source.
    slider.setVisible (true);
    EXPECT_TRUE (slider.isTimerRunning());

    boRandomizableSlider hidden;
    hidden.setVisible (false);
    hidden.setModulationSource ([] { return 0.0f; }, [] { return false; });
    EXPECT_FALSE (hidden.isTimerRunning()) << "a hidden slider starts the timer only when shown";
}

// The lock shows: a randomizable control carries the mark (the ring round a knob, the bar along the
// top and left of a toggle box or a choice box); a locked one carries none.
TEST_F (RandomizableControls, LockStateIsDrawn)
{
    auto& locks = processor().getRandomizableMap();
    locks.clear();
    // One toggle on an id without an entry locks it. The "free" ids are never entered in the map
    // and so stay randomizable.
    locks.toggle ("lockedKnob");
    locks.toggle ("lockedToggle");
    locks.toggle ("lockedBox");

    boRandomizableSlider freeKnob, lockedKnob;
    boRandomizableButton freeToggle, lockedToggle;
    boRandomizableComboBox freeBox, lockedBox;

    // Generic because it is used with three different control classes, each with its own lockMap
    // and parameterId.
    const auto setUp = [&] (auto& control, const char* id, int w, int h)
    {
        control.setLookAndFeel (lnf.get());
        control.setSize (w, h);
        control.lockMap = &locks;
        control.parameterId = id;
        // Must come after the map and the id are set, as it derives the "randomizable" property
        // from them.
        control.updateRandomizableProperty();
    };

    for (auto [knob, id] : { std::pair { &freeKnob, "freeKnob" }, std::pair { &lockedKnob, "lockedKnob" } })
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 20);
        knob->setRange (0.0, 1.0);
        knob->setValue (0.6);
        knob->setName ("mix");
        setUp (*knob, id, 70, 80);
    }

    setUp (freeToggle, "freeToggle", 22, 22);
    setUp (lockedToggle, "lockedToggle", 22, 22);
    // The free toggle is switched on and the locked one left off, so the mark is sampled on a
    // switched-on button.
    freeToggle.setToggleState (true, juce::dontSendNotification);

    for (auto [box, id] : { std::pair { &freeBox, "freeBox" }, std::pair { &lockedBox, "lockedBox" } })
    {
        box->addItemList ({ "Sine", "Triangle" }, 1);
        box->setSelectedId (1, juce::dontSendNotification);
        setUp (*box, id, 90, 22);
    }

    // Places the controls side by side in the order given and returns the picture. The samplers
    // below add their offsets to each control's position, so they work only after this call.
    const auto image = snapshotRow ({ &freeKnob, &lockedKnob, &freeToggle, &lockedToggle, &freeBox, &lockedBox },
                                    lnf->groupBkgColour, "RandomizableControls-lockState");

    // Sample points in the row picture (10 px margins, 10 px gaps): the top of each mark.
    const auto markColourAt = [&] (juce::Component& c, int dx, int dy) { return image.getPixelAt (c.getX() + dx, c.getY() + dy); };
    const auto knobTop = [&] (boRandomizableSlider& knob)
    {
        // The ring's top: the knob's centre line minus the ring radius (the look and feel's geometry).
        const auto s = lnf->uiScale;
        // Worked through at scale 1 for the 70 by 80 knob: W is 50 and H is 60, so R is 25 and T
        // is the smaller of 12.5 and 8, which is 8. The centre line is 10 + 30 = 40 less the
        // rotary offset, and the sampled row is 40 - 21 - 8 = 11 less that offset. A change to the
        // knob geometry in the look and feel has to be repeated here.
        const auto W = (float) knob.getWidth() - 20.0f * s, H = (float) knob.getHeight() - 20.0f * s;
        const auto R = juce::jmin (W, H) / 2.0f, T = juce::jmin (R / 2.0f, 8.0f * s);
        const auto cy = 10.0f * s + H / 2.0f - lnf->rotaryCentreOffset * s;
        return markColourAt (knob, knob.getWidth() / 2, juce::roundToInt (cy - (R - T / 2.0f) - T));
    };

    // The same tolerance of 60 serves both knob checks. It eases the first, and makes the second
    // stricter, because the locked knob's pixel must lie further than that from the mark colour.
    EXPECT_TRUE (closeTo (knobTop (freeKnob), lnf->randomizableColour, 60));
    EXPECT_FALSE (closeTo (knobTop (lockedKnob), lnf->randomizableColour, 60));
    // The sample lies in the topmost pixel row, where the bar runs. Without the bar, the group
    // background must show there.
    EXPECT_TRUE (closeTo (markColourAt (freeToggle, 10, 0), lnf->randomizableColour));
    EXPECT_TRUE (closeTo (markColourAt (lockedToggle, 10, 0), lnf->groupBkgColour));
    EXPECT_TRUE (closeTo (markColourAt (freeBox, 40, 0), lnf->randomizableColour));
    EXPECT_TRUE (closeTo (markColourAt (lockedBox, 40, 0), lnf->groupBkgColour));

    // Detaches the look and feel before the controls are destroyed, so that none refers to it
    // after the test. The list type is spelled out because the pointers have different classes and
    // the compiler could not deduce a common one.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &freeKnob, &lockedKnob, &freeToggle, &lockedToggle, &freeBox, &lockedBox })
        c->setLookAndFeel (nullptr);
}
