/*
 * Draws the program's about box and splash: a picture with a few lines of text over it.
 * PictureWindow::LoadPicture decodes a PNG, from a named bundle file or else from the main
 * resource file, into an offscreen 32-bit world. Redraw hands those pixels and the text lines
 * (version, two numbered notices, an optional status) to the window. AboutDialog and SplashWindow
 * each load in OnInitDialog and paint through OnPaint; the about box closes on a click. A live
 * splash is kept in a file-level pointer that GetSplashWindow returns, or null when there is none.
 */
#include "app/PictureWindows.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/ui/Application.h"
#include "host/ui/Window.h"
#include "media/PngBitmap.h"
#include "platform/FileSystem.h"
#include "platform/ResourceFile.h"
#include "platform/WideTextBuffer.h"
#include "ui/MessageBox.h"

namespace {

constexpr uint32_t kPictureType = 0x47665858;  // 'GfXX'
constexpr int kSplashPictureId = 128;
// The two notice lines under the version line are numbered texts.
constexpr int kNoticeText1 = 11010;
constexpr int kNoticeText2 = 11011;
// The texts are light on the program's dark pictures.
constexpr uint32_t kTextColor = 0xFFFFFF;

namespace picture_windows {

// Set by each SplashWindow constructor, so a newer splash replaces an older one; a destructor
// clears it only while it still points at that splash.
SplashWindow* g_splash = nullptr;

}  // namespace picture_windows

// Empty text when the string can't be loaded, so Redraw still draws that line, just blank.
WideString Numbered(int number) {
  WideTextBuffer text;
  if (!text.LoadLocalizedString(number) || text.GetText() == nullptr) return {};
  return text.GetText();
}

}  // namespace

WideString FormatVersionLine(int major, int minor) {
  // FormatVersionLine(3, 210) gives "Version 3.2.10"; snprintf cuts at 64 characters rather than
  // writing past the buffer.
  char line[64];
  // The minor number holds the minor version in its hundreds and the patch below them, so
  // 210 reads as 2.10, the way the program's version is written everywhere else.
  std::snprintf(line, sizeof line, "Version %d.%d.%d", major, minor / 100, minor % 100);
  return Utf8ToWide(line);
}

PictureWindow::~PictureWindow() { DisposeOffscreenGWorld(&world_); }

bool PictureWindow::LoadPicture(const WideString& file, int resourceId, bool cached, int textX, int textY, int major,
                                int minor) {
  // Any picture from an earlier load is released first, so loading again replaces it.
  DisposeOffscreenGWorld(&world_);
  textX_ = textX;
  textY_ = textY;
  version_ = FormatVersionLine(major, minor);

  PngBitmap picture;
  bool decoded = false;
  WideString path;
  // The bundle file is tried only when a name is given; a file that is found but fails to decode
  // also falls back to the resource.
  if (!file.empty() && GetBundleResourcePath(path, file)) decoded = picture.LoadFile(path);
  if (!decoded) {
    std::string bytes;
    // The splash reads through the cache and the about box does not.
    const bool found = cached ? GetMainRsrcResourceCached(kPictureType, resourceId, bytes)
                              : GetMainRsrcResource(kPictureType, resourceId, bytes);
    if (!found) return false;
    decoded = picture.DecodeFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  if (!decoded) return false;
  if (!CreateOffscreenGWorld(&world_, static_cast<int>(picture.Width()), static_cast<int>(picture.Height()), 32))
    return false;
  // A picture that fails to draw is not kept half drawn.
  if (!picture.DrawToGWorld(world_, 0, 0)) {
    DisposeOffscreenGWorld(&world_);
    return false;
  }
  return true;
}

bool PictureWindow::Redraw(const WideString& status, int statusX, int statusY) {
  // Draws nothing, and returns false, before a successful load or without a window.
  if (world_ == nullptr || GetWindowRef() == nullptr) return false;
  // The notices sit 14 and 28 pixels under the version line: textY_ 100 puts them at 114 and 128.
  std::vector<host::ui::Window::PictureText> texts = {
      {textX_, textY_, version_, 10, kTextColor},
      {textX_, textY_ + 14, Numbered(kNoticeText1), 10, kTextColor},
      {textX_, textY_ + 28, Numbered(kNoticeText2), 10, kTextColor},
  };
  // Only a non-empty status gets a line, at its own position; the about box passes an empty one.
  if (!status.empty()) texts.push_back({statusX, statusY, status, 10, kTextColor});
  return GetWindowRef()->ShowPicture(world_->Pixels(), world_->Width(), world_->Height(), world_->RowBytes(), texts);
}

bool AboutDialog::OnInitDialog() {
  CenterOnMainScreen(nullptr);
  if (!LoadPicture(info_.pictureFile, info_.pictureId, false, info_.textX, info_.textY, info_.versionMajor,
                   info_.versionMinor))
    return false;
  // Paints at once, so the picture shows without waiting for a paint event.
  OnPaint();
  return true;
}

bool AboutDialog::OnPaint() {
  Redraw({}, 0, 0);
  return false;
}

// Any left click closes the about box as OK.
bool AboutDialog::OnLButtonDown(int, int, uint32_t) {
  EndDialog(static_cast<int>(ui::kResultOk));
  return true;
}

SplashWindow::SplashWindow(const SplashInfo& info) : info_(info) { picture_windows::g_splash = this; }

SplashWindow::~SplashWindow() {
  // Nothing may draw into a splash that is gone.
  if (picture_windows::g_splash == this) picture_windows::g_splash = nullptr;
}

bool SplashWindow::OnInitDialog() {
  CenterOnMainScreen(nullptr);
  // The splash always uses the fixed kSplashPictureId as its resource number.
  if (!LoadPicture(info_.pictureFile, kSplashPictureId, true, info_.textX, info_.textY, info_.versionMajor,
                   info_.versionMinor))
    return false;
  OnPaint();
  return true;
}

bool SplashWindow::OnPaint() {
  Redraw(status_, info_.statusX, info_.statusY);
  return false;
}

void SplashWindow::ShowStatus(const WideString& text) {
  status_ = text;
  OnPaint();
  // Handling pending events lets the new status show while the caller keeps working, as the
  // library scan does.
  if (GetWindowRef() != nullptr) host::ui::ProcessPendingEvents();
}

SplashWindow* GetSplashWindow() { return picture_windows::g_splash; }
