#pragma once

#include "PanelControls.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/bindings/RandomizableEffectComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>

namespace bo::gui::pitchshift
{

/** The settings of the pitch shifter's five-voice spectral engine ("Signalsmith"): analysis block
    and interval sizes, split computation, tonality limit and the formant controls. It lies on the
    pitch shifter's advanced panel, which shows it while that algorithm is chosen, and draws
    nothing itself. Its controls carry {"global", "pitchshifter", "pitchshifter-advanced"}. */
class SignalsmithPanel : public juce::Component
{
public:
    explicit SignalsmithPanel (boCustomLookAndFeel& lookAndFeel);
    ~SignalsmithPanel() override;

    /** Binds the seven controls to prefix + their suffixes, replacing earlier attachments. */
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

    /** With a lock map, a registry and a tree: ids, defaults, tags and registration of every
        control, and the knobs' text boxes (int (70 s) x int (20 s)). Otherwise nothing. */
    void setRandomization (ParameterRandomizableStore* store, RandomizableMap* lockMap, RandomizationRegistry* registry,
                           juce::AudioProcessorValueTreeState* tree, const juce::String& prefix);

    /** Copies the function into each of the seven controls. */
    void setParameterMenuCallback (gestures::ParameterMenuCallback callback);

    /** 5 k + 4 m by k + m + int (22 s): 320 x 87 at scale 1. */
    juce::Rectangle<int> getPreferredBounds() const;

    void paint (juce::Graphics&) override {}
    void resized() override;

    boRandomizableSlider blockKnob, intervalKnob;
    boRandomizableButton splitToggle;
    boRandomizableSlider tonalityKnob, formantKnob;
    boRandomizableButton formantCompensateToggle;
    boRandomizableSlider formantBaseKnob;

private:
    struct Knob { boRandomizableSlider* knob; const char* suffix; };
    struct Toggle { boRandomizableButton* toggle; const char* suffix; };
    std::array<Knob, 5> knobs() noexcept;
    std::array<Toggle, 2> toggles() noexcept;
    int scaled (float designUnits) const noexcept { return (int) (designUnits * lookAndFeel.uiScale); }

    boCustomLookAndFeel& lookAndFeel;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 5> knobAttachments;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, 2> toggleAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalsmithPanel)
};

} // namespace bo::gui::pitchshift
