#pragma once

#include "gui/controls/ControlGestures.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

class BoEffectAudioProcessor;
class boCustomLookAndFeel;
class boModulationManager;

namespace bo::gui
{

/** Common part of the three tab contents (Pre, Tone, Post): a transparent component that takes no
    clicks itself (its panels do), whose panels are created once, when the editor asks for them.

    The editor drives a content through these operations only: createPanels (once; later calls do
    nothing), randomiseAll / resetAll (the header's wholesale commands), getPanelBounds (where the
    parameter art must not draw). A content without panels is empty and lays out nothing. */
class TabContent : public juce::Component
{
public:
    explicit TabContent (boCustomLookAndFeel* lookAndFeelToUse);
    ~TabContent() override;

    /** Creates and binds the content's panels, once. */
    virtual void createPanels (BoEffectAudioProcessor& processor);

    virtual void randomiseAll() {}
    virtual void resetAll() {}

    /** The bounds of every panel that exists, in the content's coordinates. */
    virtual std::vector<juce::Rectangle<int>> getPanelBounds() const { return {}; }

    bool hasPanels() const noexcept { return panelsCreated; }

    void paint (juce::Graphics&) override {}

protected:
    boCustomLookAndFeel* lookAndFeel = nullptr;
    bool panelsCreated = false;
};

/** The Pre tab: noise gate, compressor, pitch shifter, flanger, phaser, wah, test player and test
    signal generator. */
class PreTabContent : public TabContent
{
public:
    using TabContent::TabContent;

    void setModulationManager (boModulationManager* manager) { modulationManager = manager; }

    /** The host menu for the test player panel (by parameter). */
    void setPlayerParameterMenuCallback (std::function<void (juce::RangedAudioParameter*, juce::Point<int>)> callback)
    {
        playerParameterMenuCallback = std::move (callback);
    }

protected:
    boModulationManager* modulationManager = nullptr;
    std::function<void (juce::RangedAudioParameter*, juce::Point<int>)> playerParameterMenuCallback;
};

/** The Tone tab: equaliser slots, filters, saturator and cabinet. */
class ToneTabContent : public TabContent
{
public:
    using TabContent::TabContent;

    void setModulationManager (boModulationManager* manager) { modulationManager = manager; }

    /** The parametric equaliser bands of both slots, randomised with the amount or initialised. */
    virtual void randomiseEqualiserBands (float amount) { juce::ignoreUnused (amount); }
    virtual void resetEqualiserBands() {}

protected:
    boModulationManager* modulationManager = nullptr;
};

/** The Post tab: second compressor, flanger, phaser and wah, tremolo, reverb, delay and output. */
class PostTabContent : public TabContent
{
public:
    using TabContent::TabContent;
};

} // namespace bo::gui
