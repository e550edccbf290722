#include "EditorTestHelpers.h"
#include "PanelTestHelpers.h"
#include "UniqueTempFolder.h"

#include "blocks/ParameterIds.h"
#include "gui/FileDialogStart.h"
#include "gui/bindings/boRandomizationControlStrip.h"
#include "gui/editor/EditorCommands.h"
#include "gui/panels/CompressorComponent.h"

// The editor's commands through a real processor whose blocks are driven: undo and redo, the panic
// reset, presets (and the broken ones), slot copy and paste and the wholesale randomise and reset,
// on the commands alone, without a window; then in the editor: its buttons reaching the commands,
// slot selection, the strip's randomise and reset over every tab, the tuner switch from the host,
// and the settings.

namespace
{
/** An editor test whose processor runs blocks of a 220 Hz sine (48 kHz, 256 samples). */
class Commands : public testutil::EditorTest
{
protected:
    Commands()
    {
        processor = testutil::makeProcessor (48000.0, 256);
        commands = std::make_unique<bo::gui::EditorCommands> (*processor);
    }

    /** One block through the processor; returns its output. */
    const juce::AudioBuffer<float>& playBlock()
    {
        const auto s = testutil::sine (220.0, 48000.0, 256, 0.5f, juce::MathConstants<double>::twoPi * 220.0 * (double) phase / 48000.0);
        phase += 256;

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, s.data(), 256);

        juce::MidiBuffer midi;
        processor->processBlock (block, midi);
        return block;
    }

    /** Plays blocks and lets the message thread run between them until the transition is over. */
    void finishTransition()
    {
        for (int i = 0; i < 200 && ! processor->isTransitionIdle(); ++i)
        {
            playBlock();
            testutil::runMessageLoopFor (2);
        }

        ASSERT_TRUE (processor->isTransitionIdle()) << "the transition never ended";
    }

    float value (const juce::String& id) { return processor->getParameters().getRawParameterValue (id)->load(); }

    /** Warnings the commands show, as "title: text". */
    juce::StringArray warnings;

    void catchWarnings (bo::gui::EditorCommands& c)
    {
        c.onWarning = [this] (const juce::String& title, const juce::String& text) { warnings.add (title + ": " + text); };
    }

    juce::AudioBuffer<float> block { 2, 256 };
    juce::int64 phase = 0;

    /** The commands of no window, on the processor. */
    std::unique_ptr<bo::gui::EditorCommands> commands;
};

/** True when a parameter id belongs to the module of this prefix ("comp" takes "compRatio", not "comp2Ratio"). */
bool belongsTo (const juce::String& id, const juce::String& prefix)
{
    return id.startsWith (prefix) && id.length() > prefix.length() && juce::CharacterFunctions::isUpperCase (id[prefix.length()]);
}
} // namespace

//==================================================================================================
TEST_F (Commands, UndoAndRedoStepThroughAKnobsChangesAndDoNothingAtTheEnds)
{
    // The pre compressor's panel as the Pre tab binds it, with no window around it.
    boCustomLookAndFeel lookAndFeel;
    auto panel = testutil::panelCase ("compressor-pre").bind (lookAndFeel, *processor);
    auto& knob = dynamic_cast<bo::gui::CompressorComponent&> (*panel).thresholdKnob;
    auto& undoManager = processor->getUndoManager();
    auto& c = *commands;
    const auto start = value ("compThreshold");

    undoManager.clearUndoHistory();
    c.undo();
    c.redo();
    EXPECT_FLOAT_EQ (value ("compThreshold"), start) << "nothing to undo or redo changes nothing";

    // Each setting is its own gesture (whose start opens a transaction, as a drag's does); the
    // tree records it once its value has been flushed.
    for (const auto target : { -30.0, -20.0 })
    {
        undoManager.beginNewTransaction();
        knob.setValue (target, juce::sendNotificationSync);
        ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return (double) processor->getParameters().state
                                                                     .getChildWithProperty ("id", "compThreshold")
                                                                     .getProperty ("value") == target; }));
    }

    c.undo();
    EXPECT_NEAR (value ("compThreshold"), -30.0f, 0.01f);
    c.undo();
    EXPECT_NEAR (value ("compThreshold"), start, 0.01f);
    c.undo();
    EXPECT_NEAR (value ("compThreshold"), start, 0.01f) << "undo past the first change does nothing";

    c.redo();
    EXPECT_NEAR (value ("compThreshold"), -30.0f, 0.01f);
    EXPECT_NEAR (knob.getValue(), -30.0, 0.01) << "the knob follows the parameter";
    c.redo();
    c.redo();
    EXPECT_NEAR (value ("compThreshold"), -20.0f, 0.01f);
}

