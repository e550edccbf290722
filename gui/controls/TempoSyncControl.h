#pragma once

#include "boRandomizableSlider.h"
#include "gui/SvgIconButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <functional>
#include <optional>

class boCustomLookAndFeel;

namespace bo
{

/** A left and a right LFO rate (flanger, phaser, tremolo) or delay time (delay), set freely or as
    note values at the host tempo. Two knobs side by side with two small toggles between them: a
    link toggle, with which a user's change of one side is copied to the other, and a tempo-sync
    toggle, which swaps the rate (time) knobs for note-value knobs.

    While synced, each change of a note value writes the rate or time that the note gives at the
    tempo of that moment into the rate (time) parameter, so every consumer of that parameter sees a
    value consistent with the note; a later tempo change alone does not rewrite it. Switching sync
    on picks the nearest note for the current rates (times); switching it off sets the rates
    (times) from the notes.

    The note values are the one shared list (blocks/NoteValues.h). The four knobs are public so
    the owning panel gives them ids, defaults, tags and the lock map like any other knob. */
class TempoSyncControl : public juce::Component
{
public:
    enum Mode { Rate = 0, DelayTime = 1 };

    TempoSyncControl (boCustomLookAndFeel& lookAndFeel, Mode mode);
    ~TempoSyncControl() override;

    boRandomizableSlider leftRateSlider, rightRateSlider, leftNoteSlider, rightNoteSlider;
    gui::SvgIconButton linkButton, tempoSyncButton;

    /** Binds everything: leftPrefix + "Rate" (or "Time" in DelayTime mode) and + "NoteValue" for
        each side, the tempo-sync toggle to tempoSyncId and, when linkId is not empty, the link
        toggle to linkId. bpmGetter answers the owning effect's current tempo. A second call
        replaces every attachment. Ids the tree does not know leave their knob or toggle unbound. */
    void attach (juce::AudioProcessorValueTreeState& parameters, const juce::String& leftPrefix, const juce::String& rightPrefix,
                 const juce::String& tempoSyncId, std::function<double()> bpmGetter, const juce::String& linkId);

    /** The range rates computed from note values are limited to when sync is switched off (0.1 to
        10 Hz unless set). */
    void setRateRange (float minHz, float maxHz) noexcept { minRate = minHz; maxRate = maxHz; }

    /** Size to give the control: two knobs and the gap between them, at the look and feel's scale. */
    static juce::Rectangle<int> getPreferredBounds (const boCustomLookAndFeel& lookAndFeel);

    /** The rate (time) knobs back to their parameters' defaults; note knobs and toggles stay. */
    void resetToDefaults();

    /** A knob with the id attach bound it to (empty before attach). */
    struct BoundKnob { boRandomizableSlider* knob; juce::String parameterId; };

    /** Left rate (time), right rate (time), left note, right note. */
    std::array<BoundKnob, 4> getBoundKnobs();

    /** The ids of the four knobs, in that order (empty before attach). */
    juce::StringArray getKnobIds() const { return { leftRateId, rightRateId, leftNoteId, rightNoteId }; }

    /** Every id attach bound: the four knobs', the tempo sync's and the link's (when given). */
    juce::StringArray getBoundIds() const;

    /** The shared note-value names, index 0 ("4/1") to 15 ("1/32"). */
    static const juce::StringArray& getNoteValueNames();

    /** Index of the note value nearest to the cycles per beat (ties to the lower index, NaN gives "1/4"). */
    static int nearestNoteValueIndex (double cyclesPerBeat);

    bool isTempoSynced() const noexcept { return tempoSync; }
    bool isLinked() const noexcept { return linked; }
    Mode getMode() const noexcept { return mode; }

    /** Whether the user is acting on a control right now (dragging it, the mouse over it or one
        of its children, or keyboard focus in it): only such changes are copied to the other side,
        never those from automation or from the copy itself. Replaceable as a test seam. */
    std::function<bool (const juce::Component&)> isUserActingOn = [] (const juce::Component& c)
    {
        return c.isMouseOver (true) || c.isMouseButtonDown (true) || c.hasKeyboardFocus (true);
    };

    void resized() override;

private:
    void setUpKnob (boRandomizableSlider& knob, const juce::String& suffix, const juce::String& name, const juce::String& tooltip);
    void installNoteNames();
    void updateVisibility();
    void tempoSyncChanged();
    void linkChanged();
    void rateChanged (boRandomizableSlider& changed, boRandomizableSlider& other);
    void noteChanged (boRandomizableSlider& changed, boRandomizableSlider& other, const juce::String& rateId);
    void copyIfUserActs (boRandomizableSlider& changed, boRandomizableSlider& other);

    /** The tempo from the getter, when there is a tree and the tempo is usable (finite, above 0). */
    std::optional<double> currentTempo() const;

    /** Rate in Hz or time in ms of a note index at a tempo. */
    double valueForNote (int noteIndex, double bpm) const;

    /** Writes the rate (time) the side's note gives at the current tempo into its parameter. */
    void setRateParameterFromNote (const boRandomizableSlider& noteKnob, const juce::String& rateId);
    void writeParameter (const juce::String& id, float value, bool limitToParameterRange);

    const Mode mode;
    boCustomLookAndFeel& lookAndFeel;
    std::unique_ptr<juce::SliderParameterAttachment> leftRateAttachment, rightRateAttachment, leftNoteAttachment, rightNoteAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> tempoSyncAttachment, linkAttachment;
    bool linked, tempoSync = false, propagating = false, attaching = false;
    std::function<double()> bpmGetter;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::String leftRateId, rightRateId, leftNoteId, rightNoteId, syncId, linkParameterId;
    float minRate = 0.1f, maxRate = 10.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoSyncControl)
};

} // namespace bo
