/*
 * Builds the sizes file and the database file for tests. add_string, add_vector and the two record
 * adders grow the string block and the record list, and sizes() derives the six counts from what
 * those members hold. db() and write() serialise the members as they stand, so a test can change
 * any field between building and writing to make a broken file. Every number goes out as a
 * big-endian 32-bit word through be32_words.
 */
#include "support/tuvo_db_bytes.h"

#include <sys/stat.h>

#include "support/bigendian.h"
#include "support/run.h"

namespace orvtest {

std::string db_sizes_bytes(db_sizes const& z) {
  return be32_words(
      {z.ncommand, z.nlongrun, z.strings_size, z.nvecslots, z.nedges, z.nlongrun_refs});
}

uint32_t compiled_db::add_string(std::string const& s) {
  // The offset is taken before appending, so the first string sits at 0. After "ab" (3 bytes with
  // its NUL), the next string gets offset 3.
  auto const at = static_cast<uint32_t>(strings.size());
  strings += s;
  strings += '\0';
  return at;
}

db_vector compiled_db::add_vector(std::vector<std::string> const& words) {
  // The offset is the block's size before the words go in, and the words then lie back to back
  // from it. Words "x" and "yz" on an empty block give {2, 0}.
  db_vector v{static_cast<uint32_t>(words.size()), static_cast<uint32_t>(strings.size())};
  for (auto const& w : words) add_string(w);
  return v;
}

db_record& compiled_db::add_longrun(std::string const& name) {
  records.push_back({.longrun = true, .name = add_string(name)});
  return records.back();
}

db_record& compiled_db::add_command(std::string const& name, db_vector v0, db_vector v1) {
  records.push_back({.longrun = false, .name = add_string(name), .vec = {v0, v1}});
  return records.back();
}

db_sizes compiled_db::sizes() const {
  db_sizes z;
  for (auto const& r : records) {
    if (r.longrun) {
      ++z.nlongrun;
    } else {
      ++z.ncommand;
      // Each vector takes its strings plus one null slot, hence the +2. Vectors of 2 and 0 strings
      // give 4 slots.
      z.nvecslots += r.vec[0].count + r.vec[1].count + 2;
    }
  }
  z.strings_size = static_cast<uint32_t>(strings.size());
  z.nedges = static_cast<uint32_t>(deps.size() / 2);
  z.nlongrun_refs = static_cast<uint32_t>(longrun_refs.size());
  return z;
}

std::string compiled_db::db() const {
  // Nothing is checked against sizes() here, so mismatched counts pass straight into the bytes.
  std::string s = header + strings + be32_words(deps) + be32_words(longrun_refs);
  for (auto const& r : records) {
    s += be32_words({r.name, r.attr, r.param[0], r.param[1], r.dep_count[0], r.dep_count[1],
                     r.dep_start[0], r.dep_start[1]});
    if (r.longrun)
      s += be32_words({r.link[0], r.link[1], r.link[2]});
    else
      s += be32_words({r.vec[0].count, r.vec[0].offset, r.vec[1].count, r.vec[1].offset});
    s += static_cast<char>(r.separator);
  }
  return s + trailer;
}

void compiled_db::write(std::string const& dir, db_sizes const& z) const {
  mkdir(dir.c_str(), 0755);
  write_file(dir + "/n", db_sizes_bytes(z));
  write_file(dir + "/db", db());
}

}  // namespace orvtest
