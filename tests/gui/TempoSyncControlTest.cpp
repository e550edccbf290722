#include "ControlTestHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "gui/controls/TempoSyncControl.h"

using namespace testutil;
using bo::TempoSyncControl;

namespace
{

/** Cycles per beat of the note values, written out here so the tables below check the control
    against the numbers, not against its own table. */
constexpr double cyclesPerBeat[] = { 0.0625, 0.125, 0.25, 0.333, 0.5, 0.667, 0.75, 1.0,
                                     1.333, 1.5, 2.0, 2.667, 3.0, 4.0, 6.0, 8.0 };

class TempoSyncControlTest : public GuiTest
{
protected:
    float value (const juce::String& id)
    {
        auto* p = processor.getParameters().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void set (const juce::String& id, float v)
    {
        auto* p = processor.getParameters().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    /** The control in a mode, attached like the flanger panel (rate) or the delay panel (time). */
    std::unique_ptr<TempoSyncControl> make (TempoSyncControl::Mode mode)
    {
        auto control = std::make_unique<TempoSyncControl> (*lnf, mode);
        control->setSize (TempoSyncControl::getPreferredBounds (*lnf).getWidth(), 60);

        if (mode == TempoSyncControl::Rate)
            control->attach (processor.getParameters(), "flangerLeft", "flangerRight", "flangerTempoSync", [this] { return bpm; }, "flangerRateLinked");
        else
            control->attach (processor.getParameters(), "delayLeft", "delayRight", "delayTempoSync", [this] { return bpm; }, "delayTimeLinked");

        return control;
    }

    /** Switches sync as a click does (the parameter follows through the attachment). */
    static void switchSync (TempoSyncControl& control, bool on)
    {
        control.tempoSyncButton.setToggleState (on, juce::sendNotificationSync);
        runMessageLoopFor (20);
    }

    BoEffectAudioProcessor processor;
    double bpm = 120.0;
};

} // namespace

// Layout in design units at scale 1 and 0.5: two knobs with the two toggles between them.
TEST_F (TempoSyncControlTest, Layout)
{
    struct Row { float scale; juce::Rectangle<int> left, link, sync, right, preferred; };
    const Row rows[] = {
        { 1.0f, { 0, 0, 60, 60 }, { 55, 0, 20, 20 }, { 55, 22, 20, 20 }, { 70, 0, 60, 60 }, { 0, 0, 130, 60 } },
        { 0.5f, { 0, 0, 30, 30 }, { 28, 0, 10, 10 }, { 28, 11, 10, 10 }, { 35, 0, 30, 30 }, { 0, 0, 65, 30 } },
    };

    for (const auto& row : rows)
    {
        lnf->uiScale = row.scale;
        TempoSyncControl control (*lnf, TempoSyncControl::Rate);
        control.setBounds (TempoSyncControl::getPreferredBounds (*lnf));

        EXPECT_EQ (TempoSyncControl::getPreferredBounds (*lnf), row.preferred);
        EXPECT_EQ (control.leftRateSlider.getBounds(), row.left);
        EXPECT_EQ (control.leftNoteSlider.getBounds(), row.left);
        EXPECT_EQ (control.linkButton.getBounds(), row.link);
        EXPECT_EQ (control.tempoSyncButton.getBounds(), row.sync);
        EXPECT_EQ (control.rightRateSlider.getBounds(), row.right);
        EXPECT_EQ (control.rightNoteSlider.getBounds(), row.right);
    }

    lnf->uiScale = 1.0f;
}

// Construction: texts by mode, note knobs hidden, the link on only in time mode.
TEST_F (TempoSyncControlTest, ConstructionByMode)
{
    TempoSyncControl rate (*lnf, TempoSyncControl::Rate), time (*lnf, TempoSyncControl::DelayTime);

    EXPECT_EQ (rate.leftRateSlider.getName(), "L Rate");
    EXPECT_EQ (rate.rightRateSlider.getTextValueSuffix(), " Hz");
    EXPECT_EQ (time.leftRateSlider.getName(), "L Time");
    EXPECT_EQ (time.rightRateSlider.getTooltip(), "Right channel delay time");
    EXPECT_EQ (rate.linkButton.getTooltip(), "Link/unlink left and right rates");
    EXPECT_EQ (time.tempoSyncButton.getTooltip(), "Enable tempo sync - delay time syncs to DAW tempo");
    EXPECT_FALSE (rate.leftNoteSlider.isVisible());
    EXPECT_TRUE (rate.leftRateSlider.isVisible());
    EXPECT_FALSE (rate.isLinked());
    EXPECT_TRUE (time.isLinked());
    EXPECT_TRUE (time.linkButton.getToggleState());

    rate.leftNoteSlider.setValue (9.0);
    EXPECT_EQ (rate.leftNoteSlider.getTextFromValue (9.0), "1/4T");
    EXPECT_EQ (TempoSyncControl::getNoteValueNames()[15], "1/32");
    EXPECT_EQ (TempoSyncControl::nearestNoteValueIndex (5.0), 13);
}

// While synced, choosing a note writes the rate (Hz) or time (ms) it gives at the tempo, limited to
// the parameter's range: every note value at 60, 120 and 200 BPM.
TEST_F (TempoSyncControlTest, ConversionTablesAt60120And200Bpm)
{
    for (auto mode : { TempoSyncControl::Rate, TempoSyncControl::DelayTime })
    {
        auto control = make (mode);
        switchSync (*control, true);
        ASSERT_TRUE (control->isTempoSynced());

        const juce::String rateId = mode == TempoSyncControl::Rate ? "flangerLeftRate" : "delayLeftTime";

        for (auto tempo : { 60.0, 120.0, 200.0 })
        {
            bpm = tempo;

            for (int note = 0; note < 16; ++note)
            {
                control->leftNoteSlider.setValue (note, juce::sendNotificationSync);

                const auto exact = mode == TempoSyncControl::Rate ? juce::jlimit (0.1, 10.0, tempo / 60.0 * cyclesPerBeat[note])
                                                                  : juce::jlimit (1.0, 5000.0, 60000.0 / tempo / cyclesPerBeat[note]);
                // The parameter keeps the value on its own steps (rates in 0.01 Hz).
                const auto expected = processor.getParameters().getParameter (rateId)->getNormalisableRange().snapToLegalValue ((float) exact);
                EXPECT_NEAR (value (rateId), expected, 1.0e-4 * expected)
                    << (mode == TempoSyncControl::Rate ? "rate" : "time") << " at " << tempo << " BPM, note " << TempoSyncControl::getNoteValueNames()[note];
            }
        }
    }
}

// Switching sync on finds the nearest notes (and, in time mode, writes the times at once);
// switching it off sets the rates (times) from the notes, limited to the conversion range.
TEST_F (TempoSyncControlTest, SwitchingSyncConvertsBothWays)
{
    auto rate = make (TempoSyncControl::Rate);
    set ("flangerLeftRate", 2.0f);
    set ("flangerRightRate", 3.0f);
    runMessageLoopFor (20);
    bpm = 120.0;
    switchSync (*rate, true);
    EXPECT_EQ (rate->leftNoteSlider.getValue(), 7.0) << "2 Hz at 120 BPM is 1/4";
    EXPECT_EQ (rate->rightNoteSlider.getValue(), 9.0) << "3 Hz at 120 BPM is 1/4T";
    EXPECT_TRUE (rate->leftNoteSlider.isVisible());
    EXPECT_FALSE (rate->leftRateSlider.isVisible());
    EXPECT_NEAR (value ("flangerRightRate"), 3.0f, 1.0e-3f) << "the rate follows the note knob's handler";

    rate->leftNoteSlider.setValue (15.0, juce::sendNotificationSync);
    bpm = 200.0;
    rate->setRateRange (0.1f, 10.0f);
    switchSync (*rate, false);
    EXPECT_NEAR (value ("flangerLeftRate"), 10.0f, 1.0e-3f) << "1/32 at 200 BPM is 26.7 Hz, limited to 10";
    EXPECT_TRUE (rate->leftRateSlider.isVisible());

    auto time = make (TempoSyncControl::DelayTime);
    set ("delayLeftTime", 500.0f);
    set ("delayRightTime", 375.0f);
    runMessageLoopFor (20);
    bpm = 120.0;
    time->tempoSyncButton.setToggleState (true, juce::sendNotificationSync); // no message loop yet
    EXPECT_NEAR (value ("delayLeftTime"), 500.0f, 1.0e-2f) << "1/4";
    EXPECT_NEAR (value ("delayRightTime"), 60000.0f / 120.0f / 1.333f, 1.0e-2f) << "375 ms is nearest to 1/8D";
    runMessageLoopFor (20);
    EXPECT_EQ (time->rightNoteSlider.getValue(), 8.0);

    time->leftNoteSlider.setValue (0.0, juce::sendNotificationSync);
    bpm = 60.0;
    switchSync (*time, false);
    EXPECT_NEAR (value ("delayLeftTime"), 5000.0f, 1.0e-2f) << "4/1 at 60 BPM is 16 s, limited to 5000 ms";
}

// The link copies only what the user does: the user's click on the link copies left to right, a
// host switching the link does not; host automation of the left rate does not move the right rate,
// the user's drag does.
TEST_F (TempoSyncControlTest, LinkCopiesOnlyTheUsersOwnChanges)
{
    auto control = make (TempoSyncControl::Rate);
    const juce::Component* userOn = nullptr;
    control->isUserActingOn = [&] (const juce::Component& c) { return &c == userOn; };

    set ("flangerLeftRate", 4.0f);
    set ("flangerRightRate", 1.0f);
    runMessageLoopFor (20);

    set ("flangerRateLinked", 1.0f); // the host
    runMessageLoopFor (20);
    EXPECT_TRUE (control->isLinked());
    EXPECT_NEAR (value ("flangerRightRate"), 1.0f, 1.0e-4f);

    control->linkButton.setToggleState (false, juce::sendNotificationSync);
    userOn = &control->linkButton; // the user's click
    control->linkButton.setToggleState (true, juce::sendNotificationSync);
    runMessageLoopFor (20);
    EXPECT_NEAR (value ("flangerRightRate"), 4.0f, 1.0e-4f);
    EXPECT_NEAR (value ("flangerRateLinked"), 1.0f, 1.0e-4f) << "the click reaches the link parameter";

    userOn = nullptr;
    set ("flangerLeftRate", 6.0f); // automation while the pointer is elsewhere
    runMessageLoopFor (20);
    EXPECT_NEAR (value ("flangerRightRate"), 4.0f, 1.0e-4f);

    userOn = &control->leftRateSlider; // the user drags the left knob
    control->leftRateSlider.setValue (7.0, juce::sendNotificationSync);
    runMessageLoopFor (20);
    EXPECT_NEAR (value ("flangerRightRate"), 7.0f, 1.0e-4f);
    EXPECT_NEAR (value ("flangerLeftRate"), 7.0f, 1.0e-4f) << "the copy does not copy back";
}

// Attaching to a stored sync shows the note knobs; no usable tempo (or none at all) only switches
// the knobs, without writing ends of ranges; a reset restores the rate knobs only.
TEST_F (TempoSyncControlTest, AttachNoTempoAndReset)
{
    set ("flangerTempoSync", 1.0f);
    set ("flangerLeftRate", 3.0f);
    auto control = make (TempoSyncControl::Rate);
    EXPECT_TRUE (control->isTempoSynced());
    EXPECT_TRUE (control->leftNoteSlider.isVisible());
    EXPECT_FALSE (control->rightRateSlider.isVisible());

    bpm = 0.0;
    control->leftNoteSlider.setValue (15.0, juce::sendNotificationSync);
    switchSync (*control, false);
    EXPECT_NEAR (value ("flangerLeftRate"), 3.0f, 1.0e-4f) << "a tempo of 0 converts nothing";
    EXPECT_TRUE (control->leftRateSlider.isVisible());

    control->leftNoteSlider.setValue (3.0, juce::dontSendNotification);
    control->resetToDefaults();
    runMessageLoopFor (20);
    EXPECT_NEAR (value ("flangerLeftRate"), 1.0f, 1.0e-4f);
    EXPECT_EQ (control->leftNoteSlider.getValue(), 3.0) << "note knobs are left as they are";

    TempoSyncControl unattached (*lnf, TempoSyncControl::Rate);
    unattached.resetToDefaults();
    unattached.tempoSyncButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (unattached.leftNoteSlider.isVisible()) << "without a tree the toggle only switches the knobs";
}

// Pictures of both modes, free and synced.
TEST_F (TempoSyncControlTest, Snapshots)
{
    auto rate = make (TempoSyncControl::Rate);
    auto time = make (TempoSyncControl::DelayTime);
    auto synced = std::make_unique<TempoSyncControl> (*lnf, TempoSyncControl::Rate);
    synced->attach (processor.getParameters(), "phaserLeft", "phaserRight", "phaserTempoSync", [this] { return bpm; }, "phaserRateLinked");
    switchSync (*synced, true);
    EXPECT_FALSE (time->isTempoSynced());

    for (auto* control : { rate.get(), time.get(), synced.get() })
    {
        control->setLookAndFeel (lnf.get());
        control->setSize (130, 80);

        for (auto* knob : { &control->leftRateSlider, &control->rightRateSlider, &control->leftNoteSlider, &control->rightNoteSlider })
        {
            knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 20);
            knob->setSize (60, 80);
        }
    }

    snapshotRow ({ rate.get(), time.get(), synced.get() }, lnf->groupBkgColour, "TempoSyncControl-rate-time-synced");

    for (auto* control : { rate.get(), time.get(), synced.get() })
        control->setLookAndFeel (nullptr);
}
