/*
 * Converts a left and a right rate or delay time to and from note values at the host tempo. attach
 * stores the ids and the tempo getter, then binds knobs and toggles to the tree; after that a knob
 * change lands in rateChanged or noteChanged and a toggle click in tempoSyncChanged or
 * linkChanged. The flags tempoSync, linked, attaching and propagating decide which of these
 * handlers act. Knob values set directly by this class notify asynchronously, so the handlers they
 * trigger run after the method that set them has returned.
 */
#include "TempoSyncControl.h"

#include "blocks/NoteValues.h"
#include "gui/boCustomLookAndFeel.h"

#include <cmath>

namespace bo
{

namespace
{
    // Limits for the delay times computed as sync is switched on or off; a note change made while
    // synced is held only to the parameter's own range.
    constexpr double minTimeMs = 1.0, maxTimeMs = 5000.0;

    int noteIndexOf (const juce::Slider& noteKnob)
    {
        return juce::jlimit (0, NoteValues::count - 1, (int) noteKnob.getValue());
    }

    struct Layout { int knob, gap, button; };

    Layout layoutFor (const boCustomLookAndFeel& lnf)
    {
        const auto s = lnf.uiScale;
        return { (int) (s * lnf.knobSize), (int) (10.0f * s), (int) (20.0f * s) };
    }
}

// Delay times start linked and rates unlinked, until a link parameter or a click changes that.
TempoSyncControl::TempoSyncControl (boCustomLookAndFeel& lnf, Mode modeToUse)
    : mode (modeToUse), lookAndFeel (lnf), linked (modeToUse == DelayTime)
{
    const auto rate = mode == Rate;
    setUpKnob (leftRateSlider, rate ? " Hz" : " ms", rate ? "L Rate" : "L Time", rate ? "Left channel LFO rate" : "Left channel delay time");
    setUpKnob (rightRateSlider, rate ? " Hz" : " ms", rate ? "R Rate" : "R Time", rate ? "Right channel LFO rate" : "Right channel delay time");
    setUpKnob (leftNoteSlider, {}, "L Note", "Left channel note value - syncs to DAW tempo");
    setUpKnob (rightNoteSlider, {}, "R Note", "Right channel note value - syncs to DAW tempo");

    for (auto* note : { &leftNoteSlider, &rightNoteSlider })
    {
        note->setRange (0.0, NoteValues::count - 1, 1.0);
        note->setVisible (false);
    }

    installNoteNames();

    linkButton.setTooltip (rate ? "Link/unlink left and right rates" : "Link/unlink left and right delay times");
    tempoSyncButton.setTooltip (rate ? "Enable tempo sync - LFO rate syncs to DAW tempo" : "Enable tempo sync - delay time syncs to DAW tempo");
    linkButton.setIcon (gui::Icon::link);
    tempoSyncButton.setIcon (gui::Icon::tempoSync);

    for (auto* button : { &linkButton, &tempoSyncButton })
    {
        // JUCE flips the toggle state before onClick runs, so tempoSyncChanged and linkChanged
        // read the new state from the button.
        button->setClickingTogglesState (true);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setSize (20, 20);
        button->normalColour = lnf.textColour;
        button->hoverColour = lnf.randomizableColour;
        button->toggledColour = lnf.fillColour;
        button->flipWhenToggled = false;
        addAndMakeVisible (button);
    }

    linkButton.setToggleState (linked, juce::dontSendNotification);

    leftRateSlider.onValueChange = [this] { rateChanged (leftRateSlider, rightRateSlider); };
    rightRateSlider.onValueChange = [this] { rateChanged (rightRateSlider, leftRateSlider); };
    leftNoteSlider.onValueChange = [this] { noteChanged (leftNoteSlider, rightNoteSlider, leftRateId); };
    rightNoteSlider.onValueChange = [this] { noteChanged (rightNoteSlider, leftNoteSlider, rightRateId); };
    tempoSyncButton.onClick = [this] { tempoSyncChanged(); };
    linkButton.onClick = [this] { linkChanged(); };
}

TempoSyncControl::~TempoSyncControl()
{
    // The attachments listen to the knobs and toggles: they go first.
    leftRateAttachment.reset();
    rightRateAttachment.reset();
    leftNoteAttachment.reset();
    rightNoteAttachment.reset();
    tempoSyncAttachment.reset();
    linkAttachment.reset();
}

void TempoSyncControl::setUpKnob (boRandomizableSlider& knob, const juce::String& suffix, const juce::String& name, const juce::String& tooltip)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextValueSuffix (suffix);
    knob.setName (name);
    knob.setTooltip (tooltip);
    addAndMakeVisible (knob);
}

