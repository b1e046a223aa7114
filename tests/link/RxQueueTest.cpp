/*
 * Checks the receive ring buffer from one thread, at its limits and where its indices wrap, and
 * then with a producer thread pushing against the consumer. The single-threaded cases push known
 * bytes and compare what is popped, some of them after moving an empty queue's head and tail close
 * to the wrap. In the threaded cases only the producer pushes while the test's own thread pops,
 * counts and clears, and the final checks wait until the producer has been joined.
 */
#include "link/RxQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Moves an empty queue's indices to `index` by pushing and popping.
void AdvanceEmptyQueueTo(RxQueue& q, int32_t index) {
    uint8_t b = 0;
    // The indices run from 0 to 4191, so any other target would never be reached and the loop
    // would not end.
    while (q.Head() != index) {
        ASSERT_TRUE(q.Push(0));
        ASSERT_TRUE(q.Pop(b));
    }
}

TEST(RxQueue, HoldsAtMost4191BytesAndOnePopMakesRoomForOne) {
    auto q = std::make_unique<RxQueue>();
    for (int i = 0; i < RxQueue::CAPACITY; ++i) {
        ASSERT_TRUE(q->Push(static_cast<uint8_t>(i))) << "push " << i;
    }
    EXPECT_EQ(q->Count(), 4191);
    // A full queue refuses the new byte and keeps what it holds: 0xAA must not show up in the pops
    // below.
    EXPECT_FALSE(q->Push(0xAA));
    EXPECT_EQ(q->Count(), 4191);
    uint8_t b = 0;
    ASSERT_TRUE(q->Pop(b));
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(q->Push(0xAB));
    EXPECT_FALSE(q->Push(0xAC));
    for (int i = 1; i < RxQueue::CAPACITY; ++i) {
        ASSERT_TRUE(q->Pop(b));
        ASSERT_EQ(b, static_cast<uint8_t>(i));
    }
    ASSERT_TRUE(q->Pop(b));
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(q->Count(), 0);
}

TEST(RxQueue, FullAndEmptyAcrossTheWrap) {
    struct Case {
        int32_t head, tail, count;
    };
    // The states a full or empty ring can be in at and around the wrap.
    for (Case c : {Case{4190, 4191, 4191}, Case{4191, 0, 4191}, Case{17, 17, 0}}) {
        auto q = std::make_unique<RxQueue>();
        AdvanceEmptyQueueTo(*q, c.tail);
        for (int i = 0; i < c.count; ++i) {
            ASSERT_TRUE(q->Push(static_cast<uint8_t>(i)));
        }
        ASSERT_EQ(q->Head(), c.head);
        ASSERT_EQ(q->Tail(), c.tail);
        EXPECT_EQ(q->Count(), c.count);
        // The two full rings must refuse one more byte, while the empty one at 17 takes it.
        EXPECT_EQ(q->Push(1), c.count < RxQueue::CAPACITY);
    }
}

TEST(RxQueue, BytesComeOutInOrderAcrossTheWrap) {
    auto q = std::make_unique<RxQueue>();
    AdvanceEmptyQueueTo(*q, 4189);
    for (uint8_t v : {1, 2, 3, 4, 5}) {
        ASSERT_TRUE(q->Push(v));
    }
    // The five bytes fill slots 4189, 4190, 4191, 0 and 1, which leaves the head at 2.
    EXPECT_EQ(q->Head(), 2);
    uint8_t b = 0;
    for (uint8_t v : {1, 2, 3, 4, 5}) {
        ASSERT_TRUE(q->Pop(b));
        EXPECT_EQ(b, v);
    }
    EXPECT_EQ(q->Count(), 0);
}

TEST(RxQueue, PopOnEmptyLeavesTheDestinationAlone) {
    RxQueue q;
    uint8_t b = 0x5A;
    EXPECT_FALSE(q.Pop(b));
    EXPECT_EQ(b, 0x5A);
}

TEST(RxQueue, ClearDiscardsEverythingHeldAndKeepsWorking) {
    auto q = std::make_unique<RxQueue>();
    // From 4000, 500 pushes run past slot 4191 and leave the head at 308, so the clear meets a
    // wrapped queue.
    AdvanceEmptyQueueTo(*q, 4000);
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(q->Push(static_cast<uint8_t>(i)));
    }
    q->Clear();
    EXPECT_EQ(q->Count(), 0);
    uint8_t b = 7;
    EXPECT_FALSE(q->Pop(b));
    ASSERT_TRUE(q->Push(42));
    ASSERT_TRUE(q->Pop(b));
    EXPECT_EQ(b, 42);
}

// A producer thread pushing a counting sequence while the consumer pops:
// every byte arrives once, in order.
TEST(RxQueue, ConcurrentPushAndPopKeepOrder) {
    auto q = std::make_unique<RxQueue>();
    constexpr int TOTAL = 1000000;
    std::thread producer([&] {
        for (int i = 0; i < TOTAL;) {
            // A refused push is tried again with the same value, so a full queue delays the
            // sequence without leaving a gap.
            if (q->Push(static_cast<uint8_t>(i))) {
                ++i;
            }
        }
    });
    int mismatches = 0;
    uint8_t b = 0;
    for (int expected = 0; expected < TOTAL;) {
        if (q->Pop(b)) {
            mismatches += b != static_cast<uint8_t>(expected);
            ++expected;
        }
    }
    producer.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(q->Count(), 0);
}

// Clears racing pushes never leave a count outside the ring, and once the
// producer is done one clear empties the queue for good.
TEST(RxQueue, ClearRacingPushesStaysConsistent) {
    auto q = std::make_unique<RxQueue>();
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < 1000000; ++i) {
            // Refused pushes are dropped here, since this test looks at counts and not at
            // contents.
            q->Push(static_cast<uint8_t>(i));
        }
        done = true;
    });
    int badCounts = 0;
    uint8_t b = 0;
    while (!done) {
        q->Clear();
        const int32_t count = q->Count();
        badCounts += count < 0 || count > RxQueue::CAPACITY;
        q->Pop(b);
    }
    producer.join();
    q->Clear();
    EXPECT_EQ(badCounts, 0);
    EXPECT_EQ(q->Count(), 0);
    EXPECT_FALSE(q->Pop(b));
}

} // namespace
