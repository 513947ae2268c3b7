// What every test file includes: the framework's module headers and GoogleTest, precompiled once
// for all test suites of a build folder.
#pragma once

#include "JuceModules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
