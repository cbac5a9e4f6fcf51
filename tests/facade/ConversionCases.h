// Table-driven checks of a conversion from a C API record to a facade record.
// A test lists the record's fields as cases (numbers and enumerations, flags,
// texts) with the AXO_NUMBER, AXO_FLAG and AXO_TEXT macros, which read the
// names N (native record) and M (managed record) of the test file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ConversionCases {

template <typename Value> std::uint64_t AsNumber(Value value) {
    if constexpr (std::is_enum_v<Value>) {
        return static_cast<std::uint32_t>(static_cast<std::underlying_type_t<Value>>(value));
    } else {
        return static_cast<std::uint64_t>(value);
    }
}

inline std::uint64_t Mask(std::size_t width) {
    return width >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
}

// A value for the case at index with the high bit of every byte set, different
// in every byte from the values of the other cases.
// A short text for the case at index.
inline std::string DistinctText(std::size_t index) {
    std::string text(1, 't');
    text.append(std::to_string(index));
    text.push_back('x');
    return text;
}

inline std::uint64_t DistinctValue(std::size_t index, std::size_t width) {
    return ((index + 1) | 0x80) * 0x0101010101010101ull & Mask(width);
}

template <typename Native, typename Managed> struct NumberField {
    const char* name;
    std::size_t nativeWidth;
    std::size_t managedWidth;
    std::function<void(Native&, std::uint64_t)> set;
    std::function<std::uint64_t(const Managed&)> get;
};

template <typename Native, typename Managed> struct FlagField {
    const char* name;
    std::function<void(Native&, std::uint32_t)> set;
    std::function<bool(const Managed&)> get;
};

template <typename Native, typename Managed> struct TextField {
    const char* name;
    std::function<std::span<char>(Native&)> array;
    std::function<std::u16string(const Managed&)> get;
};

template <typename Native, typename Managed> using Convert = std::shared_ptr<Managed> (*)(const Native&);

// Every number at once, each with its own value; a managed field narrower than
// its native one keeps the low bits.
template <typename Native, typename Managed>
void CheckNumbers(Convert<Native, Managed> convert, const std::vector<NumberField<Native, Managed>>& fields) {
    Native native{};
    for (std::size_t index = 0; index < fields.size(); ++index) {
        fields[index].set(native, DistinctValue(index, fields[index].nativeWidth));
    }
    std::shared_ptr<Managed> managed = convert(native);
    ASSERT_NE(managed, nullptr);
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const auto& field = fields[index];
        EXPECT_EQ(field.get(*managed), DistinctValue(index, field.nativeWidth) & Mask(field.managedWidth))
            << field.name;
    }
}

// One flag at a time with the words 0, 1 and 2: only 1 is true, and only in its own field.
template <typename Native, typename Managed>
void CheckFlags(Convert<Native, Managed> convert, const std::vector<FlagField<Native, Managed>>& fields) {
    for (const auto& field : fields) {
        for (std::uint32_t word : {0u, 1u, 2u}) {
            SCOPED_TRACE(testing::Message() << field.name << " = " << word);
            Native native{};
            field.set(native, word);
            std::shared_ptr<Managed> managed = convert(native);
            ASSERT_NE(managed, nullptr);
            for (const auto& other : fields) {
                EXPECT_EQ(other.get(*managed), &other == &field && word == 1) << other.name;
            }
        }
    }
}

// Distinct texts at once; then each array filled to its last byte without a
// terminator, which gives all but its last character; a zero byte ends a text early.
template <typename Native, typename Managed>
void CheckTexts(Convert<Native, Managed> convert, const std::vector<TextField<Native, Managed>>& fields) {
    Native native{};
    for (std::size_t index = 0; index < fields.size(); ++index) {
        std::string text = DistinctText(index);
        std::span<char> array = fields[index].array(native);
        std::copy(text.begin(), text.end(), array.begin());
    }
    std::shared_ptr<Managed> managed = convert(native);
    ASSERT_NE(managed, nullptr);
    for (std::size_t index = 0; index < fields.size(); ++index) {
        std::string text = DistinctText(index);
        EXPECT_EQ(fields[index].get(*managed), std::u16string(text.begin(), text.end()))
            << fields[index].name;
    }

    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        Native full{};
        std::span<char> array = field.array(full);
        std::u16string expected;
        for (std::size_t index = 0; index < array.size(); ++index) {
            array[index] = static_cast<char>('A' + index % 26);
            if (index + 1 < array.size()) {
                expected.push_back(static_cast<char16_t>('A' + index % 26));
            }
        }
        EXPECT_EQ(field.get(*convert(full)), expected);

        Native early{};
        std::span<char> shortArray = field.array(early);
        shortArray[0] = 'a';
        shortArray[2] = 'b';
        EXPECT_EQ(field.get(*convert(early)), u"a");
        EXPECT_EQ(field.get(*convert(Native{})), u"");
    }
}

} // namespace ConversionCases

#define AXO_NUMBER(nativePath, managedPath)                                                                  \
    ConversionCases::NumberField<N, M> {                                                                     \
#managedPath, sizeof(std::declval<N&>().nativePath), sizeof(std::declval<const M&>().managedPath),       \
            [](N& native, std::uint64_t value) {                                                                 \
                native.nativePath = static_cast<std::remove_reference_t<decltype(native.nativePath)>>(value);    \
            },                                                                                                   \
            [](const M& managed) { return ConversionCases::AsNumber(managed.managedPath); }   \
    }

#define AXO_FLAG(nativeField, managedField)                                                                  \
    ConversionCases::FlagField<N, M> {                                                                       \
#managedField,                                                                                       \
            [](N & native,                                                                                   \
               std::uint32_t                                                                                 \
                   word) { native.nativeField = word; },                                                     \
                                                      [](const M& managed) { return managed.managedField; }  \
    }

#define AXO_TEXT(nativeField, managedField)                                                                  \
    ConversionCases::TextField<N, M> {                                                                       \
#managedField, [](N& native) { return std::span<char>(native.nativeField); },                            \
            [](const M& managed) { return managed.managedField; }   \
    }
