// How much the example prints: every object on a small machine; on a large one
// a line per stage with the count of objects it went through, so that something
// shows while a stage takes long. Errors of the example go to stderr.
#pragma once

#include "errors/PrintfFormat.h"

namespace DemoOutput {

// True unless the machine is a large one.
bool EachObject();
void SetEachObject(bool each);

// A line on stdout, sent at once.
AXO_PRINTF_FORMAT(1, 2) void Line(const char* format, ...);
// "axodata-demo: " and a line on stderr.
AXO_PRINTF_FORMAT(1, 2) void Error(const char* format, ...);

} // namespace DemoOutput
