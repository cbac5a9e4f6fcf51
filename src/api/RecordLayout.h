// Pins the layout of the C API's fixed-layout records: a record's size and each
// field's offset are checked at compile time, so a changed field cannot go unnoticed.
#pragma once

#include <cstddef>
#include <type_traits>

#define KRA_RECORD_SIZE(record, size)                                                                        \
    static_assert(std::is_standard_layout_v<record> && std::is_trivially_copyable_v<record>,                 \
                  #record " is a plain record");                                                             \
    static_assert(sizeof(record) == (size), "size of " #record)

#define KRA_FIELD_AT(record, field, offset)                                                                  \
    static_assert(offsetof(record, field) == (offset), "offset of " #record "::" #field)
