/*
 * Runs a floating preview window around its own plug-in player. Each window event is translated by
 * ToPluginEvent and handed to the player before normal handling. While the timer is active it
 * sends idle events 24 times a second. Size changes go to the player and are set back on the
 * window. OnInitDialog creates the timer, so until it runs OnTimer and StopTimer do nothing; the
 * destructor unloads the player once the timer is gone.
 */
#include "publish/SwfPreviewWindow.h"

#include <QCursor>
#include <QTimer>
#include <QWidget>

#include "host/ui/Window.h"

namespace {

constexpr int kOffscreenSize = 100;
namespace swf_preview_window {

constexpr int kTickMilliseconds = 1000 / 24;

}  // namespace swf_preview_window

}  // namespace

PlnEvent ToPluginEvent(const UiEvent& event) {
  PlnEvent out{};
  // what stays 0 for any class or kind not matched below, and such an event leaves as an all-zero
  // record, the null event.
  uint16_t what = 0;
  if (event.eventClass == host::ui::kClassMouse) {
    if (event.kind == host::ui::kMouseDown) what = 1;
    if (event.kind == host::ui::kMouseUp) what = 2;
    if (event.kind == host::ui::kMouseMoved || event.kind == 6) what = 15;
  } else if (event.eventClass == host::ui::kClassKeyboard) {
    if (event.kind == host::ui::kKeyDown) what = 3;
    if (event.kind == host::ui::kKeyUp) what = 4;
    if (event.kind == host::ui::kKeyRepeat) what = 5;
    // Only the low byte of the character reaches the plug-in: a character 0x1E9 is sent as 0xE9.
    out.message = static_cast<uint32_t>(event.character & 0xFF);
  }
  if (what == 0) return PlnEvent{};
  out.what = what;
  // Coordinates and modifiers are narrowed to 16 bits.
  out.whereV = static_cast<int16_t>(event.y);
  out.whereH = static_cast<int16_t>(event.x);
  out.modifiers = static_cast<uint16_t>(event.modifiers);
  return out;
}

SwfPreviewWindow::SwfPreviewWindow() = default;

SwfPreviewWindow::~SwfPreviewWindow() {
  // The timer is stopped and destroyed before the player is unloaded, so no tick can reach an
  // unloaded player.
  StopTimer();
  timer_.reset();
  player_.Unload();
}

bool SwfPreviewWindow::Create(const NibReference& nib, WindowRef parent) {
  return CreateModeless(nib, L"IDD_SWF_PREVIEW", parent, 0);
}

bool SwfPreviewWindow::PreTranslateEvent(UiEvent& event) {
  // Every event reaches the player, mapped or not; returning false lets the window handle it as
  // usual too.
  player_.HandleEvent(ToPluginEvent(event));
  return false;
}

bool SwfPreviewWindow::OnInitDialog() {
  // A fixed 100 by 100 black image whose size does not follow the window's.
  offscreen_ = QImage(kOffscreenSize, kOffscreenSize, QImage::Format_ARGB32);
  if (offscreen_.isNull()) return false;
  offscreen_.fill(Qt::black);
  // The port holds a pointer to the image's pixels and its row stride, so the image must stay as
  // it is while the port is in use; no widget is given.
  port_ = PlnPort{reinterpret_cast<uint32_t*>(offscreen_.bits()),
                  offscreen_.width(),
                  offscreen_.height(),
                  static_cast<int32_t>(offscreen_.bytesPerLine()),
                  0,
                  0,
                  nullptr};
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(swf_preview_window::kTickMilliseconds);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { OnTimer(); });
  return true;
}

bool SwfPreviewWindow::OnClose() {
  StopTimer();
  Hide();
  return true;
}

// The window draws itself (direct mode): nothing to copy.
bool SwfPreviewWindow::OnPaint() { return false; }

bool SwfPreviewWindow::OnSize(int width, int height) {
  // Sizing the window from here comes back as a size change of its own.
  if (sizing_) return false;
  // Example: the player window is 200 by 150 and the new size is 180 by 150; the width shrank, so
  // 151 is passed and the window becomes 180 by 151, while growing to 220 by 150 passes 150.
  int currentWidth = 0;
  int currentHeight = 0;
  player_.GetWindowSize(currentWidth, currentHeight);
  const int passed = width < currentWidth || height < currentHeight ? height + 1 : height;
  player_.SetWindowRect(0, 0, passed, width);
  sizing_ = true;
  SetSize(width, passed);
  sizing_ = false;
  return false;
}

// Sets the arrow cursor on every move over the window and returns false so the move is handled
// further.
bool SwfPreviewWindow::OnMouseMove(int, int, uint32_t) {
  if (GetWindowRef() != nullptr && GetWindowRef()->Widget() != nullptr) {
    GetWindowRef()->Widget()->setCursor(Qt::ArrowCursor);
  }
  return false;
}

void SwfPreviewWindow::OnTimer() {
  // A timeout still queued after StopTimer finds the timer inactive and does nothing.
  if (!timer_ || !timer_->isActive()) return;
  player_.SendIdleEvent();
}

void SwfPreviewWindow::StopTimer() {
  if (timer_) timer_->stop();
}
