#include "engine/recording/VideoRecorder.h"

std::unique_ptr<VideoRecorder> createVideoRecorder()
{
    return nullptr;
}
