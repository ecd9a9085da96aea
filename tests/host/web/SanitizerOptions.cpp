// These tests make web views in this process.
#include "host/web/WebEngineChecks.h"

PLENWICK_WEB_ENGINE_CHECKS()
