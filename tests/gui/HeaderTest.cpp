/*
 * Builds a real header on a real processor, without opening a window, and checks both what the
 * header shows and what it passes on. A test makes its header through the fixture, wires it with
 * the setters it needs, then drives a control or a parameter and reads the engine, the parameter
 * or the control back. Slider changes are sent synchronously and can be read at once, while
 * triggered clicks and parameter changes first get time in the message loop. Headers made in one
 * test share the fixture's look and feel, and so its scale.
 */
#include "ControlTestHelpers.h"
#include "EditorTestHelpers.h"

#include "blocks/ParameterIds.h"

// The header bar: its layout at two scales, the global modulation controls and what they push to
// the engine, the meters, the tuner button's gestures and the tooltips switch.

namespace
{
// GoogleTest builds a new fixture for each test, so values set on one test's processor do not
// reach the next. Headers are locals of the test bodies and are destroyed before the look and feel
// and the processor they point to.
class Header : public testutil::GuiTest
{
protected:
    testutil::FreshSettings settings;

    /** A header of its window's width at the scale, laid out. */
    std::unique_ptr<boHeader> makeHeader (float scale)
    {
        // The scale goes into the shared look and feel, and its fonts are invalidated, before the
        // header is built and sized, so that the layout starts from the new scale.
        lnf->uiScale = scale;
        lnf->invalidateFonts();
        auto header = std::make_unique<boHeader> (lnf.get());
        header->setLookAndFeel (lnf.get());
        // Both sizes are cut to whole pixels: at 0.75 the header is 1050 wide and 52 high (from
        // 52.5).
        header->setSize ((int) (1400.0f * scale), (int) (70.0f * scale));
        return header;
    }

    // Members are built in declaration order after the base class, so the processor is created
    // once the temporary home and the settings are in place, and is destroyed before them.
    std::unique_ptr<BoEffectAudioProcessor> processor = testutil::makeProcessor();
};

struct HeaderLayout
{
    float scale;
    // Part name, as spelled in headerParts, and its expected bounds within the header. A part left
    // out of the list is not checked, as with globalNoteSlider at 0.75.
    std::vector<std::pair<const char*, juce::Rectangle<int>>> bounds;
};

// Lets the table name parts as text, so that a failure can print the name. The pointers lead into
// the given header and are valid only as long as it lives.
std::map<juce::String, juce::Component*> headerParts (boHeader& h)
{
    return { { "inputMeter", &h.inputMeter }, { "inputGainSlider", &h.inputGainSlider }, { "outputMeter", &h.outputMeter },
             { "learnButton", &h.learnButton }, { "learningLabel", &h.learningLabel }, { "tunerButton", &h.tunerButton },
             { "globalRateSlider", &h.globalRateSlider }, { "globalNoteSlider", &h.globalNoteSlider },
             { "globalSyncButton", &h.globalSyncButton }, { "globalSmoothSlider", &h.globalSmoothSlider },
             { "randomizationStrip", &h.randomizationStrip }, { "saveButton", &h.saveButton }, { "loadButton", &h.loadButton },
             { "settingsButton", &h.settingsButton }, { "aboutButton", &h.aboutButton }, { "tooltipsToggle", &h.tooltipsToggle },
             { "undoButton", &h.undoButton }, { "redoButton", &h.redoButton }, { "copyButton", &h.copyButton },
             { "pasteButton", &h.pasteButton }, { "resetButton", &h.resetButton }, { "makerLink", &h.makerLink } };
}
} // namespace

