#pragma once
// The fixture of the table tests: an application whose Control key and mouse the test sets, a
// backdrop to hold the tables, an owner that logs every notice, and solid test pictures.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "foundation/cmd_target.h"
#include "imaging/image.h"
#include "imaging/image_nav.h"
#include "platform/app_base.h"
#include "widgets/backdrop.h"
#include "widgets/table_widget.h"
#include "widgets/text_fixture.h"

namespace lmtest {

class TableApp : public CAppBase {
 public:
  int32_t IsControlDown() override { return control; }
  CPoint GetMousePosition() override { return mouse; }
  int32_t control = 0;
  CPoint mouse;
};

// Logs the notices it gets (id, data, and whether they came as messages); answers per id.
class NoticeLog : public gCCmdTarget {
 public:
  struct CNotice {
    uint32_t id;
    int64_t data;
    bool message;
  };
  gResult HandleNotification(uint32_t id, gCCmdTarget*, int64_t data) override { return Note(id, data, false); }
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t data, int32_t) override { return Note(id, data, true); }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const CNotice& n : notices) ids.push_back(n.id);
    return ids;
  }
  std::vector<CNotice> notices;
  std::vector<CTableWidget::CCellRef> cells;
  std::map<uint32_t, gResult> answers;

 private:
  gResult Note(uint32_t id, int64_t data, bool message);
};

inline gResult NoticeLog::Note(uint32_t id, int64_t data, bool message) {
  notices.push_back({id, data, message});
  if (id == 0xF0100006u || id == 0xF0100007u) cells.push_back(*MessageDataToPointer<CTableWidget::CCellRef>(data));
  auto it = answers.find(id);
  return it == answers.end() ? kResultSuccess : it->second;
}

// A picture of one colour.
inline CImage* SolidImage(int32_t width, int32_t height, CPixel colour) {
  auto* image = new CImage(width, height);
  CImNav(image).Fill(colour);
  return image;
}

// Every pixel of an image, row after row.
inline std::vector<CPixel> Pixels(CImage& image) {
  std::vector<CPixel> pixels;
  CImNav nav(&image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) pixels.insert(pixels.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return pixels;
}

inline CPixel PixelAt(CImage& image, int32_t x, int32_t y) { return CImNav(&image).Row(y)[x]; }

class TableTest : public TextFixture<TableApp> {
 protected:
  void SetUp() override {
    TextFixture<TableApp>::SetUp();
    ASSERT_EQ(backdrop.SetSize(400, 300, 0), 0);
  }
  void TearDown() override {
    // The tables go before the owner and the fonts.
    backdrop.DeleteAllChildren(0);
    TextFixture<TableApp>::TearDown();
  }
  // A shown table at the frame, owned by the log, with `rows` empty rows.
  template <class Table = CTableWidget>
  Table* AddTable(const CRect& frame, int32_t rows = 0) {
    auto* table = new Table;
    table->SetPosition(frame.left, frame.top, 0);
    table->SetSize(frame.Width(), frame.Height(), 0);
    table->SetVisible(1, 0);
    backdrop.AddChild(table, 0);
    for (int32_t i = 0; i < rows; ++i) table->AddRow(0);
    table->SetOwner(&log);
    return table;
  }
  CBackdrop backdrop;
  NoticeLog log;
};

}  // namespace lmtest
