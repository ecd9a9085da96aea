// The window base: dispatch of events to the virtual operations, modal loops, pages bound to
// panes, and the life of windows and of the wrappers bound to them.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "host/ui/Application.h"
#include "ui/Buttons.h"
#include "ui/DialogControl.h"
#include "ui/DialogWindow.h"

using host::ui::Event;
using host::ui::FourCC;
using host::ui::kEventNotHandled;
using uitest::TestNib;
using uitest::WidgetOf;

namespace {

// Unpacks a four-character code, most significant byte first; e.g. FourCC("ok  ") gives "ok  "
// with both trailing spaces, which is why the expected log entries keep them.
std::string Code(uint32_t c) { return std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)}; }

// A null control logs as "none", which is what the first control change of a window reports as its
// previous control.
std::string Sig(ControlRef c) { return c == nullptr ? "none" : Code(c->Signature()); }

// Writes every virtual call into a log; answers "handled" for the operations named in
// `handles`.
class RecordingWindow : public DialogWindow {
 public:
  // Tests compare the whole vector, so both the order and the count of calls matter.
  std::vector<std::string> log;
  std::vector<std::string> handles;
  // When set, this decides the result of OnCommand instead of `handles`; the modal tests use it to
  // call EndDialog from inside the button's own handler.
  std::function<bool(uint32_t)> onCommand;
  // Mouse calls are logged only when this is set, but they answer from `handles` either way.
  bool logMouse = false;

  bool Handles(const std::string& what) const {
    for (const std::string& h : handles) {
      if (h == what) return true;
    }
    return false;
  }
  bool OnInitDialog() override {
    log.push_back("init");
    return true;
  }
  bool OnCommand(uint32_t command, Event&) override {
    log.push_back("command " + Code(command));
    if (onCommand) return onCommand(command);
    return Handles("command");
  }
  bool OnControlChange(ControlRef hit, ControlRef previous) override {
    log.push_back("change " + Sig(hit) + " from " + Sig(previous));
    return false;
  }
  bool OnClose() override {
    log.push_back("close");
    // The base OnClose still runs, so the default close handling applies; the dispatch table shows
    // a close counted as handled with nothing in `handles`.
    return DialogWindow::OnClose();
  }
  // Paint calls are not logged, so however often painting happens, the logs stay the same.
  bool OnPaint() override { return Handles("paint"); }
  bool OnSize(int w, int h) override {
    log.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    return Handles("size");
  }
  bool OnMove(int x, int y) override {
    log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    return Handles("move");
  }
  bool OnSizing(UiRect*, int) override {
    log.push_back("sizing");
    return false;
  }
  bool OnLButtonDown(int x, int y, uint32_t) override {
    if (logMouse) log.push_back("ldown " + std::to_string(x) + "," + std::to_string(y));
    return Handles("mouse");
  }
  bool OnRButtonDown(int x, int y, uint32_t) override {
    if (logMouse) log.push_back("rdown " + std::to_string(x) + "," + std::to_string(y));
    return Handles("mouse");
  }
  bool OnLButtonUp(int, int, uint32_t) override {
    if (logMouse) log.push_back("lup");
    return Handles("mouse");
  }
  bool OnRButtonUp(int, int, uint32_t) override {
    if (logMouse) log.push_back("rup");
    return Handles("mouse");
  }
  bool OnKeyDown(Event& e) override {
    log.push_back("keydown " + std::to_string(int(e.character)));
    return Handles("key");
  }
  bool OnKeyUp(Event&) override {
    log.push_back("keyup");
    return false;
  }
  bool OnOtherEvent(uint32_t cls, uint32_t, Event&) override {
    log.push_back("other " + Code(cls));
    return Handles("other");
  }
  // `p` is dereferenced. The drop test shows that every file gets a point: the first gets the drop
  // point and the others get (32767,32767).
  void OnDropFile(const WideString& path, const UiPoint* p) override {
    log.push_back("drop " + WideToUtf8(path) + " at " + std::to_string(p->x) + "," + std::to_string(p->y));
  }
};

// Loads the toolkit test window modeless and shown.
void OpenTestWindow(RecordingWindow& w) {
  // Id 7 is the one the tests later pass to FindControl and WidgetOf for this window's controls.
  ASSERT_TRUE(w.CreateModeless(TestNib(), L"IDD_TOOLKIT_TEST", nullptr, 7)) << TestNib().LastError();
  w.Show(true);
  // Clearing after Show drops the init call and any show-time calls, so each test sees only the
  // events it causes.
  w.log.clear();
}

