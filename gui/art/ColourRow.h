#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class boCustomLookAndFeel;

namespace bo::gui
{

class ColourSelectorPanel;

/** Red, green and blue drawn independently from the process-wide random generator; opaque. */
juce::Colour randomOpaqueColour();

/** Red, green and blue become 255 minus their value; alpha stays. */
juce::Colour invertedColour (juce::Colour c);

/** One labelled colour of the theme editor: quick buttons "r" (random opaque colour), "i" (the
    colour the row started with), "inv" (inverted, alpha kept) and "+" (picked from the screen),
    and a swatch showing the colour as hex text that opens a colour selector in a call-out box.
    A right press on the row, its label or its swatch marks or unmarks it; only marked rows take
    part in the editor's "Rnd". The row reports every change through onColourChanged and knows
    nothing of the theme. Message thread only. */
class ColourRow : public juce::Component
{
public:
    ColourRow (const juce::String& name, juce::Colour colour, juce::Colour labelTextColour, boCustomLookAndFeel& lookAndFeel);
    ~ColourRow() override;

    std::function<void (juce::Colour)> onColourChanged;

    const juce::String& getRowName() const noexcept    { return rowName; }
    juce::Colour getColour() const noexcept             { return colour; }
    juce::Colour getInitialColour() const noexcept      { return initialColour; }
    bool isMarked() const noexcept                      { return marked; }

    /** Sets the colour without reporting it; updateSwatch shows it. */
    void setColour (juce::Colour newColour) noexcept    { colour = newColour; }

    /** The swatch shows the colour as six hex digits, in black or white text by its brightness. */
    void updateSwatch();

    /** Opens the colour selector for this row in a call-out box pointing at the swatch. */
    void openColourSelector();

    juce::Label& getLabel() noexcept                    { return label; }
    juce::TextButton& getSwatch() noexcept              { return swatch; }
    juce::TextButton& getButton (const juce::String& text);
    juce::CallOutBox* getOpenSelectorBox() const noexcept { return selectorBox.getComponent(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    /** A text button that leaves right clicks to its row (they mark the row, they do not click). */
    class RowButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
    };

    void setAndReport (juce::Colour newColour);
    float getMarkThickness() const noexcept;
    int getLabelAreaX() const noexcept;

    juce::String rowName;
    juce::Colour colour, initialColour;
    juce::Label label;
    RowButton randomButton { "r" }, initialButton { "i" }, invertButton { "inv" }, swatch, pickButton { "+" };
    boCustomLookAndFeel& lookAndFeel;
    bool marked = true;
    juce::Component::SafePointer<juce::CallOutBox> selectorBox;
    juce::Component::SafePointer<ColourSelectorPanel> selectorPanel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ColourRow)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourRow)
};

/** A labelled horizontal slider for one of the theme's alpha values, 0..1 in steps of 0.01 with an
    editable value box. */
class SliderRow : public juce::Component
{
public:
    SliderRow (const juce::String& name, float value, float minimum, float maximum, juce::Colour labelTextColour);

    std::function<void (float)> onValueChanged;

    float getValue() const noexcept     { return value; }

    /** Sets the value and the slider without reporting it. */
    void setValue (float newValue);

    juce::Label& getLabel() noexcept    { return label; }
    juce::Slider& getSlider() noexcept  { return slider; }

    void resized() override;

private:
    juce::String name;
    float value, minimum, maximum;
    juce::Label label;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderRow)
};

} // namespace bo::gui
