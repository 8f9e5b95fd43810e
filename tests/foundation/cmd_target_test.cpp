/*
 * Sends messages through gCCmdTarget to two registered receivers, core and backdrop, and checks
 * what arrives and what comes back. A query reaches HandleMessage with set 0 and gets its answer
 * through the pointer packed in the data, while a command arrives with set 1 and may carry a plain
 * number. The returned gResult travels separately from that answer. Registration is static state,
 * so the fixture clears both slots around each of its tests. The last tests cover packing pointers
 * into message data and the starting fields of gCResourceObject.
 */
#include "foundation/cmd_target.h"

#include <gtest/gtest.h>

#include "foundation/resources/resource_object.h"
#include "foundation/timer.h"
#include "support/test_host.h"

namespace {

constexpr uint32_t kMsgGetToolId = 0xFF000036;
constexpr uint32_t kMsgSelectTool = 0xFF000034;

// A receiver that remembers the last message and, for queries, writes its answer through the
// pointer in the data.
class RecordingTarget : public gCCmdTarget {
 public:
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    ++calls;
    last_id = id;
    last_sender = sender;
    last_data = data;
    last_set = set;
    // A query's data must hold the address of an int32_t, since it is written through here. A
    // command's data is not dereferenced, so plain numbers such as 3 can be sent.
    if (!set) *MessageDataToPointer<int32_t>(data) = query_answer;
    return result;
  }

  int calls = 0;
  uint32_t last_id = 0;
  gCCmdTarget* last_sender = nullptr;
  int64_t last_data = 0;
  // Starts at neither 0 nor 1, so a test can tell that no message has arrived.
  int32_t last_set = -1;
  int32_t query_answer = 4906;
  gResult result = kResultSuccess;
};

class CmdTargetTest : public lmtest::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    Unregister();
  }
  void TearDown() override {
    // Receivers are locals of the test body and are gone by now, so the static slots must drop
    // their addresses before another test sends.
    Unregister();
    HeadlessTest::TearDown();
  }
  static void Unregister() {
    gCCmdTarget::SetBackdropTarget(nullptr);
    gCCmdTarget::SetCoreTarget(nullptr);
  }
};

TEST_F(CmdTargetTest, WithoutReceiversEverySendAnswersZeroAndLeavesTheDataAlone) {
  gCCmdTarget sender;
  int32_t value = 77;
  const int64_t data = PointerToMessageData(&value);
  EXPECT_EQ(sender.QueryCore(kMsgGetToolId, &sender, data), 0);
  EXPECT_EQ(sender.QueryBackdrop(kMsgGetToolId, &sender, data), 0);
  EXPECT_EQ(sender.SendToCore(kMsgSelectTool, &sender, data), 0);
  EXPECT_EQ(sender.SendToBackdrop(kMsgSelectTool, &sender, data), 0);
  // Success is 0 as well, so the return value alone can't tell an unanswered query from an
  // answered one; the untouched 77 does.
  EXPECT_EQ(value, 77);
}

TEST_F(CmdTargetTest, QueriesAndCommandsReachTheirReceiver) {
  RecordingTarget core, backdrop;
  gCCmdTarget::SetCoreTarget(&core);
  gCCmdTarget::SetBackdropTarget(&backdrop);
  gCCmdTarget sender;

  int32_t tool = 0;
  EXPECT_EQ(sender.QueryCore(kMsgGetToolId, &sender, PointerToMessageData(&tool)), 0);
  EXPECT_EQ(tool, 4906);
  EXPECT_EQ(core.last_set, 0);
  EXPECT_EQ(backdrop.calls, 0);

  // A 64-bit argument arrives whole, and the handler's answer comes back unchanged.
  core.result = kResultHandled;
  // This is 1099511627781; cut to 32 bits it would arrive as 5.
  const int64_t big = (int64_t{1} << 40) + 5;
  EXPECT_EQ(sender.SendToCore(kMsgSelectTool, &sender, big), kResultHandled);
  EXPECT_EQ(core.last_id, kMsgSelectTool);
  EXPECT_EQ(core.last_data, big);
  EXPECT_EQ(core.last_set, 1);

  backdrop.result = kResultResourceRead;
  EXPECT_EQ(sender.SendToBackdrop(kMsgSelectTool, &sender, 3), kResultResourceRead);
  EXPECT_EQ(backdrop.last_set, 1);
  backdrop.query_answer = 12;
  // The handler's result and its answer are independent: this query returns kResultResourceRead
  // and still fills tool with 12.
  EXPECT_EQ(sender.QueryBackdrop(kMsgGetToolId, &sender, PointerToMessageData(&tool)), kResultResourceRead);
  EXPECT_EQ(tool, 12);
  EXPECT_EQ(backdrop.last_set, 0);
  EXPECT_EQ(core.calls, 2);
  EXPECT_EQ(backdrop.calls, 2);

  // Null empties the slot, so the next query is not delivered and tool keeps its 1.
  gCCmdTarget::SetCoreTarget(nullptr);
  tool = 1;
  EXPECT_EQ(sender.QueryCore(kMsgGetToolId, &sender, PointerToMessageData(&tool)), 0);
  EXPECT_EQ(tool, 1);
}