TEST_F (Header, LayoutTableAtScalesOneAndThreeQuarters)
{
    // The second case is not the first multiplied by 0.75, because distances are cut to whole
    // pixels before they are added up. The gap of 5 becomes 3 (from 3.75), so loadButton starts at
    // 365 + 45 + 3 = 413, whereas 566 * 0.75 would give 424.5.
    const HeaderLayout cases[] = {
        { 1.0f, { { "inputMeter", { 10, 10, 3, 50 } }, { "inputGainSlider", { 15, 5, 60, 60 } }, { "outputMeter", { 77, 10, 3, 50 } },
                  { "learnButton", { 85, 10, 60, 22 } }, { "learningLabel", { 85, 34, 60, 16 } }, { "tunerButton", { 150, 10, 60, 22 } },
                  { "globalRateSlider", { 220, 5, 60, 60 } }, { "globalNoteSlider", { 220, 5, 60, 60 } },
                  { "globalSyncButton", { 272, 35, 20, 20 } }, { "globalSmoothSlider", { 296, 5, 60, 60 } },
                  { "randomizationStrip", { 366, 10, 125, 22 } }, { "saveButton", { 501, 10, 60, 22 } }, { "loadButton", { 566, 10, 60, 22 } },
                  { "settingsButton", { 631, 10, 75, 22 } }, { "aboutButton", { 711, 10, 60, 22 } }, { "tooltipsToggle", { 786, 10, 120, 22 } },
                  { "undoButton", { 366, 35, 60, 22 } }, { "redoButton", { 431, 35, 60, 22 } }, { "copyButton", { 501, 35, 27, 22 } },
                  { "pasteButton", { 533, 35, 27, 22 } }, { "resetButton", { 566, 35, 60, 22 } }, { "makerLink", { 1165, 37, 225, 22 } } } },
        // s = 0.75: S5 = 3, S60 = 45, P = 48, bh = 16, y1 = 6, y2 = 24; strip 2 * 16 + 2 * 1 + 60 - 3 = 91.
        { 0.75f, { { "inputMeter", { 7, 6, 2, 38 } }, { "inputGainSlider", { 10, 3, 45, 45 } }, { "outputMeter", { 56, 6, 2, 38 } },
                   { "learnButton", { 61, 6, 45, 16 } }, { "learningLabel", { 61, 23, 45, 12 } }, { "tunerButton", { 109, 6, 45, 16 } },
                   { "globalRateSlider", { 160, 3, 45, 45 } }, { "globalSyncButton", { 199, 25, 15, 15 } },
                   { "globalSmoothSlider", { 217, 3, 45, 45 } }, { "randomizationStrip", { 268, 6, 91, 16 } },
                   { "saveButton", { 365, 6, 45, 16 } }, { "loadButton", { 413, 6, 45, 16 } }, { "settingsButton", { 461, 6, 56, 16 } },
                   { "aboutButton", { 520, 6, 45, 16 } }, { "tooltipsToggle", { 575, 6, 90, 16 } }, { "undoButton", { 268, 24, 45, 16 } },
                   { "redoButton", { 316, 24, 45, 16 } }, { "copyButton", { 365, 24, 21, 16 } }, { "pasteButton", { 389, 24, 21, 16 } },
                   { "resetButton", { 413, 24, 45, 16 } }, { "makerLink", { 875, 27, 168, 16 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale));
        auto header = makeHeader (c.scale);
        auto parts = headerParts (*header);

        // A name missing from the map makes at() throw, which fails the test instead of skipping
        // the entry. Hidden parts are compared too: both global knobs are expected in the same
        // place at scale 1.
        for (const auto& [name, expected] : c.bounds)
            EXPECT_EQ (parts.at (name)->getBounds(), expected) << name;

        // Shown only after the bounds check, so the picture includes the label while the numbers
        // above do not depend on this call.
        header->setLearningLabelVisible (true);
        juce::Image image (juce::Image::ARGB, header->getWidth(), header->getHeight(), true);
        {
            // The inner scope ends the Graphics object before the image is written, so drawing is
            // finished by then.
            juce::Graphics g (image);
            g.fillAll (lnf->backgroundColour);
            header->paintEntireComponent (g, true);
        }
        testutil::writeSnapshot (image, "header-scale-" + juce::String (c.scale));
    }
}

TEST_F (Header, GlobalModulationControlsPushTheirValuesToTheEngine)
{
    // The controls alone (no parameters bound): what each one passes to the engine, and when.
    auto header = makeHeader (1.0f);
    auto& engine = processor->getModulationManager().getEngine();
    header->setModulationManager (&processor->getModulationManager());
    // Read from the engine instead of written as a number, so the check below holds for whatever
    // index the engine starts with.
    const auto noteBefore = engine.getGlobalNoteValueIndex();

    header->globalRateSlider.setValue (3.5, juce::sendNotificationSync);
    EXPECT_NEAR (engine.getGlobalRate(), 3.5f, 0.01f);
    header->globalSmoothSlider.setValue (120.0, juce::sendNotificationSync);
    EXPECT_NEAR (engine.getGlobalSmoothing(), 120.0f, 0.5f);
    header->globalNoteSlider.setValue (10.0, juce::sendNotificationSync);
    EXPECT_EQ (engine.getGlobalNoteValueIndex(), noteBefore) << "the note value reaches the engine only while synced";

    EXPECT_TRUE (header->globalRateSlider.isVisible());
    EXPECT_FALSE (header->globalNoteSlider.isVisible());

    // Sync on: the note knob replaces the rate knob and its value is pushed at once.
    header->globalSyncButton.triggerClick();
    // triggerClick only posts a message, so the loop has to run before the click takes effect. The
    // result of the wait is not used; after a timeout the checks that follow fail.
    testutil::runMessageLoopUntil ([&] { return header->globalTempoSync; });
    EXPECT_TRUE (engine.getGlobalTempoSync());
    // The 10 was set on the knob while sync was off and held back then; switching sync on must
    // deliver it without another knob movement.
    EXPECT_EQ (engine.getGlobalNoteValueIndex(), 10);
    EXPECT_FALSE (header->globalRateSlider.isVisible());
    EXPECT_TRUE (header->globalNoteSlider.isVisible());
    EXPECT_EQ (header->globalNoteSlider.getBounds(), juce::Rectangle<int> (220, 5, 60, 60));

    // The hidden rate knob can still be moved by code, so hiding it is not enough: the engine must
    // keep the 3.5 set before sync.
    header->globalRateSlider.setValue (50.0, juce::sendNotificationSync);
    EXPECT_NEAR (engine.getGlobalRate(), 3.5f, 0.01f) << "rate changes are ignored while synced";
    header->globalNoteSlider.setValue (13.0, juce::sendNotificationSync);
    EXPECT_EQ (engine.getGlobalNoteValueIndex(), 13);

    // A new header shows the engine's values and the knob its sync state asks for.
    auto second = makeHeader (1.0f);
    // The first header is still alive and its rate knob stands at 50, so the values expected here
    // can only come from the shared engine.
    second->setModulationManager (&processor->getModulationManager());
    EXPECT_TRUE (second->globalTempoSync);
    EXPECT_TRUE (second->globalNoteSlider.isVisible());
    EXPECT_DOUBLE_EQ (second->globalNoteSlider.getValue(), 13.0);
    EXPECT_NEAR (second->globalSmoothSlider.getValue(), 120.0, 0.5);
}

// Here the parameters are changed and not the controls. The header needs both the modulation
// manager and the attached parameters, since a change travels from parameter to control and from
// there to the engine.
TEST_F (Header, AutomationOfTheGlobalParametersReachesTheEngineThroughTheControls)
{
    auto header = makeHeader (1.0f);
    auto& engine = processor->getModulationManager().getEngine();
    header->setModulationManager (&processor->getModulationManager());
    header->attachParameters (processor->getParameters());

    testutil::setParam (processor->getParameters(), bo::ids::globalModSmoothing, 250.0f);
    testutil::setParam (processor->getParameters(), bo::ids::globalModRate, 12.0f);
    testutil::runMessageLoopFor (50);
    EXPECT_NEAR (engine.getGlobalSmoothing(), 250.0f, 0.5f);
    EXPECT_NEAR (engine.getGlobalRate(), 12.0f, 0.05f);
    EXPECT_NEAR (header->globalRateSlider.getValue(), 12.0, 0.05);

    testutil::setParam (processor->getParameters(), bo::ids::globalModTempoSync, 1.0f);
    testutil::runMessageLoopFor (50);
    // Sync arriving from a parameter must swap the knobs just as a click on the button does.
    EXPECT_TRUE (header->globalTempoSync);
    EXPECT_TRUE (header->globalNoteSlider.isVisible());
}

TEST_F (Header, TheNoteKnobShowsNoteNamesOfItsLimitedIndex)
{
    auto header = makeHeader (1.0f);
    // The texts are read after attaching because a JUCE slider attachment installs its own text
    // function, which could otherwise replace the note names unnoticed.
    header->attachParameters (processor->getParameters());

    struct Case { double value; const char* text; };
    // The text function is asked directly, since setValue would first force the value into the
    // slider's range. Index 0 reads "4/1" and -1 must read the same; a fractional 15.9 must still
    // yield a name.
    for (const auto& c : { Case { 15.9, "1/32" }, Case { -1.0, "4/1" }, Case { 7.0, "1/4" }, Case { 0.0, "4/1" } })
        EXPECT_EQ (header->globalNoteSlider.getTextFromValue (c.value), c.text) << c.value;

    EXPECT_TRUE (header->globalRateSlider.getTextFromValue (7.83).endsWith (" Hz"));
    EXPECT_TRUE (header->globalSmoothSlider.getTextFromValue (42.0).endsWith (" ms"));
}

TEST_F (Header, TheMetersShowTheGettersOnlyWhileSignalLevelsAreDisplayed)
{
    auto header = makeHeader (1.0f);
    float input = 0.5f;
    // The input getter captures the variable by reference, so assigning to input changes what the
    // next poll reads.
    header->setLevelGetters ([&input] { return input; }, [] { return 0.0f; });

    // Called by hand in place of the running timer, so no waiting is needed. An input of 0.5 gives
    // 20 * log10 (0.5), about -6.02 dB.
    header->timerCallback();
    EXPECT_TRUE (header->inputMeter.isVisible());
    EXPECT_NEAR (header->inputMeter.getLevelDb(), 20.0f * std::log10 (0.5f), 0.01f);
    EXPECT_LT (header->outputMeter.getLevelDb(), -60.0f) << "a getter of 0 feeds -100 dB";

    bo::SettingsManager::getInstance().setDisplaySignalLevels (false);
    // Full level would read 0 dB. The meter staying at about -6.02 dB shows that the poll skipped
    // it, not merely that it was hidden.
    input = 1.0f;
    header->timerCallback();
    EXPECT_FALSE (header->inputMeter.isVisible());
    EXPECT_FALSE (header->outputMeter.isVisible());
    EXPECT_NEAR (header->inputMeter.getLevelDb(), 20.0f * std::log10 (0.5f), 0.01f) << "hidden meters are not fed";
}

TEST_F (Header, TheTunerButtonTogglesAndItsAltClickAsksForTheParameterMenu)
{
    auto header = makeHeader (1.0f);
    header->attachParameters (processor->getParameters());

    // Without a callback an Alt click does nothing.
    testutil::click (header->tunerButton, testutil::mods::altLeft);
    EXPECT_FALSE (header->tunerButton.getToggleState());

    juce::StringArray asked;
    header->setParameterMenuCallback ([&asked] (const juce::String& id, juce::Point<int>) { asked.add (id); });
    testutil::click (header->tunerButton, testutil::mods::altLeft);
    // Comparing the whole list also checks that one Alt click asks exactly once. The toggle state
    // must stay off, as the click is used up by the menu request.
    EXPECT_EQ (asked, juce::StringArray ({ "tunerEnabled" }));
    EXPECT_FALSE (header->tunerButton.getToggleState());

    header->tunerButton.triggerClick();
    testutil::runMessageLoopUntil ([&] { return header->tunerButton.getToggleState(); });
    EXPECT_TRUE (header->tunerButton.getToggleState());
    // The raw value is a float even for a switch, so on is tested as above 0.5.
    EXPECT_GT (processor->getParameters().getRawParameterValue (bo::ids::tunerEnabled)->load(), 0.5f);

    // The global knobs share the callback.
    EXPECT_TRUE (header->globalRateSlider.onParameterMenu != nullptr);
}

TEST_F (Header, TheGlobalKnobsAreLockableAndRegisteredUnderTheGlobalTag)
{
    auto header = makeHeader (1.0f);
    auto& map = processor->getRandomizableMap();
    header->setRandomization (&processor->getRandomizationRegistry(), &map);
    header->attachParameters (processor->getParameters());

    EXPECT_EQ (header->randomizationStrip.registry, &processor->getRandomizationRegistry());
    EXPECT_EQ (header->randomizationStrip.tags, juce::StringArray ({ "global" }));

    for (auto* s : { &header->globalRateSlider, &header->globalSmoothSlider, &header->globalNoteSlider })
    {
        // Compares addresses: the knobs must use the processor's own map, because locks kept in a
        // copy would not be seen there.
        EXPECT_EQ (s->lockMap, &map);
        EXPECT_EQ (s->tags, juce::StringArray ({ "global" }));
        // A property that was never set converts to false, so a knob that was not marked fails
        // here.
        EXPECT_TRUE ((bool) s->getProperties()["randomizable"]);
    }

    // The ids are written out as text instead of taken from bo::ids, which pins the strings
    // themselves.
    EXPECT_EQ (header->globalRateSlider.parameterId, "globalModRate");
    EXPECT_EQ (header->globalSmoothSlider.parameterId, "globalModSmoothing");
    EXPECT_EQ (header->globalNoteSlider.parameterId, "globalModNoteValue");
}

TEST_F (Header, TurningTooltipsOffHidesAPendingTip)
{
    auto header = makeHeader (1.0f);
    boDesktopTooltip tooltip (lnf.get());
    header->setDesktopTooltip (&tooltip);

    tooltip.pollAt (&header->saveButton, { 10, 10 });
    // An ASSERT, because without a pending tip the checks after the switch would prove nothing.
    ASSERT_TRUE (tooltip.isWaitingToShow());

    // JUCE notifies only when the state really changes, so this step relies on the toggle being on
    // beforehand.
    header->tooltipsToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (tooltip.enabled);
    EXPECT_FALSE (tooltip.isWaitingToShow());
    EXPECT_TRUE (tooltip.getShownText().isEmpty());
}
