#pragma once

#include "EffectPanel.h"
#include "dsp/Limiter.h"
#include "gui/boTextButton.h"

#include <array>

namespace bo::gui
{

/** The panel of the output limiter (bo::dsp::Limiter), in the bottom section beside the looper:
    enable toggle, an "i" that resets the panel, threshold, attack, release and makeup knobs and
    the limiter's two meters. No strip; its controls take no part in locks, randomisation or
    modulation (they have no ids or tags and are never registered), a double click still gives a
    knob its default.

    The limiter guards ears and speakers, so switching it off by a click asks twice ("Disable
    Output Limiter?", then "Final Confirmation"); the toggle stays on, and the limiter keeps
    limiting, until the second answer is "Yes, disable it". Switching it on needs no question.
    A change of "limiterEnabled" from outside the panel (automation, a preset, a state load) is
    followed as it is: the host or the preset made that choice, no question is asked.

    The enable toggle is bound through a parameter attachment of its own, so that a click never
    writes "off" before the answers: the parameter changes only when the user has confirmed. */
class LimiterComponent : public EffectPanel
{
public:
    explicit LimiterComponent (const PanelContext& context);
    ~LimiterComponent() override;

    void attach (bo::dsp::Limiter& limiter, juce::AudioProcessorValueTreeState& tree);

    /** With the tree of the context it was made with. */
    void attach (bo::dsp::Limiter& limiter) { attach (limiter, *getContext()->tree); }

    /** The four knobs to their defaults and the limiter on (it never switches it off). */
    void resetToDefaults() override;
    /** The table's hooks and text boxes, and the enable toggle's hook. */
    void configureControls() override;
    void resized() override;

    /** Shows a message box and hands the chosen button's result (1 for the first) to the
        callback: an asynchronous alert window; a test seam. */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showMessageBox =
        [] (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
        {
            juce::AlertWindow::showAsync (options, std::move (answer));
        };

    boTextButton resetButton;
    boRandomizableSlider thresholdKnob, attackKnob, releaseKnob, makeupKnob;

private:

    /** The toggle's click: asks before switching off, switches on at once. */
    void enableClicked() override;
    /** The second question, after "Yes" to the first. */
    void askAgain();
    /** Shows the parameter's state on the toggle without taking it for a click. */
    void showEnabled (bool on);
    void writeEnabled (bool on);

    bo::dsp::Limiter* effect = nullptr;
    std::unique_ptr<juce::ParameterAttachment> enableAttachment;
    bool suppress = false;

    /** The four knobs, bound only: no lock, no tags, no registration, so no randomisation
        reaches them; reset puts them back. The enable toggle is bound by the panel itself (it
        asks before switching off). */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterComponent)
};

} // namespace bo::gui
