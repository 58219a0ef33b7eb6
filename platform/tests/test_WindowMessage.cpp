/*
 * Tests the window-message registry. A post reaches only a registered target's handler and reports
 * false for an absent or unregistered one. Many threads may post at once, and a handler may itself
 * post onward. Unregistering a target blocks until a handler already running for it returns.
 */
#include "platform/WindowMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

using namespace platform;

namespace {

using Message = std::tuple<unsigned, std::uintptr_t, std::intptr_t>;

// A recording window: keeps every message it was given.
struct Recorder {
    // Handlers run on whichever thread posts, so appends from concurrent posters must be
    // serialised.
    std::mutex lock;
    std::vector<Message> messages;
    WindowMessageHandler Handler() {
        return [this](unsigned msg, std::uintptr_t w, std::intptr_t l) {
            std::lock_guard<std::mutex> held(lock);
            messages.emplace_back(msg, w, l);
        };
    }
};

TEST(WindowMessage, PostsReachTheRegisteredTargetAndAbsentTargetsDropThem) {
    constexpr WindowTargetId kView = 101, kFrame = 102, kNever = 103;
    Recorder view, frame;
    // Posting before registration reports false, and nothing reaches the recorder later.
    EXPECT_FALSE(PostWindowMessage(kView, 1, 0, 0));  // not registered yet
    RegisterWindowTarget(kView, view.Handler());
    RegisterWindowTarget(kFrame, frame.Handler());
    EXPECT_TRUE(PostWindowMessage(kView, 0x401, 7, -9));
    EXPECT_TRUE(PostWindowMessage(kFrame, 0x402, 1, 2));
    EXPECT_FALSE(PostWindowMessage(kNever, 0x403, 0, 0));
    UnregisterWindowTarget(kView);
    EXPECT_FALSE(PostWindowMessage(kView, 0x404, 0, 0));
    // The test expects no failure or extra delivery from unregistering an already removed target.
    UnregisterWindowTarget(kView);  // a second unregister is harmless
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], Message(0x401, 7, -9));
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0], Message(0x402, 1, 2));
    UnregisterWindowTarget(kFrame);
}

TEST(WindowMessage, ManyThreadsPostWhileHandlersPostOnward) {
    constexpr WindowTargetId kFirst = 201, kSecond = 202;
    Recorder second;
    RegisterWindowTarget(kSecond, second.Handler());
    // The first target forwards to the second from inside its handler.
    RegisterWindowTarget(kFirst, [](unsigned msg, std::uintptr_t w, std::intptr_t l) {
        // Posting from inside a handler must neither deadlock nor be lost; msg + 1 marks the
        // forwarded copy.
        PostWindowMessage(kSecond, msg + 1, w, l);
    });
    constexpr int kThreads = 4, kPosts = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPosts; ++i) PostWindowMessage(kFirst, 10, static_cast<std::uintptr_t>(t), i);
        });
    for (auto& th : threads) th.join();
    // Every post is expected to arrive through the forward: 4 threads × 500 posts = 2000 messages
    // on the second target.
    EXPECT_EQ(second.messages.size(), static_cast<std::size_t>(kThreads * kPosts));
    UnregisterWindowTarget(kFirst);
    UnregisterWindowTarget(kSecond);
}

TEST(WindowMessage, UnregisterWaitsForARunningHandler) {
    constexpr WindowTargetId kSlow = 301;
    std::atomic<bool> inside{false}, finished{false};
    RegisterWindowTarget(kSlow, [&](unsigned, std::uintptr_t, std::intptr_t) {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    });
    // The post runs on its own thread, so this thread can try to unregister while the handler is
    // still sleeping.
    std::thread poster([] { PostWindowMessage(kSlow, 1, 0, 0); });
    while (!inside) std::this_thread::yield();
    // Unregistering is expected to return only after the 50 ms handler sets finished.
    UnregisterWindowTarget(kSlow);
    EXPECT_TRUE(finished);  // the window may be destroyed now
    poster.join();
}

}  // namespace
