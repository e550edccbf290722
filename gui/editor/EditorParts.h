#pragma once

#include "dsp/PitchDetector.h"
#include "gui/controls/ControlGestures.h"
#include "gui/bindings/RandomizableEffectComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

class BoEffectAudioProcessor;
class boCustomLookAndFeel;

/** The editor shell's view of the parts other folders build: the tuner display, the two looper
    panels, the limiter panel, the visualiser, the background art and the theme editor. The shell
    places, binds and feeds them only through these interfaces; the factory functions below make
    the parts the editor uses (EditorParts.cpp), which is the one place to change when a part is
    replaced. Message thread only. */
namespace bo::gui
{

/** The display in the editor's tuner modal; the update timer hands it each new reading. */
class TunerDisplay : public juce::Component
{
public:
    virtual void setResult (const bo::dsp::NoteReading& reading) = 0;
};

std::unique_ptr<TunerDisplay> createTunerDisplay (boCustomLookAndFeel& lookAndFeel);

/** The panels of the bottom section: simple and advanced looper, limiter and visualiser. */
class BottomSectionPanels
{
public:
    virtual ~BottomSectionPanels() = default;

    virtual juce::Component& getSimpleLooper() = 0;
    virtual juce::Component& getAdvancedLooper() = 0;
    virtual RandomizableEffectComponent& getLimiter() = 0;
    virtual juce::Component& getVisualiser() = 0;

    /** Binds the looper panels to the processor's loopers and the limiter panel to its limiter,
        each with the parameter tree. */
    virtual void attach (BoEffectAudioProcessor& processor) = 0;

    /** The transport state (0 stopped, 1 recording, 2 playing, 3 reversed) the simple or the
        advanced looper panel shows; 0 while not bound. */
    virtual int getLooperState (bool advanced) const = 0;

    /** The looper panels re-read their colours after a theme change. */
    virtual void applyThemeColours() = 0;

    /** The host parameter menu for the looper panels' controls. */
    virtual void setLooperParameterMenuCallback (gestures::ParameterMenuCallback callback) = 0;

    /** What the visualiser asks of the update timer. */
    struct VisualiserDemand
    {
        int displayMode = 0;          // 0 waveform, other values spectrum displays
        int waveformLength = 2048;    // samples shown by the waveform
        bool waveformSync = false;    // the waveform looks for a trigger: three windows are needed
        int fftLength = 16384;        // samples the spectrum displays analyse
        bool hold = false;            // the display is frozen: no new samples
    };

    /** The newest samples the demand asks for: the waveform's length (three times that while it
        syncs) or the analysis length, at most maxVisualiserSamples. */
    static int samplesWanted (const VisualiserDemand& demand) noexcept;
    static constexpr int maxVisualiserSamples = 16384;

    virtual VisualiserDemand getVisualiserDemand() const = 0;
    virtual void setVisualiserSampleRate (float sampleRate) = 0;
    virtual void pushVisualiserSamples (const float* left, const float* right, int numSamples) = 0;

    /** Called after the visualiser's maximise button toggled. */
    virtual void setVisualiserMaximiseCallback (std::function<void()> callback) = 0;
};

std::unique_ptr<BottomSectionPanels> createBottomSectionPanels (boCustomLookAndFeel& lookAndFeel);

/** The generative background behind the tab area. */
class ArtBackground : public juce::Component
{
public:
    /** Binds it to the parameter tree and starts its animation. */
    virtual void attachToProcessor (juce::AudioProcessorValueTreeState& tree) = 0;

    /** The areas it must not draw over, in its own coordinates. */
    virtual void setExclusionAreas (const std::vector<juce::Rectangle<int>>& areas) = 0;

    /** The output level, 0..1 (written by the update timer). */
    virtual void setSignalLevel (float level) = 0;

    /** Stops its timers (the editor's destructor, before anything is deleted). */
    virtual void stopTimers() = 0;
};

std::unique_ptr<ArtBackground> createArtBackground (boCustomLookAndFeel& lookAndFeel);

/** The content of the theme editor window (450 x 810 design units): onApplied runs after it applied
    a theme, onFolderChosen with the folder of a theme file the user saved or loaded. */
std::unique_ptr<juce::Component> createThemeEditorContent (boCustomLookAndFeel& lookAndFeel,
                                                           std::function<void()> onApplied,
                                                           std::function<void (const juce::String&)> onFolderChosen);

} // namespace bo::gui
