#include "SignalsmithPanel.h"

#include "blocks/ParameterIds.h"

namespace bo::gui::pitchshift
{

namespace
{
    namespace id = bo::ids::pitchShifter;
}

SignalsmithPanel::SignalsmithPanel (boCustomLookAndFeel& lnf) : lookAndFeel (lnf)
{
    addKnob (*this, blockKnob, "Block", {}, "Block size in samples (0 = use default preset)");
    addKnob (*this, intervalKnob, "Interval", {}, "Interval size in samples (0 = use default preset)");
    addToggle (*this, splitToggle, "split comp", "Split computation mode - spreads CPU load more evenly (adds latency)");
    addKnob (*this, tonalityKnob, "Tonality", {},
             "Tonality limit - frequency threshold for preserving timbre.\n0 = disabled, normalized to sample rate");
    addKnob (*this, formantKnob, "Formant", {}, "Formant factor - multiplier for formant shifting (1.0 = no change)");
    addToggle (*this, formantCompensateToggle, "form comp", "Formant compensation - compensate formants for pitch shift");
    addKnob (*this, formantBaseKnob, "Form Base", {},
             "Formant base frequency - fundamental frequency hint.\n0 = auto-detect, normalized to sample rate");
}

SignalsmithPanel::~SignalsmithPanel()
{
    for (auto& a : knobAttachments)
        a.reset();

    for (auto& a : toggleAttachments)
        a.reset();
}

std::array<SignalsmithPanel::Knob, 5> SignalsmithPanel::knobs() noexcept
{
    return { { { &blockKnob, id::signalsmithBlockSamples }, { &intervalKnob, id::signalsmithIntervalSamples },
               { &tonalityKnob, id::signalsmithTonalityLimit }, { &formantKnob, id::signalsmithFormantFactor },
               { &formantBaseKnob, id::signalsmithFormantBase } } };
}

std::array<SignalsmithPanel::Toggle, 2> SignalsmithPanel::toggles() noexcept
{
    return { { { &splitToggle, id::signalsmithSplitComputation }, { &formantCompensateToggle, id::signalsmithFormantCompensate } } };
}

void SignalsmithPanel::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix)
{
    const auto allKnobs = knobs();
    const auto allToggles = toggles();

    for (size_t i = 0; i < allKnobs.size(); ++i)
    {
        knobAttachments[i].reset();

        if (auto* parameter = tree.getParameter (prefix + allKnobs[i].suffix))
            knobAttachments[i] = std::make_unique<juce::SliderParameterAttachment> (*parameter, *allKnobs[i].knob, tree.undoManager);
    }

    for (size_t i = 0; i < allToggles.size(); ++i)
    {
        toggleAttachments[i].reset();

        if (auto* parameter = tree.getParameter (prefix + allToggles[i].suffix))
            toggleAttachments[i] = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *allToggles[i].toggle, tree.undoManager);
    }
}

void SignalsmithPanel::setRandomization (ParameterRandomizableStore*, RandomizableMap* lockMap, RandomizationRegistry* registry,
                                         juce::AudioProcessorValueTreeState* tree, const juce::String& prefix)
{
    if (lockMap == nullptr || registry == nullptr || tree == nullptr)
        return;

    const juce::StringArray tags { "global", "pitchshifter", "pitchshifter-advanced" };

    for (const auto& k : knobs())
    {
        prepareControl (*k.knob, lockMap, prefix + k.suffix, tags, tree);
        registry->registerSlider (k.knob);
        setTextBoxBelow (*k.knob, scaled (70), scaled (20));
    }

    for (const auto& t : toggles())
    {
        prepareControl (*t.toggle, lockMap, prefix + t.suffix, tags, tree);
        registry->registerButton (t.toggle);
    }
}

void SignalsmithPanel::setParameterMenuCallback (gestures::ParameterMenuCallback callback)
{
    for (const auto& k : knobs())
        k.knob->onParameterMenu = callback;

    for (const auto& t : toggles())
        t.toggle->onParameterMenu = callback;
}

juce::Rectangle<int> SignalsmithPanel::getPreferredBounds() const
{
    const auto k = scaled (60), m = scaled (5);
    return { 0, 0, 5 * k + 4 * m, k + m + scaled (22) };
}

void SignalsmithPanel::resized()
{
    const auto k = scaled (60), m = scaled (5);
    int i = 0;

    for (const auto& knob : knobs())
        knob.knob->setBounds (i++ * (k + m), 0, k, k);

    splitToggle.setBounds (0, k + m, scaled (100), scaled (22));
    formantCompensateToggle.setBounds (m + scaled (100), k + m, scaled (100), scaled (22));
}

} // namespace bo::gui::pitchshift
