// Holds the user's input away from the program's windows while an operation runs that the user
// may only stop (a build): from the moment it is made, whichever window has the focus, no
// window takes a click, a wheel turn, a drop or a key, and each key pressed in one of them goes
// to the hold's owner instead. The windows it lets through (the operation's own window, once
// made) take their input as usual.
//
// A modal window holds the others only once it is shown, and its keys reach it only once the
// window manager has given it the focus: a key pressed before then goes to the window that had
// the focus, which the modal window blocks, and is lost. A window the hold lets through is not
// made modal (Window::RunModalLoop): the hold keeps the other windows from the user instead.
// Between two windows the focus may pass through the window manager and no window of the
// program has it: from its start until a window it lets through has the focus, the hold takes
// the keyboard (a grab on one of the program's windows shown), so a key pressed meanwhile
// reaches the hold wherever the focus stands.
#pragma once

#include <functional>
#include <memory>

#include "host/ui/Event.h"

namespace host::ui {

class Window;

class InputHold {
 public:
  // `onKey` gets each key pressed in a held window (a keyboard Event of kind kKeyDown or
  // kKeyRepeat, with its character and modifiers, and as its command the command of the menu
  // bar's item whose key it is, 0 for none). Holds nest: a window takes its input only when
  // every hold in force lets it through.
  explicit InputHold(std::function<void(Event& key)> onKey);
  ~InputHold();
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

  // The window, and the windows it opens, take their input as usual.
  void LetThrough(Window& window);
  // Whether there are holds in force and all of them let this window through.
  static bool LetsThrough(const Window& window);
  // Whether a hold is in force.
  static bool InForce();
  // The user's go-ahead to what a hold will be made for: takes the keyboard for the window (one
  // shown), and keeps every key pressed in any window of the program, which takes no input
  // meanwhile, until control is back in the event loop, or, when a hold is made before then,
  // until that hold ends; the hold gets the keys kept, as the event loop runs next. So a key
  // pressed while the windows the user answered close and the focus passes through the window
  // manager reaches the hold that follows, as neither they nor the window manager can lose it.
  static void KeepKeysFor(Window& window);

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
};

}  // namespace host::ui
