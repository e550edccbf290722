#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A text button that shows a file's name (the test audio player's loaded file) and reports right
    clicks instead of clicking, so its owner can lock the file against randomisation. While it is
    unlocked and has the property "randomizable", the lock mark runs along its top and left edges
    and its body sits 4 pixels in from them. Body and text colours: the colour ids below (the
    owner sets them from the theme). */
class boFileLabelButton : public juce::TextButton
{
public:
    boFileLabelButton() = default;

    enum ColourIds
    {
        bodyColourId = 0x1000300,
        textColourId = 0x1000301
    };

    std::function<void()> onRightClick;
    bool randomizable = true;
    bool suppressNextMouseUp = false;
    bool hasCustomFont = false;
    juce::Font customFont;

    /** Stores the lock state, sets the property "randomizable" to it and repaints. */
    void setRandomizable (bool shouldBeRandomizable);

    /** Draws the text in this font instead of the look and feel's. */
    void setCustomFont (const juce::Font& font) { customFont = font; hasCustomFont = true; repaint(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boFileLabelButton)
};
