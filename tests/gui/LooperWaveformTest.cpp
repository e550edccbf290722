#include "ViewTestHelpers.h"
#include "gui/views/LooperWaveformComponent.h"

using bo::gui::LooperWaveformComponent;
using namespace testutil;

namespace
{

/** A 200 x 60 view with a loop whose region runs from 0.25 (x 50) to 0.75 (x 150), recording every
    callback. */
class LooperWaveform : public GuiTest
{
protected:
    LooperWaveform()
    {
        view.setSize (200, 60);
        state.hasContent = true;
        state.regionStart = 0.25f;
        state.regionEnd = 0.75f;
        state.lengthSeconds = 10.0;
        view.setDisplayState (state);

        view.onWaveformRequest = [this] (int n) { requests.push_back (n); };
        view.onLoopStartChanged = [this] (float f) { starts.push_back (f); };
        view.onLoopEndChanged = [this] (float f) { ends.push_back (f); };
    }

    void press (float x)  { view.mouseDown (mouseEvent (view, { x, 30.0f })); }
    void drag (float x)   { view.mouseDrag (mouseEvent (view, { x, 30.0f })); }
    void release (float x){ view.mouseUp (mouseEvent (view, { x, 30.0f })); }

    /** Columns for the view's width: a slow sine, with column 20 flat (min = max). */
    void fillColumns (int n)
    {
        minima.assign ((size_t) n, 0.0f);
        maxima.assign ((size_t) n, 0.0f);

        for (int i = 0; i < n; ++i)
        {
            const auto a = 0.8f * std::abs (std::sin ((float) i * 0.05f)) + 0.05f;
            maxima[(size_t) i] = a;
            minima[(size_t) i] = -a;
        }

        minima[20] = maxima[20] = 0.0f;
        state.minValues = &minima;
        state.maxValues = &maxima;
        state.numPoints = n;
        view.setDisplayState (state);
    }

    LooperWaveformComponent view { *lnf };
    LooperWaveformComponent::DisplayState state;
    std::vector<float> minima, maxima;
    std::vector<int> requests;
    std::vector<float> starts, ends;
};

} // namespace

// Minutes unpadded, seconds and hundredths two digits, everything truncated (the hundredths after
// the floating-point subtraction), negative times as 0.
TEST (LooperWaveformTime, FormatTable)
{
    const std::pair<double, const char*> rows[] = {
        { 0.0, "0:00.00" },  { 75.5, "1:15.50" },  { 600.0, "10:00.00" }, { 2.3, "0:02.29" },
        { 0.57, "0:00.56" }, { -4.0, "0:00.00" },  { 59.999, "0:59.99" },  { 3725.25, "62:05.25" },
    };

    for (const auto& [seconds, text] : rows)
        EXPECT_EQ (LooperWaveformComponent::formatTime (seconds), text) << seconds;
}

