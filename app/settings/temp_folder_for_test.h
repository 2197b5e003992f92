#pragma once
// The settings tests' temporary folder is the shared one.

#include "core/testing/temp_folder.h"
