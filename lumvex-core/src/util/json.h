#pragma once

// Our own JSON reader and writer. The reader is strict and keeps every key of
// an object (duplicates included) with the place of every value, so record
// readers can reject a key given twice, tell integers from floats, check
// integer widths and report errors with their line and column; general JSON
// libraries silently keep the last duplicate and lose the places.

#include "lumvex-core/util/json_error.h"
#include "lumvex-core/util/json_read.h"
#include "lumvex-core/util/json_value.h"
#include "lumvex-core/util/json_writer.h"
