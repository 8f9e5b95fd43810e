/*
 * Checks how a hub passes a notification to its listeners while the list grows, fails to grow, or
 * is changed from inside a broadcast. The listeners append their one-letter names to one shared
 * log, so a single string shows who was called, in what order and how often. Broadcast clears that
 * log, sends a fixed notification and keeps the hub's answer in result. A listener's during
 * callback runs inside its own call, which lets a test edit the list or broadcast again midway.
 */
#include "platform/message_hub.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/failing_alloc_hooks.h"

namespace {

// A listener that writes its name into a shared log and then runs what a test gives it.
class Listener : public gCCmdTarget {
 public:
  Listener(std::string* log, char name) : log_(log), name_(name) {}

  gResult HandleNotification(uint32_t code, gCCmdTarget*, int64_t data) override {
    *log_ += name_;
    last_code = code;
    last_data = data;
    if (during) during();
    // Read after during has run, so an answer set by the callback would count in the same call.
    return answer;
  }

  std::function<void()> during;
  gResult answer = kResultSuccess;
  uint32_t last_code = 0;
  int64_t last_data = 0;

 private:
  std::string* log_;
  char name_;
};

// A hub with four listeners that are not yet added.
struct HubWithListeners {
  std::string Broadcast() {
    log.clear();
    result = hub.HandleNotification(0xF1000300, nullptr, 7);
    return log;
  }

  CMessageHub hub;
  std::string log;
  // Starts at a value no listener here answers, so a 0 shows that a broadcast wrote it.
  gResult result = -1;
  Listener a{&log, 'a'};
  Listener b{&log, 'b'};
  Listener c{&log, 'c'};
  Listener d{&log, 'd'};
};

class MessageHubTest : public testing::Test, public HubWithListeners {};

TEST_F(MessageHubTest, ListenersHearInTheOrderTheyWereAddedAndDuplicatesTwice) {
  EXPECT_EQ(Broadcast(), "");
  EXPECT_EQ(result, 0);

  ASSERT_EQ(hub.AddListener(&a), 0);
  ASSERT_EQ(hub.AddListener(&b), 0);
  ASSERT_EQ(hub.AddListener(&a), 0);
  EXPECT_EQ(Broadcast(), "aba");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(a.last_code, 0xF1000300u);
  EXPECT_EQ(a.last_data, 7);

  // One call takes out one entry, the earliest: "aba" becomes "ba" and the later a is still
  // called.
  hub.RemoveListener(&a);
  EXPECT_EQ(Broadcast(), "ba");
  // c was never added, so the list stays as it is.
  hub.RemoveListener(&c);
  EXPECT_EQ(Broadcast(), "ba");
  EXPECT_EQ(hub.GetListenerCount(), 2);
}

TEST_F(MessageHubTest, TheFirstNonZeroAnswerEndsTheBroadcast) {
  hub.AddListener(&a);
  hub.AddListener(&b);
  hub.AddListener(&c);
  b.answer = 4;
  EXPECT_EQ(Broadcast(), "ab");
  EXPECT_EQ(result, 4);
}

TEST_F(MessageHubTest, AListenerThatCannotBeAddedIsNotListed) {
  hub.AddListener(&a);
  {
    // The first growth takes room for several entries; fill it, then the next growth fails.
    FailingAllocHooks failing;
    gResult answer = 0;
    for (int i = 0; i < 100 && answer == 0; ++i) answer = hub.AddListener(&b);
    EXPECT_EQ(answer, 5);
  }
  const int32_t count = hub.GetListenerCount();
  // The count includes a but not the refused b: with a count of 4 the log must be "abbb".
  EXPECT_EQ(Broadcast(), "a" + std::string(static_cast<size_t>(count - 1), 'b'));
}

TEST_F(MessageHubTest, ListenersMayChangeTheListDuringABroadcast) {
  // Removing an entry at or before the current one moves the later ones down a place. If the hub
  // simply stepped to the next index, c would be skipped when b removes itself.
  struct Case {
    const char* what;
    std::function<void(HubWithListeners&)> setup;
    const char* first;   // what the broadcast that changes the list reaches
    const char* second;  // what the next one reaches
  } const kCases[] = {
      {"b removes itself", [](HubWithListeners& t) { t.b.during = [&t] { t.hub.RemoveListener(&t.b); }; }, "abcd",
       "acd"},
      {"b removes the next one", [](HubWithListeners& t) { t.b.during = [&t] { t.hub.RemoveListener(&t.c); }; },
       "abd", "abd"},
      {"c removes an earlier one", [](HubWithListeners& t) { t.c.during = [&t] { t.hub.RemoveListener(&t.a); }; },
       "abcd", "bcd"},
      {"b removes itself and the last one",
       [](HubWithListeners& t) {
         t.b.during = [&t] {
           t.hub.RemoveListener(&t.b);
           t.hub.RemoveListener(&t.d);
         };
       },
       "abc", "ac"},
      {"a removes everyone",
       [](HubWithListeners& t) {
         t.a.during = [&t] {
           for (Listener* l : {&t.a, &t.b, &t.c, &t.d}) t.hub.RemoveListener(l);
         };
       },
       "a", ""},
      {"b adds one: it hears the next broadcast only",
       [](HubWithListeners& t) {
         t.b.during = [&t] {
           t.hub.AddListener(&t.a);
           t.b.during = nullptr;
         };
       },
       "abcd", "abcda"},
  };
  for (const Case& c : kCases) {
    HubWithListeners t;
    for (Listener* l : {&t.a, &t.b, &t.c, &t.d}) t.hub.AddListener(l);
    c.setup(t);
    EXPECT_EQ(t.Broadcast(), c.first) << c.what;
    // With the callbacks gone, the second broadcast shows just the list that the first one left.
    for (Listener* l : {&t.a, &t.b, &t.c, &t.d}) l->during = nullptr;
    EXPECT_EQ(t.Broadcast(), c.second) << c.what;
  }
}

TEST_F(MessageHubTest, ANestedBroadcastKeepsBothInStep) {
  hub.AddListener(&a);
  hub.AddListener(&b);
  hub.AddListener(&c);
  // b broadcasts again, and during that inner one c removes a: the outer broadcast still goes on
  // from b to c, once.
  b.during = [this] {
    b.during = nullptr;
    c.during = [this] {
      c.during = nullptr;
      hub.RemoveListener(&a);
    };
    // Sent to the hub directly, because Broadcast would clear the log of the outer one.
    hub.HandleNotification(1, nullptr, 0);
  };
  // Outer a and b, inner a, b and c, then outer c: "ab" + "abc" + "c".
  EXPECT_EQ(Broadcast(), "ababcc");
  EXPECT_EQ(Broadcast(), "bc");
}

}  // namespace
