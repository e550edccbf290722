/*
 * Edits one equaliser band at a time through a type box and three knobs bound to that band's
 * parameters. Moving to another band means setBand, which drops the old attachments, binds new
 * ones and refreshes the ids the controls carry. Value changes reach the view through
 * installValueCallbacks, while updateSize sets the scaled size and resized places the controls.
 */
#include "ParametricEQBandEditorPanel.h"

#include "gui/boCustomLookAndFeel.h"

namespace bo::gui
{

namespace
{
    void setUpKnob (juce::Component& owner, boRandomizableSlider& knob, const juce::String& name, const juce::String& suffix,
                    int decimals, juce::NormalisableRange<double> range, const juce::String& tooltip)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setName (name);
        knob.setTextValueSuffix (suffix);
        knob.setNormalisableRange (range);
        knob.setNumDecimalPlacesToDisplay (decimals);
        knob.setTooltip (tooltip);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 12);
        owner.addAndMakeVisible (knob);
    }
}

ParametricEQBandEditorPanel::ParametricEQBandEditorPanel (boCustomLookAndFeel& lnf) : boAdvancedPanel (&lnf, "band editor")
{
    strip.setCustomLookAndFeel (&lnf);
    strip.setTags ({ "curveeq-band" });
    strip.preferredGradientWidth = 30;
    addAndMakeVisible (strip);

    // ComboBoxParameterAttachment maps the parameter to the item index, so the number and order of
    // these items must match the type parameter.
    typeBox.addItemList ({ "Off", "HP", "HP 6dB", "Low Shelf", "BP", "AP", "AP 6dB", "Notch", "Peak", "High Shelf", "LP 6dB", "LP" }, 1);
    typeBox.setTooltip ("Filter type for selected band");
    addAndMakeVisible (typeBox);

    // The skew puts 1000 Hz at the middle of the knob's travel. These ranges hold until binding,
    // when SliderParameterAttachment installs the parameter's own range.
    juce::NormalisableRange<double> freqRange (20.0, 20000.0, 1.0);
    freqRange.setSkewForCentre (1000.0);
    setUpKnob (*this, freqKnob, "Freq", " Hz", 0, freqRange, "Frequency for selected band");
    setUpKnob (*this, qKnob, "Qx", {}, 2, { 0.1, 1.0, 0.01 }, "Q multiplier for this band (x Global Q)");
    setUpKnob (*this, gainKnob, "Gx", {}, 2, { -1.0, 1.0, 0.01 }, "Gain multiplier for this band (x Global Gain)");

    updateSize();
}

ParametricEQBandEditorPanel::~ParametricEQBandEditorPanel()
{
    detachAll();
    strip.setCustomLookAndFeel (nullptr);
}

void ParametricEQBandEditorPanel::detachAll()
{
    typeAttachment.reset();
    freqAttachment.reset();
    qAttachment.reset();
    gainAttachment.reset();
}

void ParametricEQBandEditorPanel::setBand (int index, juce::AudioProcessorValueTreeState* tree, const juce::String& prefix)
{
    // A negative index returns right after this, so the controls are unbound but bandIndex keeps
    // the last band.
    detachAll();

    if (index < 0)
        return;

    parameters = tree;
    idPrefix = prefix;
    bandIndex = index;
    title = "band " + juce::String (index + 1);
    repaint();

    if (tree == nullptr)
        return;

    // Ids count from 0 and the title from 1: index 4 gives the prefix followed by "Freq4", under
    // the title "band 5".
    const auto id = [&] (const char* suffix) { return prefix + suffix + juce::String (index); };
    const auto bind = [tree] (const juce::String& parameterId, juce::Slider& knob) -> std::unique_ptr<juce::SliderParameterAttachment>
    {
        // An id the tree does not know leaves the knob unbound instead of failing.
        if (auto* p = tree->getParameter (parameterId))
            return std::make_unique<juce::SliderParameterAttachment> (*p, knob, tree->undoManager);

        return {};
    };

    freqAttachment = bind (id ("Freq"), freqKnob);
    qAttachment = bind (id ("Q"), qKnob);
    gainAttachment = bind (id ("Gain"), gainKnob);

    if (auto* p = tree->getParameter (id ("Type")))
        typeAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*p, typeBox, tree->undoManager);

    // The id is set first, so updateRandomizableProperty runs with the new band's id in place.
    for (auto [knob, suffix] : { std::pair { &freqKnob, "Freq" }, std::pair { &qKnob, "Q" }, std::pair { &gainKnob, "Gain" } })
    {
        knob->parameterId = id (suffix);
        knob->updateRandomizableProperty();
    }

    typeBox.parameterId = id ("Type");
    typeBox.updateRandomizableProperty();
}

void ParametricEQBandEditorPanel::installValueCallbacks()
{
    // The handlers look up the panel's callbacks when a value changes, so the view can replace
    // those later. Installing twice replaces the handlers and does not stack them.
    freqKnob.onValueChange = [this] { if (onFreqChanged) onFreqChanged(); };
    qKnob.onValueChange = [this] { if (onQChanged) onQChanged(); };
    gainKnob.onValueChange = [this] { if (onGainChanged) onGainChanged(); };
    typeBox.onChange = [this] { if (onTypeChanged) onTypeChanged(); };
}

void ParametricEQBandEditorPanel::updateSize()
{
    for (auto* knob : { &freqKnob, &qKnob, &gainKnob })
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, scaled (40), scaled (12));

    // setSize lays out only when the size really changes, hence the explicit resized call after
    // it.
    setSize (juce::jmax (scaled (75) + scaled (80) + 3 * scaled (52) + 7 * scaled (4), scaled (330)),
             juce::jmax (scaled (52) + 2 * scaled (4) + scaled (6), scaled (70)));
    resized();
}

void ParametricEQBandEditorPanel::resized()
{
    const auto* lnf = getCustomLookAndFeel();
    const auto x = 0, y = 0, h = getHeight();
    const auto e = juce::jmax (0, h - scaled (6));

    strip.setBounds (x + scaled (6), scaled (4), strip.getPreferredWidth(), lnf != nullptr ? scaled (lnf->buttonSize) : 24);

    // The type box sits low on the left, under the strip.
    const auto typeTop = 2 * ((e + scaled (3)) / 2 + y - scaled (1)) - scaled (18);
    typeBox.setBounds (x + scaled (6), typeTop, scaled (75), scaled (18));

    auto knobX = x + scaled (101);

    for (auto* knob : { &freqKnob, &qKnob, &gainKnob })
    {
        // At scale 1 the knobs start at 101, 157 and 213, each 52 wide with a gap of 4.
        knob->setBounds (knobX, y + scaled (3), scaled (52), e);
        knobX += scaled (52) + scaled (4);
    }
}

} // namespace bo::gui
