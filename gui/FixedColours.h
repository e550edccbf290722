#pragma once

#include "gui/boCustomLookAndFeel.h"

/** The colours the editor draws whatever the theme, each named for what it shows. Every other
    colour comes from the theme's palette (bo::ThemePalette) as the editor's look and feel holds
    it; a widget drawn without that look and feel (tests build some that way) takes the built-in
    palette through paletteOf, or a fixed colour of its own from `withoutLookAndFeel`. */
namespace bo::gui
{

/** The built-in palette (the theme's defaults), for widgets that have no look and feel. */
inline const ThemePalette& builtInPalette()
{
    static const ThemePalette palette;
    return palette;
}

/** The palette of the look and feel, or the built-in one when there is none. */
inline const ThemePalette& paletteOf (const boCustomLookAndFeel* lookAndFeel)
{
    return lookAndFeel != nullptr ? static_cast<const ThemePalette&> (*lookAndFeel) : builtInPalette();
}

namespace colours
{
    /** The transport of the loopers and the test player: the record, play and reverse buttons
        while they run, the large looper icons, and the looper waveform while it records. */
    inline juce::Colour recording()        { return juce::Colours::red; }
    inline juce::Colour playing()          { return juce::Colours::green; }
    inline juce::Colour playingReversed()  { return juce::Colours::blue; }

    /** A level meter's bar while the level is above 0 dB. */
    inline juce::Colour clipping()         { return juce::Colours::red; }

    /** The tuner's state colour for a reading 15 cents or more away from the note. */
    inline juce::Colour farOutOfTune()     { return juce::Colour (255, 80, 80); }

    /** Laid over the editor: behind a modal panel (settings, about, tuner), and around a call-out
        box or an open advanced panel. */
    inline juce::Colour modalShade()       { return juce::Colours::black.withAlpha (0.85f); }
    inline juce::Colour dimmingShade()     { return juce::Colours::black.withAlpha (0.6f); }

    /** For the colour ids of widgets that draw no background or outline. */
    inline juce::Colour none()             { return juce::Colours::transparentBlack; }

    /** The ink of the embedded SVG icons, which a widget replaces by the colour it shows them in
        (a few icons are drawn in a dark blue), and the colour of the cursors made from them. */
    inline juce::Colour iconInk()          { return juce::Colours::black; }
    inline juce::Colour iconInkDarkBlue()  { return juce::Colour (0xff1c274c); }
    inline juce::Colour cursor()           { return juce::Colours::black; }

    /** Text and lines on the dark signal displays (visualiser, modulation history, the numbers
        of the parametric equaliser's bands), and the spectrogram's background and grey scale. */
    inline juce::Colour onDisplay()        { return juce::Colours::white; }
    inline juce::Colour spectrogramFloor() { return juce::Colours::black; }
    inline juce::Colour spectrogramPeak()  { return juce::Colours::white; }

    /** Text that stays readable on a swatch of any colour: dark on bright ones, light on dark. */
    inline juce::Colour textOnBright()     { return juce::Colours::black; }
    inline juce::Colour textOnDark()       { return juce::Colours::white; }

    /** The screen colour picker: crosshair and ring (a light line under a dark one shows on any
        colour), the card under its preview, and the colour it reports off the captured screen. */
    inline juce::Colour pickerLight()      { return juce::Colours::white; }
    inline juce::Colour pickerDark()       { return juce::Colours::black; }
    inline juce::Colour offScreen()        { return juce::Colour (0xff808080); }

    /** Widgets that keep colours of their own when drawn without the editor's look and feel. */
    namespace withoutLookAndFeel
    {
        inline juce::Colour meterBackground()   { return juce::Colour (0xff333333); }
        inline juce::Colour meterFill()         { return juce::Colour (0xff00cc88); }
        inline juce::Colour lockMark()          { return juce::Colour (0xff007fff); }
        inline juce::Colour graphBackground()   { return juce::Colour (44, 44, 44); }
        inline juce::Colour graphGrid()         { return juce::Colours::grey; }
        inline juce::Colour graphCurve()        { return juce::Colours::white; }
        inline juce::Colour graphText()         { return juce::Colours::white; }
        inline juce::Colour graphPreSpectrum()  { return juce::Colours::cyan; }
        inline juce::Colour graphPostSpectrum() { return juce::Colours::orange; }
    }
}

} // namespace bo::gui
