#pragma once

#include "PanelControls.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/bindings/RandomizableEffectComponent.h"
#include "gui/controls/boAdvancedPanel.h"
#include "gui/bindings/boRandomizationControlStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

namespace bo::gui
{

/** An effect panel's advanced panel: the further parameters of the owner's effect, with a strip
    of its own on a group tag of its own (the fixed tag + "-advanced", so the owner's strip never
    reaches them, while the group "global" does). Built anew each time it opens and deleted when
    it closes, so its controls take part in randomisation only while it is shown.

    A concrete panel lists its knobs and toggles once, with their id suffixes; this class binds
    them (prefix + suffix), resets them from the strip (when asked to), gives them their
    randomisation data and registers them, and lays the knobs out in one row under the strip.
    Message thread only. */
class EffectAdvancedPanel : public bo::boAdvancedPanel
{
public:
    EffectAdvancedPanel (boCustomLookAndFeel& lookAndFeel, const juce::String& title, const juce::String& advancedTag,
                         bool stripResetsFromParameters = true);
    ~EffectAdvancedPanel() override;

    /** Written by the owner; not owned. */
    ParameterRandomizableStore* parameterStore = nullptr;
    RandomizableMap* lockMap = nullptr;
    RandomizationRegistry* registry = nullptr;
    bo::boRandomizationControlStrip strip;

    /** Stores both. With a registry the strip gets it and its modulation manager (its gradient
        none of its own); with both, every listed control gets its data and is registered. */
    virtual void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry);

    /** The knobs that the owner gives their text boxes. */
    virtual std::vector<boRandomizableSlider*> getKnobs();

    const juce::String& getAdvancedTag() const noexcept { return advancedTag; }
    juce::String getIdPrefix() const { return idPrefix; }

protected:
    /** Adds a listed knob or toggle (in the order they are added: the row order). */
    void listKnob (boRandomizableSlider& knob, const char* idSuffix, const juce::String& name, const juce::String& valueSuffix,
                   const juce::String& tooltip);
    void listToggle (boRandomizableButton& toggle, const char* idSuffix, const juce::String& text, const juce::String& tooltip);

    /** Binds the listed controls to prefix + suffix of the tree, replacing earlier attachments. */
    void attachListed (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

    /** Releases the attachments of the listed controls. The controls are members of the concrete
        panel and go before this base's destructor runs, so every concrete panel calls this first
        thing in its destructor. */
    void detachListed();

    /** The listed knobs in one row of [60] squares at y = [5] + [10] + B, [5] apart from x [5]; the
        strip at ([5], 0, its width, B). */
    void layoutStripAndKnobRow();

    int buttonHeight() const;
    juce::StringArray controlTags() const { return { "global", advancedTag }; }

    juce::AudioProcessorValueTreeState* parameters = nullptr;

private:
    struct ListedKnob { boRandomizableSlider* control; const char* suffix; };
    struct ListedToggle { boRandomizableButton* control; const char* suffix; };

    void resetListedFromParameters();

    const juce::String advancedTag;
    juce::String idPrefix;
    std::vector<ListedKnob> knobs;
    std::vector<ListedToggle> toggles;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> knobAttachments;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> toggleAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectAdvancedPanel)
};

} // namespace bo::gui
