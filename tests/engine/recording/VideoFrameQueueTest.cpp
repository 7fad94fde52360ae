#include <gtest/gtest.h>

#include "engine/recording/VideoFrameQueue.h"

#include <thread>

TEST (VideoFrameQueue, keepsOrderDropsWhenFullAndHandsOverWhatIsLeftAfterClosing)
{
    VideoFrameQueue queue (2, 4, 1);
    const std::uint8_t a[] = { 1, 1, 1, 1 }, b[] = { 2, 2, 2, 2 }, c[] = { 3, 3, 3, 3 };

    EXPECT_TRUE (queue.push (a, 10));
    EXPECT_TRUE (queue.push (b, 20));
    EXPECT_FALSE (queue.push (c, 30)) << "a full queue drops the picture, it does not overwrite one";

    const auto* first = queue.waitForOldest (0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->timeMicros, 10);
    EXPECT_EQ (first->pixels[0], 1);
    queue.release();

    EXPECT_TRUE (queue.push (c, 30)); // the freed slot takes the next picture
    queue.close();
    EXPECT_FALSE (queue.push (a, 40)) << "nothing is taken after closing";
    EXPECT_FALSE (queue.isClosedAndEmpty());

    for (int expected : { 20, 30 })
    {
        const auto* f = queue.waitForOldest (0);
        ASSERT_NE (f, nullptr);
        EXPECT_EQ (f->timeMicros, expected);
        EXPECT_EQ (f->pixels[3], expected / 10);
        queue.release();
    }

    EXPECT_TRUE (queue.isClosedAndEmpty());
    EXPECT_EQ (queue.waitForOldest (1000), nullptr) << "a closed, empty queue does not keep its reader waiting";
}

TEST (VideoFrameQueue, aWaitingReaderWakesForThePushFromAnotherThread)
{
    VideoFrameQueue queue (3, 8, 2);
    std::vector<std::uint8_t> picture (16, 7);
    std::thread grabber ([&] { queue.push (picture.data(), 99); });

    const auto* f = queue.waitForOldest (5000);
    grabber.join();
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (f->timeMicros, 99);
    EXPECT_EQ (f->pixels[15], 7);
}
