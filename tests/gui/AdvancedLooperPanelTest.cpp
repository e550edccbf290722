#include "LoopTestHelpers.h"
#include "ViewTestHelpers.h"
#include "blocks/ParameterIds.h"
#include "gui/views/AdvancedLooperComponent.h"

using bo::gui::AdvancedLooperComponent;
using bo::LoopTransportState;
using namespace testutil;

namespace aid = bo::ids::advancedLooper;

namespace
{

/** The advanced looper panel bound to a prepared processor's advanced looper, with its message
    boxes and dialogs caught. */
class AdvancedLooperPanel : public ProcessorViewTest
{
protected:
    AdvancedLooperPanel()
    {
        panel.attach (looper, tree);
        panel.setSize (625, 110);
        panel.showMessage = messages.function();
        dialogs.install (panel.dialogs);
    }

    /** Records a piece of the guitar into the active slot through the panel's record button. */
    void recordActiveSlot (int offset, int numSamples)
    {
        panel.recordButton.onClick();
        auto clip = looptest::stereoGuitar ("clean-riff.wav", offset, numSamples);
        ASSERT_GT (clip.getNumSamples(), 0);
        looptest::runInBlocks (looper, clip, 512);
        ASSERT_TRUE (triggerReset (aid::record));
        panel.recordButton.onClick();
        ASSERT_TRUE (triggerReset (aid::record));
    }

    /** Slots 1 to n (indices 0 to n - 1) recorded one after another; the last one stays active. */
    void recordSlots (int n)
    {
        for (int k = 0; k < n; ++k)
        {
            looper.selectSlot (k);
            ASSERT_EQ (looper.getActiveSlot(), k);
            recordActiveSlot (k * 30000, 24000 + 6000 * k);
        }
    }

    void clickStrip (int x)
    {
        const auto strip = panel.getSlotStripBounds();
        panel.mouseDown (mouseEvent (panel, { (float) x, (float) strip.getCentreY() }));
    }

    bo::dsp::AdvancedLooper& looper = processor.getEffectChain().getAdvancedLooper();
    AdvancedLooperComponent panel { *lnf };
};

} // namespace

// The layout at scale 1 in the bottom section's 625 x 110.
TEST_F (AdvancedLooperPanel, LayoutAtScaleOne)
{
    const std::pair<juce::Component*, juce::Rectangle<int>> rows[] = {
        { &panel.clearButton,        { 10, 3, 22, 22 } },
        { &panel.previousSlotButton, { 33, 3, 25, 22 } },
        { &panel.nextSlotButton,     { 171, 3, 25, 22 } },
        { &panel.linkButton,         { 197, 4, 20, 20 } },
        { &panel.reverseButton,      { 10, 35, 28, 22 } },
        { &panel.recordButton,       { 40, 35, 28, 22 } },
        { &panel.playButton,         { 70, 35, 28, 22 } },
        { &panel.halfSpeedButton,    { 103, 35, 28, 22 } },
        { &panel.doubleSpeedButton,  { 133, 35, 28, 22 } },
        { &panel.loadButton,         { 166, 35, 60, 22 } },
        { &panel.saveOptions,        { 231, 35, 100, 22 } },
        { &panel.sendButton,         { 333, 35, 35, 22 } },
        { &panel.timeLabel,          { 373, 35, 117, 22 } },
        { &panel.slotGainKnob,       { 495, 40, 60, 60 } },
        { &panel.mainGainKnob,       { 560, 40, 60, 60 } },
        { &panel.slotMeter,          { 550, 45, 3, 50 } },
        { &panel.waveform,           { 10, 61, 480, 45 } },
    };

    for (const auto& [component, bounds] : rows)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (panel.getSlotStripBounds(), juce::Rectangle<int> (59, 8, 111, 16));
    EXPECT_EQ (panel.getSeparatorX(), 558);
    EXPECT_EQ (panel.saveOptions.getSelectedId(), 1);
    EXPECT_EQ (panel.saveOptions.getText(), "save current");
    EXPECT_EQ (panel.mainGainKnob.parameterId, "advLoopMainGain");
    EXPECT_TRUE (panel.slotGainKnob.parameterId.isEmpty());
}