TEST_F (Commands, PanicRaisesTheReloadFlagOnlyOnceTheOutputIsSilent)
{
    for (int i = 0; i < 4; ++i)
        playBlock();

    ASSERT_GT (block.getMagnitude (0, 256), 0.1f);

    commands->panicReset();
    EXPECT_FALSE (processor->isReloadPending()) << "the reload waits for the fade";
    EXPECT_FALSE (processor->isTransitionIdle());

    // The fade takes one block of 256 samples; the action then runs on the message thread. (Only
    // the reverb's and the delay's tails, after the fade, may still sound.)
    playBlock();
    EXPECT_FALSE (processor->isReloadPending());
    EXPECT_LT (block.getMagnitude (0, 240, 16), 0.05f) << "the block that ends the fade-out ends near silence";
    playBlock();
    EXPECT_LT (block.getMagnitude (0, 256), 0.05f);

    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return processor->isReloadPending(); }, 1000));
    playBlock();
    EXPECT_FALSE (processor->isReloadPending()) << "the next block prepares the chain again";
    EXPECT_LT (block.getMagnitude (0, 256), 0.05f) << "still silent while the chain starts again";

    finishTransition();

    for (int i = 0; i < 4; ++i)
        playBlock();

    EXPECT_GT (block.getMagnitude (0, 256), 0.1f) << "the sound comes back after the panic";
}

TEST_F (Commands, APresetRoundTripsThroughAFileAndTheFolderIsRemembered)
{
    auto& e = *commands;
    catchWarnings (e);
    const auto folder = makeUniqueTempFolder ("vellicor2-presets");
    const auto file = folder.getChildFile ("crunch.vellicor2preset");
    auto& tree = processor->getParameters();

    testutil::setParam (tree, "compThreshold", -31.0f);
    testutil::setParam (tree, "flanger2Mix", 0.25f);

    // An older, longer file at the same place is replaced as a whole.
    file.replaceWithText (juce::String::repeatedString ("x", 100000));
    ASSERT_TRUE (e.savePresetTo (file));
    juce::MemoryBlock saved;
    processor->getPresetState (saved);
    EXPECT_EQ (file.getSize(), (juce::int64) saved.getSize());
    EXPECT_EQ (processor->getRememberedPresetDirectory(), folder.getFullPathName());

    testutil::setParam (tree, "compThreshold", -5.0f);
    testutil::setParam (tree, "flanger2Mix", 0.9f);
    ASSERT_TRUE (e.loadPresetFrom (file));
    EXPECT_NEAR (value ("compThreshold"), -31.0f, 0.01f);
    EXPECT_NEAR (value ("flanger2Mix"), 0.25f, 0.001f);
    EXPECT_TRUE (processor->isReloadPending()) << "a loaded preset prepares the chain again";
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("; ");

    folder.deleteRecursively();
}