void TempoSyncControl::installNoteNames()
{
    // A slider attachment replaces a knob's text function with its parameter's: put the names back.
    for (auto* note : { &leftNoteSlider, &rightNoteSlider })
    {
        // The knob's value is a note index, limited here to the name list. Assigning a text
        // function does not refresh the text already shown, hence updateText.
        note->textFromValueFunction = [] (double value) { return NoteValues::name (juce::jlimit (0, NoteValues::count - 1, (int) value)); };
        note->updateText();
    }
}

std::array<TempoSyncControl::BoundKnob, 4> TempoSyncControl::getBoundKnobs()
{
    return { { { &leftRateSlider, leftRateId }, { &rightRateSlider, rightRateId },
               { &leftNoteSlider, leftNoteId }, { &rightNoteSlider, rightNoteId } } };
}

juce::StringArray TempoSyncControl::getBoundIds() const
{
    // Ids are listed even if the tree does not know them. Only empty ones are dropped, so the list
    // is empty before attach and lacks the link when no linkId was given.
    juce::StringArray ids { leftRateId, rightRateId, leftNoteId, rightNoteId, syncId, linkParameterId };
    ids.removeEmptyStrings();
    return ids;
}

const juce::StringArray& TempoSyncControl::getNoteValueNames()
{
    return NoteValues::names();
}

int TempoSyncControl::nearestNoteValueIndex (double cyclesPerBeat)
{
    return NoteValues::nearestIndex (cyclesPerBeat);
}

juce::Rectangle<int> TempoSyncControl::getPreferredBounds (const boCustomLookAndFeel& lnf)
{
    const auto l = layoutFor (lnf);
    return { 0, 0, 2 * l.knob + l.gap, l.knob };
}

void TempoSyncControl::resized()
{
    const auto l = layoutFor (lookAndFeel);
    // The buttons are wider than the gap and overlap both knobs: at scale 1 the gap is 10 and a
    // button 20, so buttonX lies 5 left of the first knob's right edge. They were added after the
    // knobs and so stay in front of them.
    const auto buttonX = l.knob + (l.gap - l.button) / 2;
    leftRateSlider.setBounds (0, 0, l.knob, l.knob);
    leftNoteSlider.setBounds (0, 0, l.knob, l.knob);
    linkButton.setBounds (buttonX, 0, l.button, l.button);
    tempoSyncButton.setBounds (buttonX, l.button - (int) (-2.0f * lookAndFeel.uiScale), l.button, l.button);
    rightRateSlider.setBounds (l.knob + l.gap, 0, l.knob, l.knob);
    rightNoteSlider.setBounds (l.knob + l.gap, 0, l.knob, l.knob);
}

