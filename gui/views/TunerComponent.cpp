/*
 * Smooths pitch readings and draws them as a card with note, frequency, needle, cents and verdict.
 * A reading stored by setResult waits in pending until the next timer tick, which blends its cents
 * into smoothedCents and copies the rest into displayed. The text getters, getStateColour and
 * paint read displayed, so the texts and the needle agree within one repaint. The box positions
 * are worked out anew from the current size and UI scale for a paint, so a resize leaves nothing
 * to rebuild.
 */
#include "TunerComponent.h"

#include "core/BoEffectAudioProcessor.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace bo::gui
{

namespace
{
    // Compares the floats exactly, so a needle that is still gliding counts as changed, and the
    // repaints stop once the smoothed cents no longer move.
    bool sameReading (const bo::dsp::NoteReading& a, const bo::dsp::NoteReading& b)
    {
        return a.valid == b.valid && a.noteName == b.noteName && a.octave == b.octave && a.cents == b.cents
            && a.frequency == b.frequency && a.clarity == b.clarity;
    }
}

TunerComponent::TunerComponent (boCustomLookAndFeel& editorLookAndFeel) : lnf (editorLookAndFeel)
{
    // The rounded corners leave parts of the bounds unpainted, so the parent has to draw behind
    // this component.
    setOpaque (false);
    startTimerHz (30);
}

TunerComponent::~TunerComponent()
{
    // Ends the ticks before the members that timerCallback uses are destroyed.
    stopTimer();
}

void TunerComponent::setResult (const NoteReading& reading)
{
    // Of two readings that arrive between ticks the later one wins; the earlier one does not enter
    // the smoothing.
    pending = reading;
}

void TunerComponent::updateFromProcessor (BoEffectAudioProcessor& processor)
{
    setResult (processor.getLatestNoteReading());
}

void TunerComponent::timerCallback()
{
    const auto before = displayed;

    if (pending.valid)
    {
        // From 0, a steady reading of +10 cents gives 3.0, 5.1 and 6.57 on the first three ticks.
        smoothedCents = 0.3f * pending.cents + 0.7f * smoothedCents;
        // Note, octave and frequency change at once; the cents alone glide. The smoothing carries
        // over a change of note: going from +40 cents on one note to -40 on the next first shows
        // 0.3 * -40 + 0.7 * 40 = +16.
        displayed = pending;
        displayed.cents = smoothedCents;
    }
    else
    {
        displayed = pending;
        smoothedCents = 0.0f;
    }

    if (! sameReading (before, displayed))
        repaint();
}

//==================================================================================================
juce::String TunerComponent::getNoteText() const
{
    return displayed.valid ? displayed.noteName + juce::String (displayed.octave) : juce::String ("Play a note...");
}

juce::String TunerComponent::getFrequencyText() const
{
    return displayed.valid ? juce::String (displayed.frequency, 1) + " Hz" : juce::String();
}

juce::String TunerComponent::getCentsText() const
{
    if (! displayed.valid)
        return {};

    // A negative number brings its own minus sign, so just the plus has to be added; exactly 0
    // gets no sign.
    return (displayed.cents > 0.0f ? "+" : "") + juce::String (displayed.cents, 1) + " cents";
}

juce::String TunerComponent::getVerdictText() const
{
    return displayed.valid ? verdictFor (displayed.cents) : juce::String();
}

juce::String TunerComponent::verdictFor (float c)
{
    // The size picks the band and the sign picks the side: -7 gives "FLAT", and exactly 15 already
    // gives "TOO SHARP".
    const auto size = std::abs (c);

    if (size < 5.0f)
        return "IN TUNE";

    if (size < 15.0f)
        return c > 0.0f ? "SHARP" : "FLAT";

    return c > 0.0f ? "TOO SHARP" : "TOO FLAT";
}

juce::Colour TunerComponent::getStateColour() const
{
    // Uses the same limits of 5 and 15 cents as verdictFor; change them together, or the colour
    // and the verdict disagree. The paint code applies this colour only while the reading is
    // valid.
    const auto size = std::abs (displayed.cents);

    if (size < 5.0f)
        return lnf.lowFillColour;

    if (size < 15.0f)
        return lnf.fillColour;

    return colours::farOutOfTune();
}

TunerComponent::Layout TunerComponent::getLayout() const
{
    const auto s = lnf.getUIScale();
    const auto sc = [s] (float v) { return (int) (v * s); };
    const auto m = sc (20.0f);
    const auto innerW = juce::jmax (0, getWidth() - 2 * m);
    // At a scale of 1 the rows and gaps add up to 362 pixels, so with both margins a height of 402
    // shows every row in full.
    const auto innerH = juce::jmax (0, getHeight() - 2 * m);
    const auto boxX = m + sc (10.0f);
    const auto boxW = juce::jmax (0, innerW - 2 * sc (10.0f));

    // Rows from the top: each gap and each row takes only what is left of the inner height.
    auto y = m;
    auto left = innerH;
    // Hands out the next rows from the top. With 20 pixels left, a request for 32 gets 20 and the
    // requests after it get empty ranges, so a low card loses its bottom rows first and none
    // overlap.
    const auto take = [&] (int wanted)
    {
        const auto got = juce::jlimit (0, left, wanted);
        left -= got;
        const auto top = y;
        y += got;
        return juce::Range<int> (top, top + got);
    };
    const auto row = [&] (juce::Range<int> r) { return juce::Rectangle<int> (boxX, r.getStart(), boxW, r.getLength()); };

    Layout layout;
    layout.noteBox = row (take (juce::jmin (innerH, sc (110.0f))));
    take (sc (15.0f));
    layout.frequencyBox = row (take (sc (32.0f)));
    take (sc (20.0f));
    const auto meterRow = take (sc (80.0f));
    // The meter is inset by 5 units above and below, so a full row of 80 gives a box 70 high.
    layout.meterBox = { boxX, meterRow.getStart() + sc (5.0f), boxW, juce::jmax (0, meterRow.getLength() - 2 * sc (5.0f)) };
    take (sc (15.0f));
    layout.centsBox = row (take (sc (50.0f)));
    take (sc (10.0f));
    layout.statusBox = row (take (sc (30.0f)));
    return layout;
}

float TunerComponent::needleX (juce::Rectangle<int> box, float cents)
{
    // Full deflection uses 85 % of the half width, which keeps the needle off the box's edges: in
    // a box 200 wide starting at x = 0, +50 cents lands on 185 and +25 on 142.5.
    const auto w = (float) box.getWidth();
    return (float) box.getX() + w / 2.0f + w * 0.5f * 0.85f * (juce::jlimit (-50.0f, 50.0f, cents) / 50.0f);
}

//==================================================================================================
void TunerComponent::paint (juce::Graphics& g)
{
    const auto s = lnf.getUIScale();
    const auto layout = getLayout();
    const auto valid = displayed.valid;
    const auto secondary = lnf.sliderTrackColour.brighter (0.5f);
    const auto state = getStateColour();
    const auto box = lnf.sliderTrackColour;

    g.setColour (lnf.outlineColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f * s);

    // Note.
    g.setColour (box);
    g.fillRoundedRectangle (layout.noteBox.toFloat(), 6.0f * s);

    if (valid)
    {
        g.setColour (lnf.backgroundColour);
        g.setFont (lnf.getFontForHeight (72.0f * s).withExtraKerningFactor (0.1f));
    }
    else
    {
        g.setColour (secondary);
        g.setFont (lnf.getFontForHeight (24.0f * s));
    }

    g.drawText (getNoteText(), layout.noteBox, juce::Justification::centred, false);

    // Frequency.
    g.setColour (box.withAlpha (0.6f));
    // Drawn without a reading too, like the note, meter and cents boxes; the status box appears
    // just with a verdict.
    g.fillRoundedRectangle (layout.frequencyBox.toFloat(), 4.0f * s);

    if (valid)
    {
        g.setColour (secondary);
        g.setFont (lnf.getFontForHeight (16.0f * s));
        g.drawText (getFrequencyText(), layout.frequencyBox, juce::Justification::centred, false);
    }

    // Meter: centre line, ticks at -25 and +25 cents, the needle.
    const auto meter = layout.meterBox;
    const auto meterF = meter.toFloat();
    g.setColour (box);
    g.fillRoundedRectangle (meterF, 8.0f * s);

    const auto centre = (float) (meter.getX() + meter.getWidth() / 2);
    g.setColour (lnf.backgroundColour.withAlpha (0.3f));
    g.drawLine (centre, meterF.getY() + 8.0f * s, centre, meterF.getBottom() - 8.0f * s, juce::jmax (1.0f, 1.5f * s));

    g.setColour (lnf.backgroundColour.withAlpha (0.2f));

    for (const auto cents : { -25.0f, 25.0f })
    {
        // Must use the same 0.85 and 50 as needleX, or a needle at 25 cents would miss its tick.
        const auto x = centre + meterF.getWidth() * 0.5f * 0.85f * (cents / 50.0f);
        g.drawLine (x, meterF.getY() + 12.0f * s, x, meterF.getBottom() - 12.0f * s, juce::jmax (1.0f, s));
    }

    if (valid)
        paintNeedle (g, meter, state);

    // Cents.
    g.setColour (box.withAlpha (0.7f));
    g.fillRoundedRectangle (layout.centsBox.toFloat(), 6.0f * s);

    if (valid)
    {
        g.setColour (state);
        g.setFont (lnf.getFontForHeight (28.0f * s));
        g.drawText (getCentsText(), layout.centsBox, juce::Justification::centred, false);

        // Verdict.
        g.setColour (state.withAlpha (0.2f));
        g.fillRoundedRectangle (layout.statusBox.toFloat(), 4.0f * s);
        g.setColour (state);
        g.setFont (lnf.getFontForHeight (14.0f * s));
        g.drawText (getVerdictText(), layout.statusBox, juce::Justification::centred, false);
    }
}

void TunerComponent::paintNeedle (juce::Graphics& g, juce::Rectangle<int> meter, juce::Colour state) const
{
    const auto s = lnf.getUIScale();
    const auto x = needleX (meter, displayed.cents);
    const auto top = (float) meter.getY();
    const auto height = (float) meter.getHeight();

    g.setColour (state.withAlpha (0.3f));
    // A wide translucent glow goes under the narrower solid needle. The lower bound of 0 keeps the
    // height from turning negative when the meter is less than 16 units high.
    g.fillRoundedRectangle (x - 4.0f * s, top + 8.0f * s, 8.0f * s, juce::jmax (0.0f, height - 16.0f * s), 2.5f * s);

    g.setColour (state);
    g.fillRoundedRectangle (x - 2.0f * s, top + 10.0f * s, 4.0f * s, juce::jmax (0.0f, height - 20.0f * s), 2.0f * s);

    const auto head = 8.0f * s, dot = 3.0f * s;
    g.setColour (state.brighter (0.3f));
    // The head and its dot are centred on the needle's top end, 10 units below the box's top.
    g.fillEllipse (x - head / 2.0f, top + 10.0f * s - head / 2.0f, head, head);
    g.setColour (lnf.backgroundColour.withAlpha (0.6f));
    g.fillEllipse (x - dot / 2.0f, top + 10.0f * s - dot / 2.0f, dot, dot);
}

} // namespace bo::gui
