#include "common/off_thread_maker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace tavrin {
namespace {

using std::chrono::milliseconds;

struct Made {
  std::unique_ptr<std::string> Name;
  std::thread::id MadeOn;
};

// The maker blocks until the test lets it go, so "still being made" is a state, not a race.
class OffThreadMakerTest : public ::testing::Test {
 protected:
  void StartBlocked() {
    ASSERT_TRUE(maker_.Start([this] {
      entered_.set_value();
      release_.get_future().wait();
      return Made{std::make_unique<std::string>("adapter"), std::this_thread::get_id()};
    }));
    entered_.get_future().wait();
  }

  OffThreadMaker<Made> maker_;
  std::promise<void> entered_;
  std::promise<void> release_;
};

TEST_F(OffThreadMakerTest, NothingIsHandedOverWhileTheMakerRuns) {
  StartBlocked();
  EXPECT_TRUE(maker_.Started());
  EXPECT_FALSE(maker_.Take().has_value());
  EXPECT_FALSE(maker_.WaitFor(milliseconds(20)));   // the bounded wait gives up
  EXPECT_FALSE(maker_.Start([] { return Made{}; }));  // one maker at a time
  release_.set_value();
  EXPECT_TRUE(maker_.WaitFor(milliseconds(60000)));
  std::optional<Made> made = maker_.Take();
  ASSERT_TRUE(made.has_value());
  ASSERT_NE(made->Name, nullptr);
  EXPECT_EQ(*made->Name, "adapter");
  EXPECT_NE(made->MadeOn, std::this_thread::get_id());
  // Handed over once: the maker's thread is gone, nothing is left to take.
  EXPECT_FALSE(maker_.Started());
  EXPECT_FALSE(maker_.Take().has_value());
  EXPECT_TRUE(maker_.WaitFor(milliseconds(0)));
}

TEST_F(OffThreadMakerTest, MakesAgainAfterTheHandOver) {
  // As after a lost device: the next object comes from a new maker, off the asking thread too.
  EXPECT_TRUE(maker_.WaitFor(milliseconds(0)));  // never started: nothing to wait for
  EXPECT_FALSE(maker_.Take().has_value());
  for (const char* name : {"first", "second"}) {
    ASSERT_TRUE(maker_.Start([name] { return Made{std::make_unique<std::string>(name), std::this_thread::get_id()}; }));
    ASSERT_TRUE(maker_.WaitFor(milliseconds(60000)));
    std::optional<Made> made = maker_.Take();
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made->Name, name);
    EXPECT_NE(made->MadeOn, std::this_thread::get_id());
  }
}

TEST_F(OffThreadMakerTest, EndingWaitsForAMakerStillRunning) {
  std::atomic<bool> finished{false};
  {
    OffThreadMaker<Made> maker;
    std::promise<void> entered;
    ASSERT_TRUE(maker.Start([&] {
      entered.set_value();
      std::this_thread::sleep_for(milliseconds(50));
      finished = true;
      return Made{};
    }));
    entered.get_future().wait();
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace tavrin
