// How the pages' fields show an angle.
#pragma once

#include "platform/TextConversions.h"
#include "platform/WideString.h"
#include "ui/EditTextField.h"

// An angle as its field shows it: exactly, in the person's locale, with a tenth at least ("45.0",
// "0.15"), so that every other text a person types is another angle.
inline WideString AngleText(double degrees) { return EditTextField::LocalNumberText(FormatExactDecimals(degrees, 1)); }
