#pragma once
// Stored numbers the game counts or indexes with, read back within the range they can hold: a
// save edited by hand, damaged, or written by another build may hold any 32-bit value.
#include <string>

namespace stored_reads {

// A count (an unlock count such as "Mode1"): never below 0. A negative value reads as 0, with a
// diagnostic naming the key and what it held; the store keeps it until the game writes the key.
int Count(const std::string& key);

}  // namespace stored_reads
