#include "dashboard.h"