// The dialogs write exactly the name typed, and the load dialog lists only preset files: a name
// typed without the extension is saved with it, so the preset shows up there and loads. A name
// that has the extension already (in any case) is kept as typed; dots of the name's own stay.
TEST_F (Commands, APresetSavedUnderABareNameIsListedByTheLoadDialog)
{
    auto& e = *commands;
    catchWarnings (e);
    const auto folder = makeUniqueTempFolder ("vellicor2-presets");
    auto& tree = processor->getParameters();
    const juce::WildcardFileFilter loadDialogFilter ("*.vellicor2preset", "*", "presets");

    const std::pair<const char*, const char*> names[] = {
        { "p1", "p1.vellicor2preset" },
        { "crunch.vellicor2preset", "crunch.vellicor2preset" },
        { "LOUD.VELLICOR2PRESET", "LOUD.VELLICOR2PRESET" },
        { "Lead 1.5", "Lead 1.5.vellicor2preset" },
        { "clean.txt", "clean.txt.vellicor2preset" },
    };

    float threshold = -40.0f;

    for (const auto& [typed, written] : names)
    {
        SCOPED_TRACE (typed);
        testutil::setParam (tree, "compThreshold", threshold);
        ASSERT_TRUE (e.savePresetTo (folder.getChildFile (typed)));

        const auto file = folder.getChildFile (written);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_TRUE (loadDialogFilter.isFileSuitable (file)) << "the load dialog lists it";

        if (juce::String (typed) != written)
            EXPECT_FALSE (folder.getChildFile (typed).exists()) << "no file under the bare name";

        testutil::setParam (tree, "compThreshold", -5.0f);
        ASSERT_TRUE (e.loadPresetFrom (file));
        EXPECT_NEAR (value ("compThreshold"), threshold, 0.01f);
        threshold += 5.0f;
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), (int) std::size (names));
    EXPECT_EQ (processor->getRememberedPresetDirectory(), folder.getFullPathName());
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("; ");
    folder.deleteRecursively();
}

// The preset dialogs open in a folder that exists: a folder that does not would be taken apart by
// the dialog into its parent and a file name ("Documents"), and Save would write a preset of that
// name into the home folder. The save dialog proposes a preset name there that is not taken.
TEST_F (Commands, PresetDialogsStartInAnExistingFolderWithAPresetName)
{
    auto& e = *commands;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto documents = home.getChildFile ("Documents");
    const auto presets = home.getChildFile ("presets");
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_FALSE (documents.exists()) << "each test starts with a fresh home folder";

    struct Case
    {
        const char* what;
        juce::String remembered;
        bool documentsExist;
        juce::File expected;
    };

    const Case cases[] = {
        { "the remembered folder", presets.getFullPathName(), false, presets },
        { "a remembered folder that has gone, no documents folder", presets.getChildFile ("gone").getFullPathName(), false, home },
        { "nothing remembered, no documents folder", {}, false, home },
        { "a relative path remembered", "presets", false, home },
        { "a remembered folder that has gone", presets.getChildFile ("gone").getFullPathName(), true, documents },
        { "nothing remembered", {}, true, documents },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.documentsExist ? documents.createDirectory().wasOk() : documents.deleteRecursively());
        processor->setRememberedPresetDirectory (c.remembered);
        EXPECT_EQ (e.presetFolder(), c.expected);
    }

    // The proposal ends in the extension and replaces nothing when pressed Return on.
    const auto first = bo::gui::proposedSaveFile (presets, "preset.vellicor2preset");
    EXPECT_EQ (first, presets.getChildFile ("preset.vellicor2preset"));
    ASSERT_TRUE (first.replaceWithText ("taken"));
    EXPECT_EQ (bo::gui::proposedSaveFile (presets, "preset.vellicor2preset"), presets.getChildFile ("preset (2).vellicor2preset"));
}

TEST_F (Commands, ABrokenPresetIsReportedAndTheSettingsStay)
{
    auto& e = *commands;
    catchWarnings (e);
    const auto folder = makeUniqueTempFolder ("vellicor2-presets");
    testutil::setParam (processor->getParameters(), "compThreshold", -27.0f);

    juce::MemoryBlock stateBlock;
    processor->getStateInformation (stateBlock);

    juce::MemoryBlock otherRoot;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Settings"), otherRoot);

    juce::MemoryBlock wrongVersion;
    {
        juce::XmlElement root ("Parameters");
        root.setAttribute ("formatVersion", 7);
        juce::AudioProcessor::copyXmlToBinary (root, wrongVersion);
    }

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> write;
    };

    const Case cases[] = {
        { "plain text", [] (const juce::File& f) { f.replaceWithText ("not a preset at all"); } },
        { "binary XML with another root", [&] (const juce::File& f) { f.replaceWithData (otherRoot.getData(), otherRoot.getSize()); } },
        { "a preset of another format version", [&] (const juce::File& f) { f.replaceWithData (wrongVersion.getData(), wrongVersion.getSize()); } },
        { "empty", [] (const juce::File& f) { f.create(); } },
        { "larger than a preset can be", [&] (const juce::File& f) {
              juce::MemoryBlock big (stateBlock);
              big.setSize ((size_t) bo::StateManager::maxPresetFileBytes + 1, true);
              f.replaceWithData (big.getData(), big.getSize()); } },
        { "missing", [] (const juce::File&) {} },
    };

    const auto before = testutil::parameterValues (processor->getParameters());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        warnings.clear();
        const auto file = folder.getChildFile (juce::String (c.what).replaceCharacter (' ', '-') + ".vellicor2preset");
        c.write (file);

        EXPECT_FALSE (e.loadPresetFrom (file));
        EXPECT_EQ (warnings, juce::StringArray ({ "Load Failed: Could not load preset from file." }));
        EXPECT_TRUE (testutil::changedIds (before, testutil::parameterValues (processor->getParameters())).isEmpty());
        EXPECT_FALSE (processor->isReloadPending()) << "nothing was loaded, nothing is prepared again";
    }

    // A save where no file can be written is reported too.
    warnings.clear();
    const auto blocker = folder.getChildFile ("a-file");
    blocker.replaceWithText ("x");
    EXPECT_FALSE (e.savePresetTo (blocker.getChildFile ("inside.vellicor2preset")));
    EXPECT_EQ (warnings, juce::StringArray ({ "Save Failed: Could not save preset to file." }));

    folder.deleteRecursively();
}

