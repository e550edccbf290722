/*
 * Keeps a waveshaping curve over inputs -1 to 1 as a table plus its running integral, and applies
 * it to samples either directly or with antiderivative anti-aliasing. Edits work on a private
 * copy: they change the table, rebuild the integral and then publish, in that order, because the
 * audio side needs the two to match. Publishing passes whole curves through three slots and one
 * atomic index, so neither side waits for the other; this works for one editing thread and one
 * audio thread. The curve can also be saved as text and restored from it.
 */
#include "WaveshaperCurveModel.h"

#include "blocks/MemoryBlockText.h"

#include <cmath>

namespace bo::dsp
{

//==================================================================================================
float WaveshaperCurve::lookup (float x) const noexcept
{
    // NaN lands on the first entry, like inputs below -1.
    const float p = x >= -1.0f ? (std::min (x, 1.0f) + 1.0f) * 0.5f * 1024.0f : 0.0f;
    // At x = 1, p is 1024; the limit keeps cell 1023 with a fraction of 1, which yields the last
    // entry without reading past it.
    const int i = juce::jlimit (0, 1023, (int) p);
    return table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * (p - (float) i);
}

// Integral of the curve from -1 to x. Beyond the ends it continues in a straight line with the end
// value as its slope, matching lookup, which holds the end values there: at x = 1.5 it adds half
// the last table entry.
double WaveshaperCurve::integralAt (double x) const noexcept
{
    if (x <= -1.0)
        return (double) table[0] * (x + 1.0) + integral[0];

    if (x >= 1.0)
        return (double) table[tableSize - 1] * (x - 1.0) + integral[integralSize - 1];

    // The integral has four cells for each table cell, 4096 over the range.
    const double p = (x + 1.0) * 0.5 * 4096.0;
    const int j = juce::jlimit (0, 4095, (int) p);
    return integral[(size_t) j] + (integral[(size_t) j + 1] - integral[(size_t) j]) * (p - (double) j);
}

// Returns the mean of the curve between the previous and the current input, (F(x) - F(x1)) / (x -
// x1), which softens the aliasing of sharp bends. The state holds x1 and its integral F(x1), so it
// belongs to the curve that filled it: with another curve the difference would mix two unrelated
// integrals.
float WaveshaperCurve::processAdaa (float x, WaveshaperAdaaState& state) const noexcept
{
    const double fx = integralAt ((double) x);
    const float x1 = state.x1;
    const double f1 = state.f1;
    // Stored before any return below, so every path leaves the state ready for the next sample.
    state.x1 = x;
    state.f1 = fx;

    // A NaN previous input marks a state with no history, so there is no difference to take yet.
    if (std::isnan (x1))
        return lookup (x);

    // The value the quotient tends to as the two inputs meet, used when they are too close to
    // divide.
    const float mid = lookup ((x1 + x) * 0.5f);
    const double d = (double) x - (double) x1;
    const double ad = std::abs (d);

    // Dividing by so small a difference would magnify the rounding errors of the integral.
    if (ad < 1.0e-5)
        return mid;

    const auto s = (float) ((fx - f1) / d);

    // Fades from the midpoint value to the quotient so the switch makes no step: at ad = 1.5e-5
    // each counts half.
    if (ad < 2.0e-5)
        return mid + (s - mid) * (float) ((ad - 1.0e-5) / 1.0e-5);

    return s;
}

// Sums the curve by the trapezoid rule in double precision. Must follow every change to the table,
// or processAdaa would work from the old curve.
void WaveshaperCurve::rebuildIntegral() noexcept
{
    auto curveAt = [this] (int k)
    {
        // Four integral steps per table cell: k = 6 gives 1.5, halfway between entries 1 and 2.
        const double pos = (double) k * 1024.0 / 4096.0;
        const int i = juce::jlimit (0, 1023, (int) pos);
        const double a = table[(size_t) i], b = table[(size_t) i + 1];
        return a + (b - a) * (pos - (double) i);
    };

    integral[0] = 0.0;
    double previous = curveAt (0);

    for (int k = 1; k < integralSize; ++k)
    {
        const double current = curveAt (k);
        // A step is 2 / 4096 wide and the mean height is (current + previous) / 2, so the factors
        // of 2 cancel.
        integral[(size_t) k] = integral[(size_t) k - 1] + (current + previous) / 4096.0;
        previous = current;
    }
}

//==================================================================================================
namespace
{
    constexpr float pi = 3.1415927f;

