#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace bo::dsp
{

/** The named curve presets. Numbers above 20 behave like Custom. */
enum WaveshaperShape : int
{
    linear = 0, softClip, hardClip, tubeWarm, tubeDrive, foldback, foldbackX2, asymmetric,
    bitCrush4, bitCrush8, rectify, halfRect, sCurve, sigmoid, cheby2nd, cheby3rd, westCoast,
    sineFold, fuzz, ojd, custom = 20
};

/** Per channel and band memory of the anti-aliased waveshaper: the previous input (NaN when there
    is none, so the next sample answers the plain curve) and the curve's integral at it. */
struct WaveshaperAdaaState
{
    float x1 = std::numeric_limits<float>::quiet_NaN();
    double f1 = 0.0;
};

/** One complete transfer curve: 1025 samples of y = f(x) on x = -1..+1 and the running integral
    of it (4097 points) for first-order antiderivative anti-aliasing. */
struct WaveshaperCurve
{
    static constexpr int tableSize = 1025;
    static constexpr int integralSize = 4097;

    std::array<float, tableSize> table {};
    std::array<double, integralSize> integral {};

    /** The curve at x, linearly interpolated; flat beyond -1 and +1. */
    float lookup (float x) const noexcept;

    /** The integral of the curve from -1 to x, continued linearly beyond the ends. */
    double integralAt (double x) const noexcept;

    /** The anti-aliased curve output for x: the divided difference of the integral between the
        previous input and x, or the curve at the midpoint when the two are (almost) equal. */
    float processAdaa (float x, WaveshaperAdaaState& state) const noexcept;

    /** Trapezoid rule over the interpolated table; run after every change of the table. */
    void rebuildIntegral() noexcept;
};

/** The saturator's drawable transfer curve. Filled from one of 21 named shapes, then editable
    sample by sample (set a value, draw a segment, smooth) on the message thread, and stored as
    text (the framework's memory-block base-64 form) in the state, the slots and presets.

    Every change is published whole to the audio thread through a lock-free triple buffer: the
    audio thread picks the newest complete curve at the start of a block with getCurveForAudio()
    and never sees a half-written one. Changes come from one thread at a time. */
class WaveshaperCurveModel
{
public:
    static constexpr int tableSize = WaveshaperCurve::tableSize;

    WaveshaperCurveModel();

    /** Fills the table from a shape's formula and sets its nominal points; numbers above 20 (and
        below 0) draw the straight line of Custom but keep their number. */
    void setShape (int shape);
    static juce::String getShapeName (int shape);

    float lookup (float x) const noexcept                                     { return edit.lookup (x); }
    float processAdaa (float x, WaveshaperAdaaState& s) const noexcept        { return edit.processAdaa (x, s); }
    static void resetAdaaState (WaveshaperAdaaState& s) noexcept              { s = WaveshaperAdaaState(); }

    /** Edits; each makes the shape Custom (20). */
    void setTableValue (int index, float y);
    void drawSegment (float x0, float y0, float x1, float y1);
    void smooth (int passes);

    /** The text form: edit mode, shape, the nominal points and the 1025 table values. */
    juce::String toBase64() const;

    /** Reads a text form. An empty text selects Soft Clip. A text that is not the framework's
        base-64 form, has a wrong length or holds non-finite values is rejected: the model keeps
        its current curve and the answer is false. Finite values are limited to [-1, 1]. */
    bool fromBase64 (const juce::String& text);

    const std::array<float, tableSize>& getTable() const noexcept { return edit.table; }
    const WaveshaperCurve& getCurve() const noexcept              { return edit; }
    int getShape() const noexcept                                  { return shape; }
    int getEditMode() const noexcept                               { return editMode; }
    void setEditMode (int mode) noexcept                           { editMode = mode; }
    const std::vector<juce::Point<float>>& getPoints() const noexcept { return points; }

    /** Called after a successful fromBase64 (the curve editor repaints). */
    std::function<void()> onChange;

    /** Audio thread: the newest published curve. `changed` is set when it differs from the one
        the previous call answered. */
    const WaveshaperCurve& getCurveForAudio (bool& changed) noexcept;

private:
    void publish() noexcept;

    WaveshaperCurve edit;
    std::vector<juce::Point<float>> points;
    int editMode = 0;
    int shape = 1;

    // Triple buffer: the writer fills slots[back] and swaps it with the middle index (marked
    // fresh); the reader swaps its front index with the middle one when that is fresh.
    static constexpr int freshBit = 4;
    std::unique_ptr<WaveshaperCurve[]> slots;
    std::atomic<int> middle { 1 };
    int back = 2;
    int front = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveshaperCurveModel)
};

} // namespace bo::dsp
