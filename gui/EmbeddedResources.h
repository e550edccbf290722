#pragma once

#include <juce_graphics/juce_graphics.h>

/** The binary resources compiled into every deliverable (resources/ in the source tree): the UI
    font, the display font used for the product title, and the editor's SVG icons. Everything
    reaches them through these functions, so no caller depends on the names the resource compiler
    gives them. */
namespace bo::gui
{

/** Icons drawn for the editor. Each is a small SVG in black (FF000000) on transparency, so the
    widgets can recolour it by replacing black. */
enum class Icon
{
    gear,           // advanced-settings buttons
    hysteresis,     // the visualiser's waveform sync button
    link,           // link buttons of tempo-synced controls and the advanced looper
    maximize2,      // the visualiser's maximise button
    pen,            // drawing cursor of the equaliser graphs and the waveshaper curve editor
    pinch,          // mouse cursor of the rotary controls
    switchPlaces,   // swaps the looper and the limiter in the bottom section
    tempoSync,      // tempo-sync buttons
    chat            // the about panel's community chat link
};

/** The icon's SVG text (UTF-8). */
juce::String getIconSvg (Icon icon);

/** The icon's resource file name, such as "gear.svg". */
juce::String getIconFileName (Icon icon);

/** A new typeface made from the embedded UI font (Oxanium Regular, "font.ttf"). */
juce::Typeface::Ptr createUiTypeface();

/** A new typeface made from the embedded display font (League Spartan Bold), used for the
    product title in the header and the about panel. */
juce::Typeface::Ptr createDisplayTypeface();

} // namespace bo::gui
