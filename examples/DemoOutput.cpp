#include "DemoOutput.h"

#include <cstdarg>
#include <cstdio>

namespace DemoOutput {
namespace {

bool eachObject = true;

} // namespace

bool EachObject() {
    return eachObject;
}

void SetEachObject(bool each) {
    eachObject = each;
}

void Line(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
    std::fflush(stdout);
}

void Error(const char* format, ...) {
    std::fflush(stdout);
    std::fputs("axodata-demo: ", stderr);
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

} // namespace DemoOutput
