// Test support: the bytes of a compiled database, the sizes file "n" and the
// database file "db", built field by field. Every field of both files is a
// member that a test may set, so that one builder writes valid databases
// (vectors that share, nest and overlap included) and breaks any rule of
// the format on purpose. Numbers are written big-endian, as the files hold
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvtest {

// The six numbers of "n", in file order.
struct db_sizes {
  uint32_t ncommand = 0;
  uint32_t nlongrun = 0;
  uint32_t strings_size = 0;
  uint32_t nvecslots = 0;
  uint32_t nedges = 0;
  uint32_t nlongrun_refs = 0;
};

// The 24 bytes of a sizes file.
std::string db_sizes_bytes(db_sizes const& z);

// A vector as a command record holds it: its number of strings and the
// offset of the first in the string block.
struct db_vector {
  uint32_t count = 0;
  uint32_t offset = 0;
};

// One service record. longrun picks its tail: link for a longrun (45
// bytes in all), the two vectors for a command service (49 bytes).
struct db_record {
  bool longrun = true;
  uint32_t name = 0;
  uint32_t attr = 0;
  uint32_t param[2] = {0, 0};
  uint32_t dep_count[2] = {0, 0};
  uint32_t dep_start[2] = {0, 0};
  uint32_t link[3] = {0, 0, 0};
  db_vector vec[2] = {};
  unsigned char separator = 0xfe;
};

// A compiled database. db() writes the members in file order, whatever they
// hold: records in the order of the list (a valid database has its
// longruns first), deps as the 2 x nedges entries of the dependency list.
struct compiled_db {
  std::string header = "tuvo-db: start\n";
  std::string strings;  // the string block
  std::vector<uint32_t> deps;
  std::vector<uint32_t> longrun_refs;
  std::vector<db_record> records;
  std::string trailer = "\ntuvo-db: end\n";

  // Appends s and its NUL to the string block; returns the offset of s.
  uint32_t add_string(std::string const& s);
  // Appends each word and its NUL; the vector of them. An empty list gives
  // {0, size of the block}.
  db_vector add_vector(std::vector<std::string> const& words);
  // Appends a record named by a new string. The reference stays valid until
  // the next record is added.
  db_record& add_longrun(std::string const& name);
  db_record& add_command(std::string const& name, db_vector v0 = {}, db_vector v1 = {});

  // The sizes the members give: the records of each group, the block's
  // size, c0 + c1 + 2 slots per command record, half the dependency
  // entries (rounded down) and the longrun references.
  db_sizes sizes() const;
  std::string n() const { return db_sizes_bytes(sizes()); }
  std::string db() const;

  // Writes dir/n (from sizes() unless z is given) and dir/db, creating dir
  // when it is missing.
  void write(std::string const& dir) const { write(dir, sizes()); }
  void write(std::string const& dir, db_sizes const& z) const;
};

}  // namespace orvtest
