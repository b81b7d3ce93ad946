#include "payments_manager.h"
