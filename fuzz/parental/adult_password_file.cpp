// The adults' password file from arbitrary bytes: nothing may crash, and whatever is taken
// for a hash is a printable line of the hash format that reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "parental/adult_password.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto hash = lumiread::ParseAdultPasswordFile(bytes);
  if (hash && (!hash->starts_with("$argon2id$") || lumiread::ParseAdultPasswordFile(*hash) != hash)) {
    std::abort();
  }
  return 0;
}