//==================================================================================================
TEST_F (Commands, PasteWithAnEmptyClipboardStartsNoTransitionAndACopiedSlotPastesInsideOne)
{
    auto& e = *commands;
    int repaints = 0;
    e.repaintPanels = [&repaints] { ++repaints; };
    playBlock();

    ASSERT_FALSE (processor->getSlotManager().hasClipboard());
    e.pasteSlot();
    EXPECT_TRUE (processor->isTransitionIdle()) << "an empty clipboard starts nothing";
    EXPECT_EQ (repaints, 0);

    testutil::setParam (processor->getParameters(), "wahMix", 0.3f);
    e.copySlot();
    EXPECT_TRUE (processor->isTransitionIdle()) << "copy needs no transition";
    testutil::setParam (processor->getParameters(), "wahMix", 0.8f);

    e.pasteSlot();
    EXPECT_FALSE (processor->isTransitionIdle());
    EXPECT_NEAR (value ("wahMix"), 0.8f, 0.001f) << "the paste waits for the silence";
    EXPECT_EQ (repaints, 1) << "the panels repaint as the transition starts";

    finishTransition();
    EXPECT_NEAR (value ("wahMix"), 0.3f, 0.001f);
}

TEST_F (Commands, ASlotClickSwitchesTheSlotAndTheButtonColoursFollow)
{
    auto& e = openEditor();
    settle();
    playBlock();
    auto& slots = processor->getSlotManager();
    ASSERT_EQ (slots.getCurrentSlot(), 0);

    const auto filledSlot = [&e]
    {
        int filled = -1;

        for (int i = 0; i < 6; ++i)
            if (e.slotButtons[(size_t) i].findColour (juce::TextButton::buttonColourId) == e.lookAndFeel.fillColour)
                filled = filled < 0 ? i : 99;

        return filled;
    };

    // The button fires on mouse down.
    auto& buttonD = e.slotButtons[3];
    buttonD.mouseDown (testutil::mouseEvent (buttonD, { 5.0f, 5.0f }));
    EXPECT_EQ (filledSlot(), 3) << "the requested slot is filled at once";

    for (int i = 0; i < 50 && slots.getCurrentSlot() != 3; ++i)
    {
        playBlock();
        testutil::runMessageLoopFor (2);
    }

    EXPECT_EQ (slots.getCurrentSlot(), 3);
    e.updateSlotButtonColours();
    EXPECT_EQ (filledSlot(), 3);
}

