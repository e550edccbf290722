/*
 * Gives the theme editor its rows, one kind for a colour and one for a number. In a colour row the
 * quick buttons, the screen picker and the colour selector end in setAndReport, which stores the
 * colour, refreshes the swatch and then tells the owner. An owner that uses setColour gets no
 * report and has to call updateSwatch itself. The picker and the selector answer later, so they
 * hold the row by weak reference.
 */
#include "gui/art/ColourRow.h"

#include "gui/art/ColourSelectorPanel.h"
#include "gui/art/ScreenColourPicker.h"
#include "gui/CallOut.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace bo::gui
{

juce::Colour randomOpaqueColour()
{
    auto& random = juce::Random::getSystemRandom();
    const auto r = (juce::uint8) random.nextInt (256);
    const auto g = (juce::uint8) random.nextInt (256);
    const auto b = (juce::uint8) random.nextInt (256);
    return juce::Colour (r, g, b);
}

juce::Colour invertedColour (juce::Colour c)
{
    // Orange ffff7f00 becomes ff0080ff: 255 - 255 = 0, 255 - 127 = 128, 255 - 0 = 255. Inverting
    // twice gives the first colour back.
    return juce::Colour ((juce::uint8) (255 - c.getRed()), (juce::uint8) (255 - c.getGreen()),
                         (juce::uint8) (255 - c.getBlue()), c.getAlpha());
}

namespace
{
    void clearLookAndFeelOfTree (juce::Component& c)
    {
        c.setLookAndFeel (nullptr);

        for (auto* child : c.getChildren())
            clearLookAndFeelOfTree (*child);
    }
}

void ColourRow::RowButton::mouseDown (const juce::MouseEvent& e)
{
    // A withheld right press never puts the button down, so it cannot click. Mouse listeners are
    // still told, which is how the row hears of it on the swatch.
    if (! e.mods.isRightButtonDown())
        juce::TextButton::mouseDown (e);
}

void ColourRow::RowButton::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::TextButton::mouseUp (e);
}

//==================================================================================================
ColourRow::ColourRow (const juce::String& name, juce::Colour startColour, juce::Colour labelTextColour, boCustomLookAndFeel& lnf)
    : rowName (name), colour (startColour), initialColour (startColour), lookAndFeel (lnf)
{
    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, labelTextColour);
    // Clicks pass through the label to the row behind it, so a right press on the name reaches the
    // row's mouseDown.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    randomButton.onClick = [this] { setAndReport (randomOpaqueColour()); };
    initialButton.onClick = [this] { setAndReport (initialColour); };
    invertButton.onClick = [this] { setAndReport (invertedColour (colour)); };
    swatch.onClick = [this] { openColourSelector(); };
    pickButton.onClick = [this]
    {
        launchScreenColourPicker ([safe = juce::WeakReference<ColourRow> (this)] (juce::Colour picked)
        {
            if (auto* row = safe.get())
                row->setAndReport (picked);
        });
    };

    for (auto* b : { &randomButton, &initialButton, &invertButton, &swatch, &pickButton })
        addAndMakeVisible (b);

    // Presses on the swatch reach mouseDown too, so a right press there marks the row.
    swatch.addMouseListener (this, false);
    updateSwatch();
}

ColourRow::~ColourRow()
{
    swatch.removeMouseListener (this);

    if (auto* box = selectorBox.getComponent())
    {
        // The box outlives this row until the framework deletes it: nothing in it may call back
        // here or keep using a look and feel that may go before it.
        if (auto* panel = selectorPanel.getComponent())
            panel->onColourChanged = nullptr;

        clearLookAndFeelOfTree (*box);

        if (box->isOnDesktop())
            box->removeFromDesktop();

        // Ending the modal state leaves the deletion for later, so the box is also hidden and
        // detached now, whether it sat on the desktop or inside a parent.
        box->exitModalState (0);
        box->setVisible (false);

        if (auto* parent = box->getParentComponent())
            parent->removeChildComponent (box);
    }
}

juce::TextButton& ColourRow::getButton (const juce::String& text)
{
    for (auto* b : { &randomButton, &initialButton, &invertButton, &pickButton })
        if (b->getButtonText() == text)
            return *b;

    return swatch;
}

void ColourRow::setAndReport (juce::Colour newColour)
{
    // Stored before the report, so a callback that reads getColour already sees the new colour. An
    // equal colour is reported again.
    colour = newColour;
    updateSwatch();

    if (onColourChanged)
        onColourChanged (newColour);
}