// A press within 9 px of a marker grabs it (the start marker first); elsewhere nothing happens.
TEST_F (LooperWaveform, BracketHitZones)
{
    const std::pair<float, int> rows[] = {
        { 50.0f, 1 }, { 41.0f, 1 }, { 59.0f, 1 }, { 40.0f, 0 }, { 60.0f, 0 },
        { 150.0f, 2 }, { 141.0f, 2 }, { 159.0f, 2 }, { 160.0f, 0 }, { 100.0f, 0 },
    };

    for (const auto& [x, target] : rows)
    {
        press (x);
        EXPECT_EQ (view.getDragTarget(), target) << x;
        EXPECT_EQ (view.isShowingDragTime(), target != 0) << x;
        release (x);
        EXPECT_EQ (view.getDragTarget(), 0);
        EXPECT_FALSE (view.isShowingDragTime());
    }

    EXPECT_TRUE (starts.empty() && ends.empty()) << "pressing never calls a callback";

    // Both markers in reach: the start wins.
    state.regionStart = 0.5f;
    state.regionEnd = 0.55f;
    view.setDisplayState (state);
    press (105.0f);
    EXPECT_EQ (view.getDragTarget(), 1);
    release (105.0f);

    // Without content the mouse does nothing and the cursor stays normal.
    state.hasContent = false;
    view.setDisplayState (state);
    press (100.0f);
    EXPECT_EQ (view.getDragTarget(), 0);
    view.mouseMove (mouseEvent (view, { 100.0f, 30.0f }, mods::none));
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

// Drags give fractions limited to the view, the start kept 0.01 below the end and the end 0.01
// above the start; the time label follows the pointer.
TEST_F (LooperWaveform, BracketDragsClampAndReportTime)
{
    view.mouseMove (mouseEvent (view, { 52.0f, 30.0f }, mods::none));
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    press (50.0f);
    EXPECT_FLOAT_EQ (view.getDragFraction(), 0.25f);
    EXPECT_EQ (view.getDragTimeText(), "0:02.50");

    drag (-30.0f);
    drag (120.0f);
    drag (190.0f);
    release (190.0f);
    ASSERT_EQ (starts.size(), 3u);
    EXPECT_FLOAT_EQ (starts[0], 0.0f);
    EXPECT_FLOAT_EQ (starts[1], 0.6f);
    EXPECT_FLOAT_EQ (starts[2], 0.74f) << "never past the end minus 0.01";

    press (150.0f);
    drag (400.0f);
    EXPECT_EQ (view.getDragTimeText(), "0:10.00");
    drag (10.0f);
    release (10.0f);
    ASSERT_EQ (ends.size(), 2u);
    EXPECT_FLOAT_EQ (ends[0], 1.0f);
    EXPECT_FLOAT_EQ (ends[1], 0.26f) << "never below the start plus 0.01";

    // No length, no time label.
    state.lengthSeconds = 0.0;
    view.setDisplayState (state);
    press (50.0f);
    EXPECT_TRUE (view.getDragTimeBounds().isEmpty());
}

// The time label sits at the pointer, right-aligned to the view near its right edge, and from the
// left edge on a view too narrow for it.
TEST_F (LooperWaveform, DragTimePlacement)
{
    press (50.0f);
    const auto atPointer = view.getDragTimeBounds();
    EXPECT_EQ (atPointer.getX(), 50);
    EXPECT_EQ (atPointer.getY(), 4);
    EXPECT_EQ (atPointer.getHeight(), 16);

    release (50.0f);
    press (150.0f);
    drag (199.0f);
    EXPECT_EQ (view.getDragTimeBounds().getRight(), 200);

    release (199.0f);
    view.setSize (20, 60);
    state.regionStart = 0.0f;
    state.regionEnd = 1.0f;
    view.setDisplayState (state);
    press (1.0f);
    EXPECT_EQ (view.getDragTimeBounds().getX(), 0);
}

// Painting: columns inside the region stronger than outside, a flat column still 1 px high, the
// brackets, the playhead, the load bar; new columns are requested when the width changes and
// none are drawn until they arrive.
TEST_F (LooperWaveform, PaintsColumnsPlayheadAndLoadBar)
{
    const auto background = lnf->graphBackgroundColour;
    const auto line = lnf->graphLineColour;

    // Content, but columns for another width: a request for 200, no columns.
    fillColumns (100);
    auto image = paint (view);
    ASSERT_EQ (requests, std::vector<int> { 200 });
    EXPECT_TRUE (closeTo (image.getPixelAt (100, 30), background)) << "no columns before the new count arrives";

    fillColumns (200);
    state.isPlaying = true;
    state.playProgress = 0.5f;
    state.loadProgress = 0.5f;
    view.setDisplayState (state);
    image = snapshot (view, "looper-waveform");
    EXPECT_EQ (requests.size(), 1u) << "no request while the count matches and nothing is dirty";

    const auto over = [&] (float alpha) { return background.overlaidWith (line.withAlpha (alpha)); };
    EXPECT_TRUE (closeTo (image.getPixelAt (60, 30), over (0.7f))) << "inside the region";
    EXPECT_TRUE (closeTo (image.getPixelAt (160, 30), over (0.15f))) << "outside the region";
    EXPECT_TRUE (closeTo (image.getPixelAt (20, 30), over (0.15f))) << "a flat column is drawn 1 px high";
    EXPECT_TRUE (closeTo (image.getPixelAt (20, 31), background));
    EXPECT_TRUE (closeTo (image.getPixelAt (100, 10), lnf->fillColour)) << "playhead at the middle of the region";
    EXPECT_TRUE (closeTo (image.getPixelAt (54, 1), lnf->fillColour)) << "start handle";
    EXPECT_TRUE (closeTo (image.getPixelAt (143, 58), lnf->fillColour)) << "end handle";
    EXPECT_TRUE (closeTo (image.getPixelAt (10, 59), background.overlaidWith (lnf->fillColour.withAlpha (0.6f))))
        << "loaded part of the load bar";

    // A dirty flag asks again even at the right count.
    state.needsUpdate = true;
    view.setDisplayState (state);
    paint (view);
    EXPECT_EQ (requests.size(), 2u);
}

// Without content only the background is drawn, tinted halfway to red while recording.
TEST_F (LooperWaveform, EmptyViewShowsOnlyTheBackground)
{
    state.hasContent = false;
    state.isRecording = true;
    state.recordProgress = 0.5f;
    view.setDisplayState (state);
    const auto image = paint (view);
    const auto tinted = lnf->graphBackgroundColour.interpolatedWith (juce::Colours::red, 0.5f);

    for (const auto x : { 1, 50, 100, 199 })
        EXPECT_TRUE (closeTo (image.getPixelAt (x, 30), tinted)) << x;

    EXPECT_TRUE (requests.empty());
}