    // The formula behind each shape number. Results may leave -1..1, so setShape limits them.
    // Inputs are expected within -1..1, as tableX supplies them.
    float shapeValue (int shape, float x) noexcept
    {
        switch (shape)
        {
            case linear:     return x;
            case softClip:   return std::tanh (1.5f * x);
            case hardClip:   return juce::jlimit (-0.7f, 0.7f, 1.5f * x);
            case tubeWarm:   return x >= 0.0f ? std::tanh (1.2f * x) : 0.9f * std::tanh (1.8f * x);
            case tubeDrive:  return x >= 0.0f ? std::tanh (2.5f * x) : 0.85f * std::tanh (3.5f * x);
            case foldback:
            {
                float v = 2.0f * x;

                // Reflects at 1 and -1: x = 0.75 gives 1.5, folded to 0.5. With |x| up to 1 a
                // single reflection is enough.
                while (std::abs (v) > 1.0f)
                    v = v > 1.0f ? 2.0f - v : -2.0f - v;

                return v;
            }
            case foldbackX2:
            {
                float v = 4.0f * x;

                // At x = 1 the value goes 4, -2, 0, so the loop has steps to spare for inputs
                // within -1..1.
                for (int step = 0; step < 4; ++step)
                {
                    if (v > 1.0f)       v = 2.0f - v;
                    else if (v < -1.0f) v = -2.0f - v;
                }

                return v;
            }
            case asymmetric: return x >= 0.0f ? juce::jlimit (0.0f, 0.8f, 1.2f * x) : 0.6f * std::tanh (2.0f * x);
            // Rounds to steps of 1/8: x = 0.3 gives 2.4, rounded to 2, so 0.25. The next case does
            // the same with steps of 1/128.
            case bitCrush4:  return std::round (x * 16.0f * 0.5f) * 0.125f;
            case bitCrush8:  return std::round (x * 256.0f * 0.5f) * 0.0078125f;
            case rectify:    return std::abs (x);
            case halfRect:   return std::max (x, 0.0f);
            case sCurve:
            {
                // The polynomial works on the magnitude and the sign is put back, which keeps the
                // curve odd; 0, 0.5 and 1 map to themselves.
                const float a = std::abs (x);
                return (x >= 0.0f ? 1.0f : -1.0f) * (3.0f * a * a - 2.0f * a * a * a);
            }
            case sigmoid:    return 2.0f / (std::exp (-4.0f * x) + 1.0f) - 1.0f;
            // Chebyshev polynomials: a full-scale cosine comes out at twice its frequency here and
            // at three times in the next case.
            case cheby2nd:   return juce::jlimit (-1.0f, 1.0f, 2.0f * x * x - 1.0f);
            case cheby3rd:   return juce::jlimit (-1.0f, 1.0f, 4.0f * x * x * x - 3.0f * x);
            case westCoast:  return std::sin (2.5f * pi * x);
            case sineFold:   return std::sin (2.0f * x * 1.5707964f);
            case fuzz:
            {
                const float v = 4.0f * x;

                // The two halves have different limits: x = 1 gives 4.8 / 5 = 0.96, held at 0.9,
                // while x = -1 gives -4 / 3.8, held at -0.7.
                if (v >= 0.0f)
                    return juce::jlimit (0.0f, 0.9f, 1.2f * v / (std::abs (v) + 1.0f));

                return juce::jlimit (-0.7f, 0.0f, v / (0.7f * std::abs (v) + 1.0f));
            }
            case ojd:
            {
                const float v = 3.0f * x;
                const float t = 0.33f;
                const float k = 1.0f - t;
                float y = v;

                // Straight up to the threshold t, then a tanh knee. Scaling by k = 1 - t keeps the
                // slope at 1 where they join and lets the output approach 1, since k + t = 1.
                if (v > t)        y = k * std::tanh ((v - t) / k) + t;
                else if (v < -t)  y = k * std::tanh ((v + t) / k) - t;

                return juce::jlimit (-1.0f, 1.0f, y);
            }
            default:         return x; // Custom and unknown numbers: the straight line
        }
    }

