#pragma once

#include "ControlGestures.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class boCustomLookAndFeel;

namespace bo::gui
{

/** A rotary knob with two thumbs that edits a range of one scale: a low and a high value, such as
    a flanger's minimum and maximum delay or a filter's high-pass and low-pass frequencies.

    The range locks and randomises as one unit under groupId; each thumb has its own parameter id
    (set by TwoValueRotarySliderAttachment) for the host menu and for modulation, and gestures that
    concern one parameter act on the thumb nearer to the pointer (the high one on a tie). Mouse:
    drag moves the nearer thumb (Shift fine, Ctrl finer), the wheel steps the nearer thumb, a click
    in the value strip below the knob types a value (left half low, right half high), a double
    click restores the defaults, and the lock, random, menu and modulation gestures are those of
    the randomisable controls. The thumbs may pass each other while dragged: the setters keep
    minimum <= low <= high <= maximum by exchanging them. */
class TwoValueRotarySlider : public juce::Component,
                             public juce::SettableTooltipClient,
                             private juce::Label::Listener
{
public:
    using ModulationRequest = std::function<void (const juce::String& parameterId, const juce::String& displayName, juce::Rectangle<int> screenBounds)>;

    TwoValueRotarySlider();
    ~TwoValueRotarySlider() override;

    /** Called after a value change that asks for notification (the attachment's write-back). */
    std::function<void()> onValueChange;
    double lowValue = 0.0, highValue = 1.0;
    double minimum = 0.0, maximum = 1.0, interval = 0.0, skew = 1.0;
    /** Drawn under the knob while it is not hovered; set through setName. */
    juce::String title;
    juce::String suffix;
    int decimals = 1;
    bool showBandColours = false;
    juce::Label lowEditor, highEditor;
    juce::String groupId;
    juce::StringArray tags;
    RandomizableMap* lockMap = nullptr;
    juce::String lowParameterId, highParameterId;
    bool lowHasModulation = false, highHasModulation = false;
    float lowModulatedNorm = 0.0f, highModulatedNorm = 0.0f;
    ModulationRequest onModulationRequest;
    std::function<void (const juce::String& parameterId)> onModulationToggle;
    gestures::ParameterMenuCallback onParameterMenu;
    double defaultLow = 0.0, defaultHigh = 1.0;
    /** 0 none, 1 low, 2 high: the thumb being dragged. */
    int dragThumb = 0;
    juce::Point<float> lastDragPosition;

    static constexpr double startAngle = -2.34, endAngle = 2.34, travel = 4.68;

    //==============================================================================================
    /** Stores the range, clamps both values into it (exchanging them when low > high) and
        repaints; no notification, no snapping. */
    void setRange (double newMinimum, double newMaximum, double newInterval, double newSkew);

    /** Clamp, snap to the interval, store as the low value (exchanging with the high value when
        it passes it), repaint, and call onValueChange when the value changed and a notification
        is asked for. setMaxValue is the mirror image. */
    void setMinValue (double value, juce::NotificationType notification);
    void setMaxValue (double value, juce::NotificationType notification);

    /** Both values in one step, so the thumbs never cross on the way. */
    void setMinAndMaxValues (double low, double high, juce::NotificationType notification);

    double getMinValue() const noexcept { return lowValue; }
    double getMaxValue() const noexcept { return highValue; }

    /** The modulation display of one thumb (from the modulation manager's refresh); repaints only
        when something changed. */
    void setLowModulationDisplay (bool hasModulation, float modulatedNorm);
    void setHighModulationDisplay (bool hasModulation, float modulatedNorm);

    /** With a lock map and a group id: sets the property "randomizable" and repaints. */
    void updateRandomizableProperty();
    bool isRandomizable() const { return gestures::isUnlocked (lockMap, groupId); }

    void setParameterMenuCallback (gestures::ParameterMenuCallback callback) { onParameterMenu = std::move (callback); }

    //==============================================================================================
    // Value mapping (angles in radians clockwise from twelve o'clock, -2.34 .. +2.34)
    double valueToAngle (double value) const;
    /** With snapping to the interval and clamping into the range. */
    double angleToValue (double angle) const;
    /** Proportion 0..1 of the travel to a value, with the skew and without snapping. */
    double proportionToValue (double proportion) const;
    /** The value with `decimals` places; a value that rounds to zero is written as 0. */
    juce::String formatValue (double value) const;

    //==============================================================================================
    // Knob geometry (local pixels)
    struct Geometry
    {
        float centreX = 0, centreY = 0;
        float outerRadius = 0;   // R
        float thickness = 0;     // T, the track's width
        float arcRadius = 0;     // r, the radius of the arcs' centre line
    };

    Geometry getGeometry() const;
    juce::Point<float> getThumbPosition (double value) const;
    /** The strip under the knob that shows the values or the title. */
    juce::Rectangle<int> getValueStripBounds() const;
    /** 1 for the low thumb, 2 for the high thumb: the one nearer to the point (a tie gives 2). */
    int nearerThumb (juce::Point<float> position) const;

    //==============================================================================================
    /** Draws nothing unless the look and feel is the editor's boCustomLookAndFeel. */
    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    /** Stores the text as the title (the component's own name is not changed) and repaints. */
    void setName (const juce::String& newName) override;

private:
    struct Metrics { float scale; float centreOffset; };
    Metrics getMetrics() const;
    boCustomLookAndFeel* getCustomLookAndFeel() const;

    double clampToRange (double value) const noexcept { return juce::jlimit (minimum, juce::jmax (minimum, maximum), value); }
    double snapToInterval (double value) const noexcept;
    /** Stores the pair in order (the smaller as low), repaints and notifies when it changed. */
    void storeValues (double low, double high, juce::NotificationType notification);
    double proportionWithSkew (double proportion) const noexcept;
    /** Id of the nearer thumb for gestures on one parameter, empty when neither id is set. */
    juce::String nearerParameterId (juce::Point<float> position, bool* isLow = nullptr) const;
    /** Steps the value of a thumb by an angle, moving it by at least one interval. */
    double stepThumb (double current, double angleStep, double direction) const;
    void setThumb (int thumb, double value);
    void openValueEditor (bool low);
    void applyLabelColours (juce::Label&);
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void labelTextChanged (juce::Label*) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoValueRotarySlider)
};

} // namespace bo::gui