//==================================================================================================
void TempoSyncControl::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& leftPrefix, const juce::String& rightPrefix,
                               const juce::String& tempoSyncId, std::function<double()> getter, const juce::String& linkId)
{
    // While this is set, the stored values that the attachments push into the knobs are neither
    // copied to the other side nor turned into new rates.
    const juce::ScopedValueSetter<bool> attachingNow (attaching, true);
    // The tree, the getter and the ids must be in place before the toggles are bound, because the
    // tempo-sync handler can run inside this method and uses them all.
    parameters = &tree;
    bpmGetter = std::move (getter);

    const juce::String rateSuffix = mode == DelayTime ? "Time" : "Rate";
    leftRateId = leftPrefix + rateSuffix;
    rightRateId = rightPrefix + rateSuffix;
    leftNoteId = leftPrefix + "NoteValue";
    rightNoteId = rightPrefix + "NoteValue";
    syncId = tempoSyncId;
    linkParameterId = linkId;

    const auto attachKnob = [&tree] (std::unique_ptr<juce::SliderParameterAttachment>& attachment, juce::Slider& knob, const juce::String& id)
    {
        // The old attachment goes first: were it still listening, the new one's initial update
        // would be written into the old parameter too. With an unknown id the knob then stays
        // unbound.
        attachment.reset();

        if (auto* parameter = tree.getParameter (id))
            attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, knob);
    };

    // The knobs are bound before the tempo-sync toggle, because switching sync on reads the rate
    // knobs, which must hold the stored values by then.
    attachKnob (leftRateAttachment, leftRateSlider, leftRateId);
    attachKnob (rightRateAttachment, rightRateSlider, rightRateId);
    attachKnob (leftNoteAttachment, leftNoteSlider, leftNoteId);
    attachKnob (rightNoteAttachment, rightNoteSlider, rightNoteId);
    installNoteNames();

    // The attachment's first update clicks the toggle when the stored value is on, which runs the
    // tempo-sync handler now (converting the current rates or times to notes).
    tempoSyncAttachment.reset();

    if (auto* syncParameter = tree.getParameter (tempoSyncId))
    {
        tempoSyncAttachment = std::make_unique<juce::ButtonParameterAttachment> (*syncParameter, tempoSyncButton);
        // A toggle that already shows the stored state sends no click, so the flag and the visible
        // knobs are set from the parameter here in either case.
        tempoSync = syncParameter->getValue() > 0.5f;
        updateVisibility();
    }

    linkAttachment.reset();

    if (linkId.isNotEmpty())
    {
        if (auto* linkParameter = tree.getParameter (linkId))
        {
            linkAttachment = std::make_unique<juce::ButtonParameterAttachment> (*linkParameter, linkButton);
            linked = linkParameter->getValue() > 0.5f;
        }

        linkButton.setToggleState (linked, juce::dontSendNotification);
    }
}

void TempoSyncControl::resetToDefaults()
{
    if (parameters == nullptr)
        return;

    // Only the knobs are set; their attachments write the parameters when the asynchronous
    // notification arrives.
    for (auto [knob, id] : { std::pair { &leftRateSlider, &leftRateId }, std::pair { &rightRateSlider, &rightRateId } })
        if (auto* parameter = parameters->getParameter (*id))
            knob->setValue (parameter->convertFrom0to1 (parameter->getDefaultValue()), juce::sendNotificationAsync);
}

//==================================================================================================
std::optional<double> TempoSyncControl::currentTempo() const
{
    if (! bpmGetter || parameters == nullptr)
        return {};

    // A host that reports no usable tempo (0 or less, or not a number) leaves the values alone
    // instead of writing the ends of their ranges.
    const auto bpm = bpmGetter();

    if (! std::isfinite (bpm) || bpm <= 0.0)
        return {};

    return bpm;
}

double TempoSyncControl::valueForNote (int noteIndex, double bpm) const
{
    return mode == DelayTime ? NoteValues::timeMs (noteIndex, bpm) : NoteValues::rateHz (noteIndex, bpm);
}

