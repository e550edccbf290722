#include "TestHelpers.h"
#include "ViewTestHelpers.h"
#include "gui/views/VisualizerComponent.h"

#include <cmath>

using bo::gui::VisualizerComponent;
using namespace testutil;

namespace
{

constexpr float rate = 48000.0f;

/** A sine of the given frequency, amplitude 0.5, starting at phase pi/3 (so it falls first). */
std::vector<float> sineFrom60Degrees (double frequency, int n)
{
    return sine (frequency, rate, n, 0.5f, juce::MathConstants<double>::pi / 3.0);
}

/** A 600 x 160 visualiser, painted once so its halves exist, at the processor's 48 kHz. */
class Visualizer : public GuiTest
{
protected:
    Visualizer()
    {
        view.setSize (600, 160);
        view.setSampleRate (rate);
        paint (view);
    }

    juce::Point<float> inLeftHalf() const { return view.getLeftHalf().getCentre().toFloat(); }

    void rightClick (juce::ModifierKeys extra = {})
    {
        const auto m = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | extra.getRawFlags());
        view.mouseDown (mouseEvent (view, inLeftHalf(), m));
        view.mouseUp (mouseEvent (view, inLeftHalf(), m));
    }

    void drag (int dx, int dy, juce::ModifierKeys extra = {})
    {
        const auto m = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
        const auto from = inLeftHalf();
        view.mouseDown (mouseEvent (view, from, m));
        view.mouseDrag (mouseEvent (view, from + juce::Point<float> ((float) dx, (float) dy), m));
        view.mouseUp (mouseEvent (view, from + juce::Point<float> ((float) dx, (float) dy), m));
    }

    void setMode (int mode)
    {
        while (view.getMode() != mode)
            rightClick();
    }

    /** Pushes the samples (both channels) and waits until the render thread has taken them. */
    void pushAndWait (const std::vector<float>& left, const std::vector<float>& right)
    {
        const auto before = view.getRenderCount();
        view.pushSamples (left.data(), right.data(), (int) left.size());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return view.getRenderCount() > before; }));
    }

    VisualizerComponent view { *lnf };
};

struct Settings
{
    int mode = 0, length = 2048, order = 14, scheme = 2, history = 96;
    float floor = -40.0f, ceiling = 48.0f;
    bool linear = false, paused = false;

    static Settings of (const VisualizerComponent& v)
    {
        return { v.getMode(), v.getWaveformLength(), v.getFFTOrder(), v.getColourScheme(), v.getHistory(),
                 v.getDbFloor(), v.getDbCeiling(), v.isLinearScale(), v.isPaused() };
    }

    bool operator== (const Settings& o) const
    {
        return mode == o.mode && length == o.length && order == o.order && scheme == o.scheme && history == o.history
            && floor == o.floor && ceiling == o.ceiling && linear == o.linear && paused == o.paused;
    }
};

std::ostream& operator<< (std::ostream& os, const Settings& s)
{
    return os << "mode " << s.mode << ", length " << s.length << ", order " << s.order << ", scheme " << s.scheme
              << ", history " << s.history << ", floor " << s.floor << ", ceiling " << s.ceiling
              << (s.linear ? ", linear" : ", log") << (s.paused ? ", paused" : "");
}

} // namespace

