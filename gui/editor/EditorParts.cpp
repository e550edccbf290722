/*
 * Joins the editor's abstract part interfaces to the concrete components. Small adapter classes
 * hold those components as plain members and forward calls to them, and each factory function
 * hands its part out through a base-class pointer, so callers never see the concrete types. The
 * looper and limiter panels reach the processor only through attach(), while the visualiser is
 * never bound to it. Its data path is a round trip instead: its settings are read as a demand,
 * samplesWanted() turns that demand into a sample count, and the samples come back through
 * pushVisualiserSamples().
 */
#include "EditorParts.h"

#include "core/BoEffectAudioProcessor.h"
#include "gui/art/ParameterArtComponent.h"
#include "gui/art/ThemeEditorComponent.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/panels/LimiterComponent.h"
#include "gui/views/AdvancedLooperComponent.h"
#include "gui/views/LooperComponent.h"
#include "gui/views/TunerComponent.h"
#include "gui/views/VisualizerComponent.h"

namespace bo::gui
{

// Looks only at the mode, the lengths and the sync flag. The hold flag does not lower the result,
// so a caller that must not feed a frozen display has to test it separately.
int BottomSectionPanels::samplesWanted (const VisualiserDemand& demand) noexcept
{
    // Only mode 0 uses the waveform settings. A length of 2048 gives 2048 samples, or 6144 with
    // sync on; in any other mode the FFT length counts and sync is ignored.
    const auto wanted = demand.displayMode == 0 ? demand.waveformLength * (demand.waveformSync ? 3 : 1) : demand.fftLength;
    // A synced waveform of 8192 would ask for 24576 samples and is cut to 16384; a negative length
    // becomes 0.
    return juce::jlimit (0, maxVisualiserSamples, wanted);
}

//==================================================================================================
namespace
{
    /** The tuner's face in the editor's tuner modal. */
    class TunerView : public TunerDisplay
    {
    public:
        explicit TunerView (boCustomLookAndFeel& lookAndFeelToUse) : tuner (lookAndFeelToUse)
        {
            // Adding a child does not pass ownership to JUCE: the tuner is a member and lives
            // exactly as long as this view.
            addAndMakeVisible (tuner);
        }

        void setResult (const bo::dsp::NoteReading& reading) override   { tuner.setResult (reading); }
        void resized() override                                          { tuner.setBounds (getLocalBounds()); }

    private:
        TunerComponent tuner;
    };

    /** The looper panels (simple and advanced), the limiter panel and the visualiser. */
    class EditorBottomPanels : public BottomSectionPanels
    {
    public:
        explicit EditorBottomPanels (boCustomLookAndFeel& lookAndFeel)
            : simpleLooper (lookAndFeel),
              advancedLooper (lookAndFeel),
              limiter (lookAndFeel),
              visualiser (lookAndFeel)
        {
        }

        juce::Component& getSimpleLooper() override            { return simpleLooper; }
        juce::Component& getAdvancedLooper() override          { return advancedLooper; }
        RandomizableEffectComponent& getLimiter() override     { return limiter; }
        juce::Component& getVisualiser() override              { return visualiser; }

        // The visualiser is left out here because it gets its samples pushed in and needs no link
        // to the effect chain.
        void attach (BoEffectAudioProcessor& processor) override
        {
            auto& chain = processor.getEffectChain();
            simpleLooper.attach (chain.getLooper(), processor.getParameters());
            advancedLooper.attach (chain.getAdvancedLooper(), processor.getParameters());
            limiter.attach (chain.getLimiter(), processor.getParameters());
        }

        int getLooperState (bool advanced) const override
        {
            return advanced ? advancedLooper.getLooperState() : simpleLooper.getLooperState();
        }

        // Reaches the two looper panels only; the limiter and the visualiser get no call from
        // here.
        void applyThemeColours() override
        {
            simpleLooper.applyThemeColours();
            advancedLooper.applyThemeColours();
        }

        /** The loopers' transport buttons name their parameter; the host menu is looked up by id. */
        void setLooperParameterMenuCallback (gestures::ParameterMenuCallback callback) override
        {
            // Stays empty when the given callback is empty, so both panels then receive an empty
            // callback instead of a wrapper that would call an empty function.
            TransportMenuCallback byParameter;

            // The wrapper captures the callback by value, so it does not depend on the argument,
            // which is gone once this method returns.
            if (callback != nullptr)
                byParameter = [callback] (juce::RangedAudioParameter* parameter, juce::Point<int> at)
                {
                    // The id is read from the parameter itself, so a control without one opens no
                    // menu.
                    if (parameter != nullptr)
                        callback (parameter->getParameterID(), at);
                };

            simpleLooper.setParameterMenuCallback (byParameter);
            advancedLooper.setParameterMenuCallback (byParameter);
        }

