#pragma once
// Recording stand-ins that the app and panes suites share: a core that records the messages it
// gets and answers from a script, panes that log what the backdrop asks of them, the pane slots
// cleared around a test, and a per-user configuration folder of the test's own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app_panes.h"
#include "app/backbone.h"
#include "app/project_info.h"
#include "foundation/command_messages.h"
#include "widgets/widget.h"

namespace lmtest {

inline std::u16string Text(const gCString& text) {
  return std::u16string(text.GetText(), static_cast<size_t>(text.GetLength()));
}

struct RecordedMessage {
  uint32_t id;
  int64_t data;
  int32_t set;
  gCCmdTarget* sender = nullptr;
  // The pointed record as the id's decoder describes it; empty without one.
  std::string record;
};

using CMessageHandler = std::function<gResult(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set)>;

// The core's document record and commands, as a test scripts them. It records every message (with
// a copy of the pointed record for the ids given a decoder), then hands it to the real core when
// asked, else answers by id: a handler, a result, a value written into a query's int32_t, or the
// document record's own answers. With `echo_sets` an accepted set message goes on to the backdrop
// with its sender, as the real core passes its set messages on.
class RecordingCore : public CGSBBackbone {
 public:
  gResult HandleMessage(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) override {
    RecordedMessage message{id, data, set, sender, {}};
    if (auto decoder = decoders.find(id); decoder != decoders.end() && data) message.record = decoder->second(data);
    messages.push_back(message);
    if (on_message) on_message(messages.back());
    if (pass_to_core) return CGSBBackbone::HandleMessage(id, sender, data, set);
    const gResult result = Answer(id, sender, data, set);
    if (echo_sets && set && result == kResultSuccess) SendToBackdrop(id, sender, data);
    return result;
  }

  gResult Answer(uint32_t id, gCCmdTarget* sender, int64_t data, int32_t set) {
    if (auto handler = handlers.find(id); handler != handlers.end()) return handler->second(id, sender, data, set);
    if (auto value = values.find(id); value != values.end() && !set && data) {
      *MessageDataToPointer<int32_t>(data) = value->second;
      return kResultSuccess;
    }
    if (auto result = results.find(id); result != results.end()) return result->second;
    switch (id) {
      case MsgModifiedFlag:
        if (set) {
          project.modified = *MessageDataToPointer<int32_t>(data);
        } else {
          *MessageDataToPointer<int32_t>(data) = project.modified;
        }
        return modified_answer;
      case MsgGetProjectInfo:
        if (!set && project_answer == kResultSuccess) *MessageDataToPointer<CProjectInfo*>(data) = &project;
        return project_answer;
      case MsgNewCanvas: {
        const auto* info = MessageDataToPointer<CProjectInfo>(data);
        new_canvases.push_back(*info);
        project = *info;
        return kResultSuccess;
      }
      case MsgSaveProject: {
        const auto* info = MessageDataToPointer<CProjectInfo>(data);
        saves.push_back(*info);
        if (save_answer != kResultSuccess) return save_answer;
        project.file_ref = info->file_ref;
        project.name = info->name;
        project.modified = 0;
        return kResultSuccess;
      }
      case MsgOpenProject: {
        const auto* info = MessageDataToPointer<CProjectInfo>(data);
        opens.push_back(*info);
        if (open_answer != kResultSuccess) return open_answer;
        project.file_ref = info->file_ref;
        project.name = info->name;
        project.modified = 0;
        // As the core does: the file opened comes first in the recent files.
        gCString path = info->file_ref.GetPath();
        return CGSBBackbone::HandleMessage(MsgAddRecentFile, this, PointerToMessageData(&path), 1);
      }
      case MsgAddRecentFile:
      case MsgRemoveRecentFile:
      case MsgGetRecentCount:
      case MsgGetRecentFile:
      case MsgClearRecentFiles:
        return CGSBBackbone::HandleMessage(id, sender, data, set);
      case MsgCanvasOffset:
        if (set) {
          view = *MessageDataToPointer<CPoint>(data);
        } else {
          *MessageDataToPointer<CPoint>(data) = view;
        }
        return kResultSuccess;
      default:
        return answer_for ? answer_for(id) : kResultSuccess;
    }
  }

  // The ids in the order they came.
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const RecordedMessage& message : messages) ids.push_back(message.id);
    return ids;
  }
  int Count(uint32_t id) const {
    int count = 0;
    for (const RecordedMessage& message : messages) count += message.id == id ? 1 : 0;
    return count;
  }

  CProjectInfo project;
  CPoint view;
  gResult modified_answer = kResultSuccess;
  gResult project_answer = kResultSuccess;
  gResult save_answer = kResultSuccess;
  gResult open_answer = kResultSuccess;
  std::function<gResult(uint32_t)> answer_for;
  std::map<uint32_t, CMessageHandler> handlers;
  std::map<uint32_t, gResult> results;
  std::map<uint32_t, int32_t> values;
  std::map<uint32_t, std::function<std::string(int64_t)>> decoders;
  std::function<void(const RecordedMessage&)> on_message;
  bool pass_to_core = false;
  bool echo_sets = false;
  std::vector<RecordedMessage> messages;
  std::vector<CProjectInfo> new_canvases;
  std::vector<CProjectInfo> saves;
  std::vector<CProjectInfo> opens;
};