// Each gesture, from the defaults in a given mode, and the settings it leaves.
TEST_F (Visualizer, GestureTable)
{
    using M = juce::ModifierKeys;
    const M none, shift (M::shiftModifier), ctrl (M::ctrlModifier);
    enum Kind { rightClickGesture, dragGesture };

    struct Row { const char* what; int mode; Kind kind; M mods; int dx, dy; Settings expected; };
    const auto with = [] (int mode, std::function<void (Settings&)> change) { Settings s; s.mode = mode; change (s); return s; };

    const Row rows[] = {
        { "right click cycles modes",           0, rightClickGesture, none,  0, 0,     with (1, [] (Settings&) {}) },
        { "... spectrum to spectrogram",        1, rightClickGesture, none,  0, 0,     with (2, [] (Settings&) {}) },
        { "... spectrogram to waveform",        2, rightClickGesture, none,  0, 0,     with (0, [] (Settings&) {}) },
        { "shift+right: next scheme",           2, rightClickGesture, shift, 0, 0,     with (2, [] (Settings& s) { s.scheme = 0; }) },
        { "ctrl+right: linear scale",           2, rightClickGesture, ctrl,  0, 0,     with (2, [] (Settings& s) { s.linear = true; }) },
        { "shift+right outside spectrogram",    0, rightClickGesture, shift, 0, 0,     with (0, [] (Settings&) {}) },
        { "ctrl+right outside spectrogram",     1, rightClickGesture, ctrl,  0, 0,     with (1, [] (Settings&) {}) },
        { "left click pauses",                  0, dragGesture,       none,  0, 0,     with (0, [] (Settings& s) { s.paused = true; }) },
        { "a 3 px wobble still pauses",         1, dragGesture,       none,  3, -3,    with (1, [] (Settings& s) { s.paused = true; }) },
        { "9 px: no length step, no pause",     0, dragGesture,       none,  9, 0,     with (0, [] (Settings&) {}) },
        { "10 px: one length step",             0, dragGesture,       none,  10, 0,    with (0, [] (Settings& s) { s.length = 2176; }) },
        { "length floor",                       0, dragGesture,       none,  -400, 0,  with (0, [] (Settings& s) { s.length = 128; }) },
        { "length ceiling",                     0, dragGesture,       none,  2000, 0,  with (0, [] (Settings& s) { s.length = 16384; }) },
        { "vertical in waveform: nothing",      0, dragGesture,       none,  0, 40,    with (0, [] (Settings&) {}) },
        { "FFT order down",                     1, dragGesture,       none,  -60, 0,   with (1, [] (Settings& s) { s.order = 12; }) },
        { "FFT order never above 14",           1, dragGesture,       none,  90, 0,    with (1, [] (Settings&) {}) },
        { "FFT order floor",                    2, dragGesture,       none,  -900, 0,  with (2, [] (Settings& s) { s.order = 7; }) },
        { "ceiling to nearest 3",               1, dragGesture,       none,  0, 10,    with (1, [] (Settings& s) { s.ceiling = 42.0f; }) },
        { "ceiling limit",                      1, dragGesture,       none,  0, -40,   with (1, [] (Settings&) {}) },
        { "ceiling floor limit",                1, dragGesture,       none,  0, 400,   with (1, [] (Settings& s) { s.ceiling = -6.0f; }) },
        { "floor half away from zero",          1, dragGesture,       shift, 0, 5,     with (1, [] (Settings& s) { s.floor = -45.0f; }) },
        { "floor to nearest 5",                 2, dragGesture,       shift, 0, -4,    with (2, [] (Settings&) {}) },
        { "floor limit",                        1, dragGesture,       shift, 0, 400,   with (1, [] (Settings& s) { s.floor = -120.0f; }) },
        { "history in spectrogram",             2, dragGesture,       shift, 50, 0,    with (2, [] (Settings& s) { s.history = 106; }) },
        { "history limit",                      2, dragGesture,       shift, -900, 0,  with (2, [] (Settings& s) { s.history = 64; }) },
        { "no history outside spectrogram",     1, dragGesture,       shift, 50, 0,    with (1, [] (Settings&) {}) },
    };

    for (const auto& row : rows)
    {
        VisualizerComponent v (*lnf);
        v.setSize (600, 160);
        paint (v);
        const auto at = v.getLeftHalf().getCentre().toFloat();
        const auto press = [&] (juce::ModifierKeys m, juce::Point<float> to)
        {
            v.mouseDown (mouseEvent (v, at, m));

            if (to != at)
                v.mouseDrag (mouseEvent (v, to, m));

            v.mouseUp (mouseEvent (v, to, m));
        };

        while (v.getMode() != row.mode)
            press (M (M::rightButtonModifier), at);

        if (row.kind == rightClickGesture)
            press (M (M::rightButtonModifier | row.mods.getRawFlags()), at);
        else
            press (M (M::leftButtonModifier | row.mods.getRawFlags()), at + juce::Point<float> ((float) row.dx, (float) row.dy));

        EXPECT_EQ (Settings::of (v), row.expected) << row.what;
    }
}