// Each transport press pulses its parameter and the looper acts once; the slot arrows move the
// active slot by one, wrapping between the first slot and the first empty one.
TEST_F (AdvancedLooperPanel, TransportAndSlotPresses)
{
    recordSlots (2);                                       // slots 0 and 1; slot 1 active
    ASSERT_EQ (looper.getActiveSlot(), 1);

    struct Row { boTextButton* button; const char* id; int activeSlot; LoopTransportState state; int speed; };
    const Row rows[] = {
        { &panel.nextSlotButton,     aid::slotNext,    2, LoopTransportState::stopped,  2 },   // the first empty slot
        { &panel.nextSlotButton,     aid::slotNext,    0, LoopTransportState::stopped,  2 },   // wraps
        { &panel.previousSlotButton, aid::slotPrev,    2, LoopTransportState::stopped,  2 },
        { &panel.previousSlotButton, aid::slotPrev,    1, LoopTransportState::stopped,  2 },
        { &panel.playButton,         aid::play,        1, LoopTransportState::playing,  2 },
        { &panel.reverseButton,      aid::reverse,     1, LoopTransportState::reversed, 2 },
        { &panel.doubleSpeedButton,  aid::doubleSpeed, 1, LoopTransportState::reversed, 3 },
        { &panel.halfSpeedButton,    aid::halfSpeed,   1, LoopTransportState::reversed, 2 },
        { &panel.reverseButton,      aid::reverse,     1, LoopTransportState::stopped,  2 },
    };

    for (const auto& row : rows)
    {
        row.button->onClick();
        row.button->onClick(); // still at 1: no second edge
        EXPECT_EQ (triggerValue (tree, row.id), 1.0f) << row.id;
        EXPECT_EQ (looper.getActiveSlot(), row.activeSlot) << row.id;
        EXPECT_EQ (looper.getSlot (1).transportState.load(), row.state) << row.id;
        EXPECT_EQ ((int) looper.getSlot (1).speed.load(), row.speed) << row.id;
        EXPECT_TRUE (triggerReset (row.id)) << row.id;
    }

    // The host menu of a slot arrow.
    juce::String menuId;
    panel.setParameterMenuCallback ([&] (juce::RangedAudioParameter* p, juce::Point<int>) { menuId = p->paramID; });
    panel.nextSlotButton.mouseDown (mouseEvent (panel.nextSlotButton, { 3.0f, 3.0f }, mods::altLeft));
    EXPECT_EQ (menuId, "advLoopSlotNext");
    EXPECT_EQ (looper.getActiveSlot(), 1);
}

