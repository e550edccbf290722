#pragma once

#include <juce_graphics/juce_graphics.h>
#include <functional>

namespace bo
{

/** The colours, alphas and flags that the theme and the look and feel share, under their theme-file
    names, with the built-in defaults. */
struct ThemePalette
{
    juce::Colour backgroundColour           { 0xffdedede };
    juce::Colour fillColour                 { 0xffff7f00 };
    juce::Colour sliderTrackColour          { 0xff424242 };
    juce::Colour buttonTrackColour          { 0xff424242 };
    juce::Colour randomizableColour         { 0xff0080ff };
    juce::Colour textColour                 { 0xff161616 };
    juce::Colour outlineColour              { 0xff161616 };
    juce::Colour groupTitleBarColour        { 0xffc4c4c4 };
    juce::Colour groupTitleBarTextColour    { 0xff161616 };
    juce::Colour groupBkgColour             { 0xffdedede };
    juce::Colour buttonTextColour           { 0xffffffff };
    juce::Colour lowFillColour              { 0xff7fde00 };
    juce::Colour highFillColour             { 0xff0080ff };
    juce::Colour graphLineColour            { 0xff0080ff };
    juce::Colour modulationColour           { 0xff7fde00 };
    juce::Colour meterBkgColour             { 0xff2c2c2c };
    juce::Colour disabledOverlayColour      { 0xffdedede };
    float disabledOverlayAlpha = 0.5f;   // as read from a file: may lie outside 0..1
    bool disabledOverlayDither = false;
    juce::Colour graphBackgroundColour      { 0xffdedede };
    juce::Colour graphGridColour            { 0xff808080 };
    float graphGridAlpha = 0.3f;         // as read from a file: may lie outside 0..1
    juce::Colour visualizerLeftColour       { 0xff0080ff };
    juce::Colour visualizerRightColour      { 0xffff7f00 };
    juce::Colour visualizerBackgroundColour { 0xff2c2c2c };
    bool visualizerOutline = true;
    juce::Colour tabBackgroundColour        { 0xffdedede };
};

/** The editor's colours: one record per process, shared by every editor of every plug-in instance.

    It is built on the first getInstance() from the built-in defaults and then overlaid with the
    user's default theme file ("vellicor2.thm" in the maker's folder of the user application-data
    directory). The look and feel copies it into its own palette (boCustomLookAndFeel::applyTheme);
    panels and views read their colours from the look and feel, not from here. The theme editor
    edits the fields in place, then re-applies the look and feel and calls onChange.

    A theme file is one line of JSON with the fields below as keys, colours as eight upper-case hex
    digits AARRGGBB, alphas as numbers and flags as booleans. Reading is lenient: missing keys keep
    the current value, unknown keys are ignored, and the legacy keys "trackColour" and
    "groupFillColour" are still understood. Alphas are stored as read (a file may hold 2.0); the
    drawing code limits them to 0..1 (boCustomLookAndFeel::limitAlpha).

    Message thread only; only the first construction is thread-safe. */
class Theme : public ThemePalette
{
public:
    /** A record holding the defaults; touches no file. The process-wide one is getInstance(). */
    Theme();

    /** The process-wide record, built on first use from the defaults and the default theme file. */
    static Theme& getInstance();

    /** Sets every colour, alpha and flag to its built-in default; leaves onChange alone. */
    void resetToDefaults();

    /** Reads the default theme file when it exists, as loadFromFile does; reports nothing. */
    void loadDefaultFile();

    /** Reads the keys present in the file over the current values. False, with nothing changed,
        when the file does not exist, is larger than maxFileBytes, nests deeper than
        maxNestingDepth, or does not parse to a JSON object. */
    bool loadFromFile (const juce::File& file);

    /** Writes the record to the default theme file, creating its folder. A failed write is silent. */
    void saveToDefaultFile() const;

    /** Writes the record to the given file, creating its folder. A failed write is silent. */
    void saveToFile (const juce::File& file) const;

    /** The record as theme-file text: one line of JSON, keys in field order. */
    juce::String toJsonText() const;

    /** When the object has the key and the value's text is not empty, sets the colour from it
        (juce::Colour::fromString: the last eight hex digits as AARRGGBB); else leaves it. */
    static void readColourProperty (const juce::DynamicObject& object, const juce::Identifier& key, juce::Colour& colour);

    /** The default theme file: "vellicor2.thm" in "brevant olsker" of the user application-data folder. */
    static juce::File getDefaultFile();

    /** Theme files are a few hundred bytes; anything above this is not a theme and is refused
        before it is read, so a huge file cannot exhaust memory. */
    static constexpr juce::int64 maxFileBytes = 64 * 1024;

    /** A theme is one flat object; text that nests deeper than this is refused before parsing,
        because the JSON parser recurses once per level. */
    static constexpr int maxNestingDepth = 16;

    /** Called by the theme editor after it changed the theme; set by the editor. No operation of
        this class calls it. */
    std::function<void()> onChange;

    /** Read by the parameter art from the record itself; not part of the look and feel's palette. */
    juce::Colour parameterArtColour { 0xff969696 };

private:
    struct WithDefaultFile {};
    explicit Theme (WithDefaultFile);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Theme)
};

} // namespace bo
