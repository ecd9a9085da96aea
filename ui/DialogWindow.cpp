/*
 * Runs the window base: it creates, dispatches, runs modal loops and tears down. CreateNew,
 * CreateModeless, DoModal and AttachToPane each install Dispatch as the event handler of a window
 * or pane, and Dispatch routes each event to a virtual hook. DoModal and RunModal run the window's
 * modal loop until EndDialog or OnClose quits it. Destroy removes the handler and drops window_. A
 * hook may destroy the window during a dispatch, so later steps check window_ again and hold their
 * own shared handle when they still need the window.
 */
#include "ui/DialogWindow.h"

#include <algorithm>

#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "host/ui/Window.h"
#include "platform/Paths.h"
#include "ui/DialogControl.h"
#include "ui/NibReference.h"

using host::ui::Event;
using host::ui::kEventNotHandled;

namespace {

// Maps a hook's answer to the host's status: true gives 0, false gives kEventNotHandled so the
// event goes on to the host's default handling.
int Status(bool handled) { return handled ? 0 : kEventNotHandled; }

}  // namespace

DialogWindow::DialogWindow() = default;

DialogWindow::~DialogWindow() { Destroy(); }

DialogWindow* DialogWindow::FromWindow(WindowRef window) {
  // Reads the user data that the creation functions set to this; a pane-bound object sets the
  // pane's refcon instead and is not found this way.
  return window != nullptr ? static_cast<DialogWindow*>(window->UserData()) : nullptr;
}

std::vector<host::ui::EventType> DialogWindow::GetEventTypes() {
  using namespace host::ui;
  // With this list a sheet gets only control hits, so its keys, mouse and window events never
  // reach Dispatch.
  if (IsSheet()) return {{kClassControl, kControlHit}};
  return {{kClassControl, kControlHit},
          {kClassCommand, kCommandProcess},
          {kClassText, 1},
          {kClassWindow, 1004},
          {kClassWindow, kWindowClose},
          {kClassWindow, kWindowDrawContent},
          {kClassWindow, kWindowBoundsChanged},
          {kClassWindow, kWindowBoundsChanging},
          {kClassWindow, 5},
          {kClassKeyboard, kKeyUp},
          {kClassKeyboard, kKeyDown},
          {kClassMouse, kMouseDown},
          {kClassMouse, kMouseUp},
          {kClassMouse, kMouseMoved},
          {kClassFont, 1},
          {kClassFont, 2}};
}

bool DialogWindow::IsSheet() const {
  // Before a window exists the flags decide, and kMovableModal wins over kSheet just as in
  // CreateNew's choice of class.
  return window_ ? window_->GetClass() == host::ui::Window::kSheet
                 : (flags_ & kSheet) != 0 && !(flags_ & kMovableModal);
}

bool DialogWindow::InstallDispatcher(host::ui::EventTarget& target) {
  // The handler captures this, so Destroy, which the destructor runs, must remove it; an id of 0
  // means installation failed.
  handlerId_ = target.InstallHandler(GetEventTypes(), [this](Event& e) { return Dispatch(e); });
  return handlerId_ != 0;
}

