// The values of a project that a file may hold outside what the window's fields take (the stage
// size, the frame rate, the percentage to load, the numbers of the messages, the imports, the
// background image, the removal effect and the display): the window keeps each as it is, and says
// them once, on opening, naming the field that mends each.
#pragma once

#include <string>

class PreloaderData;

// One line a value, each beginning with a line break: where the field is (a message, an import,
// the background image, the display; nothing for the Document page's own), the field's name, the
// value as the file writes it (a time in the seconds its field shows) and the range the field
// takes ("\nFrame rate: -0 (1 to 120)", "\nLoad message 1, Alpha: 300 (0 to 255)"). A value the
// project does not use (the start percentage of a message that starts at a time, the position of
// a message or of the display aligned to the stage) is left out. Empty when every value is in
// range.
std::wstring ValuesOutOfRange(const PreloaderData& project);
