#include "engine/recording/VideoFrameSizes.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Encoders take even sizes only (4:2:0 chroma covers two by two pixels).
    constexpr int makeEven (int v) noexcept { return v & ~1; }
}

VideoFrameSizes computeVideoFrameSizes (int windowWidth, int windowHeight, int cropTopPx,
                                        double displayScale, int maxShortSide) noexcept
{
    VideoFrameSizes s;
    s.sourceWidth = makeEven (std::max (0, windowWidth));
    s.sourceHeight = makeEven (std::max (0, windowHeight));

    if (cropTopPx >= 1)
    {
        const double scale = std::isfinite (displayScale) && displayScale > 0.0 ? displayScale : 1.0;
        const double scaled = std::min ((double) cropTopPx * scale + 0.5, 1.0e6);
        s.cropTop = makeEven (std::clamp ((int) scaled, 0, std::max (0, s.sourceHeight - 2)));
    }

    s.captureWidth = s.sourceWidth;
    s.captureHeight = s.sourceHeight - s.cropTop;
    s.encodedWidth = s.captureWidth;
    s.encodedHeight = s.captureHeight;

    const int shortSide = std::min (s.captureWidth, s.captureHeight);

    if (maxShortSide > 0 && shortSide > maxShortSide)
    {
        const double factor = (double) maxShortSide / (double) shortSide;
        s.encodedWidth = (int) ((double) s.captureWidth * factor + 0.5);
        s.encodedHeight = (int) ((double) s.captureHeight * factor + 0.5);
    }

    s.captureWidth = makeEven (s.captureWidth);
    s.captureHeight = makeEven (s.captureHeight);
    s.encodedWidth = makeEven (s.encodedWidth);
    s.encodedHeight = makeEven (s.encodedHeight);
    s.tooSmall = std::min ({ s.captureWidth, s.captureHeight, s.encodedWidth, s.encodedHeight }) < 2;
    return s;
}