// Only the class and kind are set; every other field keeps its default.
Event Make(uint32_t cls, uint32_t kind) {
  Event e;
  e.eventClass = cls;
  e.kind = kind;
  return e;
}

TEST(DialogWindowDispatch, EventsReachTheirOperationsWithTheRightStatus) {
  using namespace host::ui;
  struct Case {
    const char* name;
    Event event;
    std::vector<std::string> handles;
    int status;
    std::vector<std::string> log;
  };
  // A handled command is expected to return 1, while other handled events return 0 and unhandled
  // ones kEventNotHandled.
  Event cmd = Make(kClassCommand, kCommandProcess);
  cmd.command = FourCC("new ");
  Event ctrlClick = Make(kClassMouse, kMouseDown);
  ctrlClick.x = 5;
  ctrlClick.y = 6;
  // A left-button down with kControlKey is expected to reach OnRButtonDown, logged as "rdown 5,6".
  ctrlClick.modifiers = kControlKey;
  Event rightUp = Make(kClassMouse, kMouseUp);
  rightUp.button = 2;
  Event otherButton = Make(kClassMouse, kMouseDown);
  // Button 3 reaches neither button operation, so nothing is logged and the event stays unhandled
  // even though "mouse" is handled.
  otherButton.button = 3;
  Event moved = Make(kClassWindow, kWindowBoundsChanged);
  // The origin moves from 10,10 to 30,40 while the size stays 100x50, so only OnMove runs, with
  // the new origin.
  moved.previousBounds = {10, 10, 110, 60};
  moved.currentBounds = {30, 40, 130, 90};
  Event resized = moved;
  // Width 150-30=120 and height 100-40=60. The origin changed too, yet only "size 120x60" is
  // expected, so a size change wins over a move.
  resized.currentBounds = {30, 40, 150, 100};
  Event key = Make(kClassKeyboard, kKeyDown);
  key.character = 'a';
  // A kClassFont event never reaches OnOtherEvent even with "other" handled, while a kClassText
  // event does. A window-class kind the dispatcher does not know (1004) produces no call.
  const std::vector<Case> cases = {
      {"command handled", cmd, {"command"}, 1, {"command new "}},
      {"command not handled", cmd, {}, kEventNotHandled, {"command new "}},
      {"control-click is a right click", ctrlClick, {"mouse"}, 0, {"rdown 5,6"}},
      {"right button up", rightUp, {}, kEventNotHandled, {"rup"}},
      {"third button", otherButton, {"mouse"}, kEventNotHandled, {}},
      {"origin change is a move", moved, {"move"}, 0, {"move 30,40"}},
      {"size change is a size, origin too", resized, {}, kEventNotHandled, {"size 120x60"}},
      {"bounds changing", Make(kClassWindow, kWindowBoundsChanging), {}, kEventNotHandled, {"sizing"}},
      {"close", Make(kClassWindow, kWindowClose), {}, 0, {"close"}},
      {"key down", key, {"key"}, 0, {"keydown 97"}},
      {"key up", Make(kClassKeyboard, kKeyUp), {}, kEventNotHandled, {"keyup"}},
      {"font events pass", Make(kClassFont, 2), {"other"}, kEventNotHandled, {}},
      {"text events go to OnOtherEvent", Make(kClassText, 1), {"other"}, 0, {"other text"}},
      {"unknown window kind", Make(kClassWindow, 1004), {}, kEventNotHandled, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh window that is never created, so Dispatch is exercised without any
    // window behind it.
    RecordingWindow w;
    w.logMouse = true;
    w.handles = c.handles;
    Event e = c.event;
    EXPECT_EQ(w.Dispatch(e), c.status) << c.name;
    EXPECT_EQ(w.log, c.log) << c.name;
  }
}

// A control hit calls OnCommand with the control's signature, and then OnControlChange only when
// the hit control differs from the previous one; the change is reported even when the command goes
// unhandled.
TEST(DialogWindowDispatch, ControlHitsReportChangesOfTheHitControl) {
  RecordingWindow w;
  OpenTestWindow(w);
  // The raw pointers stay usable only while the window holding the controls is alive.
  ControlRef ok = w.GetWindowRef()->FindControl(FourCC("ok  "), 7).get();
  ControlRef check = w.GetWindowRef()->FindControl(FourCC("chk1"), 7).get();
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(check, nullptr);
  Event hit = Make(host::ui::kClassControl, host::ui::kControlHit);
  hit.control = ok;
  w.handles = {"command"};
  EXPECT_EQ(w.Dispatch(hit), 0);
  EXPECT_EQ(w.Dispatch(hit), 0);  // the same control again: no change
  w.handles = {};
  hit.control = check;
  EXPECT_EQ(w.Dispatch(hit), kEventNotHandled);  // not handled, yet the change is reported
  EXPECT_EQ(w.log, (std::vector<std::string>{"command ok  ", "change ok   from none", "command ok  ", "command chk1",
                                             "change chk1 from ok  "}));
}

TEST(DialogWindowDispatch, EventTypesOfSheetsAndOtherWindows) {
  DialogWindow sheet;
  ASSERT_TRUE(sheet.CreateNew(0, 0, 200, 100, DialogWindow::kSheet, nullptr));
  // A sheet registers 1 event type and a plain window 16.
  EXPECT_EQ(sheet.GetEventTypes().size(), 1u);
  DialogWindow doc;
  ASSERT_TRUE(doc.CreateNew(0, 0, 200, 100, 0, nullptr));
  EXPECT_EQ(doc.GetEventTypes().size(), 16u);
}

// Which target handles a click on a button inside a pane: each row lets one of them (or
// none) answer and lists who saw the event.
TEST(DialogWindowDispatch, ClicksTravelFromControlThroughPaneAndWindowToTheApplication) {
  using namespace host::ui;
  struct Case {
    std::string handler;
    std::vector<std::string> seen;
  };
  // A handler returning 0 stops the event from travelling further. When nobody handles it, all
  // four levels see the click in order from control to application.
  const std::vector<Case> cases = {
      {"control", {"control"}},
      {"pane", {"control", "pane"}},
      {"window", {"control", "pane", "window"}},
      {"application", {"control", "pane", "window", "application"}},
      {"nobody", {"control", "pane", "window", "application"}},
  };
  for (const Case& c : cases) {
    std::shared_ptr<Window> w = TestNib().CreateWindow(L"IDD_TOOLKIT_TEST");
    ASSERT_TRUE(w);
    w->Show(true);
    std::vector<std::string> seen;
    auto recorder = [&](const std::string& name) {
      // `name` is captured by value because it is the parameter of the outer lambda, while `seen`
      // and `c` outlive the click. Every level checks that the event still names pb10.
      return [&seen, &c, name](Event& e) {
        EXPECT_EQ(e.control != nullptr ? e.control->Signature() : 0u, FourCC("pb10"));
        seen.push_back(name);
        return c.handler == name ? 0 : kEventNotHandled;
      };
    };
    const std::vector<EventType> hits = {{kClassControl, kControlHit}};
    w->FindControl(FourCC("pb10"), 1000)->Target().InstallHandler(hits, recorder("control"));
    // Found by signature 0 and id 1000, and logged as the pane; it must see the hit after the
    // control and before the window.
    w->FindControl(0, 1000)->Target().InstallHandler(hits, recorder("pane"));
    w->Target().InstallHandler(hits, recorder("window"));
    // The handle returned here is needed to remove the handler, because the application target
    // outlives every window.
    const int app = ApplicationTarget().InstallHandler(hits, recorder("application"));
    QTest::mouseClick(WidgetOf(w.get(), "pb10", 1000), Qt::LeftButton);
    // Removed right after the click so that later cases and tests do not receive the event.
    ApplicationTarget().RemoveHandler(app);
    EXPECT_EQ(seen, c.seen) << c.handler;
    w->Dispose();
  }
  // Flush lets the disposals of the windows finish before the next test.
  uitest::Flush();
}

TEST(DialogWindowDispatch, AnUnhandledCloseDisposesTheWindow) {
  std::shared_ptr<host::ui::Window> w = TestNib().CreateWindow(L"IDD_SMALL");
  ASSERT_TRUE(w);
  w->Show(true);
  // The close goes through Qt with no handler installed, and the window is expected to be dead as
  // soon as close returns.
  w->Widget()->close();
  EXPECT_FALSE(w->Alive());
}

TEST(DialogWindowDispatch, RealMouseAndKeyEventsReachTheWindow) {
  RecordingWindow w;
  w.logMouse = true;
  OpenTestWindow(w);
  QWidget* label = WidgetOf(w.GetWindowRef(), "stx1", 7);
  // The press at the label's 3,4 is expected to be logged as 23,150, so the coordinates are not
  // the label's own.
  QTest::mousePress(label, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
  // A left press with Meta is expected as a right press, matching the control-click case of the
  // dispatch table.
  QTest::mousePress(label, Qt::LeftButton, Qt::MetaModifier, QPoint(3, 4));
  QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
  // One keyClick gives a keydown with 98 ('b') followed by a keyup.
  QTest::keyClick(WidgetOf(w.GetWindowRef(), "edt1", 7), Qt::Key_B);
  EXPECT_EQ(w.log, (std::vector<std::string>{"rdown 23,150", "rdown 23,150", "ldown 23,150", "keydown 98", "keyup"}));
}

TEST(DialogWindowDispatch, MovingAndResizingGiveOneCallEach) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateNew(40, 50, 200, 120, DialogWindow::kResizable | DialogWindow::kShowAtOnce, nullptr));
  // Flushing before clearing keeps the calls made while creating and showing the window out of the
  // log.
  uitest::Flush();
  w.log.clear();
  w.MoveTo(60, 70);
  uitest::Flush();
  w.SetSize(220, 130);
  uitest::Flush();
  // With no flush in between, the move and the resize are expected as a single "sizing" and "size
  // 230x140" with no move call, like the dispatch case where the size wins.
  w.MoveTo(80, 90);
  w.SetSize(230, 140);
  uitest::Flush();
  EXPECT_EQ(w.log, (std::vector<std::string>{"move 60,70", "sizing", "size 220x130", "sizing", "size 230x140"}));
}

