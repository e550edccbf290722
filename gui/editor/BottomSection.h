#pragma once

#include "EditorParts.h"
#include "gui/SharedTimer.h"
#include "gui/SvgIconButton.h"
#include "gui/controls/boLevelMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class BoEffectAudioProcessor;
class boCustomLookAndFeel;

namespace bo::dsp
{
class Looper;
class AdvancedLooper;
}

namespace bo::gui
{

/** The strip along the bottom of the editor (250 design units high): the looper panel (simple or
    advanced, as the process-wide looper mode says) and the output limiter panel side by side, in
    the order of "looperLimiterSwapped" (the order of the two stages in the audio path, flipped by
    the small swap button between them), two thin meters on the looper panel showing the looper's
    input and output peaks, and the signal visualiser below, which can be expanded over the whole
    section.

    It installs the process-wide looper-mode callback (the most recently built section receives the
    changes; any section clears it when destroyed) and runs a 30 Hz meter timer from construction.
    Until bindProcessor the panels are not shown and layout does nothing. Message thread only. */
class BottomSection : public juce::Component,
                      public SharedTimer
{
public:
    /** With the editor's parts (createBottomSectionPanels). */
    explicit BottomSection (boCustomLookAndFeel* lookAndFeelToUse);

    /** With the given parts (tests use stand-ins). */
    BottomSection (boCustomLookAndFeel* lookAndFeelToUse, std::unique_ptr<BottomSectionPanels> parts);

    ~BottomSection() override;

    /** Adds and binds the panels (once; later calls do nothing). */
    void bindProcessor (BoEffectAudioProcessor& processor);

    /** Stores the host parameter menu; once bound, the looper panels get a copy. */
    void setParameterMenuCallback (gestures::ParameterMenuCallback callback);

    /** The limiter panel's own randomise / reset, once bound. */
    void randomiseLimiter();
    void resetLimiter();

    /** The swap button's action: flips "looperLimiterSwapped" and lays out again. */
    void swapClicked();

    /** Shows the looper panel of the process-wide looper mode and lays out again. */
    void looperModeChanged();

    /** The visualiser's maximise action: the visualiser fills the section, or no longer does. */
    void toggleVisualiserExpanded();

    BottomSectionPanels& getPanels() noexcept { return *panels; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    void timerCallback() override;

    //==============================================================================================
    boCustomLookAndFeel* lookAndFeel = nullptr;
    bool bound = false;
    bool visualiserExpanded = false;
    gestures::ParameterMenuCallback onParameterMenu;

private:
    std::unique_ptr<BottomSectionPanels> panels;

public:
    juce::Component& simpleLooper;
    juce::Component& advancedLooper;
    RandomizableEffectComponent& limiterPanel;
    juce::Component& visualiser;
    SvgIconButton swapButton;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    bo::boLevelMeter inputMeter, outputMeter;
    bo::dsp::Looper* looperEngine = nullptr;
    bo::dsp::AdvancedLooper* advancedLooperEngine = nullptr;

private:
    bool isSwapped() const;
    bool isAdvancedMode() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomSection)
};

} // namespace bo::gui
