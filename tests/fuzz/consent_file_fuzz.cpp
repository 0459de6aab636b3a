// Feeds arbitrary bytes to the ads SDK's reader of the stored consent status (ads_consent.json).
// It must never crash, hang or let an exception out; a status it reads must be one it writes
// back the same, and a refusal says why in a few words fit for a diagnostic.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ads_sdk/ad_network.h"

using eng::ads::AdNetwork;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string problem;
    std::optional<eng::ads::ConsentStatus> status;
    try {
        status = AdNetwork::ReadConsentFileText(bytes, problem);
    } catch (...) {
        std::abort();
    }
    if (!status) {
        // The reader's message is cut to 300 bytes, each escaped in at most four.
        if (problem.empty() || problem.size() > 4 * 300 + 100) std::abort();
        return 0;
    }
    std::string again;
    if (AdNetwork::ReadConsentFileText(AdNetwork::ConsentFileText(*status), again) != status) std::abort();
    return 0;
}
