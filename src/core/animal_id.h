#pragma once
// The range of an animal ID. IDs are 32-bit integers, but GEBVs.txt writes each ID in a
// 10-character integer field (I10), which holds no ID below -999,999,999: such an ID would
// print as asterisks. Every reader of IDs refuses one where it reads it.
#include <cstdint>

namespace mbs {

inline constexpr std::int32_t kLowestAnimalId = -999'999'999;

}  // namespace mbs
