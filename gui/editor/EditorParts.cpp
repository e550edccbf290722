#include "EditorParts.h"

#include "gui/art/ParameterArtComponent.h"
#include "gui/art/ThemeEditorComponent.h"
#include "gui/boCustomLookAndFeel.h"

namespace bo::gui
{

PanelPlaceholder::PanelPlaceholder (boCustomLookAndFeel& lookAndFeelToUse, const juce::String& title)
    : lookAndFeel (lookAndFeelToUse)
{
    setName (title);
    setOpaque (false);
}

void PanelPlaceholder::paint (juce::Graphics& g)
{
    const auto s = lookAndFeel.uiScale;
    const auto bounds = getLocalBounds();

    g.setColour (lookAndFeel.groupBkgColour);
    g.fillRect (bounds);
    g.setColour (lookAndFeel.outlineColour);
    g.drawRect (bounds, (int) juce::jmax (1.0f, lookAndFeel.borderThickness * s));

    g.setColour (lookAndFeel.textColour);
    g.setFont (lookAndFeel.getScaledFont());
    g.drawText (getName(), bounds.reduced ((int) (8.0f * s), (int) (4.0f * s)), juce::Justification::topLeft, true);
}

int BottomSectionPanels::samplesWanted (const VisualiserDemand& demand) noexcept
{
    const auto wanted = demand.displayMode == 0 ? demand.waveformLength * (demand.waveformSync ? 3 : 1) : demand.fftLength;
    return juce::jlimit (0, maxVisualiserSamples, wanted);
}

//==================================================================================================
namespace
{
    class TunerPlaceholder : public TunerDisplay
    {
    public:
        explicit TunerPlaceholder (boCustomLookAndFeel& lookAndFeelToUse) : place (lookAndFeelToUse, "tuner")
        {
            addAndMakeVisible (place);
        }

        void setResult (const bo::dsp::NoteReading& reading) override   { lastReading = reading; }
        void resized() override                                          { place.setBounds (getLocalBounds()); }

        bo::dsp::NoteReading lastReading;

    private:
        PanelPlaceholder place;
    };

    class PlaceholderBottomPanels : public BottomSectionPanels
    {
    public:
        explicit PlaceholderBottomPanels (boCustomLookAndFeel& lookAndFeel)
            : simpleLooper (lookAndFeel, "looper"),
              advancedLooper (lookAndFeel, "advanced looper"),
              limiter (lookAndFeel, "limiter"),
              visualiser (lookAndFeel, "visualiser")
        {
        }

        juce::Component& getSimpleLooper() override            { return simpleLooper; }
        juce::Component& getAdvancedLooper() override          { return advancedLooper; }
        RandomizableEffectComponent& getLimiter() override     { return limiter; }
        juce::Component& getVisualiser() override              { return visualiser; }

        void attach (BoEffectAudioProcessor&) override {}
        int getLooperState (bool) const override                { return 0; }
        void applyThemeColours() override {}
        void setLooperParameterMenuCallback (gestures::ParameterMenuCallback) override {}

        // An empty place shows no signal: it holds, so no samples are copied for it.
        VisualiserDemand getVisualiserDemand() const override   { VisualiserDemand d; d.hold = true; return d; }
        void setVisualiserSampleRate (float) override {}
        void pushVisualiserSamples (const float*, const float*, int) override {}
        void setVisualiserMaximiseCallback (std::function<void()>) override {}

    private:
        PanelPlaceholder simpleLooper, advancedLooper, limiter, visualiser;
    };
}

namespace
{
    /** The flow-line art behind the tab area. It takes the clicks that reach the empty ground
        between the panels (seed points); while hidden it costs nothing. */
    class FlowArtBackground : public ArtBackground
    {
    public:
        explicit FlowArtBackground (boCustomLookAndFeel& lookAndFeelToUse) : art (lookAndFeelToUse)
        {
            setOpaque (false);
            setInterceptsMouseClicks (false, true);
            addAndMakeVisible (art);
        }

        void attachToProcessor (juce::AudioProcessorValueTreeState& tree) override          { art.attachToProcessor (tree); }
        void setExclusionAreas (const std::vector<juce::Rectangle<int>>& areas) override   { art.setExclusionAreas (areas); }
        void setSignalLevel (float level) override                                         { art.setSignalLevel (level); }
        void stopTimers() override                                                         { art.stopTimer(); }
        void resized() override                                                            { art.setBounds (getLocalBounds()); }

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
    themeEditor->onThemeChanged = std::move (onApplied);
    themeEditor->onThemeDirectoryChosen = std::move (onFolderChosen);
    return themeEditor;
}

std::unique_ptr<TunerDisplay> createTunerDisplay (boCustomLookAndFeel& lookAndFeel)
{
    return std::make_unique<TunerPlaceholder> (lookAndFeel);
}

std::unique_ptr<BottomSectionPanels> createBottomSectionPanels (boCustomLookAndFeel& lookAndFeel)
{
    return std::make_unique<PlaceholderBottomPanels> (lookAndFeel);
}

} // namespace bo::gui
