// The display types by the name a library movie declares, and the displays made from library
// movies.
#pragma once

#include <memory>
#include <string>

#include "preloader/PreloaderDisplay.h"

// A new display of the library movie's type ("format" must be "plenwick"), its description
// not read yet; null when the movie cannot be read or declares no known type. `why`, when
// given, says why not.
std::unique_ptr<PreloaderDisplay> CreatePreloaderDisplay(const WideString& path, std::string* why = nullptr);

// A display of the library movie with its description read, once the movie has proved
// usable: a known type, sizes within range, and a "Preloader" instance whose artwork is
// complete. Null otherwise, with `why` (when given) saying why.
std::unique_ptr<PreloaderDisplay> LoadPreloaderDisplay(const WideString& path, std::string* why = nullptr);