TEST_F (Commands, TheSlotArrowsPulseTheirParameterBackToZeroEvenWhenTheEditorCloses)
{
    auto& e = openEditor();
    settle();

    struct Case { const char* id; boTextButton BoEffectAudioProcessorEditor::* button; };

    for (const auto& c : { Case { bo::ids::slot::snapshotSlotNext, &BoEffectAudioProcessorEditor::nextSlotButton },
                           Case { bo::ids::slot::snapshotSlotPrev, &BoEffectAudioProcessorEditor::prevSlotButton } })
    {
        SCOPED_TRACE (c.id);
        (e.*c.button).onClick();
        EXPECT_FLOAT_EQ (value (c.id), 1.0f);
        testutil::runMessageLoopFor (20);
        EXPECT_FLOAT_EQ (value (c.id), 0.0f);
    }

    e.nextSlotButton.onClick();
    editor.reset();
    testutil::runMessageLoopFor (20);
    EXPECT_FLOAT_EQ (value (bo::ids::slot::snapshotSlotNext), 0.0f) << "the pulse ends with the editor gone";
}

//==================================================================================================
TEST_F (Commands, StripRandomiseBuildsEveryTabAndRandomisesItOncePerTransition)
{
    auto& e = openEditor(); // no settling: the Tone and Post tabs are not built yet
    playBlock();
    ASSERT_FALSE (e.postBuilt);

    const auto defaults = testutil::parameterValues (processor->getParameters());
    EXPECT_TRUE (e.commands.runWholesale ([&e] { e.header.randomizationStrip.randomiseAction (1.0f); }));
    EXPECT_TRUE (e.preBuilt && e.toneBuilt && e.postBuilt && e.bottomBound) << "every tab exists before the randomisation";
    EXPECT_TRUE (testutil::changedIds (defaults, testutil::parameterValues (processor->getParameters())).isEmpty())
        << "nothing changes before the output is silent";

    // The second press while the first transition runs is refused.
    e.commands.randomiseAll (1.0f);
    finishTransition();
    const auto randomised = testutil::parameterValues (processor->getParameters());
    const auto changed = testutil::changedIds (defaults, randomised);

    for (const auto* prefix : { "comp", "flanger", "phaser", "wah", "flt1", "flt2", "amp", "comp2", "flanger2", "phaser2", "wah2" })
    {
        bool any = false;

        for (const auto& id : changed)
            any = any || belongsTo (id, prefix);

        EXPECT_TRUE (any) << "no parameter of " << prefix << " was randomised";
    }

    for (int i = 0; i < 4; ++i)
        playBlock();

    EXPECT_TRUE (testutil::changedIds (randomised, testutil::parameterValues (processor->getParameters())).isEmpty())
        << "the refused press did not randomise again";

    // Reset brings every changed module parameter back to its default, inside a transition too.
    e.commands.resetAll();
    EXPECT_FALSE (processor->isTransitionIdle());
    finishTransition();
    const auto reset = testutil::parameterValues (processor->getParameters());

    for (const auto& id : changed)
        for (const auto* prefix : { "comp", "flt1", "comp2", "wah2" })
            if (belongsTo (id, prefix))
                EXPECT_NEAR (reset.at (id), defaults.at (id), 1.0e-4f) << id;
}

// The strip of the header alone: its own action on the group "global" and its fan-out, which here
// moves one parameter (every panel's randomise or reset in the editor).
TEST_F (Commands, AWholesaleChangeBuildsEveryPanelFirstAndRunsOnceTheOutputIsSilent)
{
    bo::boRandomizationControlStrip strip;
    strip.registry = &processor->getRandomizationRegistry();
    strip.setTags ({ "global" });
    int builds = 0, randomised = 0, resets = 0;
    strip.setOnRandomize ([&] (float amount) { ++randomised; testutil::setParam (processor->getParameters(), "wahMix", amount); });
    strip.setOnReset ([&] { ++resets; testutil::setParam (processor->getParameters(), "wahMix", 0.0f); });

    auto& c = *commands;
    c.strip = &strip;
    c.buildEveryPanel = [&builds] { ++builds; };
    playBlock();

    c.randomiseAll (0.7f);
    EXPECT_EQ (builds, 1) << "every panel exists before the transition starts";
    EXPECT_EQ (randomised, 0) << "nothing changes before the output is silent";
    c.randomiseAll (0.2f);
    EXPECT_EQ (builds, 2);
    finishTransition();
    EXPECT_EQ (randomised, 1) << "the second request while the first ran was refused";
    EXPECT_NEAR (value ("wahMix"), 0.7f, 0.001f);

    c.resetAll();
    EXPECT_EQ (resets, 0);
    finishTransition();
    EXPECT_EQ (resets, 1);
    EXPECT_NEAR (value ("wahMix"), 0.0f, 0.001f);

    // Without a strip (or anything else of a window) a wholesale change is an empty transition.
    c.strip = nullptr;
    c.buildEveryPanel = nullptr;
    EXPECT_TRUE (c.runWholesale ([] {}));
    finishTransition();
}

