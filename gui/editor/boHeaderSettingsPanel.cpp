/*
 * Builds the small settings form and turns each user change into a call of one of its callbacks,
 * so no setting is stored here beyond what the controls show. Control runs from a control's click
 * or change handler, through a check that the callback is set, to whoever assigned it. List boxes
 * count their items from 1, and the handlers convert the id into a zero-based index or a scale
 * factor. In the other direction the scale is shown without notification, so displaying a value
 * never comes back as a user choice. Layout, fonts and border follow the look and feel's scale,
 * with 1.0 used when there is none.
 */
#include "boHeader.h"

#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace
{
    // Cuts off the fraction, so 18.75 becomes 18; scaled sizes are therefore never rounded up
    // beyond their share of the space.
    int truncated (float v) noexcept { return (int) v; }
}

// The pointer may be null: the fonts are then left at their defaults. Fonts set here are unscaled;
// resized() replaces them with scaled ones.
boHeader::SettingsPanel::SettingsPanel (boCustomLookAndFeel* lookAndFeelToUse)
    : lookAndFeel (lookAndFeelToUse)
{
    // Read once for the labels, whereas paint() fetches the palette afresh on each call.
    const auto text = bo::gui::paletteOf (lookAndFeel).textColour;

    const auto setUpToggle = [this] (juce::ToggleButton& toggle, const juce::String& name, const juce::String& tooltip)
    {
        toggle.setButtonText (name);
        toggle.setTooltip (tooltip);
        addAndMakeVisible (toggle);
    };

    setUpToggle (parameterArtToggle, "Parameter Art", "Show animated parameter art visualization");
    setUpToggle (adaaToggle, "ADAA", "Anti-Derivative Anti-Aliasing - reduces aliasing in saturation");
    setUpToggle (looperLargeIconsToggle, "Looper Large Icons", "Show large looper state icons overlaid on the plugin");
    setUpToggle (displaySignalLevelsToggle, "Display Signal Levels", "Show input/output level meters on effect components");

    // JUCE flips a toggle button before it calls onClick, so the state passed on is the new one.
    parameterArtToggle.onClick = [this] { if (onParameterArtToggle) onParameterArtToggle (parameterArtToggle.getToggleState()); };
    adaaToggle.onClick = [this] { if (onADAAToggle) onADAAToggle (adaaToggle.getToggleState()); };
    looperLargeIconsToggle.onClick = [this] { if (onLooperLargeIconsToggle) onLooperLargeIconsToggle (looperLargeIconsToggle.getToggleState()); };
    displaySignalLevelsToggle.onClick = [this]
    {
        if (onDisplaySignalLevelsToggle)
            onDisplaySignalLevelsToggle (displaySignalLevelsToggle.getToggleState());
    };

    const auto setUpLabel = [this, text] (juce::Label& label, const juce::String& name)
    {
        label.setText (name, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, text);
        label.setJustificationType (juce::Justification::centredLeft);
        if (lookAndFeel != nullptr)
            label.setFont (lookAndFeel->getFontForHeight (14.0f));
        addAndMakeVisible (label);
    };

    oversamplingBox.addItemList ({ "Off", "2x", "4x", "8x", "16x" }, 1);
    oversamplingBox.setTooltip ("Internal oversampling - improves audio quality at high frequencies.\nHigher = better quality but more CPU");
    // Item ids start at 1 because JUCE keeps 0 for "nothing selected"; "4x" has id 3 and is
    // reported as index 2.
    oversamplingBox.onChange = [this] { if (onOversamplingChange) onOversamplingChange (oversamplingBox.getSelectedId() - 1); };
    addAndMakeVisible (oversamplingBox);
    setUpLabel (oversamplingLabel, "Oversampling:");

    setUpLabel (uiScaleLabel, "UI Scale:");
    uiScaleBox.addItemList ({ "50%", "75%", "100%", "125%", "150%", "200%" }, 1);
    uiScaleBox.setTooltip ("Scale the entire plugin UI.\nUse mouse wheel to fine-tune scale outside the plugin window");
    uiScaleBox.onChange = [this]
    {
        const auto id = uiScaleBox.getSelectedId();

        // Id 0 means that no item is selected, as when showUIScale() displays a free percentage,
        // and must not be taken for a scale choice.
        if (id >= 1 && onUIScaleChange)
            onUIScaleChange (uiScaleFactorFor (id));
    };
    addAndMakeVisible (uiScaleBox);

    setUpLabel (looperModeLabel, "Looper Mode:");
    looperModeBox.addItemList ({ "Simple", "Advanced" }, 1);
    looperModeBox.setTooltip ("Simple: basic looper controls\nAdvanced: extended looper with additional features");
    looperModeBox.onChange = [this]
    {
        const auto id = looperModeBox.getSelectedId();

        // "Simple" is reported as 0 and "Advanced" as 1.
        if (id > 0 && onLooperModeChange)
            onLooperModeChange (id - 1);
    };
    addAndMakeVisible (looperModeBox);

    titleLabel.setText ("Settings", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, text);
    titleLabel.setJustificationType (juce::Justification::centred);
    if (lookAndFeel != nullptr)
        titleLabel.setFont (lookAndFeel->getFontForHeight (18.0f));
    addAndMakeVisible (titleLabel);
}