void ColourRow::updateSwatch()
{
    // The strongest channel decides, not a weighted luminance: 127 / 255 is just below 0.5 and
    // takes the text for dark grounds, 128 takes the one for bright grounds, and pure blue counts
    // as fully bright.
    const auto brightness = (float) juce::jmax (colour.getRed(), colour.getGreen(), colour.getBlue()) / 255.0f;
    swatch.setColour (juce::TextButton::buttonColourId, colour);
    swatch.setColour (juce::TextButton::textColourOffId, brightness > 0.5f ? colours::textOnBright() : colours::textOnDark());
    swatch.setButtonText (colour.toDisplayString (false));
}

void ColourRow::openColourSelector()
{
    auto* top = getTopLevelComponent();
    auto panel = std::make_unique<ColourSelectorPanel> (rowName, colour, lookAndFeel);
    panel->setLookAndFeel (&lookAndFeel);
    // The panel announces its start colour soon after opening unless that is opaque white, so this
    // can run before the user has changed anything.
    panel->onColourChanged = [safe = juce::WeakReference<ColourRow> (this)] (juce::Colour c)
    {
        if (auto* row = safe.get())
            row->setAndReport (c);
    };

    // Taken before the move below, which leaves the unique pointer empty.
    selectorPanel = panel.get();
    auto& box = bo::gui::callout::launch (std::move (panel), swatch.getScreenBounds(), top);
    box.setLookAndFeel (&lookAndFeel);
    selectorBox = &box;
}

void ColourRow::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    marked = ! marked;
    // The row's size has not changed, so JUCE would not lay it out again by itself; the mark's
    // inset moves the label, the swatch and the pick button.
    resized();
    repaint();

    if (auto* parent = getParentComponent())
        parent->repaint();
}

float ColourRow::getMarkThickness() const noexcept
{
    return juce::jmax (1.0f, 2.0f * lookAndFeel.getUIScale());
}

int ColourRow::getLabelAreaX() const noexcept
{
    // The widths that resized() takes off the left before the label: (h - 2) + 2, the same again,
    // then (h + 12) + 2. A row 24 high gives 86. Change both together, or the mark no longer lines
    // up with the label.
    return 3 * getHeight() + 14;
}

void ColourRow::resized()
{
    const int h = getHeight();
    auto area = getLocalBounds();

    randomButton.setBounds (area.removeFromLeft (h - 2).reduced (1));
    area.removeFromLeft (2);
    initialButton.setBounds (area.removeFromLeft (h - 2).reduced (1));
    area.removeFromLeft (2);
    invertButton.setBounds (area.removeFromLeft (h + 12).reduced (1));
    area.removeFromLeft (2);

    if (marked)
    {
        // Truncating and adding one keeps the children clear of the frame: a thickness of 2 gives
        // 3, and so does 2.5.
        const int inset = (int) getMarkThickness() + 1;
        area.removeFromLeft (inset);
        area.removeFromTop (inset);
    }

    label.setBounds (area.removeFromLeft (120));
    pickButton.setBounds (area.removeFromRight (h + 12).reduced (2));
    swatch.setBounds (area.reduced (2));
}

void ColourRow::paintOverChildren (juce::Graphics& g)
{
    if (! marked)
        return;

    const float t = getMarkThickness();
    const float x0 = (float) getLabelAreaX();
    g.setColour (lookAndFeel.randomizableColour);
    g.fillRect (juce::Rectangle<float> (x0, 0.0f, (float) getWidth() - x0, t));
    g.fillRect (juce::Rectangle<float> (x0, 0.0f, t, (float) getHeight()));
}

//==================================================================================================
SliderRow::SliderRow (const juce::String& rowName, float startValue, float min, float max, juce::Colour labelTextColour)
    : name (rowName), value (startValue), minimum (min), maximum (max)
{
    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, labelTextColour);
    addAndMakeVisible (label);

    slider.setRange (minimum, maximum, 0.01);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    slider.setNumDecimalPlacesToDisplay (2);
    // The slider limits a value to its range, so the range is set first. A start of 2.0 in a 0..1
    // row shows 1.00, while getValue still returns 2.0 until the slider moves.
    slider.setValue (value, juce::dontSendNotification);
    slider.onValueChange = [this]
    {
        value = (float) slider.getValue();

        if (onValueChanged)
            onValueChanged (value);
    };
    addAndMakeVisible (slider);
}

void SliderRow::setValue (float newValue)
{
    value = newValue;
    slider.setValue (newValue, juce::dontSendNotification);
}

void SliderRow::resized()
{
    auto area = getLocalBounds();
    label.setBounds (area.removeFromLeft (140));
    slider.setBounds (area.reduced (2));
}

} // namespace bo::gui
