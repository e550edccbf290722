#pragma once

#include "BottomSection.h"
#include "gui/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>

class BoEffectAudioProcessor;
class boCustomLookAndFeel;
class boDesktopTooltip;
class boModulationManager;

namespace bo::gui
{

class ArtBackground;
class EditorOverlays;

/** How the editor follows the processor: what the audio thread and a state load change, brought
    to the window on every tick of the editor's update timer (every 30 ms), one named step per job
    in the order tick() runs them.

    The window is reached through the pointers and hooks below, each of which may be left empty
    (that step then does nothing of it), so the steps also run without a window. Nothing here
    allocates on a tick: the visualiser's scratch copies are members sized for the largest demand.
    Message thread only; the audio thread never waits for it. */
class EditorFollowUp
{
public:
    explicit EditorFollowUp (BoEffectAudioProcessor& processorToUse);

    /** One tick: every step below, in this order. */
    void tick();

    /** A scale stored in the processor (by a state load) that the window does not show is
        applied (setUIScale); a window that does not take the size keeps the scale that fits, and
        the processor stores that one. Then storedScaleFollowed. A stored scale of 0 or less is
        ignored. */
    void followStoredScale();

    /** The slot row shows the pending slot, else the current one (recolourSlots). */
    void followSlots();

    /** The "learning..." label follows the processor's calibration; once the audio thread has
        gathered enough the label hides and the calibration is applied ("inputGain"). */
    void followInputLearning();

    /** While the tuner modal is open, its display gets the newest note reading. */
    void feedTuner();

    /** While the visualiser is on the screen and not held, it gets the newest samples of its
        demand; a waveform of the very samples it shows already is not handed over again. */
    void feedVisualiser();

    /** The parameter art gets the output level (0..1). */
    void feedArt();

    /** The desktop tooltip polls the mouse. */
    void pollTooltip();

    //==============================================================================================
    // What the follow-up reaches of the window.

    /** Holds the scale the window shows. */
    boCustomLookAndFeel* lookAndFeel = nullptr;
    /** Sets the window's scale (and size). */
    std::function<void (float scale)> setUIScale;
    /** Ran after a stored scale was applied (the window then checks that it fits the screen). */
    std::function<void()> storedScaleFollowed;
    /** Colours the slot row. */
    std::function<void()> recolourSlots;
    /** Shows or hides the header's "learning..." label. */
    std::function<void (bool visible)> showLearning;
    EditorOverlays* overlays = nullptr;
    BottomSectionPanels* panels = nullptr;
    /** The visualiser the panels feed, fed only while it is on the screen. */
    juce::Component* visualiser = nullptr;
    ArtBackground* art = nullptr;
    boDesktopTooltip* tooltip = nullptr;

    //==============================================================================================
    bool lastCalibrationRunning = false;
    std::array<float, BottomSectionPanels::maxVisualiserSamples> leftSamples {}, rightSamples {};

    // The samples last handed to the visualiser, and whether its waveform display took them.
    std::array<float, BottomSectionPanels::maxVisualiserSamples> pushedLeft {}, pushedRight {};
    int pushedCount = -1;
    bool pushedWaveform = false;

private:
    BoEffectAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorFollowUp)
};

/** Runs the modulation manager's 30 Hz refresh of the controls on screen while the editor is
    open, on the shared display clock of that period (the knobs' own clock), in place of the
    manager's own timer. */
class ModulationDisplayClock : public SharedTimer
{
public:
    void timerCallback() override;

    boModulationManager* manager = nullptr;
};

} // namespace bo::gui
