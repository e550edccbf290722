#pragma once

#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The one look and feel of the editor: the theme's palette, the layout metrics, the UI font and
    the drawing of every framework widget the editor uses.

    The editor owns one, installs it on its component tree and as the framework's default, sets
    uiScale and tooltipArea, and calls applyTheme after every theme change. Panels, views and
    widgets read their colours from the public palette fields (bo::ThemePalette: every Theme field
    except parameterArtColour, as last applied; never from the Theme itself) and
    their sizes from the metrics below, which are design units: multiply them by uiScale.

    Component properties that steer the drawing:
    - "randomizable" (bool): the control takes part in randomisation (not locked); draws the thin
      mark along its top and left edges, or the ring round a rotary knob. A label that has the
      property at all (even false) is drawn in the editor's own label style.
    - "hasModulation" (bool) and "modulationModulatedNorm" (0..1): the modulation arc of a knob.
    - "useBackgroundColour" (bool) on the content of a call-out box: body in backgroundColour.
    - A group component whose name contains "minimal" is drawn as an outline only.

    Fonts: the typeface is made once, the base font (height 14) once, the scaled font only when
    baseFontHeight * uiScale changes; painting never builds fonts otherwise. After changing
    uiScale, call invalidateFonts(). Message thread only. */
class boCustomLookAndFeel : public juce::LookAndFeel_V4,
                            public bo::ThemePalette
{
public:
    boCustomLookAndFeel();
    ~boCustomLookAndFeel() override;

    /** Copies the process-wide Theme into the palette and sets the framework colour ids derived
        from it. Neither repaints nor notifies: the caller does. */
    void applyTheme();

    /** The UI typeface, made from the embedded font on first use. */
    juce::Typeface::Ptr getTypeface();

    /** The UI font at the given height (the cached base font for baseFontHeight). */
    juce::Font getFontForHeight (float height);

    /** The UI font at baseFontHeight * uiScale; every drawing override here draws with it. */
    juce::Font getScaledFont();

    /** Makes both cached fonts rebuild on their next use (after uiScale changed or a resize). */
    void invalidateFonts();

    float getUIScale() const noexcept { return uiScale; }

    /** Paints the disabled overlay of an effect panel over bounds: the body below the title bar
        and inside the border, plain or as a 4 x 4 ordered dither. */
    void fillDisabledOverlay (juce::Graphics& g, juce::Rectangle<int> bounds);

    /** The rectangle of the "offset background": 4 design units in from the top-left corner. */
    juce::Rectangle<float> getOffsetBackground (juce::Rectangle<float> bounds) const;

    /** Thickness of the randomisable mark and ring: max (1, indicatorThickness * uiScale). */
    float getIndicatorThickness() const noexcept;

    /** True when the component's property "randomizable" is true. */
    static bool isRandomizable (const juce::Component& component);

    /** When the component is randomisable, draws the mark along the top and left edges of area. */
    void drawRandomizableMark (juce::Graphics& g, const juce::Component& component, juce::Rectangle<float> area);

    /** An alpha as drawn: theme files may hold any number, drawing uses 0..1 (NaN gives 0). */
    static float limitAlpha (float alpha) noexcept;

    /** How many typefaces and fonts this look and feel has built (a measure for benchmarks and
        tests: painting must not raise it once the fonts exist). */
    int getFontBuildCount() const noexcept { return fontBuildCount; }

    //==============================================================================================
    // Framework drawing
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    // Slider drawing (boCustomLookAndFeelSliders.cpp)
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    //==============================================================================================
    // Metrics in design units.
    float baseFontHeight = 14.0f;
    float borderThickness = 1.0f;
    float indicatorThickness = 2.0f;
    float titleBarHeight = 30.0f;
    float buttonSize = 22.0f;          // side of a toggle or small button, height of a randomisation strip
    float knobSize = 60.0f;            // side of a rotary knob, height of a panel's level meter
    float twoValueKnobWidth = 100.0f;
    float twoValueKnobHeight = 90.0f;
    float rotaryCentreOffset = 5.0f;   // the knob's centre sits this far above the middle of its area

    // Stroke style of every slider arc and track.
    juce::PathStrokeType::JointStyle strokeJointStyle = juce::PathStrokeType::mitered;
    juce::PathStrokeType::EndCapStyle strokeEndStyle = juce::PathStrokeType::butt;

    /** The editor's UI scale; written by the editor. */
    float uiScale = 1.0f;

    /** The editor's screen bounds; tooltips stay inside them. Written by the editor. */
    juce::Rectangle<int> tooltipArea;

private:
    void setThemeColourIds();
    juce::Path makeArc (float cx, float cy, float radius, float from, float to) const;
    void strokeArc (juce::Graphics&, float cx, float cy, float radius, float from, float to, float thickness) const;
    void strokeLine (juce::Graphics&, juce::Point<float> from, juce::Point<float> to, float thickness) const;
    const juce::Image& getDitherTile();

    juce::Typeface::Ptr typeface;
    juce::Font baseFont;
    bool baseFontBuilt = false;
    juce::Font scaledFont;
    float scaledFontHeight = 0.0f;
    int fontBuildCount = 0;

    juce::Image ditherTile;
    juce::Colour ditherTileColour;
    float ditherTileAlpha = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boCustomLookAndFeel)
};

namespace bo::gui
{

/** The text box of every slider drawn by boCustomLookAndFeel. It stays invisible until edited (the
    slider's own drawing shows its name or value); entering or leaving it repaints the slider, which
    switches between the two. */
class SliderTextBoxLabel : public juce::Label
{
public:
    explicit SliderTextBoxLabel (juce::Slider& owner) : slider (owner) {}

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    juce::Slider& slider;
};

} // namespace bo::gui
