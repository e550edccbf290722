#include "TestHelpers.h"
#include "ViewTestHelpers.h"
#include "blocks/ParameterIds.h"
#include "gui/views/TunerComponent.h"

using bo::gui::TunerComponent;
using namespace testutil;

namespace
{

bo::dsp::NoteReading reading (const char* name, int octave, float cents, float frequency)
{
    bo::dsp::NoteReading r;
    r.noteName = name;
    r.octave = octave;
    r.cents = cents;
    r.frequency = frequency;
    r.clarity = 0.9f;
    r.valid = true;
    return r;
}

/** The tuner card at the editor's 600 x 400 (scale 1). */
class TunerDisplay : public GuiTest
{
protected:
    TunerDisplay() { tuner.setSize (600, 400); }

    TunerComponent tuner { *lnf };
};

} // namespace

// A steady +20 cents after an invalid reading glides 6, 10.2, 13.1, 15.2 ... so the verdict passes
// "SHARP" before "TOO SHARP"; an invalid reading empties the card and restarts from 0.
TEST_F (TunerDisplay, SmoothingSequenceAndTexts)
{
    tuner.timerCallback();
    EXPECT_EQ (tuner.getNoteText(), "Play a note...");
    EXPECT_EQ (tuner.getFrequencyText(), "");
    EXPECT_EQ (tuner.getCentsText(), "");
    EXPECT_EQ (tuner.getVerdictText(), "");

    tuner.setResult (reading ("A", 2, 20.0f, 111.28f));
    EXPECT_FALSE (tuner.getDisplayedReading().valid) << "setResult alone shows nothing new";

    const std::pair<const char*, const char*> ticks[] = {
        { "+6.0 cents", "SHARP" }, { "+10.2 cents", "SHARP" }, { "+13.1 cents", "SHARP" }, { "+15.2 cents", "TOO SHARP" },
    };

    for (const auto& [cents, verdict] : ticks)
    {
        tuner.timerCallback();
        EXPECT_EQ (tuner.getCentsText(), cents);
        EXPECT_EQ (tuner.getVerdictText(), verdict);
    }

    EXPECT_EQ (tuner.getNoteText(), "A2");
    EXPECT_EQ (tuner.getFrequencyText(), "111.3 Hz");
    EXPECT_EQ (tuner.getStateColour(), juce::Colour (255, 80, 80));

    tuner.setResult ({});
    tuner.timerCallback();
    EXPECT_EQ (tuner.getNoteText(), "Play a note...");
    EXPECT_EQ (tuner.getSmoothedCents(), 0.0f);

    tuner.setResult (reading ("E", 4, -10.0f, 327.7f));
    tuner.timerCallback();
    EXPECT_EQ (tuner.getCentsText(), "-3.0 cents") << "starts again from 0, weighted 0.3";
    EXPECT_EQ (tuner.getVerdictText(), "IN TUNE");
    EXPECT_EQ (tuner.getStateColour(), lnf->lowFillColour);
}

// The thresholds: |c| < 5 in tune (5.0 itself is not), |c| < 15 sharp or flat, else too far.
TEST (TunerVerdict, Thresholds)
{
    const std::pair<float, const char*> rows[] = {
        { 0.0f, "IN TUNE" }, { 4.99f, "IN TUNE" }, { -4.99f, "IN TUNE" }, { 5.0f, "SHARP" }, { -5.0f, "FLAT" },
        { 14.9f, "SHARP" }, { -14.9f, "FLAT" }, { 15.0f, "TOO SHARP" }, { -15.0f, "TOO FLAT" }, { -60.0f, "TOO FLAT" },
    };

    for (const auto& [cents, verdict] : rows)
        EXPECT_EQ (TunerComponent::verdictFor (cents), verdict) << cents;
}

// The card's rows at the editor size, and how they give up their height from the bottom up on a
// small card.
TEST_F (TunerDisplay, LayoutAndSmallSizes)
{
    auto layout = tuner.getLayout();
    EXPECT_EQ (layout.noteBox, juce::Rectangle<int> (30, 20, 540, 110));
    EXPECT_EQ (layout.frequencyBox, juce::Rectangle<int> (30, 145, 540, 32));
    EXPECT_EQ (layout.meterBox, juce::Rectangle<int> (30, 202, 540, 70));
    EXPECT_EQ (layout.centsBox, juce::Rectangle<int> (30, 292, 540, 50));
    EXPECT_EQ (layout.statusBox, juce::Rectangle<int> (30, 352, 540, 28)) << "the last row takes what is left";

    tuner.setSize (300, 200);
    layout = tuner.getLayout();
    EXPECT_EQ (layout.noteBox.getHeight(), 110);
    EXPECT_EQ (layout.frequencyBox.getHeight(), 32);
    EXPECT_EQ (layout.meterBox.getHeight(), 0);
    EXPECT_EQ (layout.centsBox.getHeight(), 0);
    EXPECT_EQ (layout.statusBox.getHeight(), 0);

    tuner.setSize (30, 30);
    layout = tuner.getLayout();
    EXPECT_TRUE (layout.noteBox.isEmpty());
    tuner.setResult (reading ("A", 4, 1.0f, 440.3f));
    tuner.timerCallback();
    paint (tuner); // nothing to draw into, and nothing fails

    tuner.setSize (600, 400);
    lnf->uiScale = 0.5f;
    EXPECT_EQ (tuner.getLayout().noteBox, juce::Rectangle<int> (15, 10, 570, 55));
}