// Dragging right by 29 px leaves the FFT order alone, by 30 px raises it by one; the status line
// tells the settings.
TEST_F (Visualizer, FFTOrderStepsEveryThirtyPixels)
{
    setMode (1);
    drag (-90, 0);
    EXPECT_EQ (view.getFFTOrder(), 11);
    drag (29, 0);
    EXPECT_EQ (view.getFFTOrder(), 11);
    drag (30, 0);
    EXPECT_EQ (view.getFFTOrder(), 12);
    EXPECT_EQ (view.getRequestedSampleCount(), 4096);
    EXPECT_EQ (view.getStatusText(), "4096 FFT  -40/+48dB");

    drag (0, 108, juce::ModifierKeys::shiftModifier);   // floor -94 -> -95
    drag (0, 110);                                       // ceiling -7 -> -6
    EXPECT_EQ (view.getStatusText(), "4096 FFT  -95/-6dB");

    setMode (2);
    EXPECT_EQ (view.getStatusText(), "4096 FFT  96h  channel  log");
    setMode (0);
    EXPECT_EQ (view.getStatusText(), "2048 samples");
}

// With sync on, a sine is drawn from the first rising crossing of 0 after it went below -0.05;
// with too few samples, or without sync, from sample 0.
TEST_F (Visualizer, TriggerOnAGeneratedSine)
{
    // 440 Hz from 60 degrees: it falls first and rises through 0 at 5/6 of a period, 90.9 samples.
    const auto x = sineFrom60Degrees (440.0, 3 * 2048);
    EXPECT_EQ (view.findTriggerIndex (x.data(), (int) x.size()), 0) << "sync off";

    view.syncButton.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (view.isSyncOn());
    EXPECT_EQ (view.getRequestedSampleCount(), 3 * 2048);
    EXPECT_EQ (view.findTriggerIndex (x.data(), (int) x.size()), 91);
    EXPECT_LT (x[90], 0.0f);
    EXPECT_GE (x[91], 0.0f);
    EXPECT_EQ (view.findTriggerIndex (x.data(), 2048 + 99), 0) << "fewer than length + 100 samples";
    EXPECT_EQ (view.findTriggerIndex (x.data(), 2048 + 100), 91);

    // A signal that never falls below -0.05 never arms the trigger.
    std::vector<float> small (6144, 0.0f);
    for (size_t i = 0; i < small.size(); ++i)
        small[i] = 0.04f * (float) std::sin (0.05 * (double) i);
    EXPECT_EQ (view.findTriggerIndex (small.data(), (int) small.size()), 0);

    // Drawn: a slow sine with sync starts on the centre line; without sync at its first sample,
    // well above it.
    const auto slow = sineFrom60Degrees (50.0, 3 * 2048);
    const auto curveRowNearStart = [this, &slow]
    {
        view.pushSamples (slow.data(), slow.data(), (int) slow.size());
        const auto image = paint (view);
        const auto half = view.getLeftHalf();
        int sum = 0, rows = 0;

        for (int row = half.getY() + 1; row < half.getBottom() - 1; ++row)
            if (closeTo (image.getPixelAt (half.getX() + 2, row), lnf->visualizerLeftColour, 60))
            {
                sum += row;
                ++rows;
            }

        return rows > 0 ? sum / rows : -1;
    };

    const auto synced = curveRowNearStart();
    snapshot (view, "visualiser-sine-waveform");
    EXPECT_NEAR (synced, view.getLeftHalf().getCentreY(), 6) << "the synced waveform starts at its zero crossing";

    view.syncButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_LT (curveRowNearStart(), view.getLeftHalf().getCentreY() - 20) << "unsynced: from sample 0, at 0.43";
}