int DialogWindow::Dispatch(Event& event) {
  using namespace host::ui;
  // A true from PreTranslateEvent ends the event as handled before any other hook sees it.
  if (PreTranslateEvent(event)) return 0;
  switch (event.eventClass) {
    case kClassCommand:
      if (event.kind != kCommandProcess) return kEventNotHandled;
      // A handled command reports 1, while a handled control hit reports 0; both count as handled.
      return OnCommand(event.command, event) ? 1 : kEventNotHandled;
    case kClassControl: {
      if (event.kind != kControlHit || event.control == nullptr) return kEventNotHandled;
      // Holding a shared handle keeps the hit control alive even if OnCommand ends and disposes
      // the window.
      std::shared_ptr<Control> hit = event.control->shared_from_this();
      const bool handled = OnCommand(hit->Signature(), event);
      // A window ended by its own command has no field left to report on.
      if (hit != lastHit_ && window_) {
        // OnControlChange runs only when a different control is hit: clicking A then A calls
        // nothing, A then B calls OnControlChange(B, A). lastHit_ is updated only if the window
        // survived, since Destroy resets it.
        std::shared_ptr<Control> previous = lastHit_;
        OnControlChange(hit.get(), previous.get());
        if (window_) lastHit_ = hit;
      }
      return Status(handled);
    }
    case kClassFont: return kEventNotHandled;
    case kClassKeyboard:
      // Key repeats reach OnKeyDown, but only a first press triggers a standard button, so holding
      // Return presses OK once.
      if (event.kind == kKeyDown || event.kind == kKeyRepeat) {
        if (OnKeyDown(event)) return 0;
        return Status(event.kind == kKeyDown && PressStandardButton(event.character));
      }
      if (event.kind == kKeyUp) return Status(OnKeyUp(event));
      return kEventNotHandled;
    case kClassMouse: {
      // A click with the control key held counts as the right button: control plus button 1 calls
      // OnRButtonDown.
      const int button = (event.modifiers & kControlKey) ? 2 : event.button;
      if (event.kind == kMouseDown) {
        if (button == 1) return Status(OnLButtonDown(event.x, event.y, event.modifiers));
        if (button == 2) return Status(OnRButtonDown(event.x, event.y, event.modifiers));
      } else if (event.kind == kMouseUp) {
        if (button == 1) return Status(OnLButtonUp(event.x, event.y, event.modifiers));
        if (button == 2) return Status(OnRButtonUp(event.x, event.y, event.modifiers));
      } else if (event.kind == kMouseMoved) {
        return Status(OnMouseMove(event.x, event.y, event.modifiers));
      }
      return kEventNotHandled;
    }
    case kClassWindow:
      switch (event.kind) {
        case kWindowBoundsChanging: {
          UiRect bounds = event.currentBounds;  // changes are not passed back
          return Status(OnSizing(&bounds, 0));
        }
        case kWindowBoundsChanged: {
          const UiRect& a = event.previousBounds;
          const UiRect& b = event.currentBounds;
          // Same size means a move: bounds going from (0,0,100,50) to (10,10,110,60) call
          // OnMove(10, 10). Any size change calls only OnSize, even if the window also moved.
          if (a.Width() == b.Width() && a.Height() == b.Height()) return Status(OnMove(b.left, b.top));
          return Status(OnSize(b.Width(), b.Height()));
        }
        case kWindowClose: return Status(OnClose());
        case kWindowDrawContent:
        case kWindowUpdate: return Status(OnPaint());
        default: return kEventNotHandled;
      }
    // Text and other classes reach OnOtherEvent with their class and kind.
    default: return Status(OnOtherEvent(event.eventClass, event.kind, event));
  }
}

bool DialogWindow::PressStandardButton(char32_t character) {
  constexpr char32_t kReturn = 13, kEnter = 3, kEscape = 27;
  // Only a modal dialog with its own window takes these keys; otherwise false lets the key go on.
  if (!window_ || attachedToPane_ || !modal_) return false;
  const uint32_t ok = host::ui::FourCC("ok  "), cancel = host::ui::FourCC("not!");
  // A local handle keeps the window alive while a button's command may end the dialog and reset
  // window_.
  std::shared_ptr<host::ui::Window> window = window_;
  if (character == kReturn || character == kEnter) return window->ClickButton(ok);
  if (character != kEscape) return false;
  // Escape tries cancel, then OK, and otherwise closes the window; in a modal dialog it always
  // counts as handled.
  if (window->ClickButton(cancel) || window->ClickButton(ok)) return true;
  OnClose();
  return true;
}

bool DialogWindow::PreTranslateEvent(Event&) { return false; }
bool DialogWindow::OnInitDialog() { return false; }

bool DialogWindow::OnClose() {
  // A pane-bound object does not hide the window it lives in. The true result marks the close
  // event handled, so the host does not close the window itself.
  if (window_ && !attachedToPane_) window_->Show(false);
  if (modal_ && window_) window_->QuitModalLoop();
  Destroy();
  return true;
}

bool DialogWindow::OnPaint() { return false; }
bool DialogWindow::OnCommand(uint32_t, Event&) { return false; }
bool DialogWindow::OnSize(int, int) { return false; }
bool DialogWindow::OnSizing(UiRect*, int) { return false; }
bool DialogWindow::OnMove(int, int) { return false; }
bool DialogWindow::OnLButtonDown(int, int, uint32_t) { return false; }
bool DialogWindow::OnLButtonUp(int, int, uint32_t) { return false; }
bool DialogWindow::OnRButtonDown(int, int, uint32_t) { return false; }
bool DialogWindow::OnRButtonUp(int, int, uint32_t) { return false; }
bool DialogWindow::OnMouseMove(int, int, uint32_t) { return false; }
void DialogWindow::OnDropFile(const WideString&, const UiPoint*) {}

