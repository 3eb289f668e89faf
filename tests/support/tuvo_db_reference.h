// Test support: a second reader of the compiled database, kept apart from
// the product's and deliberately plain: it follows the format's reading
// steps one by one over the bytes in memory, grows its arrays as it goes,
// finds every string by searching for its NUL, and is slow on purpose.
// Tests and the fuzz target compare the product's readers with it. It uses
// nothing but the C++ library, so that the fuzz target can build it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/tuvo_db_bytes.h"

namespace orvtest {

// A decoded service record; for a longrun only link is meaningful, for a
// command service only vec_count and vec_start.
struct reference_service {
  uint32_t name = 0, attr = 0;
  uint32_t param[2] = {0, 0};
  uint32_t dep_count[2] = {0, 0};
  uint32_t dep_start[2] = {0, 0};
  uint32_t link[3] = {0, 0, 0};
  uint32_t vec_count[2] = {0, 0};
  uint32_t vec_start[2] = {0, 0};
};

struct reference_db {
  // 1 valid; 0 a rule broken; -1 the file ends before the reading does.
  int result = 0;
  // As far as the reading got (all of it when result is 1).
  std::string strings;
  std::vector<uint32_t> deps, longrun_refs;
  std::vector<reference_service> services;
  // The vector slots: the offset in strings of each slot's string, or -1
  // for a null slot.
  std::vector<int64_t> slots;
};

// The sizes file: true and z filled when it is exactly 24 bytes.
bool reference_read_sizes(std::string const& n, db_sizes& z);

// The database file db under the sizes z.
reference_db reference_read(db_sizes const& z, std::string const& db);

}  // namespace orvtest
