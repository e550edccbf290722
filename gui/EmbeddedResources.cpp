/*
 * Ties each Icon to its embedded SVG through one constant table, and wraps the embedded font bytes
 * as typefaces. Both icon getters go through the same linear lookup, so the name and the text for
 * an icon come from the same row. The typeface functions keep no cache: each call asks JUCE for a
 * typeface from the bytes again.
 */
#include "gui/EmbeddedResources.h"

#include "BinaryData.h"

namespace bo::gui
{

namespace
{
struct IconResource
{
    Icon icon;
    const char* fileName;
    const char* data;
    int size;
};

// Rows are matched by their icon field, not by position, so their order is free except that the
// first row is the fallback in find. A new Icon value needs a row here.
const IconResource iconResources[] = {
    { Icon::gear,         "gear.svg",         BinaryData::gear_svg,         BinaryData::gear_svgSize },
    { Icon::hysteresis,   "hysteresis.svg",   BinaryData::hysteresis_svg,   BinaryData::hysteresis_svgSize },
    { Icon::link,         "link.svg",         BinaryData::link_svg,         BinaryData::link_svgSize },
    { Icon::maximize2,    "maximize2.svg",    BinaryData::maximize2_svg,    BinaryData::maximize2_svgSize },
    { Icon::pen,          "pen.svg",          BinaryData::pen_svg,          BinaryData::pen_svgSize },
    { Icon::pinch,        "pinch.svg",        BinaryData::pinch_svg,        BinaryData::pinch_svgSize },
    { Icon::switchPlaces, "switchPlaces.svg", BinaryData::switchPlaces_svg, BinaryData::switchPlaces_svgSize },
    { Icon::tempoSync,    "tempoSync.svg",    BinaryData::tempoSync_svg,    BinaryData::tempoSync_svgSize },
    { Icon::chat,         "chat.svg",         BinaryData::chat_svg,         BinaryData::chat_svgSize },
};

const IconResource& find (Icon icon)
{
    for (auto& r : iconResources)
        if (r.icon == icon)
            return r;

    // Reached only for an icon without a row: debug builds assert, while release builds compile
    // the assertion out and go on with the gear row.
    jassertfalse;
    return iconResources[0];
}
} // namespace

juce::String getIconSvg (Icon icon)
{
    const auto& r = find (icon);
    // The explicit byte count bounds the read, so the text's end does not depend on a terminator.
    return juce::String::fromUTF8 (r.data, r.size);
}

juce::String getIconFileName (Icon icon)
{
    return find (icon).fileName;
}

juce::Typeface::Ptr createUiTypeface()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::font_ttf, (size_t) BinaryData::font_ttfSize);
}

juce::Typeface::Ptr createDisplayTypeface()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::LeagueSpartanBold_otf,
                                                    (size_t) BinaryData::LeagueSpartanBold_otfSize);
}

} // namespace bo::gui
