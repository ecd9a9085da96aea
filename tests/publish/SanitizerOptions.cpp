// The preview control's tests bring Qt WebEngine into this process through the player plug-in.
#include "host/web/WebEngineChecks.h"

PLENWICK_WEB_ENGINE_CHECKS()