// The rings: a click selects the slot under it (the looper refuses slots past the first empty
// one); a click 1 or 2 px left of the first ring still selects the first slot.
TEST_F (AdvancedLooperPanel, SlotRingHitTest)
{
    recordSlots (1);                                       // slot 0 only; slot 1 is the first empty
    const auto strip = panel.getSlotStripBounds();
    const auto step = 16 + 3;

    clickStrip (strip.getX() + step + 8);
    EXPECT_EQ (looper.getActiveSlot(), 1);

    clickStrip (strip.getX() + 2 * step + 8);
    EXPECT_EQ (looper.getActiveSlot(), 1) << "the third ring while the second slot is empty";

    for (const auto dx : { -1, -2 })
    {
        looper.selectSlot (1);
        clickStrip (strip.getX() + dx);
        EXPECT_EQ (looper.getActiveSlot(), 0) << dx;
    }

    looper.selectSlot (1);
    clickStrip (strip.getX() - 3);
    EXPECT_EQ (looper.getActiveSlot(), 1) << "outside the strip";

    panel.mouseMove (mouseEvent (panel, { (float) strip.getX() + 4.0f, (float) strip.getCentreY() }, mods::none));
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    panel.mouseMove (mouseEvent (panel, { 300.0f, 90.0f }, mods::none));
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

// A change of the active slot re-binds the Slot knob to that slot's gain within one tick.
TEST_F (AdvancedLooperPanel, SlotKnobFollowsTheActiveSlot)
{
    recordSlots (2);
    setParam (tree, aid::gain (0), -12.0f);
    setParam (tree, aid::gain (1), 6.0f);

    panel.timerCallback();
    EXPECT_NEAR (panel.slotGainKnob.getValue(), 6.0, 1.0e-3);

    clickStrip (panel.getSlotStripBounds().getX() + 4);
    ASSERT_EQ (looper.getActiveSlot(), 0);
    panel.timerCallback();
    EXPECT_NEAR (panel.slotGainKnob.getValue(), -12.0, 1.0e-3);

    // Turning the knob now writes the first slot's gain.
    panel.slotGainKnob.setValue (-3.0, juce::sendNotificationSync);
    EXPECT_NEAR (tree.getRawParameterValue (aid::gain (0))->load(), -3.0f, 1.0e-3f);
    EXPECT_NEAR (tree.getRawParameterValue (aid::gain (1))->load(), 6.0f, 1.0e-3f);
}

// Save current, save all and save all mixed: the texts of every outcome; "save current" keeps the
// slot active when it was chosen, "save all" writes only the recorded slots.
TEST_F (AdvancedLooperPanel, SaveHandlersTextsAndFiles)
{
    struct Expected { const char* title; const char* text; };
    const auto expectLast = [this] (Expected e, juce::MessageBoxIconType icon)
    {
        EXPECT_EQ (messages.last().title, e.title);
        EXPECT_EQ (messages.last().text, e.text);
        EXPECT_EQ (messages.last().icon, icon);
    };
    using Icon = juce::MessageBoxIconType;

    panel.saveCurrentSlot();
    expectLast ({ "No Recording", "Active slot has no recorded audio." }, Icon::WarningIcon);
    panel.saveAllSlots();
    expectLast ({ "No Recordings", "No slots contain recorded audio." }, Icon::WarningIcon);
    panel.saveAllMixed();
    expectLast ({ "No Recordings", "No slots contain recorded audio." }, Icon::WarningIcon);
    EXPECT_TRUE (dialogs.requests.empty());

    // Only the second and the fifth slot hold audio: "save all" writes exactly slot_2.wav and
    // slot_5.wav.
    const auto clip = temp.file ("clip.wav");
    ASSERT_TRUE (audiofiles::writeFile (clip, audiofiles::makeSignal (2, 20000)));
    ASSERT_TRUE (looper.loadFileIntoSlot (1, clip));
    ASSERT_TRUE (looper.loadFileIntoSlot (4, clip));

    const auto out = temp.folder.getChildFile ("all");
    ASSERT_TRUE (out.createDirectory());
    panel.saveOptions.setSelectedId (2, juce::dontSendNotification);
    panel.saveOptions.onChange();
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Save All Slots - Choose Directory");
    EXPECT_EQ (dialogs.requests[0].patterns, "");
    EXPECT_EQ (dialogs.requests[0].flags, bo::gui::AudioFileDialogs::openFolder);
    dialogs.choose (out);
    expectLast ({ "Success", "All slots saved successfully." }, Icon::InfoIcon);

    juce::StringArray written;
    for (const auto& f : out.findChildFiles (juce::File::findFiles, false))
        written.add (f.getFileName());

    written.sort (false);
    EXPECT_EQ (written.joinIntoString (" "), "slot_2.wav slot_5.wav");
    EXPECT_EQ (bo::SettingsManager::getInstance().getLastAudioDirectory(), out.getFullPathName()) << "the chosen folder itself";

    panel.saveAllSlotsTo (temp.file ("missing-folder"));
    expectLast ({ "Save Failed", "Could not save slots." }, Icon::WarningIcon);

    // Save current saves the slot active when the save was chosen, whatever is active afterwards.
    ASSERT_TRUE (looper.loadFileIntoSlot (0, clip));
    looper.selectSlot (1);
    ASSERT_EQ (looper.getActiveSlot(), 1);
    panel.saveOptions.setSelectedId (1, juce::dontSendNotification);
    panel.saveOptions.onChange();
    EXPECT_EQ (dialogs.requests.back().title, "Save Current Slot");
    EXPECT_EQ (dialogs.requests.back().patterns, "*.wav");
    EXPECT_EQ (dialogs.requests.back().flags, bo::gui::AudioFileDialogs::saveFile);
    EXPECT_EQ (dialogs.requests.back().proposedName, "slot_2.wav");
    looper.selectSlot (0);
    dialogs.choose (temp.file ("current"));
    expectLast ({ "Success", "Slot 2 saved successfully." }, Icon::InfoIcon);
    EXPECT_EQ (readAudioFile (temp.file ("current.wav")).getNumSamples(), 20000);

    // Save all mixed.
    panel.saveOptions.setSelectedId (3, juce::dontSendNotification);
    panel.saveOptions.onChange();
    EXPECT_EQ (dialogs.requests.back().title, "Save All Mixed");
    EXPECT_EQ (dialogs.requests.back().proposedName, "mix.wav");
    dialogs.choose (temp.file ("mix.aiff"));
    expectLast ({ "Success", "Mixed audio saved successfully." }, Icon::InfoIcon);
    EXPECT_TRUE (temp.file ("mix.wav").existsAsFile());
    panel.saveAllMixedTo (temp.file ("nowhere").getChildFile ("mix.wav"));
    expectLast ({ "Save Failed", "Could not save mixed audio." }, Icon::WarningIcon);

    panel.saveSlotTo (1, temp.file ("nowhere").getChildFile ("x.wav"));
    expectLast ({ "Save Failed", "Could not save recording." }, Icon::WarningIcon);
}

// Load: the message names the slot active when the file arrived.
TEST_F (AdvancedLooperPanel, LoadNamesTheSlotActiveWhenTheFileArrives)
{
    recordSlots (2);
    const auto clip = temp.file ("clip.wav");
    ASSERT_TRUE (audiofiles::writeFile (clip, audiofiles::makeSignal (2, 10000)));

    panel.loadIntoActiveSlot();
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Load Audio File");
    EXPECT_EQ (dialogs.requests[0].patterns, "*.wav;*.mp3;*.aif;*.aiff;*.flac");
    looper.selectSlot (0);
    dialogs.choose (clip);
    EXPECT_EQ (messages.last().title, "Success");
    EXPECT_EQ (messages.last().text, "Audio file loaded into slot 1.");
    EXPECT_EQ (looper.getSlot (0).loopLength.load(), 10000);

    panel.loadIntoActiveSlotFrom (temp.file ("missing.wav"));
    EXPECT_EQ (messages.last().title, "Load Failed");
    EXPECT_EQ (messages.last().text, "Could not load audio file.");
}

// Send, clear, the slot meter, and the timer's mirror of the active slot.
TEST_F (AdvancedLooperPanel, SendClearMeterAndTimer)
{
    recordSlots (3);                                       // slot 2 active
    panel.sendButton.onClick();
    EXPECT_TRUE (looper.isSlotSentToInput (2));
    panel.timerCallback();
    EXPECT_EQ (panel.sendButton.findColour (juce::TextButton::buttonColourId), lnf->fillColour);
    panel.sendButton.onClick();
    EXPECT_FALSE (looper.isSlotSentToInput (2));

    panel.recordButton.onClick();
    auto more = looptest::stereoGuitar ("clean-riff.wav", 0, 50000);
    looptest::runInBlocks (looper, more, 512);
    panel.timerCallback();
    EXPECT_EQ (panel.timeLabel.getText(), "REC 0:01");
    EXPECT_EQ (panel.recordButton.findColour (juce::TextButton::buttonColourId), juce::Colours::red);
    EXPECT_EQ (panel.getLooperState(), 1);
    EXPECT_TRUE (panel.waveform.getDisplayState().isRecording);

    // The meter shows only with the signal-level display on.
    auto& settings = bo::SettingsManager::getInstance();
    settings.setDisplaySignalLevels (false);
    panel.timerCallback();
    EXPECT_FALSE (panel.slotMeter.isVisible());
    settings.setDisplaySignalLevels (true);
    looper.slotPeaks[2] = 0.5f;
    panel.timerCallback();
    EXPECT_TRUE (panel.slotMeter.isVisible());
    EXPECT_NEAR (panel.slotMeter.getLevelDb(), 20.0f * std::log10 (0.5f), 1.0e-3f);

    panel.clearAllSlots();
    EXPECT_EQ (looper.getActiveSlot(), 0);
    EXPECT_FALSE (looper.hasAnyRecording());
    EXPECT_EQ (panel.getLooperState(), 0);
}

// The rings and the waveform of a running session: slot 1 playing, slot 2 reversed, slot 3 held,
// slot 2 active.
TEST_F (AdvancedLooperPanel, SnapshotWithRunningSlots)
{
    recordSlots (3);
    looper.selectSlot (0);
    panel.playButton.onClick();
    ASSERT_TRUE (triggerReset (aid::play));
    looper.selectSlot (1);
    panel.reverseButton.onClick();
    ASSERT_TRUE (triggerReset (aid::reverse));
    looptest::playSilence (looper, 9000, 512);

    panel.timerCallback();
    paint (panel);
    panel.timerCallback();
    const auto image = snapshot (panel, "advanced-looper-panel");

    // Centre of the active slot's disc is filled; an empty slot shows only its track ring.
    const auto strip = panel.getSlotStripBounds();
    const auto centre = [&] (int slot) { return juce::Point<int> (strip.getX() + slot * 19 + 8, strip.getCentreY()); };
    EXPECT_TRUE (closeTo (image.getPixelAt (centre (1).x, centre (1).y), lnf->fillColour));
    EXPECT_TRUE (closeTo (image.getPixelAt (centre (2).x - 6, centre (2).y), lnf->randomizableColour)) << "held slot: full ring";
    EXPECT_TRUE (closeTo (image.getPixelAt (centre (4).x - 6, centre (4).y), lnf->sliderTrackColour)) << "empty slot: track ring";
    EXPECT_TRUE (panel.waveform.getDisplayState().isReversed);
}

// The strip is repainted only when a ring would look different: an idle looper costs nothing per
// tick, a playing slot moves its arc every tick, and selecting, stopping or recording shows once.
TEST_F (AdvancedLooperPanel, StripRepaintsOnlyWhenTheRingsChange)
{
    panel.stopTimer(); // the helpers run the message loop: only the test's calls refresh
    panel.timerCallback();
    EXPECT_FALSE (panel.refreshSlotStrip()) << "empty slots, nothing moves";

    recordSlots (2);                                       // slots 0 and 1 hold audio; slot 1 active
    EXPECT_TRUE (panel.refreshSlotStrip());

    for (int tick = 0; tick < 3; ++tick)
    {
        panel.timerCallback();
        EXPECT_FALSE (panel.refreshSlotStrip()) << "still rings, tick " << tick;
    }

    looper.selectSlot (0);
    EXPECT_TRUE (panel.refreshSlotStrip()) << "another active slot";

    panel.playButton.onClick();
    ASSERT_TRUE (triggerReset (aid::play));

    for (int tick = 0; tick < 3; ++tick)
    {
        looptest::playSilence (looper, 2048, 512);
        EXPECT_TRUE (panel.refreshSlotStrip()) << "a playing slot's arc moves, tick " << tick;
    }

    panel.playButton.onClick();
    ASSERT_TRUE (triggerReset (aid::play));
    looptest::playSilence (looper, 2048, 512);
    ASSERT_EQ (looper.getSlot (0).transportState.load(), LoopTransportState::stopped);
    EXPECT_TRUE (panel.refreshSlotStrip()) << "stopping shows the full ring again";
    looptest::playSilence (looper, 2048, 512);
    EXPECT_FALSE (panel.refreshSlotStrip());

    panel.clearAllSlots();
    EXPECT_TRUE (panel.refreshSlotStrip()) << "emptied slots lose their rings";
}
