#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bo
{

/** A vertical level bar from -60 to +6 dB, fed by a panel's meter timer (about 30 times a
    second) with the levels the effects publish. A rise shows at once; a fall takes 15 % of the
    gap per update, so the bar decays smoothly. The bar turns red while the level is above 0 dB.
    It repaints only when the bar's pixel height or the clip state changes, so a still meter
    costs nothing. It ignores the mouse. */
class boLevelMeter : public juce::Component
{
public:
    boLevelMeter();

    /** Takes a new level in dB (see the class comment). Answers whether the visible bar changed
        (its pixel height or the clip state), which is when it asks for a repaint. */
    bool setLevel (float newLevelDb);

    float getLevelDb() const noexcept      { return levelDb; }
    float getProportion() const noexcept   { return proportion; }
    bool isClipping() const noexcept       { return clipping; }

    /** Height in pixels of the bar as last shown (proportion of the component's height). */
    int getBarHeight() const noexcept      { return barHeightFor (proportion); }

    void paint (juce::Graphics&) override;

    float levelDb = -60.0f;
    float proportion = 0.0f;
    bool clipping = false;
    float minDb = -60.0f;
    float maxDb = 6.0f;
    float release = 0.15f;

private:
    int barHeightFor (float p) const noexcept { return (int) ((float) getHeight() * p); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boLevelMeter)
};

} // namespace bo