TEST_F (Commands, AStripActionWhoseEditorClosedBeforeTheSilenceDoesNothing)
{
    bo::boRandomizationControlStrip strip;
    strip.registry = &processor->getRandomizationRegistry();
    strip.setTags ({ "global" });
    strip.setOnRandomize ([&] (float amount) { testutil::setParam (processor->getParameters(), "wahMix", amount); });
    commands->strip = &strip;
    playBlock();
    const auto defaults = testutil::parameterValues (processor->getParameters());

    // The editor owns its commands: they close with it.
    commands->randomiseAll (1.0f);
    commands.reset();
    finishTransition();

    EXPECT_TRUE (testutil::changedIds (defaults, testutil::parameterValues (processor->getParameters())).isEmpty());
}

//==================================================================================================
TEST_F (Commands, TheEditorsButtonsRunItsCommands)
{
    auto& e = openEditor();
    settle();
    playBlock();
    auto& undoManager = processor->getUndoManager();
    auto& knob = e.preContent->compressor->thresholdKnob;
    const auto start = value ("compThreshold");

    // Undo and redo of a knob's gesture.
    undoManager.clearUndoHistory();
    undoManager.beginNewTransaction();
    knob.setValue (-30.0, juce::sendNotificationSync);
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return (double) processor->getParameters().state
                                                                 .getChildWithProperty ("id", "compThreshold")
                                                                 .getProperty ("value") == -30.0; }));
    e.header.undoButton.onClick();
    EXPECT_NEAR (value ("compThreshold"), start, 0.01f);
    e.header.redoButton.onClick();
    EXPECT_NEAR (value ("compThreshold"), -30.0f, 0.01f);
    EXPECT_NEAR (knob.getValue(), -30.0, 0.01) << "the knob follows the parameter";

    // Copy, then paste inside a transition.
    testutil::setParam (processor->getParameters(), "wahMix", 0.3f);
    e.header.copyButton.onClick();
    EXPECT_TRUE (processor->getSlotManager().hasClipboard());
    testutil::setParam (processor->getParameters(), "wahMix", 0.8f);
    e.header.pasteButton.onClick();
    EXPECT_FALSE (processor->isTransitionIdle());
    finishTransition();
    EXPECT_NEAR (value ("wahMix"), 0.3f, 0.001f);

    // The panic reset prepares the chain again after its fade.
    e.header.resetButton.onClick();
    EXPECT_FALSE (processor->isTransitionIdle());
    EXPECT_FALSE (processor->isReloadPending()) << "the reload waits for the fade";
    playBlock();
    playBlock();
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return processor->isReloadPending(); }, 1000));
    finishTransition();

    // The learn button starts and cancels the learning, and the header shows it.
    e.header.learnButton.onClick();
    EXPECT_TRUE (processor->isCalibrationActive());
    EXPECT_TRUE (e.header.learningLabel.isVisible());
    e.header.learnButton.onClick();
    EXPECT_FALSE (processor->isCalibrationActive());
    EXPECT_FALSE (e.header.learningLabel.isVisible());

    // The strip's own click runs its action through the commands, inside one transition.
    e.header.randomizationStrip.actionWrapper ([] {});
    EXPECT_FALSE (processor->isTransitionIdle());
    finishTransition();
}