        // Builds a fresh copy from the visualiser on each call. Nothing is cached, so a changed
        // mode, length or pause shows up at the next call, and an older copy does not follow it.
        VisualiserDemand getVisualiserDemand() const override
        {
            VisualiserDemand demand;
            demand.displayMode = visualiser.getMode();
            demand.waveformLength = visualiser.getWaveformLength();
            demand.waveformSync = visualiser.isSyncOn();
            demand.fftLength = visualiser.getFFTSize();
            demand.hold = visualiser.isPaused();
            return demand;
        }

        void setVisualiserSampleRate (float sampleRate) override                                  { visualiser.setSampleRate (sampleRate); }
        void pushVisualiserSamples (const float* left, const float* right, int numSamples) override { visualiser.pushSamples (left, right, numSamples); }
        // There is a single slot: a later call replaces the earlier callback.
        void setVisualiserMaximiseCallback (std::function<void()> callback) override              { visualiser.onMaximiseToggled = std::move (callback); }

    private:
        // Both looper panels exist for the whole life of this object, whichever one is on screen.
        // The getters hand out references to these members, so those references must not be used
        // after this object is deleted.
        LooperComponent simpleLooper;
        AdvancedLooperComponent advancedLooper;
        LimiterComponent limiter;
        VisualizerComponent visualiser;
    };
}

namespace
{
    /** The flow-line art behind the tab area. It takes the clicks that reach the empty ground
        between the panels (seed points); hidden, it stops its timer and its worker sleeps. */
    class FlowArtBackground : public ArtBackground
    {
    public:
        explicit FlowArtBackground (boCustomLookAndFeel& lookAndFeelToUse) : art (lookAndFeelToUse)
        {
            setOpaque (false);
            // The first argument makes this component itself ignore clicks, the second still lets
            // its child receive them. With both false the art would get no clicks at all.
            setInterceptsMouseClicks (false, true);
            addAndMakeVisible (art);
        }

        void attachToProcessor (juce::AudioProcessorValueTreeState& tree) override          { art.attachToProcessor (tree); }
        void setExclusionAreas (const std::vector<juce::Rectangle<int>>& areas) override   { art.setExclusionAreas (areas); }
        void setSignalLevel (float level) override                                         { art.setSignalLevel (level); }
        void stopTimers() override                                                         { art.stopTimer(); }
        void resized() override                                                            { art.setBounds (getLocalBounds()); }

        // The art runs its timer and worker only while it is itself visible: it follows this place.
        void visibilityChanged() override                                                  { art.setVisible (isVisible()); }

    private:
        ParameterArtComponent art;
    };
}

std::unique_ptr<ArtBackground> createArtBackground (boCustomLookAndFeel& lookAndFeel)
{
    return std::make_unique<FlowArtBackground> (lookAndFeel);
}

std::unique_ptr<juce::Component> createThemeEditorContent (boCustomLookAndFeel& lookAndFeel, std::function<void()> onApplied,
                                                           std::function<void (const juce::String&)> onFolderChosen)
{
    auto themeEditor = std::make_unique<ThemeEditorComponent> (lookAndFeel);
    // Both callbacks are set before the editor is returned as a plain Component, since that type
    // no longer gives access to them.
    themeEditor->onThemeChanged = std::move (onApplied);
    themeEditor->onThemeDirectoryChosen = std::move (onFolderChosen);
    return themeEditor;
}

std::unique_ptr<TunerDisplay> createTunerDisplay (boCustomLookAndFeel& lookAndFeel)
{
    return std::make_unique<TunerView> (lookAndFeel);
}

// The result is not itself a component: the caller has to place the single panels it returns.
// Deleting it deletes all four, and a JUCE component leaves its parent when it is destroyed.
std::unique_ptr<BottomSectionPanels> createBottomSectionPanels (boCustomLookAndFeel& lookAndFeel)
{
    return std::make_unique<EditorBottomPanels> (lookAndFeel);
}

} // namespace bo::gui
