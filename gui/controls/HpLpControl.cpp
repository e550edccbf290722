/*
 * Pairs a two-value knob for a filter's low and high frequency with a Q knob and binds both to the
 * parameters of one filter. attach can be called again to switch filters, and resetToDefaults does
 * nothing until it has run once. getPreferredBounds and resized both measure through sizesFor, so
 * they agree on the knob sizes.
 */
#include "HpLpControl.h"

#include "ParameterDefaults.h"
#include "gui/boCustomLookAndFeel.h"

namespace bo
{

namespace
{
    struct Sizes { int knob, rangeWidth, rangeHeight; };

    Sizes sizesFor (const boCustomLookAndFeel& lnf)
    {
        const auto s = lnf.uiScale;
        return { (int) (lnf.knobSize * s), (int) (lnf.twoValueKnobWidth * s), (int) (lnf.twoValueKnobHeight * s) };
    }
}

HpLpControl::HpLpControl (boCustomLookAndFeel& lnf) : lookAndFeel (lnf)
{
    rangeSlider.setName ("HP/LP");
    rangeSlider.suffix = " Hz";
    rangeSlider.decimals = 0;
    rangeSlider.showBandColours = false;
    rangeSlider.setTooltip ("High-pass and low-pass filter frequencies");

    qSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    qSlider.setName ("Q");
    qSlider.setTooltip ("Filter resonance/Q factor");

    addAndMakeVisible (rangeSlider);
    addAndMakeVisible (qSlider);
}

HpLpControl::~HpLpControl()
{
    // The attachments are bound to the sliders, so they go while both sliders still exist.
    rangeAttachment.reset();
    qAttachment.reset();
}

void HpLpControl::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& newPrefix)
{
    parameters = &tree;
    prefix = newPrefix;

    // The old attachments go first, so the knobs never answer to two filters at once.
    rangeAttachment.reset();
    qAttachment.reset();

    rangeAttachment = std::make_unique<gui::TwoValueRotarySliderAttachment> (tree, getLowId(), getHighId(), rangeSlider);

    // An unknown id gives null here, and the Q knob then stays without an attachment.
    if (auto* q = tree.getParameter (getQId()))
        qAttachment = std::make_unique<juce::SliderParameterAttachment> (*q, qSlider);
}

juce::Rectangle<int> HpLpControl::getPreferredBounds (const boCustomLookAndFeel& lnf, bool vertical)
{
    const auto sizes = sizesFor (lnf);

    // With a knob of 60 and a range knob of 80 x 70, stacking needs 80 x 130 and side by side 140
    // x 70.
    if (vertical)
        return { 0, 0, juce::jmax (sizes.rangeWidth, sizes.knob), sizes.rangeHeight + sizes.knob };

    return { 0, 0, sizes.knob + sizes.rangeWidth, sizes.rangeHeight };
}

void HpLpControl::resetToDefaults()
{
    if (parameters == nullptr)
        return;

    gui::resetToDefault (rangeSlider, getLowId(), getHighId(), parameters);
    gui::resetToDefault (qSlider, getQId(), parameters);
}

void HpLpControl::resized()
{
    const auto sizes = sizesFor (lookAndFeel);
    rangeSlider.setBounds (0, 0, sizes.rangeWidth, sizes.rangeHeight);

    // The shape decides the arrangement, and a square counts as side by side. In 80 x 130 the Q
    // knob of 60 sits centred at (10, 70).
    if (getHeight() > getWidth())
        qSlider.setBounds ((sizes.rangeWidth - sizes.knob) / 2, sizes.rangeHeight, sizes.knob, sizes.knob);
    else
        qSlider.setBounds (sizes.rangeWidth, 0, sizes.knob, sizes.knob);
}

} // namespace bo
