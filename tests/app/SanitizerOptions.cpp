// The Display page's tests bring Qt WebEngine into this process through the preview plug-in.
#include "host/web/WebEngineChecks.h"

PLENWICK_WEB_ENGINE_CHECKS()
