/*
 * Builds the cabinet's grid of 33 knobs and paints the frame, title and column labels around it.
 * One flat index, column * 3 + row, ties the parts together: the constructor pairs each knob in
 * `grid` with the parameterIds() entry at that index and takes its wording from knobText(). Knobs
 * are listed first, attach() then binds the list to the tree, and the destructor undoes that.
 * resized() and paint() each work out the column positions, so a change of spacing has to be made
 * in both.
 */
#include "CabSimulator2AdvancedPanel.h"

#include "blocks/ParameterIds.h"
#include "gui/FixedColours.h"

namespace bo::gui
{

namespace
{
    namespace id = bo::ids::cabinet;

    const juce::StringArray& columnLabels()
    {
        // Indexed by column, so the order has to follow parameterIds(). Built on the first call
        // and then shared by every repaint.
        static const juce::StringArray labels { "LS", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "HS" };
        return labels;
    }

    /** Name, suffix and tooltip of a knob. */
    struct KnobText { juce::String name, suffix, tooltip; };

    // Expects column 0 to 10 and row 0 to 2, since `row` indexes the arrays unchecked. The two
    // outer columns have fixed wording; those between build theirs from the number, so column 4,
    // row 1 gives "P4 Gain", " dB" and "Peak 4 gain - boost/cut".
    KnobText knobText (int column, int row)
    {
        static const char* const suffixes[] { " Hz", " dB", "" };
        const juce::String suffix (suffixes[row]);

        if (column == 0)
        {
            static const char* const names[] { "LS Freq", "LS Gain", "LS Q" };
            static const char* const tips[] { "Low shelf frequency - bass shaping", "Low shelf gain - bass boost/cut",
                                              "Low shelf Q - slope steepness" };
            return { names[row], suffix, tips[row] };
        }

        if (column == CabSimulator2AdvancedPanel::numColumns - 1)
        {
            static const char* const names[] { "HS Freq", "HS Gain", "HS Q" };
            static const char* const tips[] { "High shelf frequency - brightness control", "High shelf gain - brightness boost/cut",
                                              "High shelf Q - slope steepness" };
            return { names[row], suffix, tips[row] };
        }

        const juce::String n (column);
        static const char* const names[] { " Freq", " Gain", " Q" };
        static const char* const tips[] { " frequency", " gain - boost/cut", " Q - bandwidth" };
        return { "P" + n + names[row], suffix, "Peak " + n + tips[row] };
    }
}

const std::array<juce::String, CabSimulator2AdvancedPanel::numKnobs>& CabSimulator2AdvancedPanel::parameterIds()
{
    static const auto ids = []
    {
        std::array<juce::String, numKnobs> all;
        all[0] = id::lowShelfFreq;
        all[1] = id::lowShelfGain;
        all[2] = id::lowShelfQ;

        // Band n starts at n * 3 because the low shelf holds 0 to 2: band 1 fills 3 to 5 and band
        // 9 fills 27 to 29. The high shelf's fixed 30 to 32 rest on there being nine bands.
        for (int band = 1; band <= bo::dsp::CabSimulator2::numPeakBands; ++band)
        {
            all[(size_t) (band * 3)] = id::peakFreq (band);
            all[(size_t) (band * 3 + 1)] = id::peakGain (band);
            all[(size_t) (band * 3 + 2)] = id::peakQ (band);
        }

        all[30] = id::highShelfFreq;
        all[31] = id::highShelfGain;
        all[32] = id::highShelfQ;
        return all;
    }();

    return ids;
}

CabSimulator2AdvancedPanel::CabSimulator2AdvancedPanel (boCustomLookAndFeel& lnf)
    : EffectAdvancedPanel (lnf, "cab sim/advanced", "cabsim2-advanced")
{
    // The ids are whole ids (the cabinet has no prefix); the static table keeps their text alive.
    for (int column = 0; column < numColumns; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            const auto text = knobText (column, row);
            listKnob (knob (column, row), parameterIds()[(size_t) (column * 3 + row)].toRawUTF8(), text.name, text.suffix, text.tooltip);
        }
    }

    updateSize();
}

CabSimulator2AdvancedPanel::~CabSimulator2AdvancedPanel()
{
    detachListed();   // the knobs go before the base's attachments would
}

void CabSimulator2AdvancedPanel::attach (bo::dsp::CabSimulator2&, juce::AudioProcessorValueTreeState& tree)
{
    attachListed (tree, {});
}

void CabSimulator2AdvancedPanel::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    EffectAdvancedPanel::setRandomization (newLockMap, newRegistry);

    // Assigned after the base's set-up, and as a whole: each knob's tag list is replaced, not
    // added to.
    if (newLockMap != nullptr && newRegistry != nullptr)
        for (auto& k : grid)
            k.tags = { "global", getAdvancedTag(), "cabsim2", "tone" };
}

void CabSimulator2AdvancedPanel::updateSize()
{
    const auto m = scaled (5), k = knobSize();
    setSize (numColumns * k + 12 * m, buttonHeight() + 3 * k + 4 * m + 25);
    resized();
}

void CabSimulator2AdvancedPanel::resized()
{
    const auto m = scaled (5), k = knobSize(), b = buttonHeight();
    strip.setBounds (m, 5, strip.getPreferredWidth(), b);

    // The 25 pixels between strip and knobs make room for the column labels and do not scale. At
    // scale 1, with a strip 22 high, the rows start at 52, 117 and 182, and the last ends at 242,
    // one margin above the bottom edge at 247.
    const auto y0 = m + b + 25;

    for (int column = 0; column < numColumns; ++column)
        for (int row = 0; row < 3; ++row)
            knob (column, row).setBounds (m + column * (k + m), y0 + row * (k + m), k, k);
}

void CabSimulator2AdvancedPanel::paint (juce::Graphics& g)
{
    const auto& palette = paletteOf (lookAndFeel);
    const auto w = getWidth(), h = getHeight();
    g.fillAll (palette.backgroundColour);

    // Closed along the top, the right and the bottom; on the left only above the offset where
    // the owner's title band ends, so the body stays open against the cabinet panel.
    g.setColour (palette.outlineColour);
    g.fillRect (0, 0, w, 1);
    g.fillRect (w - 1, 0, 1, h);
    g.fillRect (0, h - 1, w, 1);

    if (connectionLineY > 0)
        g.fillRect (0, 0, 1, connectionLineY);

    // At scale 1 the band is 35 high and the title takes its lower 30; both limits keep the text
    // inside a panel shorter than that.
    const auto bandHeight = juce::jmin (h, 5 + scaled (30));
    const auto titleHeight = juce::jmin (scaled (30), bandHeight);
    const auto m = scaled (5), b = buttonHeight();
    g.setColour (palette.groupTitleBarTextColour);

    if (lookAndFeel != nullptr)
        g.setFont (lookAndFeel->getFontForHeight ((float) scaled (16)));

    g.drawText (title, m, bandHeight - titleHeight, juce::jmax (0, w - 2 * m), juce::jmax (0, titleHeight),
                juce::Justification::centredRight, true);

    if (lookAndFeel != nullptr)
        g.setFont (lookAndFeel->getFontForHeight ((float) scaled (12)));

    g.setColour (palette.textColour.withAlpha (0.7f));

    // The same horizontal step as in resized() keeps each label over its knob.
    for (int column = 0; column < numColumns; ++column)
        g.drawText (columnLabels()[column], m + column * (scaled (60) + m), m + b + 25 - scaled (15), scaled (60), scaled (14),
                    juce::Justification::centred, true);
}

} // namespace bo::gui
