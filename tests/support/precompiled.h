#pragma once
// Headers nearly every test file includes, compiled once per test binary.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
