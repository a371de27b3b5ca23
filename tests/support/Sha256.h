#pragma once
// SHA-256 (FIPS 180-4) of a byte string, as 64 lower-case hex digits: the
// fingerprint the golden-output tests compare written files by.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

std::string Sha256Hex(const std::vector<uint8_t>& bytes);

}  // namespace testsupport
