/*
 * Binds a wrapper to a host control in one of two ways, then forwards geometry and state calls to
 * it. Attach looks up an existing control of a window and leaves it unowned. A subclass's Create
 * calls MakeControl and then Register, and that control is owned. Only an owned control is
 * disposed, by Destroy or by the destructor. Each forwarding operation first checks Live, so a
 * wrapper whose control is gone returns false or 0 instead of touching it.
 */
#include "ui/DialogControl.h"

#include "host/ui/Control.h"
#include "host/ui/Window.h"
#include "platform/WideTextBuffer.h"

DialogControl::~DialogControl() {
  // A control found by Attach belongs to its window, so only a control this wrapper made is
  // disposed here.
  if (owned_ && control_) control_->Dispose();
}

// A handle alone is not enough: a control that has been disposed still leaves control_ set but
// counts as empty.
bool DialogControl::Live() const { return control_ && control_->Alive(); }
bool DialogControl::IsEmpty() const { return !Live(); }

// Makes nothing itself; subclasses call it first so that a wrapper already bound to a live control
// refuses a second creation.
bool DialogControl::Create(DialogWindow&, int, const UiRect&, const WideString&) { return IsEmpty(); }

bool DialogControl::CreateById(DialogWindow& window, int number, const UiRect& bounds, int titleString) {
  WideTextBuffer text(titleString);
  // A string number with no text gives an empty title, so creation still goes ahead.
  return Create(window, number, bounds, WideString(text.GetText() != nullptr ? text.GetText() : L""));
}

bool DialogControl::Attach(uint32_t signature, WindowRef window, int number) {
  if (window == nullptr) return false;
  std::shared_ptr<host::ui::Control> c = window->FindControl(signature, number);
  // A failed lookup returns before any member is written, so an earlier binding survives.
  if (!c) return false;
  control_ = c;
  window_ = window;
  number_ = number;
  signature_ = signature;
  owned_ = false;
  return OnAttach();
}

bool DialogControl::Destroy() {
  if (owned_ && control_) control_->Dispose();
  // An attached control is neither disposed nor dropped; only the ownership flag is cleared.
  if (owned_) control_.reset();
  owned_ = false;
  return true;
}

bool DialogControl::OnAttach() { return true; }

int DialogControl::GetPreferredWidth() const { return Live() ? control_->PreferredWidth() : 0; }
int DialogControl::GetPreferredHeight() const { return Live() ? control_->PreferredHeight() : 0; }

bool DialogControl::MakeControl(DialogWindow& window, int kind, const UiRect& bounds, const WideString& title) {
  WindowRef w = window.GetWindowRef();
  // lastStatus_ is set to -1 on either failure, so callers can tell why creation stopped.
  if (w == nullptr || !w->Alive()) {
    lastStatus_ = -1;
    return false;
  }
  control_ = host::ui::Control::Create(*w, host::ui::Control::Kind(kind), bounds, title, window.GetPaneControl());
  if (!control_) {
    lastStatus_ = -1;
    return false;
  }
  return true;
}

bool DialogControl::Register(DialogWindow& window, int number) {
  if (!Live()) return false;
  control_->SetRefCon(this);
  control_->SetCommandId(uint32_t(number));
  control_->SetId(uint32_t(number), window.GetDialogNumber());
  // These mirror the id just given to the control: the caller's number becomes the signature and
  // the window's dialog number becomes the number.
  signature_ = uint32_t(number);
  number_ = window.GetDialogNumber();
  window_ = window.GetWindowRef();
  if (ControlRef pane = window.GetPaneControl()) control_->EmbedIn(*pane);
  control_->SetSmallFont();
  control_->Redraw();
  owned_ = true;
  return true;
}

bool DialogControl::EmbedIn(ControlRef parent) { return Live() && parent != nullptr && control_->EmbedIn(*parent); }

bool DialogControl::GetBounds(UiRect* bounds) const {
  if (!Live() || bounds == nullptr) return false;
  *bounds = control_->Bounds();
  return true;
}

bool DialogControl::GetPosition(int* x, int* y) const {
  UiRect r;
  // Fails without a live control; a null output pointer is simply skipped.
  if (!GetBounds(&r)) return false;
  if (x != nullptr) *x = r.left;
  if (y != nullptr) *y = r.top;
  return true;
}

bool DialogControl::Move(int x, int y) { return Live() && control_->Move(x, y); }
int DialogControl::GetX() const { return Live() ? control_->Bounds().left : 0; }
// Keeps the other coordinate: a control at (10, 20) given SetX(30) is moved to (30, 20).
bool DialogControl::SetX(int x) { return Move(x, GetY()); }
int DialogControl::GetY() const { return Live() ? control_->Bounds().top : 0; }
bool DialogControl::SetY(int y) { return Move(GetX(), y); }

bool DialogControl::GetSize(int* width, int* height) const {
  UiRect r;
  if (!GetBounds(&r)) return false;
  if (width != nullptr) *width = r.Width();
  if (height != nullptr) *height = r.Height();
  return true;
}

bool DialogControl::Resize(int width, int height) { return Live() && control_->Resize(width, height); }
int DialogControl::GetWidth() const { return Live() ? control_->Bounds().Width() : 0; }
// Keeps the current height, so the call becomes Resize(width, GetHeight()).
bool DialogControl::SetWidth(int width) { return Resize(width, GetHeight()); }
int DialogControl::GetHeight() const { return Live() ? control_->Bounds().Height() : 0; }
bool DialogControl::SetHeight(int height) { return Resize(GetWidth(), height); }
bool DialogControl::Redraw() { return Live() && control_->Redraw(); }
bool DialogControl::Enable(bool enable) { return Live() && control_->SetEnabled(enable); }
bool DialogControl::Show(bool show) { return Live() && control_->SetVisible(show); }
