// The dictionary interface of the simulated drivers: supported dictionaries,
// dictionary fields and dictionary values, over the RAID port signature
// "VyreRdpt" and the miniport signature "QuarnTmp". It checks every frame and
// answers from its ControllerDictionaries.
#pragma once

#include "DictionaryModel.h"
#include "DriverHandler.h"

#include <string>

namespace Sim {

// Request kinds, for the log, faults and latches.
namespace DictionaryKind {
inline const std::string RaidSupported = "dictionary.raid.supported";
inline const std::string RaidFields = "dictionary.raid.fields";
inline const std::string RaidValues = "dictionary.raid.values";
inline const std::string MiniportSupported = "dictionary.miniport.supported";
inline const std::string MiniportFields = "dictionary.miniport.fields";
inline const std::string MiniportValues = "dictionary.miniport.values";
} // namespace DictionaryKind

class DictionaryDriver : public DriverHandler {
public:
    // Return codes of the reply header besides 0 (success).
    static constexpr std::uint32_t RETURN_CODE_BUFFER_TOO_SMALL = 1;
    static constexpr std::uint32_t RETURN_CODE_NOT_SUPPORTED = 2;

    explicit DictionaryDriver(ControllerDictionaries dictionaries);

    std::string Classify(const IoRequest& request) const override;
    IoReply Handle(const IoRequest& request) override;

    // The published dictionaries; tests change them between requests.
    ControllerDictionaries& Dictionaries() { return dictionaries_; }

private:
    IoReply supported(const IoRequest& request, const SimDictionaryInterface& interface);
    IoReply fields(const IoRequest& request, const SimDictionaryInterface& interface);
    IoReply values(const IoRequest& request, const SimDictionaryInterface& interface);

    ControllerDictionaries dictionaries_;
};

} // namespace Sim
