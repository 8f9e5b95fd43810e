// The application's start with the real Resources: the backdrop and its children, the panes in
// table order, the first painting, the title and the splash; and the failures of a start.
#include <gtest/gtest.h>

#include "app/app_panes.h"
#include "app/app_test_support.h"
#include "imaging/image.h"
#include "widgets/splash_screen.h"

namespace lmtest {
namespace {

TEST_F(AppStartTest, OpensTheMainWindowWithTheBackdropAndANewPaintingOfItsSize) {
  ASSERT_EQ(Start(), kResultSuccess);
  CGSBBackdrop* root = backdrop();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(gCCmdTarget::GetBackdropTarget(), root);
  EXPECT_EQ(gCCmdTarget::GetCoreTarget(), app_.GetBackbone());
  ASSERT_NE(root->GetCanvasChild(), nullptr);
  EXPECT_EQ(root->GetCanvasChild()->GetWidth(), root->GetWidth());
  EXPECT_EQ(root->GetCanvasChild()->GetHeight(), root->GetHeight());
  ASSERT_NE(root->GetEdgeMask(), nullptr);
  EXPECT_EQ(root->GetEdgeMask()->GetWidth(), root->GetWidth());

  // The core starts before anything else is asked of it, and the start tool is chosen last.
  const std::vector<uint32_t> ids = core().Ids();
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), MsgCoreStart);
  ASSERT_EQ(core().new_canvases.size(), 1u);
  EXPECT_EQ(core().new_canvases[0].width, root->GetWidth());
  EXPECT_EQ(core().new_canvases[0].height, root->GetHeight());
  EXPECT_EQ(Text(core().new_canvases[0].name), u"Untitled");
  EXPECT_EQ(core().Count(MsgSelectTool), 1);

  EXPECT_EQ(window_record()->title, u"Untitled - Lumivor Studio");
  // The window shows the backdrop's picture: its dark grey, not the black of an unpainted window.
  Pump();
  CAppBase::GetApp()->OnTick();
  const host::Image32& screen = window_record()->screen;
  ASSERT_GT(screen.width, 0);
  const uint32_t centre = screen.pixels[static_cast<size_t>(screen.height / 2) * screen.width + screen.width / 2];
  EXPECT_NE(centre & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace lmtest