int DialogWindow::OnDragReceive(const std::vector<WideString>& paths, UiPoint point) {
  std::vector<WideString> sorted;
  // Paths are made absolute, then sorted stably by file name, so equal names keep their drop
  // order. Dropping b/z.txt and a/y.txt gives y.txt the drop point and z.txt (32767, 32767).
  for (const WideString& p : paths) sorted.push_back(MakeAbsolutePath(p));
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const WideString& a, const WideString& b) { return GetFileName(a) < GetFileName(b); });
  const UiPoint elsewhere{32767, 32767};
  for (size_t i = 0; i < sorted.size(); ++i) OnDropFile(sorted[i], i == 0 ? &point : &elsewhere);
  return 0;
}

bool DialogWindow::OnKeyDown(Event&) { return false; }
bool DialogWindow::OnKeyUp(Event&) { return false; }
bool DialogWindow::OnOpenDocument(const WideString&) { return false; }
bool DialogWindow::OnHotKey(int) { return false; }
bool DialogWindow::OnOtherEvent(uint32_t, uint32_t, Event&) { return false; }
bool DialogWindow::OnControlChange(ControlRef, ControlRef) { return false; }

bool DialogWindow::CreateNew(int x, int y, int width, int height, uint32_t flags, WindowRef parent) {
  using W = host::ui::Window;
  // One window per object: a second creation is refused until Destroy.
  if (window_) return false;
  W::Class c = W::kDocument;
  // Class precedence is movable modal, then sheet, floating, utility, and document last; flags
  // kSheet | kFloating give a sheet.
  if (flags & kMovableModal)
    c = W::kMovableModal;
  else if (flags & kSheet)
    c = W::kSheet;
  else if (flags & kFloating)
    c = W::kFloating;
  else if (flags & kUtility)
    c = W::kUtility;
  flags_ = flags;
  parent_ = parent;
  window_ =
      W::Create(c, (flags & kCloseBox) != 0, (flags & kResizable) != 0, UiRect{x, y, x + width, y + height}, parent);
  if (!window_) return false;
  if (!InstallDispatcher(window_->Target())) {
    // Destroy disposes the window just made, so a failed creation leaves nothing behind.
    Destroy();
    return false;
  }
  window_->SetUserData(this);
  // The result of OnInitDialog is ignored here, unlike in CreateModeless.
  OnInitDialog();
  if (flags & kShowAtOnce) window_->Show(true);
  return true;
}

bool DialogWindow::CreateModeless(const NibReference& nib, const WideString& name, WindowRef parent, int number) {
  if (window_) return false;
  number_ = number;
  parent_ = parent;
  window_ = nib.CreateWindow(name);
  if (!window_) return false;
  window_->SetParent(parent);
  if (!InstallDispatcher(window_->Target())) {
    Destroy();
    return false;
  }
  window_->SetUserData(this);
  // Success is what OnInitDialog returns, and the base returns false, so a subclass must return
  // true from it for this to report success.
  return OnInitDialog();
}

bool DialogWindow::AttachToPane(const NibReference&, int paneId, WindowRef window, int number) {
  if (window_ || window == nullptr) return false;
  // The pane is looked up with signature 0 and the pane id.
  std::shared_ptr<host::ui::Control> pane = window->FindControl(0, paneId);
  if (!pane) return false;
  pane_ = pane;
  number_ = number;
  if (!InstallDispatcher(pane_->Target())) {
    // On failure only the pane is dropped; window_ is still empty, so the object stays free for
    // another creation.
    pane_.reset();
    return false;
  }
  // window_ shares the other window, but Destroy on a pane-bound object does not dispose it.
  window_ = window->shared_from_this();
  pane_->SetRefCon(this);
  OnInitDialog();
  attachedToPane_ = true;
  return true;
}

int DialogWindow::DoModal(const NibReference& nib, const WideString& name, WindowRef parent, int number) {
  if (window_) return -1;
  number_ = number;
  parent_ = parent;
  // A loop ended without EndDialog, for example by the close box through OnClose, returns -1.
  result_ = -1;
  window_ = nib.CreateWindow(name);
  if (!window_) return -1;
  window_->SetParent(parent);
  if (!InstallDispatcher(window_->Target())) {
    Destroy();
    return -1;
  }
  window_->SetUserData(this);
  OnInitDialog();
  if (!window_) return result_;  // ended during its own set-up
  window_->PlaceOverParent();
  // modal_ must be set before the loop so that PressStandardButton and OnClose act as in a modal
  // dialog.
  modal_ = true;
  // The loop shows the window, made modal before it is first shown.
  std::shared_ptr<host::ui::Window> running = window_;
  // The local handle keeps the window alive after EndDialog or OnClose resets window_ while the
  // loop unwinds.
  running->RunModalLoop();
  modal_ = false;
  // window_ may already be empty here if the dialog was ended from inside the loop.
  if (window_) window_->Show(false);
  Destroy();
  return result_;
}

