#pragma once

#include "dsp/PitchDetector.h"
#include "gui/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class boCustomLookAndFeel;
class BoEffectAudioProcessor;

namespace bo::gui
{

/** The tuner's face, shown in a modal card while the tuner is on: the note with its octave, the
    frequency, a needle over +-50 cents, the deviation as text and a verdict ("IN TUNE", "SHARP",
    "FLAT", "TOO SHARP", "TOO FLAT").

    The editor's update timer hands it the processor's latest reading (setResult, or
    updateFromProcessor which copies it under the processor's tuner lock). Its own 30 Hz timer
    smooths the cents: each tick moves the shown cents 30 % of the way to the reading's, so the
    needle glides; an invalid reading shows "Play a note..." and restarts the smoothing from 0.
    Message thread only. */
class TunerComponent : public juce::Component,
                       public SharedTimer
{
public:
    using NoteReading = bo::dsp::NoteReading;

    explicit TunerComponent (boCustomLookAndFeel& editorLookAndFeel);
    ~TunerComponent() override;

    /** Stores the reading for the next tick; nothing else. */
    void setResult (const NoteReading& reading);

    /** setResult with the processor's latest reading. */
    void updateFromProcessor (BoEffectAudioProcessor& processor);

    const NoteReading& getDisplayedReading() const noexcept { return displayed; }
    float getSmoothedCents() const noexcept { return smoothedCents; }

    /** What the card shows for the displayed reading (empty texts for boxes left empty). */
    juce::String getNoteText() const;
    juce::String getFrequencyText() const;
    juce::String getCentsText() const;
    juce::String getVerdictText() const;
    juce::Colour getStateColour() const;

    /** The verdict for a deviation: below 5 cents in tune, below 15 sharp or flat, else too sharp
        or too flat (5.0 itself is not in tune). */
    static juce::String verdictFor (float cents);

    /** The boxes of the card, from the top; each row takes only what is left of the height. */
    struct Layout
    {
        juce::Rectangle<int> noteBox, frequencyBox, meterBox, centsBox, statusBox;
    };

    Layout getLayout() const;

    /** The needle's x for the displayed cents (held at +-50) in a meter box. */
    static float needleX (juce::Rectangle<int> meterBox, float cents);

    /** One smoothing step (the 30 Hz timer's work); repaints when what is shown changed. */
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    void paintNeedle (juce::Graphics&, juce::Rectangle<int> meterBox, juce::Colour state) const;

    boCustomLookAndFeel& lnf;
    NoteReading pending, displayed;
    float smoothedCents = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerComponent)
};

} // namespace bo::gui
