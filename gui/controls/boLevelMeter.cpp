/*
 * Smooths incoming levels and maps them linearly to a share of the height. setLevel does all the
 * state changes and paint only draws the stored result.
 */
#include "boLevelMeter.h"

#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace bo
{

boLevelMeter::boLevelMeter()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

bool boLevelMeter::setLevel (float newLevelDb)
{
    // Must be read before the level changes, since it is computed from the current proportion.
    const auto oldHeight = getBarHeight();
    const auto wasClipping = clipping;

    // Attack at once, release by a fixed share of the gap per update.
    if (newLevelDb > levelDb)
        levelDb = newLevelDb;
    else
        levelDb += (newLevelDb - levelDb) * release;

    // Falling from 0 towards -60 dB, one update gives -9 dB and a proportion of 51 / 66, about
    // 0.77. Only the proportion is clamped; levelDb may leave the range.
    proportion = juce::jlimit (0.0f, 1.0f, (levelDb - minDb) / (maxDb - minDb));
    // Judged on the smoothed level, so red can outlast the peak.
    clipping = levelDb > 0.0f;

    if (getBarHeight() == oldHeight && clipping == wasClipping)
        return false;

    repaint();
    return true;
}

void boLevelMeter::paint (juce::Graphics& g)
{
    auto* lnf = dynamic_cast<boCustomLookAndFeel*> (&getLookAndFeel());
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (lnf != nullptr ? lnf->meterBkgColour : gui::colours::withoutLookAndFeel::meterBackground());
    g.fillRoundedRectangle (bounds, 1.0f);

    if (proportion <= 0.0f)
        return;

    const auto barHeight = juce::jmin (bounds.getHeight(), proportion * bounds.getHeight());
    g.setColour (clipping ? gui::colours::clipping() : (lnf != nullptr ? lnf->fillColour : gui::colours::withoutLookAndFeel::meterFill()));
    g.fillRoundedRectangle (bounds.withTop (bounds.getBottom() - barHeight), 1.0f);
}

} // namespace bo
