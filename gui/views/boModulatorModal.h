#pragma once

#include "blocks/ModulationSettings.h"
#include "gui/SharedTimer.h"
#include "gui/SvgIconButton.h"
#include "gui/bindings/boRandomizationControlStrip.h"
#include "gui/controls/RandomizableToggleButton.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>

class boCustomLookAndFeel;
class boModulationManager;
class BoEffectAudioProcessor;

namespace bo::gui
{

/** The modulation editor of one parameter: its LFO, its envelope follower, how the two move the
    parameter, and the parameter's own (centre) value, with a live trace of the modulator's output
    and the parameter's base and modulated values.

    The editor makes one per request and shows it in a call-out box pointing at the control:

        auto modal = bo::gui::makeModulatorModal (lookAndFeel, processor, parameterId, displayName);
        modulatorModal = modal.get();                                    // a SafePointer
        callOutBox = &bo::gui::launchModulatorModal (std::move (modal), controlScreenBounds,
                                                     bo::gui::callout::keepInsideFor (editor));

    and, when the editor closes, closes a box still open at once (bo::gui::callout::closeNow).

    Every edit goes straight to the processor's boModulationManager, which stores the settings and
    hands them to the audio side; the modal holds only a working copy of the record it shows.

    The randomisable controls lock under fixed keys (the MOD_* names below), shared by the modal of
    every parameter and saved with the lock map; the centre knob locks under the parameter's own id.
    The three strips run the modal's own reset and randomise handlers; the modal is not part of the
    RandomizationRegistry. Message thread only. */
class boModulatorModal : public juce::Component,
                         public bo::gui::SharedTimer
{
public:
    using ModulationSettings = bo::modulation::ModulationSettings;

    // Lock keys of the modal's controls in the processor's RandomizableMap.
    static constexpr const char* lfoEnableKey      = "MOD_LFO_ENABLE";
    static constexpr const char* rateKey           = "MOD_RATE";
    static constexpr const char* lfoDepthKey       = "MOD_LFO_DEPTH";
    static constexpr const char* waveformKey       = "MOD_WAVEFORM";
    static constexpr const char* smoothingKey      = "MOD_SMOOTHING";
    static constexpr const char* phaseKey          = "MOD_PHASE";
    static constexpr const char* chaosAmountKey    = "MOD_CHAOS_AMOUNT";
    static constexpr const char* perlinOctavesKey  = "MOD_PERLIN_OCTAVES";
    static constexpr const char* perlinOffsetKey   = "MOD_PERLIN_OFFSET";
    static constexpr const char* lfoCombineKey     = "MOD_LFO_COMBINE";
    static constexpr const char* envEnableKey      = "MOD_ENV_ENABLE";
    static constexpr const char* envAttackKey      = "MOD_ENV_ATTACK";
    static constexpr const char* envReleaseKey     = "MOD_ENV_RELEASE";
    static constexpr const char* envThresholdKey   = "MOD_ENV_THRESHOLD";
    static constexpr const char* envAmountKey      = "MOD_ENV_AMOUNT";
    static constexpr const char* envSourceKey      = "MOD_ENV_SOURCE";
    static constexpr const char* envCombineKey     = "MOD_ENV_COMBINE";

    static constexpr int historySize = 256;

    explicit boModulatorModal (boCustomLookAndFeel& lookAndFeel);
    ~boModulatorModal() override;

    /** Called by the "x" button; the owner dismisses the call-out box here (which deletes the modal). */
    std::function<void()> onClose;

    /** Binds the modal to a parameter: its centre knob to the parameter (when the tree has it),
        the controls to the parameter's stored modulation, the locks to lockMap (may be null: then
        nothing counts as locked). Starts the 30 Hz read-out. manager and parameters are the
        processor's. */
    void setTarget (const juce::String& parameterId, const juce::String& displayName, boModulationManager* manager,
                    RandomizableMap* lockMap, juce::AudioProcessorValueTreeState* parameters);

    /** Lets go of the parameter, the manager, the lock map and the tree and stops the read-out,
        so a modal whose box closes only after a posted dismissal may outlive the processor
        harmlessly. */
    void clearTarget();

    /** The record the modal shows (every edit has already been handed to the manager). */
    const ModulationSettings& getSettings() const noexcept { return settings; }
    const juce::String& getParameterId() const noexcept    { return parameterId; }
    boCustomLookAndFeel& getCustomLookAndFeel() noexcept   { return lookAndFeel; }

    // What the strips run. Resets ignore locks (as every reset does); randomisations leave the
    // fields of locked controls alone.
    void resetAll();
    void resetLfo();
    void resetEnvelope();
    void randomiseAll();
    void randomiseLfo();
    void randomiseEnvelope();

    /** The trace's area and current vertical range (for the read-out). */
    juce::Rectangle<int> getGraphArea() const noexcept { return graphArea; }
    float getHistoryMin() const noexcept { return historyMin; }
    float getHistoryMax() const noexcept { return historyMax; }

    /** True while a drag from the header band moves the call-out box. */
    bool isDragging() const noexcept { return dragging; }

    // Items of the choice boxes (an item's id is its position from 1; the stored number is id - 1).
    static juce::StringArray makeWaveformItems();
    static juce::StringArray makeCombineModeItems();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** One tick of the read-out: base and modulated value texts and one point of the trace. */
    void timerCallback() override;

    //==============================================================================================
    // The controls, public like those of the other compound controls (tests and the look reach them).
    juce::Label titleLabel;
    boRandomizationControlStrip headerStrip;
    juce::TextButton copyButton { "Copy" }, pasteButton { "Paste" }, closeButton { "x" };
    boRandomizableSlider centreSlider;
    juce::Label baseLabel, modLabel;
    boRandomizableComboBox mappingBox;

    juce::GroupComponent lfoGroup, envGroup;
    boRandomizationControlStrip lfoStrip;
    RandomizableToggleButton lfoEnableButton;
    boRandomizableSlider rateSlider, noteSlider;
    SvgIconButton syncButton;
    boRandomizableSlider depthSlider;
    boRandomizableComboBox waveformBox;
    boRandomizableSlider smoothSlider, phaseSlider, chaosSlider, detailSlider, seedSlider;
    boRandomizableComboBox lfoCombineBox;
    boRandomizationControlStrip envStrip;
    RandomizableToggleButton envEnableButton;
    boRandomizableSlider attackSlider, releaseSlider, thresholdSlider, amountSlider;
    boRandomizableComboBox sourceBox;
    juce::ToggleButton invertButton;
    boRandomizableComboBox envCombineBox;

private:
    void buildHeader();
    void buildLfoSection();
    void buildEnvelopeSection();
    void setUpKnob (boRandomizableSlider& knob, const juce::String& key, const juce::String& caption, const juce::String& tooltip,
                    double minimum, double maximum, double interval, double defaultValue, std::function<void (float)> write);
    void setUpBox (boRandomizableComboBox& box, const juce::String& key, const juce::StringArray& items, const juce::String& tooltip,
                   int defaultItem, std::function<void (int)> write);
    void setUpEnableToggle (RandomizableToggleButton& toggle, const juce::String& key, const juce::String& tooltip, bool ModulationSettings::* field);

    /** Detaches the centre knob from its parameter, leaving nothing behind that refers to it. */
    void releaseCentre();

    /** Hands the lock map to every lockable control and refreshes how each shows its lock. */
    void giveLockMap (RandomizableMap* newLockMap);

    /** Writes the working copy to the manager (nothing without one). */
    void commitSettings();

    /** Shows the working copy on every control without notifications (the centre knob excepted). */
    void refreshControls();

    /** Chaos knob for the chaos waveform, Detail and Seed for Perlin noise. */
    void updateWaveformControls();
    void updateRateVisibility();
    void updateReadouts();

    /** The draws that randomiseAll shares with randomiseLfo (depth, rate, waveform, smoothing,
        phase) and with randomiseEnvelope (attack, release, threshold, amount, source); each field
        only when its control is unlocked. */
    void randomiseLfoShape (juce::Random& random);
    void randomiseFollower (juce::Random& random);

    /** False when the lock map holds a lock for the key. */
    bool isUnlocked (const juce::String& key) const;

    /** The target parameter, when bound and the tree has it. */
    juce::RangedAudioParameter* getTargetParameter() const;

    void drawModulationGraph (juce::Graphics& g, juce::Rectangle<int> area);

    /** Design units times the UI scale, truncated. */
    int scaled (float designUnits) const;

    boCustomLookAndFeel& lookAndFeel;
    juce::String parameterId, displayName;
    boModulationManager* manager = nullptr;
    RandomizableMap* lockMap = nullptr;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    ModulationSettings settings;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> centreAttachment;

    std::array<float, historySize> history {};
    int historyWriteIndex = 0;
    juce::Rectangle<int> graphArea;
    float historyMin = -0.1f, historyMax = 0.1f;

    juce::Point<int> dragStartMouse, dragStartBox;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boModulatorModal)
};

/** A modal for the parameter of the processor, bound to its modulation manager, lock map and
    parameter tree and drawn with the look and feel: what the editor shows when a control asks for
    its modulation editor. */
std::unique_ptr<boModulatorModal> makeModulatorModal (boCustomLookAndFeel& lookAndFeel, BoEffectAudioProcessor& processor,
                                                      const juce::String& parameterId, const juce::String& displayName);

/** Shows the modal in a call-out box that points at screenArea and owns it, drawn with the modal's
    look and feel: a window of its own when keepInside is null, else inside keepInside's window (see
    bo::gui::callout::launch). The box stays open until the user closes it; the modal's "x"
    dismisses it, which deletes both. Returns the box. */
juce::CallOutBox& launchModulatorModal (std::unique_ptr<boModulatorModal> modal, juce::Rectangle<int> screenArea,
                                        juce::Component* keepInside = nullptr);

} // namespace bo::gui