// A command target of its own class, as a tool is.
class FakeTool : public gCCmdTarget {};

TEST_F(CmdTargetTest, SendersOfAnyClassReachTheSameHandler) {
  RecordingTarget backdrop;
  gCCmdTarget::SetBackdropTarget(&backdrop);
  FakeTool tool;
  CTimer timer;
  gCResourceObject resource;

  tool.SendToBackdrop(kMsgSelectTool, &tool, 1);
  EXPECT_EQ(backdrop.last_sender, &tool);
  timer.SendToBackdrop(kMsgSelectTool, &timer, 2);
  EXPECT_EQ(backdrop.last_sender, &timer);
  // The object the send is called on does not matter, only the sender passed along.
  resource.SendToBackdrop(kMsgSelectTool, &tool, 3);
  EXPECT_EQ(backdrop.last_sender, &tool);
  EXPECT_EQ(backdrop.calls, 3);
}

TEST_F(CmdTargetTest, DefaultHandlersAnswerZero) {
  gCCmdTarget target;
  int32_t value = 5;
  EXPECT_EQ(target.HandleMessage(kMsgGetToolId, nullptr, PointerToMessageData(&value), 0), 0);
  EXPECT_EQ(target.HandleNotification(0xF1000300, &target, 9), 0);
  EXPECT_EQ(value, 5);
  // A registered receiver that keeps the defaults answers 0 too.
  gCCmdTarget::SetCoreTarget(&target);
  EXPECT_EQ(target.QueryCore(kMsgGetToolId, nullptr, PointerToMessageData(&value)), 0);
  EXPECT_EQ(value, 5);
}

TEST(MessageDataTest, PointersTravelWhole) {
  // The address is converted but never dereferenced. Its upper half is 0x7FFF, which a trip
  // through 32 bits would lose.
  auto* high = reinterpret_cast<int32_t*>(uintptr_t{0x00007FFF12345678});
  EXPECT_EQ(MessageDataToPointer<int32_t>(PointerToMessageData(high)), high);
  EXPECT_EQ(PointerToMessageData(high) >> 32, 0x7FFF);
}

TEST(ResourceObjectTest, NewObjectFields) {
  gCResourceObject* object = new gCResourceObject;
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetId(), 0);
  EXPECT_EQ(object->GetTypeTag(), 0);
  EXPECT_EQ(object->IsPooled(), 0);
  EXPECT_TRUE(object->GetName().IsEmpty());
  EXPECT_TRUE(object->GetSecondText().IsEmpty());
  EXPECT_FLOAT_EQ(object->GetDefaultValue(), 0.7f);

  object->SetPooled(1);
  EXPECT_EQ(object->IsPooled(), 1);
  EXPECT_EQ(object->SetName(gCString(u"Brush Palette")), kResultSuccess);
  EXPECT_EQ(object->SetSecondText(gCString(u"second")), kResultSuccess);
  EXPECT_EQ(object->GetName(), gCString(u"Brush Palette"));
  // Deleting through the command-target base frees the texts as well (checked by the sanitizer).
  gCCmdTarget* base = object;
  delete base;

  // The constructor argument sets the type tag and leaves the id at 0.
  const gCResourceObject font(0x666F6E74);  // 'font'
  EXPECT_EQ(font.GetTypeTag(), 0x666F6E74);
  EXPECT_EQ(font.GetId(), 0);
}

}  // namespace
