#pragma once
// The fresh test folder (TempDir) lives with the tests of the base's file helpers; the tests above
// the base keep reaching it by this name.
#include "base/temp_dir.h"
