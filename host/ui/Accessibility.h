// What assistive tools (screen readers) are told of the widget layer's own controls, where
// Qt's description of the widget would be wrong: a radio button that its owner checks (it does
// not check itself, so Qt takes it for a check box), the icon buttons of a set of choices, and
// pop-up menus, which Qt names by their current item instead of their label; the windows, which
// Qt tells as mere panes; and the program's list of windows, without the one Qt Quick draws a web
// view's page in off the screen.
#pragma once

namespace host::ui {

// Installs the descriptions; called once the application exists (EnsureApplication does).
// Calling it again changes nothing.
void InstallAccessibleControls();

}  // namespace host::ui
