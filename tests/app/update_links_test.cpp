// Links from an update reply reach the launcher only as plain web addresses.

#include <gtest/gtest.h>

#include <string>

#include "app/update_links.h"
#include "host/headless/headless_launch.h"
#include "support/test_host.h"

namespace {

// Passes candidate links to OpenWebLinkChecked and reads the headless launcher's record to see
// whether each was opened or refused before reaching it.
class UpdateLinksTest : public lmtest::HeadlessTest {};

TEST_F(UpdateLinksTest, OnlyWebAddressesOpen) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"http://lumivor.invalid/news", true},
      {u"HTTPS://lumivor.invalid", true},
      {u"https://a.invalid:8080/x?y=1#z", true},
      {u"file:///etc/passwd", false},
      {u"javascript:alert(1)", false},
      {u"http://", false},
      {u"https:///path", false},
      {u"http://a.invalid/with blank", false},
      {u"http://a.invalid/\nnext", false},
      {u"http://a.invalid/\u0085", false},
      {u" http://a.invalid", false},
      {u"-u http://a.invalid", false},
      {u"ftp://a.invalid", false},
      {u"", false},
  };
  for (const auto& [link, opens] : cases) {
    // Emptied for each link, so the count below is 1 or 0 for this link alone.
    host::GetHeadlessLauncher().Clear();
    EXPECT_EQ(OpenWebLinkChecked(gCString(link)), opens ? kResultSuccess : kResultBadParameter);
    ASSERT_EQ(host::GetHeadlessLauncher().launches().size(), opens ? 1u : 0u);
    if (opens) {
      EXPECT_EQ(host::GetHeadlessLauncher().launches()[0].parameter, "");
    }
  }
  host::GetHeadlessLauncher().Clear();
  // A good link with no program to open it gives a different error from a refused one.
  host::GetHeadlessLauncher().QueueAnswer(host::LaunchStatus::kNoHandler);
  EXPECT_EQ(OpenWebLinkChecked(gCString(u"http://a.invalid")), kResultFileNotFound);
}

}  // namespace
