#pragma once
// The store tests' fixture and connection now live in the test-support library.
#include "support/store_test.h"