    // Points stored and saved beside the table. The table is not computed from them, so a change
    // to a formula in shapeValue does not carry over to this list.
    std::vector<juce::Point<float>> shapePoints (int shape)
    {
        using P = juce::Point<float>;

        switch (shape)
        {
            case softClip:   return { P (-1, -0.905f), P (-0.5f, -0.635f), P (0, 0), P (0.5f, 0.635f), P (1, 0.905f) };
            case hardClip:   return { P (-1, -0.7f), P (-0.467f, -0.7f), P (0.467f, 0.7f), P (1, 0.7f) };
            case tubeWarm:   return { P (-1, -0.85f), P (-0.5f, -0.58f), P (0, 0), P (0.5f, 0.54f), P (1, 0.83f) };
            case tubeDrive:  return { P (-1, -0.85f), P (-0.3f, -0.72f), P (0, 0), P (0.3f, 0.68f), P (1, 0.99f) };
            case foldback:   return { P (-1, 0), P (-0.5f, -1), P (0, 0), P (0.5f, 1), P (1, 0) };
            case foldbackX2: return { P (-1, 0), P (-0.75f, 1), P (-0.5f, 0), P (-0.25f, -1), P (0, 0),
                                      P (0.25f, 1), P (0.5f, 0), P (0.75f, -1), P (1, 0) };
            case asymmetric: return { P (-1, -0.58f), P (-0.5f, -0.46f), P (0, 0), P (0.5f, 0.6f), P (1, 0.8f) };
            case rectify:    return { P (-1, 1), P (0, 0), P (1, 1) };
            case halfRect:   return { P (-1, 0), P (0, 0), P (1, 1) };
            case sCurve:     return { P (-1, -1), P (-0.5f, -0.5f), P (0, 0), P (0.5f, 0.5f), P (1, 1) };
            case sigmoid:    return { P (-1, -0.96f), P (-0.5f, -0.76f), P (0, 0), P (0.5f, 0.76f), P (1, 0.96f) };
            case cheby2nd:   return { P (-1, 1), P (-0.5f, -0.5f), P (0, -1), P (0.5f, -0.5f), P (1, 1) };
            case cheby3rd:   return { P (-1, -1), P (-0.5f, 0.5f), P (0, 0), P (0.5f, -0.5f), P (1, 1) };
            case westCoast:  return { P (-1, 0.59f), P (-0.6f, -0.95f), P (-0.2f, 0.59f), P (0.2f, -0.59f), P (0.6f, 0.95f), P (1, -0.59f) };
            case sineFold:   return { P (-1, -0.91f), P (-0.5f, -0.71f), P (0, 0), P (0.5f, 0.71f), P (1, 0.91f) };
            case fuzz:       return { P (-1, -0.7f), P (-0.25f, -0.55f), P (0, 0), P (0.25f, 0.7f), P (1, 0.9f) };
            case ojd:        return { P (-1, -0.85f), P (-0.33f, -0.33f), P (0, 0), P (0.33f, 0.33f), P (1, 0.85f) };
            default:         return { P (-1, -1), P (1, 1) }; // Linear, both bit crushers, Custom
        }
    }

    // Entry 0 is x = -1, entry 512 is 0 and entry 1024 is 1.
    float tableX (int i) noexcept { return (float) i * (1.0f / 512.0f) - 1.0f; }

    // Text layout: edit mode, shape and a 16-bit point count, then two floats per point, then the
    // table floats.
    constexpr size_t headerBytes = 4;
    constexpr size_t pointBytes = 8;
    constexpr int minimumTableFloats = 16;
    // Largest text block accepted: the most points the header can name plus a generous table.
    constexpr size_t maximumTextBytes = headerBytes + pointBytes * 65535 + 4 * 65536;

