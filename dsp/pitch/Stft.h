#pragma once

#include <juce_core/juce_core.h>
#include <complex>
#include <memory>
#include <vector>

namespace bo::dsp::pitch
{

/** Real-input FFT of an even size F on FFTW (single precision), giving the half-bin-shifted
    spectrum: bin b (0 .. F/2 - 1) holds sum x[n] exp (-2 pi i n (b + 0.5) / F), the normalised
    frequency (b + 0.5) / F. A real signal is fully described by these F/2 bins (the other half
    is their mirror image), and no bin sits on DC or Nyquist, so every bin is an ordinary complex
    value. The transform runs as one F/2-point complex FFT with a pre-twiddle and a split step.

    Plans are made in the constructor-like setSize under one process-wide lock (FFTW's planner is
    not thread-safe); forward and inverse never allocate and may run on the audio thread. */
class SplitRealFft
{
public:
    SplitRealFft() = default;
    ~SplitRealFft();

    /** Allocates and plans for an even size (at least 2). Not for the audio thread. */
    void setSize (int fftSize);

    int getSize() const noexcept  { return size; }
    int getBins() const noexcept  { return size / 2; }

    /** time: F real samples; spectrum: F/2 bins. */
    void forward (const float* time, std::complex<float>* spectrum) noexcept;

    /** spectrum: F/2 bins; time: F real samples, scaled so inverse (forward (x)) == x. */
    void inverse (const std::complex<float>* spectrum, float* time) noexcept;

    /** The smallest even size >= minimumSize whose only prime factors are 2, 3 and 5. */
    static int fastSizeAtLeast (int minimumSize) noexcept;

private:
    void release();

    int size = 0;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
    std::complex<float>* bufferIn = nullptr;   // FFTW-aligned, F/2 complex
    std::complex<float>* bufferOut = nullptr;  // FFTW-aligned, F/2 complex
    std::vector<std::complex<float>> preTwiddle;  // exp (-i pi 2m / F), m < F/2
    std::vector<std::complex<float>> postTwiddle; // exp (-i 2 pi (b + 0.5) / F), b < F/2

    JUCE_DECLARE_NON_COPYABLE (SplitRealFft)
};

/** A multi-channel short-time Fourier transform with a Kaiser window, for spectral processing
    that analyses and resynthesises in steps:

    - Input: writeInput appends samples to a per-channel history; stashInput freezes the position
      that analyse reads from, so input written later (while the steps of one spectral block are
      spread over time) does not move the analysed frame. analyse (ch, offset) transforms the
      block-length frame that ends `offset` samples before the stashed position.
    - Output: synthesise (ch, ahead) transforms the channel's spectrum back and overlap-adds the
      windowed frame into the output, starting `ahead` samples after the current read position;
      readOutput / advanceOutput consume one sample at a time (consumed samples are cleared).

    Frames are centred: each windowed frame is turned so that its middle falls on time 0 before
    the transform (and turned back after the inverse). A steady partial then has nearly the same
    phase in every bin of its peak, instead of a phase that flips from bin to bin, so values
    between bins can be interpolated without the bins cancelling each other.

    Analysis and synthesis use the same window, and the synthesis window is divided by the sum of
    the squared windows of all frames overlapping at each point of the hop (window-sum
    normalisation), so frames analysed every `interval` samples and resynthesised unchanged
    reconstruct the input exactly, delayed by the block length.

    Transforms of the same block and interval that run one after another on one thread can share
    the FFT, the windows and the frame scratch (configureLike): they are planned once, and a
    spectral effect with several of them keeps one copy in the cache instead of one each.

    configure allocates everything; nothing else allocates. */
class Stft
{
public:
    Stft() = default;

    /** channels: channel count; block: frame length in samples; interval: hop between frames;
        extraHistory: input kept beyond one block (for analyses of earlier frames). The FFT size
        is the smallest fast even size of at least the block. Not for the audio thread. */
    void configure (int channels, int block, int interval, int extraHistory);