void TempoSyncControl::writeParameter (const juce::String& id, float value, bool limitToParameterRange)
{
    auto* parameter = parameters != nullptr ? parameters->getParameter (id) : nullptr;

    if (parameter == nullptr)
        return;

    if (limitToParameterRange)
    {
        const auto& range = parameter->getNormalisableRange();
        value = range.start > value ? range.start : juce::jmin (range.end, value);
    }

    // setValueNotifyingHost takes a normalised 0 to 1 value, while value is in Hz or milliseconds.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void TempoSyncControl::setRateParameterFromNote (const boRandomizableSlider& noteKnob, const juce::String& rateId)
{
    if (const auto bpm = currentTempo())
        writeParameter (rateId, (float) valueForNote (noteIndexOf (noteKnob), *bpm), true);
}

void TempoSyncControl::updateVisibility()
{
    leftRateSlider.setVisible (! tempoSync);
    rightRateSlider.setVisible (! tempoSync);
    leftNoteSlider.setVisible (tempoSync);
    rightNoteSlider.setVisible (tempoSync);
}

void TempoSyncControl::tempoSyncChanged()
{
    const auto wasSynced = tempoSync;
    tempoSync = tempoSyncButton.getToggleState();

    // Values are converted only on a real change of state with a usable tempo. Without a tempo the
    // knobs still swap below, each keeping its value.
    if (const auto bpm = currentTempo(); bpm && wasSynced != tempoSync)
    {
        const std::pair<boRandomizableSlider*, boRandomizableSlider*> sides[] = { { &leftRateSlider, &leftNoteSlider },
                                                                                 { &rightRateSlider, &rightNoteSlider } };

        if (! tempoSync)
        {
            // Off: the rates (times) the notes give, limited to the conversion range.
            for (auto [rateKnob, noteKnob] : sides)
            {
                const auto value = valueForNote (noteIndexOf (*noteKnob), *bpm);
                // With the default rate range, 12 Hz becomes 10 and 0.05 Hz becomes 0.1; a delay
                // of 8000 ms becomes 5000.
                const auto limited = mode == DelayTime ? juce::jlimit (minTimeMs, maxTimeMs, value)
                                                       : ((double) minRate > value ? (double) minRate : juce::jmin ((double) maxRate, value));
                rateKnob->setValue (limited, juce::sendNotificationAsync);
            }
        }
        else
        {
            // On: the nearest note to each rate (time).
            int indices[2] {};

            for (int side = 0; side < 2; ++side)
            {
                const auto current = sides[side].first->getValue();
                // Both modes reduce to cycles per beat. At 120 bpm a beat lasts 500 ms, so a 250
                // ms delay gives 500 / 250 = 2, and a 4 Hz rate gives 4 * 60 / 120 = 2 as well,
                // which picks the same note.
                const auto cyclesPerBeat = mode == DelayTime ? (60000.0 / *bpm) / current : current * 60.0 / *bpm;
                indices[side] = NoteValues::nearestIndex (cyclesPerBeat);
                sides[side].second->setValue (indices[side], juce::sendNotificationAsync);
            }

            // Times are written at once; rates follow through the note knobs' own handlers.
            if (mode == DelayTime)
            {
                writeParameter (leftRateId, (float) juce::jlimit (minTimeMs, maxTimeMs, NoteValues::timeMs (indices[0], *bpm)), true);
                writeParameter (rightRateId, (float) juce::jlimit (minTimeMs, maxTimeMs, NoteValues::timeMs (indices[1], *bpm)), true);
            }
        }
    }

    updateVisibility();
}

void TempoSyncControl::linkChanged()
{
    linked = linkButton.getToggleState();

    // Only the user's own click copies the left side over; a host switching the link does not.
    if (! linked || attaching || ! isUserActingOn (linkButton))
        return;

    // Only the pair in use is copied. For notes, the right knob's own handler then writes the
    // right rate or time parameter.
    if (tempoSync)
        rightNoteSlider.setValue (leftNoteSlider.getValue(), juce::sendNotificationAsync);
    else
        rightRateSlider.setValue (leftRateSlider.getValue(), juce::sendNotificationAsync);
}

void TempoSyncControl::copyIfUserActs (boRandomizableSlider& changed, boRandomizableSlider& other)
{
    // Copying is limited to the user's own changes so that automation can move the two sides
    // independently even while they are linked.
    if (! linked || propagating || attaching || ! isUserActingOn (changed))
        return;

    // The copy notifies asynchronously; its own handler then finds the user not acting on the
    // other knob and does not copy back.
    const juce::ScopedValueSetter<bool> guard (propagating, true);
    other.setValue (changed.getValue(), juce::sendNotificationAsync);
}

void TempoSyncControl::rateChanged (boRandomizableSlider& changed, boRandomizableSlider& other)
{
    // While synced, the hidden rate knobs still move as the notes write their parameters; those
    // changes must not be copied across.
    if (! tempoSync)
        copyIfUserActs (changed, other);
}

void TempoSyncControl::noteChanged (boRandomizableSlider& changed, boRandomizableSlider& other, const juce::String& rateId)
{
    // This runs for automated note changes too, not just the user's. The attaching test keeps a
    // stored rate or time from being overwritten when a note knob receives its stored value. The
    // other side is not written here: if the note is copied below, that knob's own notification
    // brings it through this method with its own rateId.
    if (tempoSync && ! attaching)
        setRateParameterFromNote (changed, rateId);

    if (tempoSync)
        copyIfUserActs (changed, other);
}

} // namespace bo