//==================================================================================================
TEST_F (Commands, TheHostsTunerSwitchOpensAndClosesTheTunerAsTheButtonWould)
{
    auto& e = openEditor();
    settle();

    testutil::setParam (processor->getParameters(), bo::ids::tunerEnabled, 1.0f);
    EXPECT_TRUE (e.overlays.isTunerModalOpen());
    EXPECT_TRUE (processor->isTunerEnabled());
    EXPECT_TRUE (e.header.tunerButton.getToggleState());

    testutil::setParam (processor->getParameters(), bo::ids::tunerEnabled, 0.0f);
    EXPECT_FALSE (e.overlays.isTunerModalOpen());
    EXPECT_FALSE (processor->isTunerEnabled());

    // From a host's own thread the change arrives through the message loop.
    testutil::callFromHostThread ([&] { processor->getParameters().getParameter (bo::ids::tunerEnabled)->setValueNotifyingHost (1.0f); });
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return e.overlays.isTunerModalOpen(); }, 1000));

    // A click on the dark background closes it and the switch goes off.
    e.overlays.tunerBackground->onClick ({ 1, 1 });
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return ! e.overlays.isTunerModalOpen(); }, 1000));
    EXPECT_FLOAT_EQ (value (bo::ids::tunerEnabled), 0.0f);
    EXPECT_FALSE (e.header.tunerButton.getToggleState());
}

TEST_F (Commands, AnEditorOpenedWhileTheTunerIsOnShowsTheTuner)
{
    testutil::setParam (processor->getParameters(), bo::ids::tunerEnabled, 1.0f);
    auto& e = openEditor();
    EXPECT_TRUE (e.overlays.isTunerModalOpen()) << "the output is muted: the tuner must show";
    EXPECT_TRUE (processor->isTunerEnabled());
}

TEST_F (Commands, RestoringAStateOrPresetSavedWithTheTunerOnLeavesTheOutputPlaying)
{
    auto source = testutil::makeProcessor (48000.0, 256);
    testutil::setParam (source->getParameters(), bo::ids::tunerEnabled, 1.0f);
    juce::MemoryBlock state, preset;
    source->getStateInformation (state);
    source->getPresetState (preset);

    for (const bool asPreset : { false, true })
    {
        SCOPED_TRACE (asPreset ? "preset" : "state");
        processor = testutil::makeProcessor (48000.0, 256);

        if (asPreset)
            ASSERT_TRUE (processor->setPresetState (preset.getData(), (int) preset.getSize()));
        else
            processor->setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_FLOAT_EQ (value (bo::ids::tunerEnabled), 0.0f);

        for (int i = 0; i < 4; ++i)
            playBlock();

        EXPECT_GT (block.getMagnitude (0, 256), 0.1f) << "muted by a restored tuner switch";
    }
}

//==================================================================================================
TEST_F (Commands, SettingsReachTheProcessorAndTheSaturator)
{
    auto& e = openEditor();
    settle();
    auto& saturator = processor->getEffectChain().getSaturator();

    for (const int index : { 3, 0, 9 })
    {
        SCOPED_TRACE (index);
        e.header.onOversamplingChanged (index);
        const auto expected = juce::jlimit (0, 4, index);
        EXPECT_EQ (processor->getOversamplingFactor(), expected);
        playBlock();
        EXPECT_EQ (saturator.getOversamplingFactor(), expected);
        EXPECT_EQ (processor->getLatencySamples(), processor->getEffectChain().getLatencySamples()) << "the reported latency follows";
    }

    e.header.onADAAChanged (false);
    EXPECT_FALSE (processor->getAntiAliasingEnabled());

    e.header.onLooperLargeIconsChanged (true);
    EXPECT_FLOAT_EQ (value (bo::ids::looper::displayLargeIcons), 1.0f);

    e.header.onDisplaySignalLevelsChanged (false);
    EXPECT_FALSE (processor->getDisplaySignalLevels());
    EXPECT_FALSE (bo::SettingsManager::getInstance().getDisplaySignalLevels());
}

TEST_F (Commands, ARightClickOnASlotWithoutAHostMenuChangesNothing)
{
    auto& e = openEditor();
    settle();
    ASSERT_EQ (e.getHostContext(), nullptr) << "no host menus outside a plug-in host";

    e.slotButtons[3].onRightClickAt ({ 10, 10 });
    e.nextSlotButton.onRightClickAt ({ 10, 10 });
    e.showHostParameterMenuForId ("noSuchParameter", { 10, 10 });
    testutil::runMessageLoopFor (20);

    EXPECT_EQ (processor->getSlotManager().getCurrentSlot(), 0);
    EXPECT_EQ (processor->getSlotManager().getTargetSlot(), -1);
    EXPECT_FLOAT_EQ (value (bo::ids::slot::snapshotSlotNext), 0.0f);
}
