#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace bo::gui
{

/** The theme editor's eyedropper: freezes a copy of the desktop, shows a crosshair with a preview
    of the colour under the mouse, and hands the colour under the first mouse press (any button) to
    its callback; Escape ends it without a result. The overlay owns itself and goes away after a
    press or Escape. Message thread only. */
class ColorPickerOverlay : public juce::Component,
                           private juce::Timer
{
public:
    using Callback = std::function<void (juce::Colour)>;

    /** Captures the user areas of all displays and shows an overlay over them. Returns at once;
        the callback runs later, at most once. Without a display nothing is shown and the callback
        never runs. */
    static void launch (Callback callback);

    /** An overlay over the captured rectangle (desktop coordinates) with its frozen image. */
    ColorPickerOverlay (juce::Image capturedImage, juce::Rectangle<int> capturedArea, Callback callback);
    ~ColorPickerOverlay() override;

    /** The colour of the frozen copy at a desktop point; grey FF808080 outside it or when the copy
        is empty. */
    juce::Colour colourAt (juce::Point<int> desktopPoint) const;

    /** Top-left corner of the preview box for a mouse position: 25 px right of and below the
        mouse, or 85 px left of or above it where the box would leave the overlay. */
    static juce::Point<int> previewPosition (juce::Point<int> mouse, juce::Rectangle<int> overlayBounds);

    /** Draws the crosshair, the ring and the preview of the colour under the mouse. */
    void paintMarks (juce::Graphics& g, juce::Point<int> mouse) const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void timerCallback() override;
    void finish();

    juce::Image image;
    juce::Rectangle<int> area;
    Callback callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorPickerOverlay)
};

/** Copies a rectangle of the screen (desktop coordinates) from the X11 root window into an opaque
    ARGB image. An invalid image when there is no X display or the copy fails; parts of the
    rectangle outside the screen stay transparent. */
juce::Image captureScreenArea (juce::Rectangle<int> area);

/** How the colour rows and the selector panel start a screen pick: ColorPickerOverlay::launch,
    unless a test puts something else here. */
extern std::function<void (ColorPickerOverlay::Callback)> launchScreenColourPicker;

} // namespace bo::gui
