#pragma once

#include "EffectAdvancedPanel.h"
#include "dsp/CabSimulator2.h"

#include <array>

namespace bo::gui
{

/** The cabinet's advanced panel: 33 knobs in eleven columns, the low shelf ("LS"), the nine
    peak bands ("P1" to "P9", the cabinet's resonances and notches) and the high shelf ("HS"),
    each with its frequency, gain and Q, and a strip of its own (group "cabsim2-advanced"). Its
    knobs also carry "cabsim2" and "tone", so the cabinet's strip and the Tone tab's reach them
    while it is open (and the cabinet panel's custom registry entry while it is closed).

    The cabinet panel builds a new one each time its gear button opens it; its panel host floats
    it to the right of the cabinet panel, bottoms aligned, and deletes it when it closes. It
    paints its own frame: open on the left below the owner's title band, where it joins the
    cabinet panel, the title "cab sim/advanced" and the column labels; while the cabinet is off,
    a plain overlay covers it. Message thread only. */
class CabSimulator2AdvancedPanel : public EffectAdvancedPanel
{
public:
    static constexpr int numColumns = 11;
    static constexpr int numKnobs = 3 * numColumns;

    /** The 33 ids in column order, Freq, Gain, Q within a column: "cabLowShelfFreq", ...,
        "cabPeak1Freq", ..., "cabHighShelfQ". */
    static const std::array<juce::String, numKnobs>& parameterIds();

    explicit CabSimulator2AdvancedPanel (boCustomLookAndFeel& lookAndFeel);
    ~CabSimulator2AdvancedPanel() override;

    void attach (bo::dsp::CabSimulator2& cabinet, juce::AudioProcessorValueTreeState& tree);

    /** The frame's set-up, then the knobs' tags {"global", "cabsim2-advanced", "cabsim2", "tone"}. */
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;

    /** W = 11 knobs + 12 gaps, H = strip + 3 knobs + 4 gaps + 25 (720 x 247 at scale 1). */
    void updateSize() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The knob of column (0 = LS, 1..9 = peaks, 10 = HS) and row (0 Freq, 1 Gain, 2 Q). */
    boRandomizableSlider& knob (int column, int row) { return grid[(size_t) (column * 3 + row)]; }

    std::array<boRandomizableSlider, numKnobs> grid;

private:
    int knobSize() const { return scaled (60); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabSimulator2AdvancedPanel)
};

} // namespace bo::gui
