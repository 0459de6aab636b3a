/*
 * Publishes the vehicle's price to the type builder under its name.
 */
#include "core/vehicle_property.h"

using namespace eng;

void VehicleProperty::Describe(TypeBuilder<VehicleProperty>& t) {
    t.field("Price", &VehicleProperty::Price);
}
