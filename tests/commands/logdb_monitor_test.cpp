#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "commands/boundedbuffer.h"
#include "support/waits.h"

namespace {

// Bytes pass in order through buffers whose storage wraps around many times, and a Get on
// an empty buffer waits for the Put (the storage is pre-filled with a byte never put).
TEST(BoundedBuffer, PassesBytesInOrderThroughEveryCapacity)
{
    for (int capacity : {1, 3, 64}) {
        std::vector<uint8_t> storage(static_cast<size_t>(capacity), 0xEE);
        boundedBuffer buffer(storage.data(), capacity);
        const int total = 1000;
        std::vector<uint8_t> taken;
        std::thread consumer([&] {
            for (int i = 0; i < total; ++i)
                taken.push_back(buffer.Get());
        });
        for (int i = 0; i < total; ++i) {
            const uint8_t byte = static_cast<uint8_t>(i % 200);
            buffer.Put(&byte);
        }
        consumer.join();
        ASSERT_EQ(taken.size(), static_cast<size_t>(total)) << "capacity " << capacity;
        for (int i = 0; i < total; ++i)
            ASSERT_EQ(taken[static_cast<size_t>(i)], i % 200) << "capacity " << capacity << ", byte " << i;
    }
}

// Several producers and consumers at once: every byte arrives exactly once, and each
// producer's bytes come out in the order it put them.
TEST(BoundedBuffer, ServesManyProducersAndConsumers)
{
    std::vector<uint8_t> storage(2);
    boundedBuffer buffer(storage.data(), 2);
    constexpr int kProducers = 3;
    constexpr int kPerProducer = 400;
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&buffer, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                const uint8_t byte = static_cast<uint8_t>(p << 6 | (i % 64));
                buffer.Put(&byte);
            }
        });
    }
    std::vector<uint8_t> taken;
    for (int i = 0; i < kProducers * kPerProducer; ++i)
        taken.push_back(buffer.Get());
    for (std::thread &t : threads)
        t.join();
    std::array<int, kProducers> next{};
    for (uint8_t byte : taken) {
        const int p = byte >> 6;
        ASSERT_LT(p, kProducers);
        ASSERT_EQ(byte & 0x3F, next[static_cast<size_t>(p)] % 64) << "producer " << p;
        ++next[static_cast<size_t>(p)];
    }
    for (int count : next)
        EXPECT_EQ(count, kPerProducer);
}

// Blocks go in and come out whole, also across the end of the storage and when a block is
// larger than the buffer; once closed, a taker gets what is held, then 0.
TEST(BoundedBuffer, MovesBlocksAndEndsItsTakerOnceClosed)
{
    std::vector<uint8_t> storage(8, 0xEE);
    boundedBuffer buffer(storage.data(), 8);
    std::vector<uint8_t> block(20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i + 1);
    std::array<uint8_t, 64> out{};

    // Wrapping: six in and out, then seven that run over the end come out in one Get.
    buffer.Put(block.data(), 6);
    ASSERT_EQ(buffer.Get(out.data(), 64), 6);
    buffer.Put(block.data(), 7);
    ASSERT_EQ(buffer.Get(out.data(), 64), 7);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 7, block.begin()));

    // A block larger than the buffer passes in pieces of what fits; the taker, which waits
    // on the empty buffer, gets each piece whole and then the end.
    std::vector<int> pieces;
    std::vector<uint8_t> taken;
    std::thread taker([&] {
        std::array<uint8_t, 64> chunk{};
        for (int n; (n = buffer.Get(chunk.data(), 64)) > 0;) {
            pieces.push_back(n);
            taken.insert(taken.end(), chunk.begin(), chunk.begin() + n);
        }
    });
    buffer.Put(block.data(), 20);
    buffer.Close();
    taker.join();
    EXPECT_EQ(pieces, (std::vector<int>{8, 8, 4}));
    EXPECT_EQ(taken, block);

    // What was held when the buffer closed still comes out, in as many bytes as asked.
    boundedBuffer closing(storage.data(), 8);
    closing.Put(block.data(), 5);
    closing.Close();
    EXPECT_EQ(closing.Get(out.data(), 3), 3);
    EXPECT_EQ(closing.Get(out.data(), 3), 2);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(closing.Get(out.data(), 3), 0);
    EXPECT_EQ(closing.Get(), 0);
}

// The hand-off is the same after the process has started a child process (as the export
// tests do, reading a CSV file with Python): under ThreadSanitizer, a child started the way
// Qt starts one left the tool blind to this thread's locks, and every later hand-off was
// reported as a race.
TEST(BoundedBuffer, HandsBytesOverAfterAChildProcessRan)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("true"));
    ASSERT_FALSE(program.isEmpty());
    QProcess child;
    child.start(program, {});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);

    std::array<uint8_t, 3> storage{};
    boundedBuffer buffer(storage.data(), static_cast<int>(storage.size()));
    std::vector<uint8_t> taken;
    std::thread consumer([&] {
        uint8_t chunk[4];
        while (const int n = buffer.Get(chunk, 4))
            taken.insert(taken.end(), chunk, chunk + n);
    });
    for (int i = 0; i < 100; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i);
        buffer.Put(&byte);
    }
    buffer.Close();
    consumer.join();
    ASSERT_EQ(taken.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(taken[static_cast<size_t>(i)], i);
}

TEST(BinarySemaphore, ReleasesBlockedWaitersInTheOrderTheyBlocked)
{
    binarySemaphore semaphore(0);
    std::vector<int> order;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int id = 0; id < 3; ++id) {
        waiters.emplace_back([&, id] {
            semaphore.Wait();
            order.push_back(id);
            ++released;
        });
        EXPECT_TRUE(testsupport::WaitUntil([&] { return semaphore.BlockedWaiters() == id + 1; }, "the waiter to block"));
    }
    for (int i = 0; i < 3; ++i) {
        semaphore.Signal();
        EXPECT_TRUE(testsupport::WaitUntil([&] { return released == i + 1; }, "the next waiter to be released"));
    }
    for (std::thread &t : waiters)
        t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(semaphore.Value(), 0);
}

// A Signal on value 1 blocks until a Wait has taken the unit; the blocked signaller's V
// then stands in its place, so the value stays 1.
TEST(BinarySemaphore, SignalOnOneBlocksUntilAWaitTakesTheUnit)
{
    binarySemaphore semaphore(1);
    std::atomic<bool> signalled{false};
    std::thread signaller([&] {
        semaphore.Signal();
        signalled = true;
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return semaphore.BlockedSignallers() == 1; }, "the signaller to block"));
    EXPECT_FALSE(signalled);
    semaphore.Wait();
    signaller.join();
    EXPECT_TRUE(signalled);
    EXPECT_EQ(semaphore.Value(), 1);
    semaphore.Wait();
    EXPECT_EQ(semaphore.Value(), 0);
}

} // namespace
