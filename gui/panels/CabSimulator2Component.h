#pragma once

#include "EffectPanel.h"
#include "dsp/CabSimulator2.h"

#include <array>

namespace bo::gui
{

/** The panel of the cabinet simulator (bo::dsp::CabSimulator2), last of the Tone tab: the outer
    voicing (high-pass and low-pass frequency, Q and slope, output volume) and a gear button that
    opens the advanced panel with the shelves and the nine peak bands to its right.

    The 33 advanced parameters take part in the panel's randomise and reset even while their
    panel is closed: one custom registry entry stands for them (groups "global",
    "cabsim2-advanced", "cabsim2", "tone"), randomising each unlocked one in normalised units
    and resetting each to its default. Strip actions run inside the cabinet's own transition
    fade, so the cabinet fades out and back around them (a press while the fade is busy is
    dropped; while the cabinet is off its fade cannot advance and the action runs at once). The
    knobs' text boxes scale with the UI. The enable toggle carries only "global". */
class CabSimulator2Component : public EffectPanel
{
public:
    explicit CabSimulator2Component (const PanelContext& context);
    ~CabSimulator2Component() override;

    void attach (bo::dsp::CabSimulator2& cabinet, juce::AudioProcessorValueTreeState& tree);

    /** With the tree of the context it was made with. */
    void attach (bo::dsp::CabSimulator2& cabinet) { attach (cabinet, *getContext()->tree); }

    /** The size the Tone tab gives the panel: 515 x 105 at scale 1. */
    juce::Rectangle<int> getPreferredBounds() const;

    /** {"global", "cabsim2", "tone"}. */
    juce::StringArray getRandomizationTags() const override { return { "global", "cabsim2", "tone" }; }

    /** The table's set-up, then the custom entry for the advanced parameters. */
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;
    void resized() override;

    /** The custom registry entry's id (0 while none is registered). */
    int getCustomEntryId() const noexcept { return customEntryId; }

    /** The custom entry's work: every unlocked advanced parameter to (1 - amount) x its
        normalised value + amount x a random draw; every advanced parameter to its default. */
    void randomiseAdvancedParameters (float amount);
    void resetAdvancedParameters();

    boRandomizableSlider hpFreqKnob, hpQKnob;
    boRandomizableComboBox hpSlopeBox;
    boRandomizableSlider lpFreqKnob, lpQKnob;
    boRandomizableComboBox lpSlopeBox;
    boRandomizableSlider volumeKnob;

private:
    /** The controls' tags are the panel's: {"global", "cabsim2", "tone"}. */
    juce::StringArray controlTags() const override { return getRandomizationTags(); }

    /** A new CabSimulator2AdvancedPanel bound to the cabinet and the tree. */
    std::unique_ptr<EffectAdvancedPanel> createAdvancedPanel() override;

    bo::dsp::CabSimulator2* effect = nullptr;
    int customEntryId = 0;

    /** The knobs (text boxes scaled with the UI), the slopes, the enable toggle ({"global"}), then
        the 33 advanced parameters, reset straight on the tree (their panel may be closed). */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabSimulator2Component)
};

} // namespace bo::gui
