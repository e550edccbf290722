#pragma once

#include "EditorParts.h"
#include "gui/controls/ControlGestures.h"
#include "gui/bindings/boRandomizationControlStrip.h"
#include "gui/panels/CabSimulator2Component.h"
#include "gui/panels/CompressorComponent.h"
#include "gui/panels/DelayComponent.h"
#include "gui/panels/EQSelectorComponent.h"
#include "gui/panels/FlangerComponent.h"
#include "gui/panels/HpLpComponent.h"
#include "gui/panels/MultibandSaturatorComponent.h"
#include "gui/panels/NoiseGateComponent.h"
#include "gui/panels/OutputComponent.h"
#include "gui/panels/PhaserComponent.h"
#include "gui/panels/PitchShifterComponent.h"
#include "gui/panels/ReverbComponent.h"
#include "gui/panels/TestAudioGeneratorComponent.h"
#include "gui/panels/TremoloComponent.h"
#include "gui/panels/WahComponent.h"
#include "gui/views/TestAudioPlayerComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

class BoEffectAudioProcessor;
class boCustomLookAndFeel;
class boModulationManager;

namespace bo { class EffectChain; }

namespace bo::gui
{

/** The panels of the chain's twin modules, which the Pre tab (the first of each pair: prefixes
    "comp", "flanger", "phaser", "wah", titles "pre compressor", ...) and the Post tab (the second:
    "comp2", ..., "post compressor", ...) both hold. */
struct TwinModulePanels
{
    std::unique_ptr<CompressorComponent> compressor;
    std::unique_ptr<FlangerComponent> flanger;
    std::unique_ptr<PhaserComponent> phaser;
    std::unique_ptr<WahComponent> wah;
};

/** Common part of the three tab contents (Pre, Tone, Post): a transparent component that takes no
    clicks itself (its panels do), whose panels are created once, when the editor asks for them.

    createPanels makes every panel of the tab with one PanelContext (the editor's look and feel, the
    parameter tree, the lock map, the ParameterRandomizableStore and the registry of the processor;
    a twin's prefix) and binds it, panel by panel: added and shown, the panel's attach (its effect
    of the processor's chain, with the context's tree and prefix), the twins' group titles, then
    the store and configureControls from the context; once every panel of the tab exists,
    setRandomization from the context in the tab's own order. The editor then hands the modulation
    manager (Pre and Tone) and the host parameter menu.

    randomiseAll / resetAll (the header strip's wholesale commands) call each panel's randomise or
    resetToDefaults in declaration order; getPanelBounds tells the parameter art where the panels
    are. Before createPanels the content is empty and all of them do nothing. Message thread only. */
class TabContent : public juce::Component
{
public:
    explicit TabContent (boCustomLookAndFeel* lookAndFeelToUse);
    ~TabContent() override;

    /** Creates and binds the content's panels, once; later calls do nothing. */
    void createPanels (BoEffectAudioProcessor& processor);

    void randomiseAll();
    void resetAll();

    /** The bounds of every panel that exists, in the content's coordinates, in the tab's order. */
    std::vector<juce::Rectangle<int>> getPanelBounds() const;

    bool hasPanels() const noexcept { return panelsCreated; }

    /** The panels in declaration order (empty before createPanels). */
    std::vector<RandomizableEffectComponent*> getPanels() const { return panelsCreated ? panelList (false) : std::vector<RandomizableEffectComponent*> {}; }

    void paint (juce::Graphics&) override {}
    void resized() override;

protected:
    /** Makes and binds the panels (see the class comment). */
    virtual void buildPanels (BoEffectAudioProcessor& processor) = 0;

    /** The panels that exist: in declaration order, or in the order of getPanelBounds. */
    virtual std::vector<RandomizableEffectComponent*> panelList (bool boundsOrder) const = 0;

    /** Places the panels (only called once they exist). */
    virtual void layoutPanels() = 0;

    /** The context every panel of the tab is made with. */
    PanelContext panelContext (BoEffectAudioProcessor& processor) const;

    /** The binding steps of one panel, up to configureControls; attach runs the panel's own attach. */
    void bindPanel (RandomizableEffectComponent& panel, const std::function<void()>& attach, const juce::String& title = {});

    /** The later steps from each panel's context (setRandomization first), in the order given. */
    static void connectPanels (std::initializer_list<RandomizableEffectComponent*> order);

