#pragma once

#include "EffectAdvancedPanel.h"
#include "EffectTap.h"
#include "gui/SharedTimer.h"
#include "gui/SvgIconButton.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/bindings/ControlTable.h"
#include "gui/bindings/RandomizableEffectComponent.h"
#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/TwoValueRotarySliderAttachment.h"
#include "gui/controls/boExpandablePanelHost.h"
#include "gui/controls/boLevelMeter.h"
#include "gui/controls/boRandomizableButton.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"
#include "gui/bindings/boRandomizationControlStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace bo::dsp { class TransitionFade; }

namespace bo::gui
{

/** The frame every effect panel is built on: the group outline with the panel's title, the enable
    toggle, the randomise / reset strip, the two level meters with their 30 Hz meter timer, the
    disabled overlay, the strip's click-free action wrappers, the id prefix of twin panels and the
    group tags. A panel derives from it (and so from RandomizableEffectComponent and SharedTimer,
    in this order), adds its controls, declares them once in its ControlTable, and gives its own
    layout. The frame's attach step (bind), configureControls, setRandomization and resetToDefaults
    are loops over that table; a panel overrides them only for what its table cannot say.

    A panel in short:

        class WahComponent : public EffectPanel
        {
        public:
            explicit WahComponent (const PanelContext& context)
                : EffectPanel (context, { "wah", "wah", "Enable/disable wah" }),
                  controls (*this, { ControlTable::knob (mixKnob, "Mix"),
                                     ControlTable::toggle (enableToggle, "Enabled") })
            {
                setUpKnob (mixKnob, "Mix", {}, "Dry/wet mix ...");   // controls, in stacking order
                finishConstruction();                                // meters on top, timer on
            }

            void attach (bo::dsp::Wah& wah, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
            {
                bind (EffectTap::of (wah), tree, idPrefix);  // tap, tree, prefix; the table's rows
                installRetriggerWrapper();                   // strip actions fade the effect
            }
            ...
            boRandomizableSlider mixKnob;
            ControlTable controls;                           // after the controls
        };

    Variants (the Variant given to the constructor):
    - no enable toggle (an empty enableTooltip): no overlay, meters always fed;
    - no strip (hasStrip false): the noise gate, or panels that add their own "i" button;
    - strip actions through the effect's own TransitionFade instead of the bypass-fader retrigger
      (runInsideFade: the saturator and the cabinet);
    - meters fed by other level sources: fill an EffectTap by hand (the output stage);
    - the output meter alone (hasInputMeter false); meters elsewhere: place them after layoutFrame;
    - an advanced panel (hasAdvancedPanel): the gear button and a boExpandablePanelHost. The gear
      builds a new advanced panel each time it opens (createAdvancedPanel), so it shows the current
      values; the frame gives it the parameter store, its knobs' text boxes, its randomisation set-up
      and the parameter-menu function, and greys it while the enable toggle is off.

    Meter timer (every 33 ms from construction to destruction, also while hidden, on the clock all
    panels share): without a bound tap nothing; otherwise the process-wide signal-level display
    flag goes into the effect's meter flag and shows or hides both meters; while shown, an enabled
    effect's last block peaks are shown in dB (floored at -100 dB), a disabled effect's meters fall
    to -60 dB.

    Layout helpers work in design units: scaled (n) is int (n x the look and feel's UI scale),
    each value truncated on its own before it is summed. Message thread only. */
class EffectPanel : public RandomizableEffectComponent,
                    public SharedTimer
{
public:
    /** How a panel takes the frame. */
    struct Variant
    {
        juce::String title;               // the group's text at construction (an owner may replace it)
        juce::String tag;                 // the fixed group tag, the working tag while no prefix is set
        juce::String enableTooltip;       // empty: the panel has no enable toggle
        bool hasStrip = true;
        bool hasInputMeter = true;        // false: the output meter alone (the signal generator)
        bool hasAdvancedPanel = false;    // the gear button and the host of an advanced panel
        int advancedSide = bo::boExpandablePanelHost::below;
    };

    ~EffectPanel() override;

    juce::GroupComponent group;
    boRandomizableButton enableToggle;
    bo::boRandomizationControlStrip strip;
    bo::boLevelMeter inputMeter, outputMeter;
    /** Only in panels with an advanced panel. */
    SvgIconButton advancedButton;
    std::unique_ptr<bo::boExpandablePanelHost> advancedHost;

    //==============================================================================================
    /** The registry's randomise with the panel's tags and amount 1 (nothing without a registry). */
    void randomise() override;

    /** Every row of the table back to its default by its rule (nothing before attach). */
    void resetToDefaults() override;

    /** The base stores both; with both, the strip gets the registry, every randomised row its
        lock map, id, default and tags (controlTags unless the row has its own), the strip the
        working tag, and the rows are registered. */
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;

    /** The table's per-control hooks, text boxes and box and range ids. */
    void configureControls() override;

    /** {"global", working tag}. */
    juce::StringArray getRandomizationTags() const override { return { "global", getWorkingTag() }; }

    /** The prefix when one is set, else the fixed tag. */
    juce::String getWorkingTag() const { return prefix.isNotEmpty() ? prefix : fixedTag; }
    const juce::String& getFixedTag() const noexcept  { return fixedTag; }
    const juce::String& getPrefix() const noexcept    { return prefix; }
    juce::AudioProcessorValueTreeState* getParameters() const noexcept { return parameters; }
    const EffectTap& getTap() const noexcept          { return tap; }
    bool hasEnableToggle() const noexcept             { return withEnableToggle; }

    void paint (juce::Graphics&) override {}
    /** The disabled overlay over the body while the enable toggle is off. */
    void paintOverChildren (juce::Graphics&) override;

    /** The meter update (see the class comment); public as a test seam. */
    void timerCallback() override;

    /** The gear button's click: closes a shown advanced panel, else opens a new one. Nothing
        before attach or without an advanced panel. */
    void toggleAdvancedPanel();

    /** The advanced panel while it is shown, else null. */
    EffectAdvancedPanel* getAdvancedPanel() const;

    /** An open advanced panel follows its owner. */
    void moved() override;

    /** 20 log10 (peak), limited below to -100 dB; -100 dB for a peak of 0 or less. */
    static float peakToDb (float peak) noexcept;

protected:
    EffectPanel (const PanelContext& context, const Variant& variant);

    /** The end of every panel's constructor: adds the meters last (so they lie on top) and starts
        the 30 Hz meter timer. */
    void finishConstruction();

    /** The shared part of a panel's attach: stores the tap, the tree and the prefix, and binds
        the table's rows to prefix + their ids. */
    void bind (EffectTap effectTap, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix = {});

    /** Makes the strip raise the effect's retrigger request before each of its actions, so a
        fully-on effect fades to its dry signal and back around the burst of changes. */
    void installRetriggerWrapper();

    /** What to do with an action when the effect's transition fade is busy. */
    enum class WhenBusy { drop, runNow };

    /** Runs the action inside the effect's own transition fade: the effect fades out, the action
        runs on the message thread while it is silent, the effect fades back in. While the effect
        is off its fade cannot advance (it runs only while the effect processes), so the action
        runs at once; so it does without a bound effect. A busy fade drops the action or runs it
        at once. The action waiting in the fade does nothing if this panel has been deleted by
        the time it runs (the fade belongs to the effect, which outlives the editor). */
    void runInsideFade (bo::dsp::TransitionFade& fade, std::function<void()> action, WhenBusy whenBusy);

    /** The enable toggle's click: repaints (the overlay follows the toggle); an advanced panel
        greys with its owner. */
    virtual void enableClicked();

    /** A new advanced panel, attached to the panel's effect and tree (panels that have one). */
    virtual std::unique_ptr<EffectAdvancedPanel> createAdvancedPanel() { return {}; }

    /** Places a shown advanced panel next to the panel: the end of a resized. */
    void positionAdvancedPanel();

    //==============================================================================================
    // Layout in design units
    int scaled (float designUnits) const noexcept { return (int) (designUnits * lookAndFeel.uiScale); }
    int buttonSize() const noexcept               { return scaled (lookAndFeel.buttonSize); }
    int knobSize() const noexcept                 { return scaled (lookAndFeel.knobSize); }

    /** Group over the whole panel; enable toggle at (toggleX, [4]) B x B and the strip right of it
        ([4] further, its preferred width, B high); input meter ([5], [40], [3], K) and output
        meter (W - [5] - [3], [40], [3], K); the gear button (W - [30], H - [30], [20], [20]). The
        standard panel puts the toggle at [5] + [4]; the filter, saturator and generator panels at [4]. */
    void layoutFrame (int toggleX);
    int standardToggleX() const noexcept { return scaled (5) + scaled (4); }

    //==============================================================================================
    // Control set-up shared by the panels

    /** A rotary knob: style, name (the label the look and feel draws), value suffix, tooltip; added. */
    void setUpKnob (boRandomizableSlider& knob, const juce::String& name, const juce::String& suffix, const juce::String& tooltip)
    {
        addKnob (*this, knob, name, suffix, tooltip);
    }

    /** Items with ids from 1, item 1 selected (asynchronous notification), tooltip; added. */
    void setUpChoiceBox (boRandomizableComboBox& box, const juce::StringArray& items, const juce::String& tooltip);

    /** A two-value knob: title, value suffix, decimals, tooltip; added. */
    void setUpRange (TwoValueRotarySlider& range, const juce::String& title, const juce::String& suffix, int decimals,
                     const juce::String& tooltip);

    /** The text box below the knob, editable, width x height pixels (not scaled). */
    static void setTextBoxBelow (juce::Slider& knob, int width, int height) { bo::gui::setTextBoxBelow (knob, width, height); }

    /** Tags of the bound controls without tags of their own: {"global", working tag}. */
    virtual juce::StringArray controlTags() const { return { "global", getWorkingTag() }; }

    /** Id of a control: prefix + suffix. */
    juce::String idFor (const char* suffix) const { return prefix + suffix; }

    /** The panel's table (null until the panel's own table exists). */
    ControlTable* table() const noexcept { return controlTable; }

    //==============================================================================================
    // Attachments to the bound tree; each is null when the tree lacks the id (the control stays
    // unbound).
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    std::unique_ptr<SliderAttachment> attachment (juce::Slider& knob, const juce::String& id) const;
    std::unique_ptr<ButtonAttachment> attachment (juce::Button& toggle, const juce::String& id) const;
    std::unique_ptr<ComboBoxAttachment> attachment (juce::ComboBox& box, const juce::String& id) const;
    std::unique_ptr<TwoValueRotarySliderAttachment> attachment (TwoValueRotarySlider& range, const juce::String& lowId,
                                                                const juce::String& highId) const;

    boCustomLookAndFeel& lookAndFeel;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::String prefix;
    EffectTap tap;

private:
    const juce::String fixedTag;
    const bool withEnableToggle, withStrip, withInputMeter, withAdvancedPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectPanel)
};

} // namespace bo::gui
