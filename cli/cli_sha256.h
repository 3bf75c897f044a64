// SHA-256 (FIPS 180-4) of a byte string, for the digest replace reports of the ROM it wrote.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace cli {

// 64 lower-case hexadecimal digits, as sha256sum prints them.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace cli