TEST(DialogWindowDrop, FilesArriveSortedByNameAndOnlyTheFirstHasThePoint) {
  RecordingWindow w;
  // Sorting is by file name, not by full path: /tmp/b/zeta, /tmp/a/alpha and /tmp/c/mid arrive as
  // alpha, mid, zeta, although by path zeta would come second.
  EXPECT_EQ(w.OnDragReceive({L"/tmp/b/zeta.swf", L"/tmp/a/alpha.swf", L"/tmp/c/mid.swf"}, UiPoint{12, 34}), 0);
  EXPECT_EQ(w.log, (std::vector<std::string>{"drop /tmp/a/alpha.swf at 12,34", "drop /tmp/c/mid.swf at 32767,32767",
                                             "drop /tmp/b/zeta.swf at 32767,32767"}));
}

TEST(DialogWindowModal, UnknownWindowNameGivesMinusOneAndNoCalls) {
  RecordingWindow w;
  // A name the nib does not hold, or one given with a relative path, gives -1 without calling
  // OnInitDialog and leaves no window behind.
  EXPECT_EQ(w.DoModal(TestNib(), L"IDD_NO_SUCH_WINDOW", nullptr, 7), -1);
  EXPECT_EQ(w.DoModal(TestNib(), L"../ui/IDD_SMALL", nullptr, 7), -1);
  EXPECT_TRUE(w.log.empty());
  EXPECT_EQ(w.GetWindowRef(), nullptr);
}