// The spectrum of a 1 kHz sine peaks at its bin; the spectrogram fills its images; a scheme or
// scale change clears them, an FFT size change does not; a reset keeps the mode and starts a black
// history.
TEST_F (Visualizer, SpectrumAndSpectrogramOfASine)
{
    const auto x = sine (1000.0, rate, 16384, 0.5f);
    setMode (1);

    for (int i = 0; i < 20; ++i)
        pushAndWait (x, x);

    const auto spectrum = view.copyShownSpectrum (true);
    ASSERT_EQ (spectrum.size(), 8192u);
    const auto peak = (int) (std::max_element (spectrum.begin(), spectrum.end()) - spectrum.begin());
    EXPECT_NEAR (peak, 1000.0 * 16384 / rate, 1.5);
    EXPECT_GT (spectrum[(size_t) peak], 0.9f);
    EXPECT_LT (spectrum[100], 0.05f) << "far from the tone: at the floor";
    runMessageLoopFor (20);
    snapshot (view, "visualiser-sine-spectrum");

    setMode (2);
    EXPECT_FALSE (view.syncButton.isVisible());

    for (int i = 0; i < 40; ++i)
        pushAndWait (x, x);

    EXPECT_TRUE (view.hasSpectrogramImages());
    runMessageLoopFor (20);
    snapshot (view, "visualiser-sine-spectrogram");

    drag (-30, 0);
    pushAndWait (x, x);
    EXPECT_TRUE (view.hasSpectrogramImages()) << "an FFT size change keeps the history";

    rightClick (juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE (view.hasSpectrogramImages()) << "a scheme change clears it";
    pushAndWait (x, x);
    EXPECT_TRUE (view.hasSpectrogramImages());
    rightClick (juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (view.hasSpectrogramImages()) << "a scale change clears it";

    view.resetToDefaults();
    EXPECT_EQ (view.getMode(), 2);
    EXPECT_EQ (view.getFFTOrder(), 14);
    EXPECT_EQ (view.getColourScheme(), 2);
    EXPECT_FALSE (view.isLinearScale());
    EXPECT_FALSE (view.hasSpectrogramImages());
}

// The guitar riff scrolling through the spectrogram as the editor feeds it (the newest 16384
// samples every 30 ms), in the channel and the heat scheme: the history fills from the right.
TEST_F (Visualizer, SpectrogramOfTheGuitar)
{
    const auto riff = readAudioFile (recordingFile ("clean-riff.wav"));
    ASSERT_GE (riff.getNumSamples(), 16384 + 120 * 1440);
    setMode (2);

    for (const auto scheme : { 2, 0 })
    {
        while (view.getColourScheme() != scheme)
            rightClick (juce::ModifierKeys::shiftModifier);

        std::vector<float> window (16384);

        for (int tick = 0; tick < 120; ++tick)
        {
            std::copy (riff.getReadPointer (0) + tick * 1440, riff.getReadPointer (0) + tick * 1440 + 16384, window.begin());
            pushAndWait (window, window);
        }

        runMessageLoopFor (20);
        const auto image = snapshot (view, scheme == 0 ? "visualiser-guitar-spectrogram-heat" : "visualiser-guitar-spectrogram");

        // The newest column (right edge of each half) shows energy somewhere in the guitar's range:
        // pixels in the scheme's colours, clearly above black (the grid lines are grey and the
        // labels white, so neither counts).
        const auto half = view.getLeftHalf();
        int lit = 0;

        for (int row = half.getY(); row < half.getBottom(); ++row)
        {
            const auto pixel = image.getPixelAt (half.getRight() - 2, row);
            lit += pixel.getSaturation() > 0.8f && pixel.getBrightness() > 0.1f ? 1 : 0;
        }

        EXPECT_GT (lit, 20) << scheme;
    }
}

// The spectrogram colour schemes at their band edges.
TEST_F (Visualizer, SpectrogramColours)
{
    setMode (2);
    rightClick (juce::ModifierKeys::shiftModifier);     // heat
    ASSERT_EQ (view.getColourScheme(), 0);

    const std::pair<float, juce::Colour> heat[] = {
        { 0.0f, juce::Colour (0, 0, 0) },    { 0.15f, juce::Colour (0, 0, 139) }, { 0.3f, juce::Colour (0, 0, 255) },
        { 0.45f, juce::Colour (0, 255, 255) }, { 0.6f, juce::Colour (0, 255, 0) }, { 0.75f, juce::Colour (255, 255, 0) },
        { 0.9f, juce::Colour (255, 0, 0) },  { 1.0f, juce::Colour (255, 255, 255) }, { 2.0f, juce::Colour (255, 255, 255) },
    };

    for (const auto& [v, colour] : heat)
        EXPECT_TRUE (closeTo (view.spectrogramColour (v, true), colour, 2)) << v;

    rightClick (juce::ModifierKeys::shiftModifier);     // gray
    EXPECT_TRUE (closeTo (view.spectrogramColour (0.5f, true), juce::Colour (128, 128, 128), 2));

    rightClick (juce::ModifierKeys::shiftModifier);     // channel
    EXPECT_TRUE (closeTo (view.spectrogramColour (1.0f, true), lnf->visualizerLeftColour, 2));
    EXPECT_TRUE (closeTo (view.spectrogramColour (1.0f, false), lnf->visualizerRightColour, 2));
}

// The editor's update timer: the sample rate and the newest requested samples of the processor's
// ring; nothing while paused.
TEST_F (Visualizer, ReadsTheProcessorsRing)
{
    auto processor = makeProcessor (44100.0, 512);
    const auto x = sine (440.0, 44100.0, 8192, 0.25f);
    juce::AudioBuffer<float> buffer (2, 8192);

    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, x.data(), 8192);

    processInBlocks (*processor, buffer, 512);

    auto before = view.getRenderCount();
    view.updateFromProcessor (*processor);
    EXPECT_EQ (view.getSampleRate(), 44100.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return view.getRenderCount() > before; }));

    std::vector<float> ringLeft (2048), ringRight (2048);
    processor->readVisualizerSamples (ringLeft.data(), ringRight.data(), 2048);
    ASSERT_GT (peak (ringLeft.data(), 2048), 0.1f) << "the ring holds the sine";

    // The drawn curve spans the rows of the sine's swing, not just the centre line.
    const auto image = snapshot (view, "visualiser-processor-ring");
    const auto half = view.getLeftHalf();
    int rowsWithCurve = 0;

    for (int row = half.getY() + 1; row < half.getBottom() - 1; ++row)
    {
        bool found = false;

        for (int col = half.getX() + 1; col < half.getRight() - 1 && ! found; ++col)
            found = closeTo (image.getPixelAt (col, row), lnf->visualizerLeftColour, 40);

        rowsWithCurve += found ? 1 : 0;
    }

    EXPECT_GT (rowsWithCurve, 15);

    // Paused: nothing is pushed.
    view.mouseDown (mouseEvent (view, view.getLeftHalf().getCentre().toFloat()));
    view.mouseUp (mouseEvent (view, view.getLeftHalf().getCentre().toFloat()));
    ASSERT_TRUE (view.isPaused());
    before = view.getRenderCount();
    const auto wakesBefore = view.getRenderThreadWakeCount();
    view.updateFromProcessor (*processor);
    runMessageLoopFor (100);
    EXPECT_EQ (view.getRenderCount(), before);
    EXPECT_LE (view.getRenderThreadWakeCount() - wakesBefore, 1) << "with nothing new the render thread sleeps";

    // Resumed, the next push wakes it at once.
    view.mouseDown (mouseEvent (view, view.getLeftHalf().getCentre().toFloat()));
    view.mouseUp (mouseEvent (view, view.getLeftHalf().getCentre().toFloat()));
    ASSERT_FALSE (view.isPaused());
    view.updateFromProcessor (*processor);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return view.getRenderCount() > before; }, 500));
}

