/*
 * Checks platform::Event, platform::Thread, the tick counter and TraceLog through their public
 * calls. Events are manual reset, and WaitAny returns the index of the first set event or -1 on
 * timeout. Thread tests cover start and join, a run despite unusual start options, and IsCurrent
 * inside and outside the thread; TraceLog writes only between Attach and Detach.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Event.h"
#include "platform/Thread.h"
#include "platform/Trace.h"

using platform::Event;

TEST(Event, ManualResetStaysSetUntilReset) {
    Event e;
    // A zero timeout only polls.
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));  // a wait does not consume it
    e.Reset();
    // After Reset even a 20 ms wait times out.
    EXPECT_FALSE(e.Wait(20));
}

TEST(Event, WaitAnyReportsWhichAndTimesOut) {
    Event a, b;
    EXPECT_EQ(Event::WaitAny(a, b, 10), -1);
    b.Set();
    EXPECT_EQ(Event::WaitAny(a, b, 0), 1);
    a.Set();
    EXPECT_EQ(Event::WaitAny(a, b, 0), 0);  // the first wins when both are set
}

TEST(Event, SetFromAnotherThreadWakesAnUnlimitedWait) {
    Event stop, go;
    platform::Thread t;
    ASSERT_TRUE(t.Start([&] {
        platform::Sleep(20);
        go.Set();
    }));
    // The worker sets go after 20 ms and stop is never set, so the unbounded wait returns 1.
    EXPECT_EQ(Event::WaitAny(stop, go, Event::kInfinite), 1);
    t.Join();
}

TEST(Thread, TinyStackAndRefusedPriorityStillRun) {
    std::atomic<bool> ran{false};
    platform::Thread t;
    // Start must succeed and run the body with the highest priority and a stack size of 1.
    ASSERT_TRUE(t.Start([&] { ran = true; }, platform::ThreadPriority::Highest, 1));
    t.Join();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(t.Joinable());
}

TEST(Thread, IsCurrentOnlyInsideTheThread) {
    platform::Thread t;
    std::atomic<int> inside{-1};
    ASSERT_TRUE(t.Start([&] { inside = t.IsCurrent() ? 1 : 0; }));
    // Polls until the worker has stored its answer in place of -1.
    while (inside < 0)
        platform::Sleep(1);
    EXPECT_EQ(inside, 1);
    EXPECT_FALSE(t.IsCurrent());
}

TEST(Thread, TickCountAdvances) {
    uint32_t start = platform::GetTickCount();
    platform::Sleep(15);
    // Unsigned subtraction stays right across a wrap of the counter; only 10 of the 15 ms are
    // required.
    EXPECT_GE(platform::GetTickCount() - start, 10u);
}

TEST(TraceLog, AppendsLinesOnlyWhileAttached) {
    std::string path = testing::TempDir() + "zoz_trace_test.txt";
    // Removes any file of an earlier run so it holds only this run's lines.
    std::remove(path.c_str());
    platform::TraceLog::Write("dropped");
    ASSERT_TRUE(platform::TraceLog::Attach(path));
    platform::TraceLog::Write("first");
    platform::TraceLog::Write("second");
    platform::TraceLog::Detach();
    platform::TraceLog::Write("after");
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Each written line ends in CRLF; "dropped" and "after" fall outside the attached span.
    EXPECT_EQ(text, "first\r\nsecond\r\n");
    EXPECT_FALSE(platform::TraceLog::Attach("/nonexistent-folder/x.txt"));
}
