#pragma once

#include "RandomizationRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class boCustomLookAndFeel;
class boModulationManager;

/** The randomise button of a strip: a bar whose click position sets the amount, from subtle at
    the left edge (0) to full at the right edge (1). It fills up to the amount while pressed and
    shows a hover line at the pointer. With a registry and tags of its own (an owner that uses it
    alone) a click also randomises those tags. */
class boGradientButton : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    boGradientButton (const juce::String& labelText = "rnd", const juce::String& tooltip = {});

    std::function<void (float amount)> onClick;
    /** When set, its buttonTrackColour, buttonTextColour and fillColour replace the three own colours. */
    boCustomLookAndFeel* lookAndFeel = nullptr;
    juce::String label;
    juce::Colour backgroundColour { 0xff424242 };
    juce::Colour textColour { 0xffffffff };
    juce::Colour fillColour { 0xffff7f00 };
    float lastAmount = 0.0f;
    bo::RandomizationRegistry* registry = nullptr;
    juce::StringArray tags;

    /** The amount a press at this x gives: x / width, limited to 0..1. */
    float amountAt (float x) const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override    { repaint(); }
    void mouseMove (const juce::MouseEvent&) override  { repaint(); }
    void mouseExit (const juce::MouseEvent&) override  { repaint(); }
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boGradientButton)
};

namespace bo
{

/** A panel's randomise / reset strip: a reset button "i", the "rnd" gradient (click position =
    amount) and a toggle "Randomization affects modulation".

    With a registry and tags, "rnd" randomises the group through the registry (and, with the
    toggle on, the modulation of the group's unlocked parameters), and "i" resets the group and
    removes the modulation of all its parameters; then the owner's onRandomize / onReset run.
    Owners that act in onRandomize / onReset themselves leave the tags empty. When actionWrapper
    is set, each click's action runs through it (the panels use it to fade the effect around the
    burst of parameter changes). The amount and the toggle's state are those of the click. */
class boRandomizationControlStrip : public juce::Component
{
public:
    boRandomizationControlStrip();
    ~boRandomizationControlStrip() override;

    juce::TextButton resetButton { "i" };
    boGradientButton gradientButton { "rnd", "Click to the left for subtle randomization, to the right for full randomization" };
    juce::ToggleButton affectsModulationToggle;

    boCustomLookAndFeel* lookAndFeel = nullptr;
    RandomizationRegistry* registry = nullptr;
    boModulationManager* modulationManager = nullptr;
    juce::StringArray tags;
    /** Width of the gradient in design units; 0 means 40. */
    int preferredGradientWidth = 0;
    std::function<void (float amount)> onRandomize;
    std::function<void()> onReset;
    std::function<void (std::function<void()> action)> actionWrapper;

    void setOnRandomize (std::function<void (float)> callback) { onRandomize = std::move (callback); }
    void setOnReset (std::function<void()> callback)           { onReset = std::move (callback); }

    /** Sets the look and feel of the strip and its three children in one go (the owner's
        boCustomLookAndFeel, or null). */
    void setCustomLookAndFeel (boCustomLookAndFeel* newLookAndFeel);

    /** The registry and its modulation manager, as a panel's setRandomization hands them over. */
    void setRegistry (RandomizationRegistry* newRegistry);

    /** Stores the tags the strip acts on. */
    void setTags (const juce::StringArray& newTags);

    /** Width the strip needs: reset button, gaps, gradient and toggle. */
    int getPreferredWidth() const;

    /** What a click on "rnd" runs: the group's randomisation with the amount, the modulation of its
        unlocked parameters when affectsModulation is true, then onRandomize. */
    void randomiseAction (float amount, bool affectsModulation);

    /** The same with the toggle "Randomization affects modulation" as it stands now. */
    void randomiseAction (float amount) { randomiseAction (amount, affectsModulationToggle.getToggleState()); }

    /** What a click on "i" runs: the group's reset, removal of the modulation of all its
        parameters, then onReset. */
    void resetAction();

    /** Randomises one parameter's modulation through the strip's modulation manager (nothing
        without one). */
    void randomiseModulation (const juce::String& parameterId, float amount);

    void resized() override;

private:
    struct Metrics { int button, gap, gradient, inset; };
    Metrics getMetrics() const;
    void run (std::function<void()> action);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boRandomizationControlStrip)
};

} // namespace bo
