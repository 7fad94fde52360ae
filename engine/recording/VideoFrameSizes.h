#pragma once

// The picture sizes of one video take, fixed when it starts: the window's region that is read
// from every frame and the size the encoder writes.
struct VideoFrameSizes
{
    int sourceWidth = 0, sourceHeight = 0;     // the window, each made even
    int cropTop = 0;                           // rows cut at the top, device pixels, even
    int captureWidth = 0, captureHeight = 0;   // the region read from each frame
    int encodedWidth = 0, encodedHeight = 0;   // the encoded picture
    bool tooSmall = false;                     // some side is below 2 pixels

    bool operator== (const VideoFrameSizes&) const = default;
};

// windowWidth/Height in device pixels; cropTopPx in logical pixels, scaled by displayScale;
// maxShortSide 0 keeps the window's size, otherwise a longer short side is scaled down to it.
VideoFrameSizes computeVideoFrameSizes (int windowWidth, int windowHeight, int cropTopPx,
                                        double displayScale, int maxShortSide) noexcept;
