#pragma once
// The message-box catcher of the recurring payment tests now lives in the test-support library.
#include "support/modal.h"
