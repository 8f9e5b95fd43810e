/*
 * Keeps the window records and the bookkeeping that does not depend on a backend: invalid areas,
 * pending drops and the order of destruction. Events reach a window's handler through the shared
 * message queue, and what the handler leaves comes back to DefaultWindowProc. A destroyed window's
 * record stays in `windows_`, marked dead, so IsWindow can still be asked about an old pointer.
 */
#include "host/window_system.h"

#include "host/keys.h"
#include "host/messages.h"

namespace host {

WindowSystem::WindowSystem() : input_(GetMessageQueue()) {}

WindowSystem::~WindowSystem() = default;

NativeWindow* WindowSystem::CreateWindow(const WindowOptions& options) {
  std::unique_ptr<NativeWindow> window = CreateNative(options);
  if (!window) return nullptr;
  window->SetProc(options.proc, options.user);
  windows_.push_back(std::move(window));
  return windows_.back().get();
}

void WindowSystem::DestroyWindow(NativeWindow* window) {
  if (!IsWindow(window) || !window->BeginDestroy()) return;
  // Both messages go out before DestroyNative and MarkDead, so the handler runs while the
  // backend's window still exists.
  queue().Send(window, kWmDestroy, 0, 0);
  queue().Send(window, kWmNcDestroy, 0, 0);
  if (capture_ == window) ReleaseCapture();
  DestroyNative(window);
  window->MarkDead();
  queue().RemoveWindowMessages(window);
  // The queued kWmDropFiles messages have just been removed, so nothing would come to collect
  // these paths.
  std::erase_if(drops_, [window](const auto& drop) { return drop.second.window == window; });
}

void WindowSystem::DestroyAllWindows() {
  // Sends no kWmDestroy or kWmNcDestroy, unlike DestroyWindow.
  for (const auto& window : windows_) {
    if (!window->alive()) continue;
    DestroyNative(window.get());
    window->MarkDead();
    queue().RemoveWindowMessages(window.get());
  }
  drops_.clear();
  capture_ = nullptr;
}

void WindowSystem::SetWindowProc(NativeWindow* window, WindowProc proc, void* user) {
  if (IsWindow(window)) window->SetProc(proc, user);
}

int64_t WindowSystem::DefaultWindowProc(const Message& message) {
  NativeWindow* window = message.window;
  if (!IsWindow(window)) return 0;
  switch (message.id) {
    case kWmClose:
      DestroyWindow(window);
      break;
    case kWmPaint: {
      // Taking the rectangle is what validates the window; left in place, it would keep Invalidate
      // from posting another kWmPaint.
      Rect ignored;
      TakeInvalidRect(window, ignored);
      break;
    }
    case kWmDropFiles: {
      std::vector<std::string> ignored;
      TakeDroppedFiles(message.wparam, ignored);
      break;
    }
    case kWmSysKeyDown:
      // Sent to the window rather than destroying it here, so its own handler can decide about the
      // close.
      if (message.wparam == kVkF4 && (message.lparam & kKeyFlagAltDown)) queue().Send(window, kWmClose, 0, 0);
      break;
    default:
      break;
  }
  return 0;
}

void WindowSystem::Invalidate(NativeWindow* window, const Rect& area) {
  if (!IsWindow(window)) return;
  const Rect client = GetClientRect(window);
  // GetClientRect answers screen coordinates, while `area` counts from the client's corner, so
  // only the size is used.
  const Rect part = IntersectRect(area, {0, 0, client.width, client.height});
  if (part.IsEmpty()) return;
  Rect& invalid = window->invalid();
  const bool was_valid = invalid.IsEmpty();
  invalid = UnionRect(invalid, part);
  // A non-empty invalid part means a paint is already queued. Invalidating {0, 0, 10, 10} and then
  // {20, 0, 10, 10} posts one message, for {0, 0, 30, 10}.
  if (was_valid) queue().Post(window, kWmPaint, 0, 0);
}

bool WindowSystem::TakeInvalidRect(NativeWindow* window, Rect& out) {
  out = {};
  if (!IsWindow(window)) return false;
  out = std::exchange(window->invalid(), Rect{});
  queue().RemoveWindowMessages(window, kWmPaint);
  return !out.IsEmpty();
}

bool WindowSystem::IsKeyDown(uint32_t vk) {
  queue().Pump();
  // A key's handler reads the modifiers as they were when the key went down: a chord let go
  // before its message is handled is still a chord.
  const uint8_t held = MessageQueue::DispatchedModifiers();
  // Only these three keys are answered from the snapshot; other keys, and calls with
  // kModifiersKnown clear, get the live state.
  if (held & kModifiersKnown) {
    if (vk == kVkShift) return (held & kModifierShift) != 0;
    if (vk == kVkControl) return (held & kModifierControl) != 0;
    if (vk == kVkMenu) return (held & kModifierAlt) != 0;
  }
  return input_.IsKeyDown(vk);
}

Point WindowSystem::GetPointerPosition() {
  queue().Pump();
  return QueryPointerPosition();
}

void WindowSystem::PostDrop(NativeWindow* window, std::vector<std::string> paths) {
  if (!IsWindow(window) || paths.empty()) return;
  // The message carries only this id; the paths wait in `drops_` until TakeDroppedFiles moves them
  // out.
  const uint64_t id = next_drop_++;
  drops_[id] = {window, std::move(paths)};
  queue().Post(window, kWmDropFiles, id, 0);
}

bool WindowSystem::TakeDroppedFiles(uint64_t drop, std::vector<std::string>& paths) {
  const auto it = drops_.find(drop);
  if (it == drops_.end()) return false;
  paths = std::move(it->second.paths);
  drops_.erase(it);
  return true;
}

MessageQueue& GetMessageQueue() {
  static MessageQueue queue;
  return queue;
}

}  // namespace host