// A dialog ended from the handler of its own button: the result comes back, the window is
// gone afterwards and nothing touches freed widgets.
TEST(DialogWindowModal, AButtonEndsTheDialogWithItsResult) {
  RecordingWindow w;
  // EndDialog's bool becomes the command's handled status.
  w.onCommand = [&w](uint32_t command) { return w.EndDialog(int(command)); };
  std::weak_ptr<host::ui::Window> window;
  // The lambda runs later from the event loop, which by then is the modal loop started by DoModal;
  // only then do GetWindowRef and the ok widget exist.
  uitest::Soon([&] {
    // A weak reference lets the test check that the window object itself is freed and not just
    // detached.
    window = w.GetWindowRef()->weak_from_this();
    EXPECT_TRUE(w.IsModalRunning());
    QTest::mouseClick(WidgetOf(w.GetWindowRef(), "ok  ", 9), Qt::LeftButton);
  });
  EXPECT_EQ(w.DoModal(TestNib(), L"IDD_SMALL", nullptr, 9), int(FourCC("ok  ")));
  EXPECT_FALSE(w.IsModalRunning());
  // The window reference is cleared once DoModal returns, but the object is only expected to be
  // gone after Flush processes the pending deletion.
  EXPECT_EQ(w.GetWindowRef(), nullptr);
  uitest::Flush();
  EXPECT_TRUE(window.expired());
  // Ending the dialog also passes through OnClose, after the command that ended it.
  EXPECT_EQ(w.log, (std::vector<std::string>{"init", "command ok  ", "close"}));
  // The object can open its window again.
  uitest::Soon([&] { QTest::mouseClick(WidgetOf(w.GetWindowRef(), "not!", 9), Qt::LeftButton); });
  // The same RecordingWindow opens the dialog a second time and gets the other button's code.
  EXPECT_EQ(w.DoModal(TestNib(), L"IDD_SMALL", nullptr, 9), int(FourCC("not!")));
}

