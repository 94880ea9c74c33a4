#pragma once
// The line layout that "SNP-effects.txt" and "GEBVs.txt" share: an I10 field, then one
// F16.8 field per trait.
#include <cstdint>
#include <string_view>

#include "textio/format.h"

namespace mbs {

// The line format for n_traits values: the template "(i10,000f16.8)" with the count in
// its three zeros. The count has room for three digits, so a run of more than 999
// traits stops with a message naming the file that cannot hold them.
Format value_line_format(std::int32_t n_traits, std::string_view file_name);

}  // namespace mbs