// A fresh per-user configuration folder for the test (XDG_CONFIG_HOME), removed afterwards.
class ConfigFolder {
 public:
  ConfigFolder() {
    std::string pattern = testing::TempDir() + "lumivor-app-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
    const char* old = getenv("XDG_CONFIG_HOME");
    had_old_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
  }
  ConfigFolder(const ConfigFolder&) = delete;
  ConfigFolder& operator=(const ConfigFolder&) = delete;
  ~ConfigFolder() {
    if (had_old_) {
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  // The program's folder in it.
  std::string ProgramFolder() const { return path_ + "Oriskel/Lumivor Studio/"; }
  void MakeProgramFolder() const { std::filesystem::create_directories(ProgramFolder()); }

 private:
  std::string path_;
  std::string old_;
  bool had_old_ = false;
};

// A pane that records what the backdrop asks of it, in one log for all of them.
class RecordingPane : public CBackdropPane {
 public:
  RecordingPane(std::string name, std::vector<std::string>* log, gResult create_answer = kResultSuccess)
      : name_(std::move(name)), log_(log), create_answer_(create_answer) {}
  ~RecordingPane() override {
    if (log_) log_->push_back("delete " + name_);
  }
  gResult Create(gCCmdTarget* owner, CWidget* host) override {
    log_->push_back("create " + name_);
    owner_ = owner;
    if (create_answer_ != kResultSuccess) return create_answer_;
    widget_ = new CWidget;
    host->AddChild(widget_, 0);
    return kResultSuccess;
  }
  gResult ShowPopup(int32_t fade, int32_t, int64_t data, gCCmdTarget*) override {
    log_->push_back("show " + name_ + " " + std::to_string(fade) + " " + std::to_string(data));
    shown_ = 1;
    if (widget_) widget_->SetVisible(1, 0);
    return show_answer;
  }
  gResult HidePopup(int32_t, int32_t, int64_t) override {
    log_->push_back("hide " + name_);
    shown_ = 0;
    if (widget_) widget_->SetVisible(0, 0);
    return kResultSuccess;
  }
  gResult SetOpen(int32_t open, int32_t) override {
    open_ = open;
    return kResultSuccess;
  }
  int32_t IsOpen() const override { return open_; }
  CWidget* GetWidget() const override { return widget_; }
  gResult HandleMessage(uint32_t id, gCCmdTarget*, int64_t, int32_t) override {
    if (id == offered_id) log_->push_back("offer " + name_);
    return kResultSuccess;
  }

  inline static uint32_t offered_id = 0;
  gResult show_answer = kResultSuccess;

 private:
  std::string name_;
  std::vector<std::string>* log_;
  gResult create_answer_;
  CWidget* widget_ = nullptr;
  gCCmdTarget* owner_ = nullptr;
  int32_t open_ = 0;
  int32_t shown_ = 0;
};

// The log the recording panes of a test write to, and the factories that make them.
inline std::vector<std::string>& PaneLog() {
  static std::vector<std::string> log;
  return log;
}
inline const char* StartPaneName(CStartPane pane) {
  static const char* const kNames[] = {"brush-clean", "new-canvas", "busy", "progress", "save-prompt", "colour-picker",
                                       "tool-picker", "tool-settings", "layer-stack", "tracing", "paper", "menu-bar",
                                       "text-prompt", "numeric", "grain", "popup-manager", "toolbox"};
  return kNames[static_cast<int32_t>(pane)];
}
inline const char* LaterPaneName(CLaterPane pane) {
  static const char* const kNames[] = {"floating-colour", "about", "update", "download", "stencil-picker",
                                       "view-transform", "layer-info", "layer-info-alt"};
  return kNames[static_cast<int32_t>(pane)];
}
inline CBackdropPane* NewRecordingPane(const CPaneRow& row) {
  return new RecordingPane(StartPaneName(row.pane), &PaneLog());
}
inline CBackdropPane* NewFailingPane(const CPaneRow& row) {
  return new RecordingPane(StartPaneName(row.pane), &PaneLog(), kResultResourceNotFound);
}
inline CBackdropPane* NewRecordingLaterPane(CLaterPane pane) { return new RecordingPane(LaterPaneName(pane), &PaneLog()); }

// Every pane slot empty and the log clear before and after the test.
class PaneSlots {
 public:
  PaneSlots() { Clear(); }
  ~PaneSlots() { Clear(); }
  PaneSlots(const PaneSlots&) = delete;
  PaneSlots& operator=(const PaneSlots&) = delete;

 private:
  static void Clear() {
    ClearPaneFactories();
    PaneLog().clear();
    RecordingPane::offered_id = 0;
  }
};


}  // namespace lmtest
