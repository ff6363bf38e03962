// The initial Blowfish tables, from which every key schedule starts.
#pragma once

#include <cstdint>

namespace lumiread {

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

}  // namespace lumiread
