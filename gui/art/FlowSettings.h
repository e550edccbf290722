#pragma once

#include <type_traits>

namespace bo::gui
{

/** Every shape setting of the parameter art, as one plain value.

    The art builds one record with these defaults, draws a random timeOffset for its picture and
    never changes it afterwards; the timer copies the whole record into each render snapshot, so it
    stays trivially copyable. Besides the flow-line settings it carries the settings of drawing
    modes the art does not draw (isolines, audio-driven animation), each at its default; the comment
    after a field gives the range it is meant to take. */
struct FlowSettings
{
    int mode = 0;                     // 0 flow lines, 1 isolines                      0..1
    int lineCount = 64;               // number of flow lines (at most 1000 are used)  0..999
    int stepsMin = 256;               // tracing steps of a line                       0..999
    int stepsMax = 256;
    float opacityMin = 0.8f;          // line alpha                                    0..1
    float opacityMax = 1.0f;
    float widthMin = 1.0f;            // line width                                    0..5
    float widthMax = 1.0f;
    float markerMin = 2.0f;           // marker size                                   0..6
    float markerMax = 4.0f;
    int octavesMin = 3;               // noise octaves                                 1..9
    int octavesMax = 3;
    float driftMin = 0.1f;            // seed drift speed                              0..9
    float driftMax = 0.5f;
    int markerType = 8;               // 0 none, 1..7 one kind, 8 a random kind per line
    float markerOnly = 0.0f;          // share of lines that show only their marker    0..1
    float positionInfluence = 1.0f;   // weight of the parameter features on the offset 0..2
    float rotationInfluence = 1.0f;   // ... on the rotation                           0..2
    float scaleInfluence = 1.0f;      // ... on the scale                              0..2
    float seedPosInfluence = 1.0f;    // weight of the field state on the seed points  0..2
    float offsetX = 0.0f;             // base field offset                             -1000..1000
    float offsetY = 0.0f;
    float rotation = 0.0f;            // base field rotation in degrees                -180..180
    float scale = 2.0f;               // base field scale                              0.1..9
    float curvinessMin = 0.0f;        // deviation from the 45-degree directions       0..3
    float curvinessMax = 0.2f;
    bool disableSnapping = false;     // turns the 45-degree snapping off
    int startZone = 1;                // 0 perimeter of the grown area, 1 inside the area
    int traceDirection = 0;           // 0 forward, 1 backward, 2 both ways
    float margin = 50.0f;             // growth of the area for perimeter starts       0..500
    float randomness = 0.5f;          // scatter of perimeter starts                   0..1
    int noiseVisualization = 0;       // diagnostic overlay: 0 none .. 3 colour-coded
    int noiseAlgorithm = 1;           // 1 hash value noise (the one drawn)            0..7
    float timeOffset = 0.0f;          // phase offset of the flow angle                -1..1
    int pivotMode = 1;                // 1 centre of the field area                    0..4
    float pivotX = 0.0f;              // custom pivot                                  -2000..2000
    float pivotY = 0.0f;
    int contourCount = 12;            // isolines                                      4..32
    float contourSpacing = 0.08f;     //                                               0.02..0.2
    float isoWidthMin = 0.5f;         //                                               0.1..3
    float isoWidthMax = 1.5f;
    float isoOpacityMin = 0.3f;       //                                               0..1
    float isoOpacityMax = 0.8f;
    int isoResolution = 8;            //                                               4..32
    int isoOctaves = 3;               //                                               1..6
    float isoNoiseScale = 0.003f;     //                                               0.001..0.02
    bool isoClosedOnly = false;
    float audioAmount = 0.5f;         // audio reactivity                              0..1
    float audioBreathing = 0.5f;
    float audioRotation = 0.3f;
    float audioDrift = 0.2f;
    float flowSpeed = 0.3f;           // animation                                     0..1
    float rippleSpeed = 0.5f;
    float rippleStrength = 0.4f;
    float waveSpeed = 0.4f;
    float waveWidth = 0.3f;           //                                               0.05..0.5
    float audioRipple = 0.5f;         // audio dynamics                                0..1
    float audioPulse = 0.5f;
    float audioThickness = 0.5f;
    bool isoDisableSnapping = false;
    float isoSmoothing = 0.0f;        //                                               0..1
    bool isoOutsideOnly = false;
};

static_assert (std::is_trivially_copyable_v<FlowSettings>, "the render snapshot copies the record as a plain value");

} // namespace bo::gui
