#pragma once

#include "Stft.h"

#include <array>
#include <complex>
#include <random>
#include <vector>

namespace bo::dsp::pitch
{

/** Spectral pitch shifting of a stereo signal into five voices at once (in use: two octaves
    down, one down, unshifted, one up, two up, all around the user's shift). One short-time
    analysis feeds five resyntheses. Per voice, spectral peaks are moved to their transposed
    positions (frequencies above the voice's tonality limit keep a constant offset instead), each
    peak's bins move with it and the bins between peaks follow a smooth map, the spectral
    envelope can be corrected (formants),
    and each output bin's phase is predicted from the voice's previous frame and from its
    neighbouring bins, so partials stay coherent. The voices are resynthesised by overlap-add.

    The work of one spectral block is a list of steps: without split computation all of them
    run at the block's first sample; with it they are spread evenly over the following interval,
    at the cost of one interval of latency. Latency: the block length (plus one interval split).

    configure allocates; process never does. Settings are plain fields written by the owner
    under its lock; process runs inside that lock on the audio thread. */
class FiveVoiceStretcher
{
public:
    static constexpr int numVoices = 5;

    FiveVoiceStretcher();

    void configure (int channels, int block, int interval, bool splitComputation);
    void reset() noexcept;

    /** in: 2 channels of n samples; voices[v][ch]: outputs of n samples (inactive voices get 0). */
    void process (const float* const* in, int n, float* const* const* voices) noexcept;

    int getLatency() const noexcept { return analysis.getLatency() + (split ? analysis.getInterval() : 0); }
    int getBlock() const noexcept    { return analysis.getBlock(); }
    int getInterval() const noexcept { return analysis.getInterval(); }
    int getFftSize() const noexcept  { return analysis.getFftSize(); }

    struct Voice
    {
        float ratio = 1.0f;
        float tonalityLimit = 1.0f; // normalised frequency; 1 = none
        bool active = true;
    };

    std::array<Voice, numVoices> voiceSettings;
    float formantFactor = 1.0f, formantFactorInverse = 1.0f;
    bool formantCompensation = false;
    float formantBase = 0.0f; // normalised frequency; 0 = estimate from the spectrum

private:
    using Complex = std::complex<float>;

    struct Point { float source = 0.0f, gradient = 1.0f; };
    struct Peak { float source, target; };

    struct VoiceState
    {
        Stft synthesis;
        std::vector<Complex> output, predictionInput;   // channels x bins
        std::vector<float> inputEnergy, predictionEnergy; // channels x bins
        std::vector<Point> map;                          // bins
        int readsThisBlock = 0;
    };

    void startBlock (const float* const* in, int offset) noexcept;
    void runStep (int step) noexcept;
    void resetScheduling() noexcept;
    void clearBins() noexcept;

    void energyStep (int k) noexcept;
    void findPeaks() noexcept;
    float peakSource (int strongest, float centroid) const noexcept;
    void peaksAndMap (int v) noexcept;
    void formantStep (int v, int k) noexcept;
    void placeSources (int v) noexcept;
    void predict (int v, int ch) noexcept;
    void rePredict (int v, int k) noexcept;
    void prepareTurns (const VoiceState& voice, int from, int end) noexcept;
    void rePredictDrawn (int v, int k) noexcept;
    [[gnu::always_inline]] inline int mainChannel (const VoiceState& voice, int b) const noexcept;
    [[gnu::always_inline]] inline void setOutputs (VoiceState& voice, int b, int main, Complex phase) noexcept;
    [[gnu::always_inline]] static inline Complex normalised (Complex phase, float e, Complex fallback) noexcept;
    float nextTimeFactor() noexcept;

    /** A fractional bin position split into its floor and the weight of the bin above; sample
        interpolates linearly between the two bins, counting bins outside 0 .. bins - 1 as 0. */
    struct BinPosition
    {
        int index;
        float weight;

        static BinPosition of (float position) noexcept
        {
            // floor without a library call: truncation, one lower for negative non-integers.
            auto j = (int) position;
            j -= position < (float) j ? 1 : 0;
            return { j, position - (float) j };
        }

        template <typename T>
        T sample (const T* values, int count) const noexcept
        {
            if ((unsigned) index < (unsigned) (count - 1))
                return values[index] * (1.0f - weight) + values[index + 1] * weight;

            const auto at = [&] (int i) { return i >= 0 && i < count ? values[i] : T(); };
            return at (index) * (1.0f - weight) + at (index + 1) * weight;
        }
    };

    int channels = 2, bins = 0, fftSize = 0;
    int longStep = 1; // the re-prediction's far neighbour: the FFT size over the interval, in bins
    int turnStride = 0;
    std::vector<Complex> nearTurns, farTurns; // re-prediction scratch: channels x turnStride
    std::vector<BinPosition> nearPositions, farPositions; // turnStride
    std::vector<BinPosition> sourcePositions;            // bins: the predicted voice's map sources
    std::vector<Complex> sourceTurns;                    // bins: advance from source position to bin
    float mainLobe = 1.0f; // half width of a partial's peak, in bins
    bool split = false;

    Stft analysis;
    std::array<VoiceState, numVoices> voices;

    std::vector<Complex> input, previousInput, rotation; // channels x bins; rotation: bins
    std::vector<float> inputEnergy, energy, smoothedEnergy;
    std::vector<float> peakSources; // this block's peaks (source bins), shared by the voices
    std::vector<Peak> peaks;
    std::vector<float> envelope;
    float smoothingCarry = 0.0f;
    float frequencyEstimate = 0.0f, weightedEstimate = 0.0f, averageWeight = 0.0f;

    std::mt19937 random;

    // Block scheduling.
    int samplesSinceBlock = 0, totalSteps = 0, step = 0;
    bool newSpectrum = false, reanalysePrevious = false, mappedFrequencies = false, processFormants = false;
    float timeFactor = 1.0f;
    std::array<int, numVoices> activeList {};
    int activeCount = 0;
    int previousInputOffset = -1, inputWritten = 0;
    long silenceCounter = 0;
    bool firstSilence = true;
};

} // namespace bo::dsp::pitch
