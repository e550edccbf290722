#include "EditorParts.h"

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
        explicit TunerPlaceholder (boCustomLookAndFeel& lookAndFeel) : place (lookAndFeel, "tuner")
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

        VisualiserDemand getVisualiserDemand() const override   { return {}; }
        void setVisualiserSampleRate (float) override {}
        void pushVisualiserSamples (const float*, const float*, int) override {}
        void setVisualiserMaximiseCallback (std::function<void()>) override {}

    private:
        PanelPlaceholder simpleLooper, advancedLooper, limiter, visualiser;
    };
}

namespace
{
    class ArtPlaceholder : public ArtBackground
    {
    public:
        ArtPlaceholder()
        {
            setOpaque (false);
            setInterceptsMouseClicks (false, false);
        }

        void attachToProcessor (juce::AudioProcessorValueTreeState&) override {}
        void setExclusionAreas (const std::vector<juce::Rectangle<int>>& areas) override  { exclusionAreas = areas; }
        void setSignalLevel (float level) override                                        { signalLevel = level; }
        void stopTimers() override {}

        std::vector<juce::Rectangle<int>> exclusionAreas;
        float signalLevel = 0.0f;
    };
}

std::unique_ptr<ArtBackground> createArtBackground (boCustomLookAndFeel&)
{
    return std::make_unique<ArtPlaceholder>();
}

std::unique_ptr<juce::Component> createThemeEditorContent (boCustomLookAndFeel& lookAndFeel, std::function<void()>,
                                                           std::function<void (const juce::String&)>)
{
    return std::make_unique<PanelPlaceholder> (lookAndFeel, "theme editor");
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
