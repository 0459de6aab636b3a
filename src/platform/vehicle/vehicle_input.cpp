/*
 * Holds the process-wide driving input and mobile control scheme, so writers and the vehicle's
 * fixed step can run on different threads.
 */
#include "platform/vehicle/vehicle_input.h"

#include <atomic>
#include <mutex>
#include <string>

#include "platform/device/log.h"

namespace eng {

namespace {
// The lock keeps a reader from seeing half of one input and half of the next; the scheme is a
// single integer, so an atomic is enough.
std::mutex g_inputMutex;
DrivingInput g_input;
std::atomic<int> g_scheme{VehicleControls::kButtons};
}  // namespace

void VehicleInput::Set(DrivingInput input) {
    std::lock_guard lock(g_inputMutex);
    g_input = input;
}

DrivingInput VehicleInput::Get() {
    std::lock_guard lock(g_inputMutex);
    return g_input;
}

void VehicleInput::Reset() {
    Set({});
}

void VehicleControls::SetMobileControlScheme(int scheme) {
    if (scheme < kButtons || scheme > kJoystick) {
        Log::Get().Error("Unknown mobile control scheme " + std::to_string(scheme) + "; keeping " +
                         std::to_string(g_scheme.load()));
        return;
    }
    g_scheme = scheme;
}

int VehicleControls::MobileControlScheme() {
    return g_scheme;
}

}  // namespace eng
