// The values of a project that a file may hold outside what the Document page's fields take
// (the stage size, the frame rate, the percentage to load): the window keeps each as it is,
// and says them once, on opening, naming the field that mends each.
#pragma once

#include <string>

class PreloaderData;

// One line a value, each beginning with a line break: the field's name, the value as the file
// writes it and the range the field takes ("\nFrame rate: -0 (1 to 120)"). Empty when every
// value is in range.
std::wstring ValuesOutOfRange(const PreloaderData& project);