    /** Makes the twin panels of the chain's pair `twin` (0 Pre, 1 Post) with their prefixes. */
    static void makeTwinPanels (TwinModulePanels& panels, const PanelContext& context, int twin);

    /** Binds the twin panels to the chain's effects of pair `twin`, titled "pre ..." or "post ...",
        in the order compressor, flanger, phaser, wah. */
    void bindTwinPanels (TwinModulePanels& panels, EffectChain& chain, int twin);

    /** Design units times the UI scale, truncated. */
    int scaled (float designUnits) const noexcept;

    boCustomLookAndFeel* lookAndFeel = nullptr;
    bool panelsCreated = false;
};

/** The Pre tab: noise gate, compressor, flanger, phaser, wah, pitch shifter, test player and test
    signal generator, in three rows. */
class PreTabContent : public TabContent,
                      public TwinModulePanels
{
public:
    using TabContent::TabContent;
    ~PreTabContent() override;

    /** Hands the manager to each panel that exists. */
    void setModulationManager (boModulationManager* manager);

    /** The host menu for the test player panel (by parameter): kept, and handed to the player
        panel now or when it is made. */
    void setPlayerParameterMenuCallback (std::function<void (juce::RangedAudioParameter*, juce::Point<int>)> callback);

    std::function<void (juce::RangedAudioParameter*, juce::Point<int>)> playerParameterMenuCallback;
    std::unique_ptr<NoiseGateComponent> noiseGate;
    std::unique_ptr<PitchShifterComponent> pitchShifter;
    std::unique_ptr<TestAudioPlayerComponent> testPlayer;
    std::unique_ptr<TestAudioGeneratorComponent> testGenerator;

protected:
    void buildPanels (BoEffectAudioProcessor& processor) override;
    std::vector<RandomizableEffectComponent*> panelList (bool boundsOrder) const override;
    void layoutPanels() override;
};

/** The Tone tab: the two equaliser slots with a filter beside each, the saturator between them and
    the cabinet below, and a randomisation strip of its own for the group "tone" in the bottom
    right corner. */
class ToneTabContent : public TabContent
{
public:
    explicit ToneTabContent (boCustomLookAndFeel* lookAndFeelToUse);
    ~ToneTabContent() override;

    /** Hands the manager to the filters, the saturator and the cabinet (the equaliser slots hand
        it to their own views). */
    void setModulationManager (boModulationManager* manager);

    /** The parametric equaliser bands of both slots, randomised with the amount or initialised
        (each slot acts only while it shows its parametric view). */
    void randomiseEqualiserBands (float amount);
    void resetEqualiserBands();

    /** The Tone strip's own follow-up after its group's randomise or reset: the graphic curve,
        then the parametric bands, of the view each slot shows. */
    void randomiseEqualiserViews (float amount);
    void resetEqualiserViews();

    std::unique_ptr<EQSelectorComponent> equaliserSlot1;
    std::unique_ptr<HpLpComponent> filter1;
    std::unique_ptr<EQSelectorComponent> equaliserSlot2;
    std::unique_ptr<HpLpComponent> filter2;
    std::unique_ptr<MultibandSaturatorComponent> saturator;
    std::unique_ptr<CabSimulator2Component> cabinet;
    std::unique_ptr<bo::boRandomizationControlStrip> strip;

    void resized() override;

protected:
    void buildPanels (BoEffectAudioProcessor& processor) override;
    std::vector<RandomizableEffectComponent*> panelList (bool boundsOrder) const override;
    void layoutPanels() override;
};

/** The Post tab: second compressor, flanger, phaser and wah, tremolo, reverb, delay and output. */
class PostTabContent : public TabContent,
                       public TwinModulePanels
{
public:
    using TabContent::TabContent;
    ~PostTabContent() override;

    std::unique_ptr<TremoloComponent> tremolo;
    std::unique_ptr<ReverbComponent> reverb;
    std::unique_ptr<DelayComponent> delay;
    std::unique_ptr<OutputComponent> output;

protected:
    void buildPanels (BoEffectAudioProcessor& processor) override;
    std::vector<RandomizableEffectComponent*> panelList (bool boundsOrder) const override;
    void layoutPanels() override;
};

} // namespace bo::gui
