#include "ControlGestures.h"

#include "gui/FixedColours.h"
#include "gui/SvgIconButton.h"

namespace bo::gui::gestures
{

juce::MouseCursor pinchCursor()
{
    // The picture is drawn once; each control makes its own cursor from it (cheap: the platform
    // cursor is made on first use).
    static const auto image = []
    {
        const auto svg = getIconSvg (Icon::pinch);
        return renderSvgCursorImage (svg.toRawUTF8(), svg.getNumBytesAsUTF8(), 42,
                                     colours::cursor(), colours::cursor());
    }();

    if (! image.isValid())
        return juce::MouseCursor::CrosshairCursor;

    return juce::MouseCursor (image, 21, 21);
}

} // namespace bo::gui::gestures