    float readFloatLE (const juce::uint8* p) noexcept
    {
        // Copied through an integer because the bytes may not be aligned for a float; the fixed
        // byte order lets text move between machines.
        const auto bits = juce::ByteOrder::littleEndianInt (p);
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    void writeFloatLE (juce::uint8* p, float f) noexcept
    {
        juce::uint32 bits;
        std::memcpy (&bits, &f, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (p, &bits, sizeof (bits));
    }
}

//==================================================================================================
WaveshaperCurveModel::WaveshaperCurveModel()
    : slots (new WaveshaperCurve[3])
{
    setShape (softClip);

    // Every slot gets a full curve, so the audio side has a valid one before it sees any publish.
    for (int k = 0; k < 3; ++k)
        slots[(size_t) k] = edit;

    // Slot 1 waits in the middle without the fresh bit, so the first audio call reports no change.
    // The three indices must stay different from each other.
    middle.store (1);
    back = 2;
    front = 0;
}

juce::String WaveshaperCurveModel::getShapeName (int s)
{
    // The position in this list is the shape number, so its order must follow the shape constants.
    static const char* const names[] = { "Linear", "Soft Clip", "Hard Clip", "Tube Warm", "Tube Drive",
                                         "Foldback", "Foldback x2", "Asymmetric", "BitCrush 4", "BitCrush 8",
                                         "Rectify", "Half Rect", "S-Curve", "Sigmoid", "Cheby 2nd", "Cheby 3rd",
                                         "West Coast", "Sine Fold", "Fuzz", "OJD", "Custom" };

    return juce::isPositiveAndNotGreaterThan (s, 20) ? juce::String (names[s]) : juce::String ("Unknown");
}

// Replaces the whole curve. The custom shape and unknown numbers have no formula and give a
// straight line, overwriting any drawn table.
void WaveshaperCurveModel::setShape (int newShape)
{
    shape = newShape;

    for (int i = 0; i < tableSize; ++i)
        edit.table[(size_t) i] = juce::jlimit (-1.0f, 1.0f, shapeValue (newShape, tableX (i)));

    points = shapePoints (newShape);
    edit.rebuildIntegral();
    publish();
}

void WaveshaperCurveModel::setTableValue (int index, float y)
{
    // The cast turns a negative index into a huge number, so one comparison rejects both ends.
    if ((unsigned int) index > 1024u)
        return;

    edit.table[(size_t) index] = juce::jlimit (-1.0f, 1.0f, y);
    shape = custom;
    edit.rebuildIntegral();
    publish();
}

// Draws a straight line between two points into the table, rebuilding and publishing once for the
// whole stroke.
void WaveshaperCurveModel::drawSegment (float x0, float y0, float x1, float y1)
{
    auto toIndex = [] (float x) { return juce::jlimit (0, 1024, (int) std::round ((x + 1.0f) * 0.5f * 1024.0f)); };
    int i0 = toIndex (x0), i1 = toIndex (x1);

    // The loop runs upwards, so a stroke drawn from right to left swaps its ends together with
    // their heights.
    if (i0 > i1)
    {
        std::swap (i0, i1);
        std::swap (y0, y1);
    }

    // Also keeps the division by i1 - i0 below away from zero.
    if (i0 == i1)
    {
        // Within one table cell the value given second wins.
        edit.table[(size_t) i0] = juce::jlimit (-1.0f, 1.0f, y1);
    }
    else
    {
        for (int i = i0; i <= i1; ++i)
            edit.table[(size_t) i] = juce::jlimit (-1.0f, 1.0f, y0 + (y1 - y0) * (float) (i - i0) / (float) (i1 - i0));
    }

    shape = custom;
    edit.rebuildIntegral();
    publish();
}

// Each pass weights an entry with its neighbours by 1/4, 1/2, 1/4: a lone 1 among zeros becomes
// 0.25, 0.5, 0.25. The weights add up to 1, so no limiting is needed. With no passes the shape
// still becomes custom.
void WaveshaperCurveModel::smooth (int passes)
{
    std::array<float, tableSize> next;

    for (int pass = 0; pass < passes; ++pass)
    {
        // The copy carries over the two end entries, which the loop skips; separate arrays keep
        // smoothed values out of the same pass.
        next = edit.table;

        for (int i = 1; i < tableSize - 1; ++i)
            next[(size_t) i] = 0.25f * edit.table[(size_t) i - 1] + 0.5f * edit.table[(size_t) i] + 0.25f * edit.table[(size_t) i + 1];

        edit.table = next;
    }

    shape = custom;
    edit.rebuildIntegral();
    publish();
}

//==================================================================================================
juce::String WaveshaperCurveModel::toBase64() const
{
    // The header has 16 bits for the count, so points past 65535 are not saved.
    const auto n = (size_t) juce::jmin ((int) points.size(), 65535);
    juce::MemoryBlock block (headerBytes + pointBytes * n + 4 * (size_t) tableSize);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    bytes[0] = (juce::uint8) (editMode & 0xff);
    bytes[1] = (juce::uint8) (shape & 0xff);
    // Low byte first: 300 points are stored as 44 and 1.
    bytes[2] = (juce::uint8) (n & 0xff);
    bytes[3] = (juce::uint8) ((n >> 8) & 0xff);

    auto* p = bytes + headerBytes;

    for (size_t k = 0; k < n; ++k, p += pointBytes)
    {
        writeFloatLE (p, points[k].x);
        writeFloatLE (p + 4, points[k].y);
    }

    for (int i = 0; i < tableSize; ++i, p += 4)
        writeFloatLE (p, edit.table[(size_t) i]);

    return block.toBase64Encoding();
}

bool WaveshaperCurveModel::fromBase64 (const juce::String& text)
{
    // Empty text stands for the default curve rather than an error.
    if (text.isEmpty())
    {
        setShape (softClip);
        return true;
    }

    juce::MemoryBlock block;

    if (! bo::decodeMemoryBlockBase64 (text, block, maximumTextBytes) || block.getSize() < headerBytes)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = block.getSize();
    const int newEditMode = bytes[0];
    const int newShape = bytes[1];
    const size_t n = (size_t) bytes[2] | ((size_t) bytes[3] << 8);

    // Checked before the subtraction below, which is unsigned and would wrap around to a huge
    // size.
    if (size < headerBytes + pointBytes * n)
        return false;

    const auto tableBytes = size - (headerBytes + pointBytes * n);

    if (tableBytes % 4 != 0)
        return false;

    const auto count = (int) (tableBytes / 4);

    if (count < minimumTableFloats)
        return false;

    // Every value is checked before anything changes, so a rejected text leaves the model whole.
    for (size_t offset = headerBytes; offset < size; offset += 4)
        if (! std::isfinite (readFloatLE (bytes + offset)))
            return false;

    auto limited = [] (float v) { return juce::jlimit (-1.0f, 1.0f, v); };

    // Once the points are read, p stands at the first table float, where both branches below
    // start.
    std::vector<juce::Point<float>> newPoints;
    newPoints.reserve (n);
    const auto* p = bytes + headerBytes;

    for (size_t k = 0; k < n; ++k, p += pointBytes)
        newPoints.emplace_back (limited (readFloatLE (p)), limited (readFloatLE (p + 4)));

    if (count == tableSize)
    {
        for (int i = 0; i < tableSize; ++i)
            edit.table[(size_t) i] = limited (readFloatLE (p + 4 * i));
    }
    else
    {
        auto source = [p] (int j) { return readFloatLE (p + 4 * j); };

        for (int i = 0; i < tableSize; ++i)
        {
            // Stretches a table of another length over this one: with 257 stored values, entry 6
            // reads position 1.5, halfway between values 1 and 2.
            const float q = (float) i * (float) (count - 1) * (1.0f / 1024.0f);
            const int j = (int) q;
            const float frac = q - (float) j;
            // The last entry lands exactly on the last stored value, where there is no following
            // one to blend with.
            edit.table[(size_t) i] = limited (j < count - 1 ? (1.0f - frac) * source (j) + frac * source (j + 1)
                                                            : source (count - 1));
        }
    }

    editMode = newEditMode;
    // Kept as a label only: the table comes from the text, not from the shape's formula.
    shape = newShape;
    points = std::move (newPoints);
    edit.rebuildIntegral();
    publish();

    // Called last, so the callback finds the new curve complete and published.
    if (onChange)
        onChange();

    return true;
}

//==================================================================================================
void WaveshaperCurveModel::publish() noexcept
{
    // Only the editing side holds the back slot, so it can be filled while audio reads the front
    // one.
    slots[(size_t) back] = edit;
    // Trades the filled slot for the middle one. From back 2 and middle 1, slot 2 waits marked
    // fresh and 1 becomes the next back; a curve audio never fetched is simply reused. The release
    // half makes the copied data visible to audio, the acquire half ensures audio has finished
    // with the slot taken back.
    back = middle.exchange (back | freshBit, std::memory_order_acq_rel) & ~freshBit;
}

// For the audio thread: fetches the newest published curve, if there is one. The reference stays
// valid until a later call swaps the front slot away.
const WaveshaperCurve& WaveshaperCurveModel::getCurveForAudio (bool& changed) noexcept
{
    changed = false;

    // The plain load comes first, so blocks without a new curve do no exchange. Swapping without
    // this check would fetch a stale slot.
    if ((middle.load (std::memory_order_acquire) & freshBit) != 0)
    {
        // Returns the old front slot without the fresh bit, so the same curve is not reported
        // twice.
        front = middle.exchange (front, std::memory_order_acq_rel) & ~freshBit;
        changed = true;
    }

    return slots[(size_t) front];
}

} // namespace bo::dsp
