/*
 * Runs the output limiter's panel and keeps its enable toggle in step with the parameter. The
 * knobs go through the control table, while the toggle has a parameter attachment of its own that
 * attach creates. Parameter changes come in through showEnabled, and the user's choices go out
 * through writeEnabled, which normally leads back to showEnabled by way of the attachment. The
 * suppress flag marks toggle changes made by the panel, so that enableClicked can tell them from a
 * click.
 */
#include "LimiterComponent.h"

#include "blocks/ParameterIds.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::limiter;

    /** A knob of the panel: bound only (see the table), reset to its default; its value shows
        below it like every other panel's (the framework's own text box, left of the knob, would
        leave a 60-pixel knob no room). */
    ControlTable::Row knob (boRandomizableSlider& k, const char* parameterId)
    {
        return ControlTable::knob (k, parameterId).textBox (60).boundOnly().reset (ControlTable::Reset::toParameterDefault);
    }
}

LimiterComponent::LimiterComponent (const PanelContext& context)
    : EffectPanel (context, { "limiter", "limiter", "Enable/disable limiter", false }),
      controls (*this, { knob (thresholdKnob, id::threshold),
                         knob (attackKnob, id::attack),
                         knob (releaseKnob, id::release),
                         knob (makeupKnob, id::makeup) })
{
    resetButton.setButtonText ("i");
    resetButton.setLookAndFeel (&lookAndFeel);
    resetButton.setTooltip ("Reset limiter parameters to defaults");
    resetButton.onClick = [this] { resetToDefaults(); };
    addAndMakeVisible (resetButton);

    setUpKnob (thresholdKnob, "Threshold", " dB", "Threshold level - signal peaks above this will be limited (-30 to 0 dB)");
    setUpKnob (attackKnob, "Attack", " ms", "Attack time - how quickly the limiter responds to peaks (0.1 to 100 ms)");
    setUpKnob (releaseKnob, "Release", " ms", "Release time - how quickly the limiter recovers after limiting (10 to 1000 ms)");
    setUpKnob (makeupKnob, "Makeup", " dB", "Makeup gain to boost the limited signal (0 to 24 dB)");
    finishConstruction();
}

LimiterComponent::~LimiterComponent()
{
    // The attachment's callback calls showEnabled on this panel, so it goes first, before the
    // members that the callback touches.
    enableAttachment.reset();
    resetButton.setLookAndFeel (nullptr);
}

void LimiterComponent::attach (bo::dsp::Limiter& limiter, juce::AudioProcessorValueTreeState& tree)
{
    effect = &limiter;
    bind (EffectTap::of (limiter), tree);
    // Drops the binding to the previous tree even if the new one has no such parameter;
    // writeEnabled then finds no attachment and moves only the toggle.
    enableAttachment.reset();

    if (auto* enabled = tree.getParameter (id::enabled))
    {
        enableAttachment = std::make_unique<juce::ParameterAttachment> (*enabled, [this] (float v) { showEnabled (v >= 0.5f); });
        // The attachment reports changes only, so this call brings the toggle to the parameter's
        // present value.
        enableAttachment->sendInitialUpdate();
        enableToggle.defaultValue = enabled->getDefaultValue() > 0.5f;
    }
}

void LimiterComponent::showEnabled (bool on)
{
    // Must stay set until setToggleState returns. The notification is synchronous for that reason:
    // an asynchronous one would arrive after the flag is restored and be taken for a click.
    const juce::ScopedValueSetter<bool> panelChange (suppress, true);
    enableToggle.setToggleState (on, juce::sendNotificationSync);
    repaint();
}

void LimiterComponent::writeEnabled (bool on)
{
    if (enableAttachment != nullptr)
        enableAttachment->setValueAsCompleteGesture (on ? 1.0f : 0.0f);
    else
        showEnabled (on);
}

// The toggle has already flipped when a click arrives here. Switching off runs like this: the
// toggle shows off, showEnabled (true) puts it back, and the parameter still holds 1. After two
// answers of 1, writeEnabled (false) sets the parameter to 0 and the attachment calls showEnabled
// (false), which suppress keeps from asking again.
void LimiterComponent::enableClicked()
{
    if (suppress)
        return;

    if (enableToggle.getToggleState())
    {
        writeEnabled (true);
        repaint();
        return;
    }

    // Off by a click: back on until the user has answered twice.
    showEnabled (true);

    const auto options = juce::MessageBoxOptions()
                             .withTitle ("Disable Output Limiter?")
                             .withMessage ("Are you sure you want to disable the output limiter?\n\n"
                                           "The limiter protects your speakers, headphones, and ears from dangerously loud signals.")
                             .withButton ("Yes")
                             .withButton ("No");

    // The answer comes after this function has returned, and the panel may be deleted by then; the
    // safe pointer turns null in that case and the answer is ignored.
    juce::Component::SafePointer<LimiterComponent> safeThis (this);
    showMessageBox (options, [safeThis] (int result)
    {
        if (safeThis != nullptr && result == 1)
            safeThis->askAgain();
    });
}

void LimiterComponent::askAgain()
{
    const auto options = juce::MessageBoxOptions()
                             .withTitle ("Final Confirmation")
                             .withMessage ("Are you definitely sure about this?")
                             .withButton ("Yes, disable it")
                             .withButton ("No, keep it on");

    juce::Component::SafePointer<LimiterComponent> safeThis (this);
    showMessageBox (options, [safeThis] (int result)
    {
        if (safeThis != nullptr && result == 1)
        {
            safeThis->writeEnabled (false);
            safeThis->repaint();
        }
    });
}

// Does nothing before attach. The base resets the knobs through the table; the toggle has no row
// there, so its stored default is written separately, straight to the parameter and without the
// questions of enableClicked.
void LimiterComponent::resetToDefaults()
{
    if (parameters == nullptr)
        return;

    EffectPanel::resetToDefaults();

    if (enableAttachment != nullptr)
        writeEnabled (enableToggle.defaultValue);   // the parameter's default, stored at attach
}

void LimiterComponent::configureControls()
{
    EffectPanel::configureControls();
    // Done by hand because the toggle is not in the table that the base works through.
    registerButton (&enableToggle);
}

void LimiterComponent::resized()
{
    layoutFrame (standardToggleX());

    const auto m = scaled (5), k = knobSize(), b = buttonSize();
    // Reads the toggle's right edge, so the frame has to be laid out first.
    resetButton.setBounds (enableToggle.getRight() + scaled (4), scaled (4), b, b);

    int i = 0;

    // Each knob is one knob width and half a margin further right: with m = 4 and k = 60 the left
    // edges are 8, 70, 132 and 194.
    for (auto* knob : { &thresholdKnob, &attackKnob, &releaseKnob, &makeupKnob })
        knob->setBounds (2 * m + i++ * (k + m / 2), scaled (40), k, k);
}

} // namespace bo::gui
