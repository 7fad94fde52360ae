#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

// Carries grabbed pictures from the grabber's thread to the encoder's, so that an encoder that
// stops for a moment (its frame threads are full) does not make the grabber miss the window's
// next pictures. The slots are allocated once; a picture that finds no free slot is dropped.
class VideoFrameQueue
{
public:
    struct Frame
    {
        std::vector<std::uint8_t> pixels;
        int strideBytes = 0;
        std::int64_t timeMicros = 0;
    };

    VideoFrameQueue (int slots, int strideBytes, int rows)
        : frames ((size_t) slots)
    {
        for (auto& f : frames)
        {
            f.pixels.resize ((size_t) strideBytes * (size_t) rows);
            f.strideBytes = strideBytes;
        }
    }

    // Grabber: copies the picture in; false when every slot is still waiting for the encoder.
    bool push (const std::uint8_t* pixels, std::int64_t timeMicros)
    {
        size_t tail = 0;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (count == (int) frames.size() || pixels == nullptr || closed)
                return false;
            tail = (size_t) ((head + count) % (int) frames.size());
        }

        // Only the grabber writes the slot after the newest, and the encoder never reads it
        // before count says it is there.
        auto& f = frames[tail];
        std::memcpy (f.pixels.data(), pixels, f.pixels.size());
        f.timeMicros = timeMicros;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++count;
        }
        ready.notify_one();
        return true;
    }

    // Encoder: waits for the oldest picture (up to timeoutMs); null when none came or closed.
    const Frame* waitForOldest (int timeoutMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        ready.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return count > 0 || closed; });
        return count > 0 ? &frames[(size_t) head] : nullptr;
    }

    // Encoder: the oldest picture was written; its slot is free again.
    void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (count > 0)
        {
            head = (head + 1) % (int) frames.size();
            --count;
        }
    }

    // No more pictures will come; the encoder takes what is left and then stops waiting.
    void close()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            closed = true;
        }
        ready.notify_all();
    }

    // Pictures waiting for the encoder.
    int size()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return count;
    }

    bool isClosedAndEmpty()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return closed && count == 0;
    }

private:
    std::vector<Frame> frames;
    std::mutex mutex;
    std::condition_variable ready;
    int head = 0, count = 0;
    bool closed = false;
};
