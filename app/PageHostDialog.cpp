/*
 * Hosts a text effect's property panel in a modal window. Run creates the window, builds the
 * effect's panel, loads the message into it and centres it over the parent, then blocks in a modal
 * loop. The Close command, Escape and the close box all go through Close, which ends the loop only
 * after Store succeeds, so a refused value keeps the window open. When the loop ends, the panel,
 * the pointers and the callback are cleared and the window is destroyed, so Run can open it again.
 */
#include "app/PageHostDialog.h"

#include "app/Signatures.h"
#include "host/ui/Event.h"
#include "host/ui/Window.h"
#include "preloader/Messages.h"
#include "preloader/TextEffect.h"
#include "ui/MessageBox.h"

namespace {

// The number of the error text shown for a refused value, filled with the effect speed bounds
// divided by 1000.
constexpr int kSpeedText = 188;
// The Escape key's character code, which OnKeyDown compares against.
constexpr char32_t kEscape = 27;

}  // namespace

PageHostDialog::~PageHostDialog() {
  if (panel_ != nullptr) panel_->DestroyPanel();
  panel_.reset();
  Destroy();
}

void PageHostDialog::Run(const NibReference& nib, WindowRef parent, TextEffect& effect, LoadMessage& message,
                         std::function<bool()> store) {
  // While the window exists, a second Run does nothing.
  if (GetWindowRef() != nullptr) return;
  // If creation fails, nothing is kept: no effect, message or callback is set.
  if (!CreateModeless(nib, L"IDD_FX_PROPERTIES", parent, kDialogNumber)) {
    Destroy();
    return;
  }
  closed_ = false;
  effect_ = &effect;
  message_ = &message;
  store_ = std::move(store);
  panel_ = MakeEffectPanel(effect);
  panel_->CreatePanel(*this, nullptr, kPanelRect);
  panel_->LoadPanel(*message_);
  if (parent != nullptr) {
    // Over the middle of the parent, a third of the way down.
    const UiRect p = parent->ContentBounds();
    int width = 0, height = 0;
    GetSize(&width, &height);
    MoveTo(p.left + (p.Width() - width) / 2, p.top + (p.Height() - height) / 3);
  }
  // The local copy keeps the window object alive through the loop even if window_ is released
  // meanwhile.
  std::shared_ptr<host::ui::Window> running = window_;
  modal_ = true;
  running->RunModalLoop();  // shows the window, modal from the start
  modal_ = false;
  // Ended by a quit: what the panel shows is kept as far as the message takes it.
  if (!closed_ && running->Alive() && effect_ != nullptr && store_) (void)store_();
  if (panel_ != nullptr) panel_->DestroyPanel();
  panel_.reset();
  effect_ = nullptr;
  message_ = nullptr;
  store_ = nullptr;
  if (window_) window_->Show(false);
  Destroy();
}

bool PageHostDialog::ApplyPanel() {
  return effect_ == nullptr || message_ == nullptr || panel_ == nullptr || panel_->ApplyPanel(*message_);
}

bool PageHostDialog::Store() {
  if (effect_ == nullptr || message_ == nullptr) return true;
  // The owner's callback is preferred, so the change becomes its undo step; without one, the
  // panel's values go straight into the message.
  if (store_ ? store_() : ApplyPanel()) return true;
  ui::ShowErrorBoxById(GetWindowRef(), ui::kRefusedHeading, kSpeedText,
                       {LoadMessage::GetEffectSpeedMin() / 1000.0, LoadMessage::GetEffectSpeedMax() / 1000.0});
  if (panel_ != nullptr) panel_->LoadPanel(*message_);
  return false;
}

void PageHostDialog::Close() {
  // A refused value leaves the loop running.
  if (!Store()) return;
  closed_ = true;
  if (window_) window_->QuitModalLoop();
}

bool PageHostDialog::OnCommand(uint32_t command, UiEvent&) {
  if (command != page_host_dialog::kClose) return false;
  Close();
  return true;
}

bool PageHostDialog::OnClose() {
  Close();
  return true;
}

bool PageHostDialog::OnKeyDown(UiEvent& event) {
  if (event.character != kEscape) return false;
  Close();
  return true;
}

bool PageHostDialog::OnControlChange(ControlRef hit, ControlRef) {
  // This acts only for a null hit and only while an effect is hosted; a refusal still counts as
  // handled.
  if (hit != nullptr || effect_ == nullptr) return false;
  Store();
  return true;
}