boHeader::SettingsPanel::~SettingsPanel()
{
    // The control handlers test these before calling, so once cleared nothing reaches the owner
    // while the controls are being destroyed.
    onLooperModeChange = nullptr;
    onParameterArtToggle = nullptr;
    onADAAToggle = nullptr;
    onLooperLargeIconsToggle = nullptr;
    onOversamplingChange = nullptr;
    onUIScaleChange = nullptr;
    onDisplaySignalLevelsToggle = nullptr;
}

int boHeader::SettingsPanel::uiScaleItemFor (float scale)
{
    // Comparing whole percentages avoids exact float comparison: 0.76 gives 76, within one of 75,
    // so id 2; 1.1 gives 110 and matches nothing.
    const auto p = juce::roundToInt (scale * 100.0f);
    constexpr int percentages[] = { 50, 75, 100, 125, 150, 200 };

    for (int i = 0; i < 6; ++i)
        if (std::abs (p - percentages[i]) <= 1)
            return i + 1;

    return 0;
}

float boHeader::SettingsPanel::uiScaleFactorFor (int itemId)
{
    // Must stay in step with the item order of the box and with the table in uiScaleItemFor(). Id
    // 3 (100 %) has no case of its own and is served by the default.
    switch (itemId)
    {
        case 1:  return 0.5f;
        case 2:  return 0.75f;
        case 4:  return 1.25f;
        case 5:  return 1.5f;
        case 6:  return 2.0f;
        default: return 1.0f;
    }
}

void boHeader::SettingsPanel::showUIScale (float scale)
{
    const auto id = uiScaleItemFor (scale);

    if (id > 0)
    {
        uiScaleBox.setSelectedId (id, juce::dontSendNotification);
        return;
    }

    // Deselecting also empties the displayed text, so it has to come before setText(). A scale of
    // 1.1 then reads "110%" with no item selected.
    uiScaleBox.setSelectedId (0, juce::dontSendNotification);
    uiScaleBox.setText (juce::String (juce::roundToInt (scale * 100.0f)) + "%", juce::dontSendNotification);
}

void boHeader::SettingsPanel::paint (juce::Graphics& g)
{
    const auto s = lookAndFeel != nullptr ? lookAndFeel->uiScale : 1.0f;
    const auto border = lookAndFeel != nullptr ? lookAndFeel->borderThickness : 1.0f;

    const auto& palette = bo::gui::paletteOf (lookAndFeel);
    g.fillAll (palette.backgroundColour);
    g.setColour (palette.outlineColour);
    // The thickness is at least one pixel, so the frame stays visible at small scales.
    g.drawRect (getLocalBounds(), (int) juce::jmax (s * border, 1.0f));
}

void boHeader::SettingsPanel::resized()
{
    const auto s = lookAndFeel != nullptr ? lookAndFeel->uiScale : 1.0f;
    // Converts design units to pixels: at scale 0.75 a 25-unit row is 18 pixels high.
    const auto t = [s] (float v) { return truncated (v * s); };

    if (lookAndFeel != nullptr)
    {
        titleLabel.setFont (lookAndFeel->getFontForHeight (18.0f * s));

        for (auto* label : { &looperModeLabel, &oversamplingLabel, &uiScaleLabel })
            label->setFont (lookAndFeel->getFontForHeight (14.0f * s));
    }

    auto area = getLocalBounds().reduced (t (10.0f));

    // Takes the next 25 units off the shared area, so the order of calls sets the order on screen.
    // In a panel 300 wide at scale 1 the margins leave 280: 100 for the label and 180 for the box.
    const auto row = [&area, t] (juce::Label& label, juce::ComboBox& box)
    {
        auto r = area.removeFromTop (t (25.0f));
        label.setBounds (r.removeFromLeft (juce::jmin (t (100.0f), r.getWidth())));
        box.setBounds (r);
    };

    titleLabel.setBounds (area.removeFromTop (t (30.0f)));
    area.removeFromTop (t (10.0f));
    parameterArtToggle.setBounds (area.removeFromTop (t (25.0f)));
    area.removeFromTop (t (5.0f));
    looperLargeIconsToggle.setBounds (area.removeFromTop (t (25.0f)));
    area.removeFromTop (t (5.0f));
    displaySignalLevelsToggle.setBounds (area.removeFromTop (t (25.0f)));
    area.removeFromTop (t (10.0f));
    row (looperModeLabel, looperModeBox);
    area.removeFromTop (t (10.0f));
    adaaToggle.setBounds (area.removeFromTop (t (25.0f)));
    area.removeFromTop (t (10.0f));
    row (oversamplingLabel, oversamplingBox);
    area.removeFromTop (t (10.0f));
    row (uiScaleLabel, uiScaleBox);
}
