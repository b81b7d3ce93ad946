#pragma once
// The dashboard fixture now lives in the test-support library.
#include <sqlite3.h>

#include "gui_support.h"
#include "support/dashboard_screen.h"
#include "theme.h"