// Buttons: maximise toggles its state and calls the owner; sync shows only in waveform mode. The
// layout at scale 1.
TEST_F (Visualizer, ButtonsAndLayout)
{
    EXPECT_EQ (view.maximiseButton.getBounds(), juce::Rectangle<int> (294, 2, 12, 12));
    EXPECT_EQ (view.syncButton.getBounds(), juce::Rectangle<int> (294, 142, 12, 12));
    EXPECT_EQ (view.getLeftHalf(), juce::Rectangle<int> (0, 0, 295, 160));
    EXPECT_EQ (view.getRightHalf(), juce::Rectangle<int> (305, 0, 295, 160));

    int calls = 0;
    view.onMaximiseToggled = [&] { ++calls; };
    view.maximiseButton.onClick();
    EXPECT_TRUE (view.isMaximised());
    EXPECT_TRUE (view.maximiseButton.getToggleState());
    view.maximiseButton.onClick();
    EXPECT_FALSE (view.isMaximised());
    EXPECT_EQ (calls, 2);

    EXPECT_TRUE (view.syncButton.isVisible());
    rightClick();
    EXPECT_FALSE (view.syncButton.isVisible());
    rightClick();
    rightClick();
    EXPECT_TRUE (view.syncButton.isVisible());

    // A gesture outside both halves (in the gap) does nothing.
    view.mouseDown (mouseEvent (view, { 300.0f, 80.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (view.getMode(), 0);

    // Before its first paint a view has no halves and ignores the mouse.
    VisualizerComponent fresh (*lnf);
    fresh.setSize (600, 160);
    fresh.mouseDown (mouseEvent (fresh, { 100.0f, 80.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (fresh.getMode(), 0);
}

// The maximise button sits on the gap between the halves and is wider than the gap from a scale
// of 1 up: the left half's mode name ("waveform", "spectrogram") and the right half's "R" keep
// clear of it at every scale. Measured on the painted pixels: the name's light grey and the
// letter's channel colour, in the row of the button.
TEST_F (Visualizer, TheMaximiseButtonHasRoomBesideTheLabelsAtEveryScale)
{
    for (const auto scale : { 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f })
    {
        for (const auto mode : { 0, 2 })
        {
            SCOPED_TRACE (juce::String (scale) + (mode == 0 ? " waveform" : " spectrogram"));
            lnf->uiScale = scale;
            lnf->invalidateFonts();
            VisualizerComponent bottom (*lnf);
            bottom.setSize ((int) (1380.0f * scale), (int) (115.0f * scale));
            paint (bottom);

            while (bottom.getMode() != mode)
            {
                const auto m = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
                bottom.mouseDown (mouseEvent (bottom, bottom.getLeftHalf().getCentre().toFloat(), m));
                bottom.mouseUp (mouseEvent (bottom, bottom.getLeftHalf().getCentre().toFloat(), m));
            }

            const auto image = paint (bottom);
            const auto button = bottom.maximiseButton.getBounds();
            const auto left = bottom.getLeftHalf(), right = bottom.getRightHalf();
            const auto rowEnd = button.getBottom() + (int) (4.0f * scale);

            int nameRight = -1, letterLeft = image.getWidth();

            for (int y = 0; y < rowEnd; ++y)
            {
                for (int x = left.getCentreX(); x < left.getRight(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);

                    if (p.getSaturation() < 0.15f && p.getBrightness() > 0.45f)
                        nameRight = juce::jmax (nameRight, x);
                }

                for (int x = right.getX(); x < right.getX() + (int) (40.0f * scale); ++x)
                    if (image.getPixelAt (x, y).getSaturation() > 0.5f && image.getPixelAt (x, y).getBrightness() > 0.4f)
                        letterLeft = juce::jmin (letterLeft, x);
            }

            const auto room = juce::jmax (3, (int) (4.0f * scale));
            ASSERT_GE (nameRight, 0) << "the mode name is drawn";
            EXPECT_GE (button.getX() - 1 - nameRight, room) << "the mode name runs up to the button";
            ASSERT_LT (letterLeft, image.getWidth()) << "the letter is drawn";
            EXPECT_GE (letterLeft - button.getRight(), room) << "the letter starts at the button";

            if (mode == 0)
            {
                const auto corner = image.getClippedImage (button.expanded ((int) (70.0f * scale), (int) (4.0f * scale))
                                                                 .withY (0).getIntersection (image.getBounds()));
                writeSnapshot (corner.rescaled (corner.getWidth() * 4, corner.getHeight() * 4, juce::Graphics::lowResamplingQuality),
                               "visualiser-maximise-corner-" + juce::String (juce::roundToInt (scale * 100.0f)));
            }
        }
    }

    lnf->uiScale = 1.0f;
    lnf->invalidateFonts();
}

// The render thread lives exactly as long as its view: a hundred views are created and destroyed
// while samples are pushed and painted, in every mode, some with renders still posted. Nothing
// hangs, and under ThreadSanitizer nothing races.
TEST (VisualizerLifetime, HundredCreateDestroyCyclesWhileSamplesArePushed)
{
    TemporaryHome home;
    bo::Theme::getInstance().resetToDefaults();
    boCustomLookAndFeel lnf;
    const auto x = sine (220.0, rate, 16384, 0.5f);
    const auto y = sine (330.0, rate, 16384, 0.5f);

    for (int cycle = 0; cycle < 100; ++cycle)
    {
        auto view = std::make_unique<VisualizerComponent> (lnf);
        view->setSize (400, 120);
        view->setSampleRate (rate);
        paint (*view);

        for (int k = 0; k < cycle % 3; ++k)
            view->mouseDown (mouseEvent (*view, view->getLeftHalf().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier));

        for (int push = 0; push < 1 + cycle % 4; ++push)
        {
            const auto n = view->getRequestedSampleCount();
            view->pushSamples (x.data(), y.data(), n);

            if (push % 2 == 1)
                runMessageLoopFor (2);

            paint (*view);
        }

        if (cycle % 10 == 0)
            view->resetToDefaults();

        view.reset();
    }

    // Repaints posted by the destroyed views' threads find nothing to repaint.
    runMessageLoopFor (30);
}