// A dialog opens centred over its parent's window, wherever that stands on the screen, never
// at the screen's corner; one without a parent opens centred on the screen.
TEST(DialogWindowModal, ADialogOpensOverItsParentAndOnTheScreen) {
  // The available geometry leaves out areas the desktop reserves, so "on the screen" means inside
  // this rectangle.
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  RecordingWindow parent;
  ASSERT_TRUE(parent.CreateModeless(TestNib(), L"IDD_SMALL", nullptr, 9));
  QWidget* top = parent.GetWindowRef()->Widget();
  // The second case puts the parent 4,4 from the free area's corner; the third hides the parent
  // and passes no parent, so the dialog must centre on the free area instead.
  struct Case {
    QPoint parentAt;
    bool withParent;
  } const cases[] = {{free.topLeft() + QPoint(free.width() / 3, free.height() / 3), true},
                     {free.topLeft() + QPoint(4, 4), true},
                     {free.topLeft(), false}};
  for (const Case& c : cases) {
    top->move(c.parentAt);
    top->setVisible(c.withParent);
    RecordingWindow dialog;
    dialog.onCommand = [&](uint32_t command) { return dialog.EndDialog(int(command)); };
    QRect shown;
    uitest::Soon([&] {
      shown = dialog.GetWindowRef()->Widget()->frameGeometry();
      QTest::mouseClick(WidgetOf(dialog.GetWindowRef(), "ok  ", 9), Qt::LeftButton);
    });
    // The result is ignored because only the position captured in the callback is checked.
    dialog.DoModal(TestNib(), L"IDD_SMALL", c.withParent ? parent.GetWindowRef() : nullptr, 9);
    SCOPED_TRACE(std::to_string(c.parentAt.x()) + "," + std::to_string(c.parentAt.y()));
    EXPECT_TRUE(free.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    const QRect over = c.withParent ? top->frameGeometry() : free;
    // Centring is checked only when the target lies wholly in the free area, and within 1 pixel to
    // allow for integer halving; the dialog must be contained in the free area in every case.
    if (free.contains(over)) {
      EXPECT_LE(std::abs(shown.center().x() - over.center().x()), 1);
      EXPECT_LE(std::abs(shown.center().y() - over.center().y()), 1);
    }
  }
  // The parent outlives all three dialogs, which were opened over its window.
  parent.Destroy();
}

// In a modal dialog Return and Enter press the default button and Escape the cancel button,
// wherever the focus is; a window that is not modal leaves the keys alone.
TEST(DialogWindowModal, ReturnAndEscapePressTheDefaultAndTheCancelButton) {
  // Each case sends the key to the button whose result it should not give: Return and Enter go to
  // the cancel button with the focus on it, and Escape goes to the ok button.
  const struct {
    Qt::Key key;
    int result;
  } cases[] = {{Qt::Key_Return, int(FourCC("ok  "))},
               {Qt::Key_Enter, int(FourCC("ok  "))},
               {Qt::Key_Escape, int(FourCC("not!"))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    RecordingWindow w;
    w.onCommand = [&w](uint32_t command) { return w.EndDialog(int(command)); };
    uitest::Soon([&] {
      QWidget* root = w.GetWindowRef()->Widget();
      // The root is made active so the key events reach the dialog and not some other window.
      QApplication::setActiveWindow(root);
      QWidget* cancel = WidgetOf(w.GetWindowRef(), "not!", 9);
      cancel->setFocus();
      QTest::keyClick(c.key == Qt::Key_Escape ? WidgetOf(w.GetWindowRef(), "ok  ", 9) : cancel, c.key);
      // Whatever happened, the loop ends.
      if (w.GetWindowRef() != nullptr) w.EndDialog(-7);
    });
    // If the key did nothing, the fallback EndDialog(-7) makes this comparison fail instead of
    // hanging the loop.
    EXPECT_EQ(w.DoModal(TestNib(), L"IDD_SMALL", nullptr, 9), c.result);
  }
  RecordingWindow modeless;
  modeless.onCommand = [](uint32_t) { return true; };
  ASSERT_TRUE(modeless.CreateModeless(TestNib(), L"IDD_SMALL", nullptr, 9));
  modeless.Show(true);
  QTest::keyClick(WidgetOf(modeless.GetWindowRef(), "not!", 9), Qt::Key_Escape);
  QTest::keyClick(WidgetOf(modeless.GetWindowRef(), "not!", 9), Qt::Key_Return);
  // onCommand would accept any command, so a count of zero shows that neither key turned into a
  // button press in a window that is not modal.
  EXPECT_EQ(std::count(modeless.log.begin(), modeless.log.end(), "command ok  "), 0);
  EXPECT_EQ(std::count(modeless.log.begin(), modeless.log.end(), "command not!"), 0);
}

TEST(DialogWindowModal, ModalLoopsNestAndEndInOrder) {
  RecordingWindow outer, inner;
  int innerResult = 0;
  // The inner dialog's loop runs from inside the outer dialog's command handler, so the two loops
  // are nested.
  inner.onCommand = [&](uint32_t c) { return inner.EndDialog(int(c)); };
  outer.onCommand = [&](uint32_t c) {
    if (c != FourCC("ok  ")) return false;
    uitest::Soon([&] { QTest::mouseClick(WidgetOf(inner.GetWindowRef(), "not!", 9), Qt::LeftButton); });
    innerResult = inner.DoModal(TestNib(), L"IDD_SMALL", outer.GetWindowRef(), 9);
    // The outer loop still counts as running after the inner one has ended, and only then does
    // EndDialog(42) end it.
    EXPECT_TRUE(outer.IsModalRunning());
    return outer.EndDialog(42);
  };
  // The watchdog counter is process-wide, so the test compares it before and after instead of with
  // zero.
  const int before = host::ui::ModalLoopsEndedByWatchdog();
  uitest::Soon([&] { QTest::mouseClick(WidgetOf(outer.GetWindowRef(), "ok  ", 9), Qt::LeftButton); });
  EXPECT_EQ(outer.DoModal(TestNib(), L"IDD_SMALL", nullptr, 9), 42);
  EXPECT_EQ(innerResult, int(FourCC("not!")));
  EXPECT_EQ(host::ui::ModalLoopsEndedByWatchdog(), before);
}

TEST(DialogWindowModal, TheWatchdogEndsALoopNobodyEnds) {
  const int saved = host::ui::ModalLoopWatchdogMs();
  // With a 150 ms watchdog and nothing calling EndDialog, the loop ends by timeout with -1 and the
  // counter rises by one. The saved value is restored so later tests keep the earlier limit.
  host::ui::SetModalLoopWatchdog(150);
  const int before = host::ui::ModalLoopsEndedByWatchdog();
  RecordingWindow w;
  EXPECT_EQ(w.DoModal(TestNib(), L"IDD_SMALL", nullptr, 9), -1);
  EXPECT_EQ(host::ui::ModalLoopsEndedByWatchdog(), before + 1);
  host::ui::SetModalLoopWatchdog(saved);
}

TEST(DialogWindowModal, EndDialogWithoutAWindowFails) {
  DialogWindow w;
  EXPECT_FALSE(w.EndDialog(5));
  EXPECT_EQ(w.GetResult(), -1);
  EXPECT_FALSE(w.Destroy());
}

TEST(DialogWindowModal, RunModalOfAWindowMadeInCode) {
  RecordingWindow w;
  ASSERT_TRUE(w.CreateNew(10, 10, 200, 100, DialogWindow::kMovableModal, nullptr));
  uitest::Soon([&] { w.EndDialog(3); });
  EXPECT_EQ(w.RunModal(), 3);
  EXPECT_EQ(w.GetWindowRef(), nullptr);
}

// Counts the showings and hidings of the program's top-level windows.
class ShowLog : public QObject {
 public:
  // Filtering on qApp sees the events of every object. The destructor removes the filter so it
  // never outlives the log.
  ShowLog() { qApp->installEventFilter(this); }
  ~ShowLog() override { qApp->removeEventFilter(this); }
  int Count(QWidget* w, QEvent::Type type) const {
    return int(std::count(events_.begin(), events_.end(), std::make_pair(static_cast<QObject*>(w), type)));
  }
  // Returning false lets every event go on. Only Show and Hide of top-level widgets are kept.
  bool eventFilter(QObject* o, QEvent* e) override {
    if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && o->isWidgetType() &&
        static_cast<QWidget*>(o)->isWindow()) {
      events_.emplace_back(o, e->type());
    }
    return false;
  }

 private:
  // The object pointers are only compared in Count, never dereferenced.
  std::vector<std::pair<QObject*, QEvent::Type>> events_;
};

// A modal dialog is shown once, already modal: it is never hidden and shown again on its way
// into the loop (a window manager can lose such a window and leave it unmapped), and it blocks
// the other windows while it runs.
TEST(DialogWindowModal, AModalDialogIsShownOnceAndModalFromTheStart) {
  RecordingWindow parent;
  ASSERT_TRUE(parent.CreateModeless(TestNib(), L"IDD_SMALL", nullptr, 9));
  parent.Show(true);
  // Both ways of making a modal window are checked: loaded from the nib with DoModal, and built
  // with CreateNew and run with RunModal.
  for (const bool inCode : {false, true}) {
    SCOPED_TRACE(inCode ? "made in code" : "from the interface files");
    ShowLog shows;
    RecordingWindow w;
    int showings = -1, hidings = -1;
    bool modalWhileShown = false;
    uitest::Soon(
        [&] {
          QWidget* root = w.GetWindowRef()->Widget();
          showings = shows.Count(root, QEvent::Show);
          hidings = shows.Count(root, QEvent::Hide);
          // This is true only if, at the moment the callback runs, the root is visible and is
          // already Qt's active modal widget.
          modalWhileShown = root->isVisible() && QApplication::activeModalWidget() == root;
          w.EndDialog(5);
        },
        50);
    if (inCode) {
      ASSERT_TRUE(w.CreateNew(10, 10, 200, 100, DialogWindow::kMovableModal, parent.GetWindowRef()));
      EXPECT_EQ(w.RunModal(), 5);
    } else {
      EXPECT_EQ(w.DoModal(TestNib(), L"IDD_SMALL", parent.GetWindowRef(), 9), 5);
    }
    EXPECT_EQ(showings, 1);
    EXPECT_EQ(hidings, 0);
    EXPECT_TRUE(modalWhileShown);
  }
  parent.Destroy();
  uitest::Flush();
}

// However its loop ends (here quit while its window is still shown, as a page's dialog that
// stores its values on the way out does), a modal window blocks nothing afterwards: the other
// windows take clicks again.
TEST(DialogWindowModal, AfterAModalLoopTheOtherWindowsTakeClicksAgain) {
  RecordingWindow main;
  // Accepting every command lets the click at the end of each round be counted in the log.
  main.onCommand = [](uint32_t) { return true; };
  ASSERT_TRUE(main.CreateModeless(TestNib(), L"IDD_SMALL", nullptr, 9));
  main.Show(true);
  for (const bool hiddenFirst : {false, true}) {
    SCOPED_TRACE(hiddenFirst ? "hidden, then quit" : "quit while shown");
    RecordingWindow dialog;
    // The dialog is created modeless; RunModalLoop below is what makes it block the other windows.
    ASSERT_TRUE(dialog.CreateModeless(TestNib(), L"IDD_SMALL", main.GetWindowRef(), 9));
    // A strong reference keeps the Window object usable in the callback and after the loop,
    // independent of the wrapper.
    std::shared_ptr<host::ui::Window> window = dialog.GetWindowRef()->shared_from_this();
    bool blockedWhileRunning = false;
    uitest::Soon([&] {
      blockedWhileRunning = QApplication::activeModalWidget() == window->Widget();
      if (hiddenFirst) window->Show(false);
      // In one round the loop is quit while the window is still shown, in the other after hiding
      // it; both must leave no modal widget behind.
      window->QuitModalLoop();
    });
    window->RunModalLoop();
    dialog.Destroy();
    uitest::Flush();
    EXPECT_TRUE(blockedWhileRunning);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    main.log.clear();
    QTest::mouseClick(WidgetOf(main.GetWindowRef(), "ok  ", 9), Qt::LeftButton);
    // Exactly one logged command shows that main's button takes the click again once the loop is
    // over.
    EXPECT_EQ(std::count(main.log.begin(), main.log.end(), "command ok  "), 1);
  }
  main.Destroy();
  uitest::Flush();
}

// A modal loop never waits on a window nobody can see: one hidden without its loop ending ends
// the loop (the watchdog of the tests is not what ends it).
TEST(DialogWindowModal, ALoopWhoseWindowWasHiddenEnds) {
  const int saved = host::ui::ModalLoopWatchdogMs();
  // A 60-second watchdog cannot end the loop within the test, and the unchanged counter below
  // confirms that hiding the window is what ended it.
  host::ui::SetModalLoopWatchdog(60000);
  const int before = host::ui::ModalLoopsEndedByWatchdog();
  RecordingWindow w;
  // The window is hidden without EndDialog, so DoModal returns -1.
  uitest::Soon([&] { w.GetWindowRef()->Show(false); }, 50);
  EXPECT_EQ(w.DoModal(TestNib(), L"IDD_SMALL", nullptr, 9), -1);
  EXPECT_EQ(host::ui::ModalLoopsEndedByWatchdog(), before);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  host::ui::SetModalLoopWatchdog(saved);
  uitest::Flush();
}

// A page bound to a pane sees the hits of its controls first; what it leaves reaches the
// window that owns the pane.
TEST(DialogWindowPane, PageSeesItsControlsFirstAndTheWindowGetsTheRest) {
  RecordingWindow window, page;
  OpenTestWindow(window);
  // The page binds to pane 1000 of the open window and gets its own OnInitDialog call; that call
  // is its only log entry.
  ASSERT_TRUE(page.AttachToPane(TestNib(), 1000, window.GetWindowRef(), 1000));
  EXPECT_TRUE(page.IsAttachedToPane());
  EXPECT_EQ(page.log, std::vector<std::string>{"init"});
  page.log.clear();
  QWidget* button = WidgetOf(window.GetWindowRef(), "pb10", 1000);
  page.handles = {"command"};
  // On the first click the page handles the hit, so the window sees nothing. On the second the
  // page leaves it, so both log it; the window reports its first change "from none", while the
  // page reports no change for a repeat of the same control.
  QTest::mouseClick(button, Qt::LeftButton);
  page.handles = {};
  QTest::mouseClick(button, Qt::LeftButton);
  // The ok button is outside the pane, so only the window sees this hit.
  QTest::mouseClick(WidgetOf(window.GetWindowRef(), "ok  ", 7), Qt::LeftButton);
  EXPECT_EQ(page.log, (std::vector<std::string>{"command pb10", "change pb10 from none", "command pb10"}));
  EXPECT_EQ(window.log, (std::vector<std::string>{"command pb10", "change pb10 from none", "command ok  ",
                                                  "change ok   from pb10"}));
  // A page that is already bound cannot bind again.
  EXPECT_FALSE(page.AttachToPane(TestNib(), 1000, window.GetWindowRef(), 1000));  // already bound
  EXPECT_TRUE(page.Destroy());
  // Destroying the page releases only its binding and leaves the window it was bound into alive.
  EXPECT_TRUE(window.GetWindowRef()->Alive());  // the page lets go of the pane only
  RecordingWindow stray;
  // Binding to pane 4242, which does not exist, fails.
  EXPECT_FALSE(stray.AttachToPane(TestNib(), 4242, window.GetWindowRef(), 1));
}

TEST(DialogWindowLife, ClosingTheWindowCallsOnCloseAndDestroysIt) {
  RecordingWindow w;
  OpenTestWindow(w);
  // A close through Qt calls OnClose, and the wrapper drops its window reference before close
  // returns.
  w.GetWindowRef()->Widget()->close();
  EXPECT_EQ(w.log, std::vector<std::string>{"close"});
  EXPECT_EQ(w.GetWindowRef(), nullptr);
  uitest::Flush();
}

// Wrappers that outlive their window: they report empty and their operations fail, whether
// they were bound to an interface control or created their own.
TEST(DialogWindowLife, WrappersOutlivingTheirWindowFailQuietly) {
  // `bound` wraps an interface control of the window, while `made` creates its own button with id
  // 5200.
  DialogControl bound;
  auto made = std::make_unique<PushButton>();
  {
    RecordingWindow w;
    OpenTestWindow(w);
    ASSERT_TRUE(w.AttachControl(FourCC("chk1"), bound));
    ASSERT_TRUE(made->Create(w, 5200, UiRect{10, 10, 90, 30}, L"Made"));
    EXPECT_FALSE(bound.IsEmpty());
    // Destroying the window empties both kinds of wrapper at once.
    w.Destroy();
    EXPECT_TRUE(bound.IsEmpty());
    EXPECT_TRUE(made->IsEmpty());
    uitest::Flush();
  }
  // With the window gone, operations return false and sizes read as 0 instead of touching freed
  // widgets.
  EXPECT_FALSE(bound.Move(1, 2));
  EXPECT_FALSE(bound.Enable(true));
  EXPECT_EQ(bound.GetWidth(), 0);
  EXPECT_FALSE(made->SetTitle(L"Gone", true));
  // Destroy reports success because there is nothing left for it to dispose.
  EXPECT_TRUE(made->Destroy());  // its widget went with the window: nothing to dispose twice
  made.reset();
  uitest::Flush();
}

}  // namespace