    /** As configure, with the block, interval, FFT, windows and frame scratch of `other` (which
        must stay configured while this one is used): the two then take turns on one thread. */
    void configureLike (const Stft& other, int channels, int extraHistory);

    /** Clears input history, output and spectra; positions back to 0. */
    void reset() noexcept;

    int getChannels() const noexcept   { return channels; }
    int getBlock() const noexcept      { return block; }
    int getInterval() const noexcept   { return interval; }
    int getFftSize() const noexcept { return shape != nullptr ? shape->fft.getSize() : 0; }
    int getBins() const noexcept { return shape != nullptr ? shape->fft.getBins() : 0; }

    /** Delay from input to output when each frame is synthesised as soon as it is analysed. */
    int getLatency() const noexcept    { return block; }

    const std::vector<float>& getWindow() const noexcept { return shape->analysisWindow; }

    // Input ------------------------------------------------------------------------------------
    /** Appends samples start .. start + count - 1 of every channel's array; when count exceeds
        the history, only its latest part is kept, but the position still advances by count. */
    void writeInput (const float* const* data, int start, int count) noexcept;
    void stashInput() noexcept { stashedPosition = inputPosition; }

    /** Spectrum of channel ch for the frame ending `offset` samples before the stashed position. */
    void analyse (int ch, int offset) noexcept { analyse (ch, offset, spectrum (ch)); }

    /** The same, written to `bins` (getBins() values) instead of the channel's own spectrum. */
    void analyse (int ch, int offset, std::complex<float>* bins) noexcept;

    std::complex<float>* spectrum (int ch) noexcept             { return spectra.data() + (size_t) ch * (size_t) getBins(); }
    const std::complex<float>* spectrum (int ch) const noexcept { return spectra.data() + (size_t) ch * (size_t) getBins(); }

    // Output -----------------------------------------------------------------------------------
    /** Overlap-adds channel ch's resynthesised spectrum, starting `ahead` samples after the read
        position (0 <= ahead <= interval). */
    void synthesise (int ch, int ahead) noexcept { synthesise (ch, ahead, spectrum (ch)); }

    /** The same from `bins` (getBins() values) instead of the channel's own spectrum. */
    void synthesise (int ch, int ahead, const std::complex<float>* bins) noexcept;

    float readOutput (int ch) const noexcept { return output[(size_t) ch * (size_t) outputLength + (size_t) outputRead]; }

    /** Moves the read position on by one sample, clearing the consumed sample of every channel. */
    void advanceOutput() noexcept;

    /** count samples of every channel, as count rounds of readOutput and advanceOutput would
        give them: channel ch's go to destinations[ch] + offset. */
    void readOutputs (float* const* destinations, int offset, int count) noexcept;

    /** Kaiser window of `length` points for frames that overlap by length / interval. */
    static std::vector<float> kaiserWindow (int length, int interval);

    /** Half width of that window's main lobe (centre to first zero), in bins of a `length`-point
        transform. */
    static double mainLobeHalfWidth (int length, int interval) noexcept;

    /** The same in bins of this transform (which may be longer than the block). */
    float getMainLobeBins() const noexcept
    {
        return (float) (mainLobeHalfWidth (block, interval) * getFftSize() / block);
    }

private:
    /** What transforms of one block and interval can share. */
    struct Shape
    {
        SplitRealFft fft;
        std::vector<float> analysisWindow, synthesisWindow;
        std::vector<float> timeScratch; // one frame, used only inside analyse and synthesise
    };

    void allocateBuffers (int extraHistory);

    std::shared_ptr<Shape> shape;
    int channels = 0, block = 0, interval = 0;

    std::vector<float> history;  // channels x historyLength ring
    int historyLength = 0;
    juce::int64 inputPosition = 0, stashedPosition = 0;

    std::vector<float> output;   // channels x outputLength ring
    int outputLength = 0, outputRead = 0;

    std::vector<std::complex<float>> spectra;

    JUCE_DECLARE_NON_COPYABLE (Stft)
};

} // namespace bo::dsp::pitch
