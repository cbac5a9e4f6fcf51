/*
 * Answers three dictionary requests: which dictionaries exist, which fields one has, and the
 * values of chosen fields for all its instances. Classify recognises a request by signature and
 * control code, and Handle uses the same two to pick the dictionary set and the method. Each
 * method first checks the layout and reports a malformed request as a Violation. A well-formed
 * request that can't be met gets a return code in an ordinary reply instead. The reply is written
 * only after the checks, header first and then the words and records.
 */
#include "DictionaryDriver.h"

#include "SrbFrame.h"
#include "platform/ByteOrder.h"

#include <cstdio>
#include <cstring>

namespace Sim {
namespace {

using SrbFrame::In32;
using SrbFrame::Mismatch;
using SrbFrame::Out32;

constexpr DWORD CODE_SUPPORTED = 0x90000A02;
constexpr DWORD CODE_FIELDS = 0x90000A03;
constexpr DWORD CODE_VALUES = 0x90000A04;
constexpr char RAID_SIGNATURE[] = "VyreRdpt";
constexpr char MINIPORT_SIGNATURE[] = "QuarnTmp";

// Compares the 8 signature characters without the terminator. It does not check the buffer size,
// which is why Classify calls IsFramed first.
bool isRaid(const IoRequest& request) {
    return std::memcmp(request.input + SrbFrame::OFFSET_SIGNATURE, RAID_SIGNATURE, 8) == 0;
}

// The frame of a dictionary request; empty when it is sound. Input and output
// have one size, and the request parameter (ReturnCode) is 0.
std::string checkFrame(const IoRequest& request, std::uint32_t controlCode, std::uint32_t length,
                       DWORD minimumSize) {
    // A signature that is not the RAID one is checked against the miniport one. The first mismatch
    // found is the one reported, and the size checks come before the callers read words behind the
    // header.
    std::string wrong =
        SrbFrame::Check(request, isRaid(request) ? RAID_SIGNATURE : MINIPORT_SIGNATURE, controlCode, length);
    if (!wrong.empty()) {
        return wrong;
    }
    if (request.outputSize != request.inputSize) {
        return Mismatch("output size", request.outputSize, request.inputSize);
    }
    if (request.inputSize < minimumSize) {
        return Mismatch("buffer size", request.inputSize, minimumSize);
    }
    if (In32(request, SrbFrame::OFFSET_RETURN_CODE) != 0) {
        return Mismatch("SRB_IO_CONTROL.ReturnCode (request parameter)",
                        In32(request, SrbFrame::OFFSET_RETURN_CODE), 0);
    }
    return std::string();
}

// The reply is written over the whole buffer: the header, then the words given.
IoReply answer(const IoRequest& request, std::uint32_t returnCode) {
    SrbFrame::WriteReply(request, returnCode, In32(request, SrbFrame::OFFSET_LENGTH));
    IoReply reply;
    // The full size is reported for refusals too, as their header carries the return code.
    reply.bytesReturned = request.outputSize;
    return reply;
}

} // namespace

DictionaryDriver::DictionaryDriver(ControllerDictionaries dictionaries)
    : dictionaries_(std::move(dictionaries)) {}

std::string DictionaryDriver::Classify(const IoRequest& request) const {
    // An empty kind tells the controller device to try its next handler. This test must come
    // before the signature and control code are read.
    if (!SrbFrame::IsFramed(request)) {
        return std::string();
    }
    bool raid = isRaid(request);
    if (!raid && std::memcmp(request.input + SrbFrame::OFFSET_SIGNATURE, MINIPORT_SIGNATURE, 8) != 0) {
        return std::string();
    }
    switch (In32(request, SrbFrame::OFFSET_CONTROL_CODE)) {
    case CODE_SUPPORTED:
        return raid ? DictionaryKind::RaidSupported : DictionaryKind::MiniportSupported;
    case CODE_FIELDS:
        return raid ? DictionaryKind::RaidFields : DictionaryKind::MiniportFields;
    case CODE_VALUES:
        return raid ? DictionaryKind::RaidValues : DictionaryKind::MiniportValues;
    default:
        return std::string();
    }
}

IoReply DictionaryDriver::Handle(const IoRequest& request) {
    const SimDictionaryInterface& interface =
        isRaid(request) ? dictionaries_.raidPort : dictionaries_.miniport;
    switch (In32(request, SrbFrame::OFFSET_CONTROL_CODE)) {
    case CODE_SUPPORTED:
        return supported(request, interface);
    case CODE_FIELDS:
        return fields(request, interface);
    // Classify lets only three codes through, so what remains here is CODE_VALUES.
    default:
        return values(request, interface);
    }
}

IoReply DictionaryDriver::supported(const IoRequest& request, const SimDictionaryInterface& interface) {
    std::string wrong = checkFrame(request, CODE_SUPPORTED, 8, 36);
    // checkFrame only sets a lower limit, but this request has one exact size: the header and two
    // words. The wrong.empty() tests keep the first error and prevent reads from a buffer that
    // failed the size check.
    if (wrong.empty() && request.inputSize != 36) {
        wrong = Mismatch("buffer size", request.inputSize, 36);
    }
    if (wrong.empty() && (In32(request, 28) != 0 || In32(request, 32) != 0)) {
        wrong = "request words at 28 and 32 must be 0";
    }
    if (!wrong.empty()) {
        return Violation("supported dictionaries: " + wrong);
    }
    IoReply reply = answer(request, 0);
    // Written after answer, which covers the whole buffer and would wipe these words.
    Out32(request, 28, interface.SupportedMask());
    Out32(request, 32, interface.MaxFieldCount());
    return reply;
}

IoReply DictionaryDriver::fields(const IoRequest& request, const SimDictionaryInterface& interface) {
    // Length is 16 + 8 x the number of descriptors the request has room for.
    std::uint32_t length = In32(request, SrbFrame::OFFSET_LENGTH);
    std::string wrong;
    // The first test keeps length - 16 from wrapping below zero.
    if (length < 16 || (length - 16) % 8 != 0) {
        wrong = Mismatch("SRB_IO_CONTROL.Length", length, 16);
    }
    if (wrong.empty()) {
        // The length passed is the request's own, so the test above is what restricts its form.
        wrong = checkFrame(request, CODE_FIELDS, length, 44);
    }
    if (wrong.empty() && request.inputSize != 1024) {
        wrong = Mismatch("buffer size", request.inputSize, 1024);
    }
    if (wrong.empty() && In32(request, 36) != 44) {
        wrong = Mismatch("descriptors offset", In32(request, 36), 44);
    }
    if (wrong.empty() && (In32(request, 32) != 0 || In32(request, 40) != 0)) {
        wrong = "request words at 32 and 40 must be 0";
    }
    if (!wrong.empty()) {
        return Violation("dictionary fields: " + wrong);
    }
    // An unknown dictionary is a valid question, so it gets a return code and not a Violation.
    const SimDictionary* dictionary = interface.Find(In32(request, 28));
    if (dictionary == nullptr) {
        return answer(request, RETURN_CODE_NOT_SUPPORTED);
    }
    // Length 32 has room for two descriptors, so a dictionary with three fields is refused. The
    // sum is 64-bit because a large Length could wrap in 32 bits.
    if (44 + 8ull * dictionary->fields.size() > SrbFrame::HEADER_SIZE + std::uint64_t(length)) {
        return answer(request, RETURN_CODE_BUFFER_TOO_SMALL);
    }
    // Read before answer writes the reply, since input and output may be the same memory.
    std::uint32_t dictionaryId = In32(request, 28);
    IoReply reply = answer(request, 0);
    Out32(request, 28, dictionaryId);
    Out32(request, 32, static_cast<std::uint32_t>(dictionary->instances.size()));
    Out32(request, 36, 44);
    Out32(request, 40, static_cast<std::uint32_t>(dictionary->fields.size()));
    DWORD offset = 44;
    for (const SimDictionaryField& field : dictionary->fields) {
        Out32(request, offset, field.id);
        Out32(request, offset + 4, field.sizeCode);
        offset += 8;
    }
    return reply;
}

IoReply DictionaryDriver::values(const IoRequest& request, const SimDictionaryInterface& interface) {
    // Length must cover everything behind the header, so it is derived from the buffer size.
    std::string wrong = checkFrame(request, CODE_VALUES, request.inputSize - SrbFrame::HEADER_SIZE, 48);
    std::uint32_t count = wrong.empty() ? In32(request, 36) : 0;
    // 64-bit so that a huge count can't wrap: 0x20000000 descriptors would otherwise give offset
    // 48 and pass the size test below.
    std::uint64_t valuesOffset = 48 + 8ull * count;
    if (wrong.empty() && In32(request, 32) != 48) {
        wrong = Mismatch("descriptors offset", In32(request, 32), 48);
    }
    if (wrong.empty() && valuesOffset > request.inputSize) {
        // The subtraction can't go below zero, as checkFrame has already required 48 bytes.
        wrong = Mismatch("field count", count, static_cast<std::uint32_t>((request.inputSize - 48) / 8));
    }
    if (wrong.empty() && In32(request, 40) != valuesOffset) {
        wrong = Mismatch("values offset", In32(request, 40), static_cast<std::uint32_t>(valuesOffset));
    }
    if (wrong.empty() && In32(request, 44) != 0) {
        wrong = Mismatch("instance count", In32(request, 44), 0);
    }
    // Null from here on only if wrong is set, because an unknown dictionary returns just below.
    // The later code relies on this when it uses the pointer.
    const SimDictionary* dictionary = wrong.empty() ? interface.Find(In32(request, 28)) : nullptr;
    if (wrong.empty() && dictionary == nullptr) {
        return answer(request, RETURN_CODE_NOT_SUPPORTED);
    }
    // Every descriptor asked for must be a field of the dictionary, with its size code.
    std::vector<std::size_t> asked;
    // Size of one instance's record: for each descriptor, 8 bytes repeating its id and size code,
    // then the value.
    std::uint64_t record = 0;
    for (std::uint32_t index = 0; wrong.empty() && index < count; ++index) {
        std::uint32_t id = In32(request, 48 + 8 * index);
        std::uint32_t sizeCode = In32(request, 52 + 8 * index);
        int field = dictionary->FieldIndex(id);
        if (field < 0 || dictionary->fields[static_cast<std::size_t>(field)].sizeCode != sizeCode) {
            char text[112];
            std::snprintf(text, sizeof text,
                          "descriptor %u (field 0x%08X, size code %u) is not a field of the dictionary",
                          static_cast<unsigned>(index), static_cast<unsigned>(id),
                          static_cast<unsigned>(sizeCode));
            wrong = text;
            break;
        }
        // Keeps positions in the dictionary, in the order asked. A field asked for twice is
        // accepted and appears twice in each record.
        asked.push_back(static_cast<std::size_t>(field));
        record += 8 + DictionaryWire::ValueSize(sizeCode);
    }
    // The buffer holds the descriptors and then a whole number of instance records.
    std::uint64_t recordsSize = wrong.empty() ? request.inputSize - valuesOffset : 0;
    // With no descriptors the record is empty, so the buffer must end at the values offset;
    // testing that separately also avoids a division by zero. Example: two values of 4 and 8 bytes
    // make a 28-byte record and put the values at 64, so 148 bytes hold three records, while 150
    // are rejected.
    if (wrong.empty() && (record == 0 ? recordsSize != 0 : recordsSize % record != 0)) {
        char text[112];
        std::snprintf(text, sizeof text,
                      "buffer size %u is not %u + a whole number of %u-byte instance records",
                      static_cast<unsigned>(request.inputSize), static_cast<unsigned>(valuesOffset),
                      static_cast<unsigned>(record));
        wrong = text;
    }
    if (!wrong.empty()) {
        return Violation("dictionary values: " + wrong);
    }
    // Room for more records than there are instances is fine; only too little is refused. A caller
    // can thus learn the instance count from a fields request and size this buffer by it.
    if (valuesOffset + record * dictionary->instances.size() > request.outputSize) {
        return answer(request, RETURN_CODE_BUFFER_TOO_SMALL);
    }
    // As in fields, the id is saved before the reply can overwrite it.
    std::uint32_t dictionaryId = In32(request, 28);
    std::vector<std::uint8_t> descriptors(request.input + 48, request.input + valuesOffset);
    IoReply reply = answer(request, 0);
    Out32(request, 28, dictionaryId);
    Out32(request, 40, static_cast<std::uint32_t>(valuesOffset));
    // The request had to send 0 here; the reply puts the number of records that follow.
    Out32(request, 44, static_cast<std::uint32_t>(dictionary->instances.size()));
    std::uint8_t* out = request.output + valuesOffset;
    for (const auto& instance : dictionary->instances) {
        // Records follow the order of the request's descriptors, not that of the dictionary.
        for (std::size_t field : asked) {
            const SimDictionaryField& descriptor = dictionary->fields[field];
            Platform::WriteLe32(out, descriptor.id);
            Platform::WriteLe32(out + 4, descriptor.sizeCode);
            // An instance's values are indexed like the dictionary's fields. Each must be as long
            // as ValueSize gives for its size code, because the room was checked with that size
            // while the copy uses the value's own.
            const std::vector<std::uint8_t>& value = instance[field];
            std::memcpy(out + 8, value.data(), value.size());
            out += 8 + value.size();
        }
    }
    return reply;
}

} // namespace Sim