// A reading of -60 cents pins the needle at the left end while the text shows the full value.
TEST_F (TunerDisplay, NeedleIsHeldAtFiftyCents)
{
    tuner.setResult (reading ("D", 3, -60.0f, 142.0f));

    for (int i = 0; i < 40; ++i)
        tuner.timerCallback();

    EXPECT_EQ (tuner.getCentsText(), "-60.0 cents");
    EXPECT_EQ (tuner.getVerdictText(), "TOO FLAT");

    const auto meter = tuner.getLayout().meterBox;
    const auto leftEnd = (float) meter.getX() + meter.getWidth() / 2.0f - meter.getWidth() * 0.5f * 0.85f;
    EXPECT_FLOAT_EQ (TunerComponent::needleX (meter, tuner.getSmoothedCents()), leftEnd);
    EXPECT_FLOAT_EQ (TunerComponent::needleX (meter, 0.0f), (float) meter.getX() + meter.getWidth() / 2.0f);

    const auto image = snapshot (tuner, "tuner-pinned-flat");
    EXPECT_TRUE (closeTo (image.getPixelAt ((int) leftEnd, meter.getCentreY()), juce::Colour (255, 80, 80)));
    EXPECT_TRUE (closeTo (image.getPixelAt (meter.getCentreX() + 60, meter.getCentreY()), lnf->sliderTrackColour))
        << "no needle right of the centre";
}

// The guitar's open strings through the processor, read every 30 ms as the editor's timer reads
// them: every tick follows the smoothing rule, and each string shows its note while it rings.
TEST_F (TunerDisplay, ReadsTheOpenStringsThroughTheProcessor)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480, tick = 1440;
    auto processor = makeProcessor (rate, block);
    setParam (processor->getParameters(), bo::ids::tunerEnabled, 1.0f);

    const auto recording = readAudioFile (recordingFile ("open-strings.wav"));
    ASSERT_GE (recording.getNumSamples(), (int) (6.5 * rate));

    const char* notes[] = { "E2", "A2", "D3", "G3", "B3", "E4" };
    int shown[6] = {}, ticksInWindow[6] = {};
    juce::AudioBuffer<float> buffer (2, tick);
    float before = 0.0f;
    bool snapped = false;

    for (int start = 0; start + tick <= recording.getNumSamples(); start += tick)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, recording, 0, start, tick);

        processInBlocks (*processor, buffer, block);

        const auto pending = processor->getLatestNoteReading();
        tuner.updateFromProcessor (*processor);
        tuner.timerCallback();

        if (pending.valid)
        {
            EXPECT_EQ (tuner.getSmoothedCents(), 0.3f * pending.cents + 0.7f * before) << start;
            EXPECT_EQ (tuner.getVerdictText(), TunerComponent::verdictFor (tuner.getSmoothedCents()));
            EXPECT_EQ (tuner.getNoteText(), pending.noteName + juce::String (pending.octave));
        }
        else
        {
            EXPECT_EQ (tuner.getSmoothedCents(), 0.0f);
            EXPECT_EQ (tuner.getNoteText(), "Play a note...");
        }

        before = tuner.getSmoothedCents();

        // While a string rings: the strings are struck a second apart, the first at 0.1 s.
        const auto t = (double) start / rate;
        const auto string = (int) t;
        const auto intoNote = t - string;

        if (string < 6 && intoNote >= 0.35 && intoNote <= 0.95)
        {
            ++ticksInWindow[string];
            shown[string] += tuner.getNoteText() == notes[string] ? 1 : 0;

            // The A string, settled: in tune.
            if (string == 1 && intoNote >= 0.7 && ! snapped)
            {
                snapshot (tuner, "tuner-a-string");
                EXPECT_EQ (tuner.getVerdictText(), "IN TUNE");
                EXPECT_LT (std::abs (tuner.getSmoothedCents()), 5.0f);
                snapped = true;
            }
        }
    }

    EXPECT_TRUE (snapped);

    for (int k = 0; k < 6; ++k)
        EXPECT_GE (shown[k], ticksInWindow[k] * 9 / 10) << notes[k] << ": " << shown[k] << " of " << ticksInWindow[k] << " ticks";
}