int DialogWindow::RunModal() {
  // Runs a window that already exists, from CreateNew or CreateModeless; without one the result is
  // -1.
  if (!window_) return -1;
  result_ = -1;
  modal_ = true;
  std::shared_ptr<host::ui::Window> running = window_;
  if (IsSheet()) {
    running->ShowAsSheet();
  } else {
    running->PlaceOverParent();  // the loop shows it
  }
  running->RunModalLoop();
  // A sheet is not hidden here; EndDialog hides it.
  if (window_ && !IsSheet()) window_->Show(false);
  Destroy();
  modal_ = false;
  return result_;
}

bool DialogWindow::EndDialog(int result) {
  // Without a window there is nothing to end; the result becomes -1.
  if (!window_) {
    result_ = -1;
    return false;
  }
  result_ = result;
  if (IsSheet()) window_->Show(false);
  window_->QuitModalLoop();
  OnClose();
  // The base OnClose has already destroyed the window, so this call returns false. It matters only
  // when an override of OnClose keeps the window.
  Destroy();
  return true;
}

bool DialogWindow::Destroy() {
  if (!window_) return false;
  if (attachedToPane_) {
    // The pane's handler and refcon are cleared; the window holding the pane is left undisposed.
    if (pane_) {
      pane_->Target().RemoveHandler(handlerId_);
      pane_->SetRefCon(nullptr);
    }
    attachedToPane_ = false;
  } else {
    window_->Target().RemoveHandler(handlerId_);
    // User data is cleared only while it still points to this object.
    if (window_->UserData() == this) window_->SetUserData(nullptr);
    window_->Dispose();
  }
  handlerId_ = 0;
  pane_.reset();
  lastHit_.reset();
  window_.reset();
  return true;
}

bool DialogWindow::AttachControl(uint32_t signature, DialogControl& control) {
  // The control is bound with this window's dialog number as its number.
  return control.Attach(signature, window_.get(), number_);
}

bool DialogWindow::Show(bool show) { return window_ && window_->Show(show); }
bool DialogWindow::IsVisible() const { return window_ && window_->IsVisible(); }
bool DialogWindow::Activate(bool activate) { return window_ && window_->Activate(activate); }
bool DialogWindow::BringToFront() { return window_ && window_->BringToFront(); }

bool DialogWindow::GetContentBounds(UiRect* bounds) const {
  if (!window_ || bounds == nullptr) return false;
  *bounds = window_->ContentBounds();
  return true;
}

bool DialogWindow::GetPosition(int* x, int* y) const {
  if (!window_) return false;
  // The position is the top-left of the content area, not of the frame.
  const UiRect r = window_->ContentBounds();
  if (x != nullptr) *x = r.left;
  if (y != nullptr) *y = r.top;
  return true;
}

bool DialogWindow::MoveTo(int x, int y) { return window_ && window_->MoveTo(x, y); }
// The parent is ignored; the window is centred on the primary screen.
bool DialogWindow::CenterOnMainScreen(WindowRef) { return window_ && window_->CenterOnPrimaryScreen(); }

bool DialogWindow::GetSize(int* width, int* height) const {
  if (!window_) return false;
  const UiRect r = window_->ContentBounds();
  if (width != nullptr) *width = r.Width();
  if (height != nullptr) *height = r.Height();
  return true;
}

bool DialogWindow::SetSize(int width, int height) { return window_ && window_->Resize(width, height); }
bool DialogWindow::SetTitle(const WideString& title) { return window_ && window_->SetTitle(title); }
bool DialogWindow::SetModifiedMark(bool modified) { return window_ && window_->SetModified(modified); }
bool DialogWindow::HasModifiedMark() const { return window_ && window_->IsModified(); }

WaitCursor::WaitCursor() { host::ui::SetWatchCursor(); }
// The arrow cursor is restored no matter which cursor showed before.
WaitCursor::~WaitCursor() { host::ui::SetArrowCursor(); }
bool SetWatchCursor() { return host::ui::SetWatchCursor(); }
bool SetArrowCursor() { return host::ui::SetArrowCursor(); }
