/*
 * Decodes a database file under the given sizes, in the fixed order of header, string block,
 * dependency entries, longrun references, one record per service, then the trailer. Each rule is
 * checked as soon as the bytes it needs have been read. A small cursor over the whole file hands
 * out byte runs and big-endian numbers and reports a short file. A short file ends the reading
 * with -1 and a broken rule with 0. Everything read up to that point stays in the result, so
 * partial reads can be compared too.
 */
#include "support/tuvo_db_reference.h"

namespace orvtest {

namespace {

// Reads the file from the front; every read says whether the bytes were
// there.
struct cursor {
  std::string const& s;
  size_t at = 0;

  bool bytes(size_t len, std::string& out) {
    // Compares the bytes left rather than at + len, so a huge len cannot wrap the sum. at only
    // grows after a successful check, so it never passes s.size().
    if (s.size() - at < len) return false;
    out = s.substr(at, len);
    at += len;
    return true;
  }
  bool number(uint32_t& out) {
    std::string b;
    if (!bytes(4, b)) return false;
    out = 0;
    for (char c : b) out = (out << 8) | static_cast<unsigned char>(c);
    return true;
  }
};

}  // namespace

bool reference_read_sizes(std::string const& n, db_sizes& z) {
  // The length check guarantees that all six reads below succeed, so their results are not tested.
  if (n.size() != 24) return false;
  cursor c{n};
  c.number(z.ncommand);
  c.number(z.nlongrun);
  c.number(z.strings_size);
  c.number(z.nvecslots);
  c.number(z.nedges);
  c.number(z.nlongrun_refs);
  return true;
}

reference_db reference_read(db_sizes const& z, std::string const& db) {
  reference_db out;
  auto const end = [&](int result) {
    out.result = result;
    return out;
  };
  // Summed in 64 bits so that two counts near UINT32_MAX cannot wrap.
  uint64_t const n = uint64_t{z.nlongrun} + z.ncommand;
  uint64_t const size = z.strings_size;
  uint64_t const nedges = z.nedges;
  // A service's index is a 32-bit number: more services cannot be decoded.
  if (n > UINT32_MAX) return end(0);

  cursor c{db};
  std::string header;
  if (!c.bytes(15, header)) return end(-1);
  if (header != "tuvo-db: start\n") return end(0);
  if (!c.bytes(z.strings_size, out.strings)) return end(-1);

  for (uint64_t i = 0; i < 2 * nedges; ++i) {
    uint32_t d;
    if (!c.number(d)) return end(-1);
    out.deps.push_back(d);
    // Each entry is stored before it is checked, so an out-of-range entry is in deps when the
    // result is 0.
    if (d >= n) return end(0);
  }
  for (uint32_t i = 0; i < z.nlongrun_refs; ++i) {
    uint32_t r;
    if (!c.number(r)) return end(-1);
    out.longrun_refs.push_back(r);
    if (r >= z.nlongrun) return end(0);
  }

  uint64_t free_slots = z.nvecslots;
  for (uint64_t i = 0; i < n; ++i) {
    out.services.emplace_back();
    reference_service& r = out.services.back();
    if (!c.number(r.name)) return end(-1);
    if (r.name >= size || out.strings.find('\0', r.name) == std::string::npos) return end(0);
    if (!c.number(r.attr) || !c.number(r.param[0]) || !c.number(r.param[1]) ||
        !c.number(r.dep_count[0]) || !c.number(r.dep_count[1]) || !c.number(r.dep_start[0]))
      return end(-1);
    // The sums are done in 64 bits. With nedges 7, dep_start 5 and count 3 the record fails
    // because 8 > 7.
    if (r.dep_start[0] > nedges || uint64_t{r.dep_start[0]} + r.dep_count[0] > nedges)
      return end(0);
    if (!c.number(r.dep_start[1])) return end(-1);
    if (r.dep_start[1] > nedges || uint64_t{r.dep_start[1]} + r.dep_count[1] > nedges)
      return end(0);

    // The first nlongrun records are read as longruns and the rest as command records.
    if (i < z.nlongrun) {
      for (uint32_t& l : r.link)
        if (!c.number(l)) return end(-1);
    } else {
      for (int k = 0; k < 2; ++k) {
        uint32_t count, offset;
        if (!c.number(count)) return end(-1);
        if (count > free_slots) return end(0);
        if (!c.number(offset)) return end(-1);
        r.vec_count[k] = count;
        r.vec_start[k] = static_cast<uint32_t>(out.slots.size());
        uint64_t at = offset;
        for (uint32_t j = 0; j < count; ++j) {
          if (at >= size) return end(0);
          size_t const nul = out.strings.find('\0', at);
          if (nul == std::string::npos) return end(0);
          out.slots.push_back(static_cast<int64_t>(at));
          at = nul + 1;
        }
        // Each vector also takes a null slot, so its count must leave one slot free. With 3 free
        // slots, a count of 2 uses all 3, while a count of 3 fails here.
        if (count == free_slots) return end(0);
        out.slots.push_back(-1);
        free_slots -= count + 1;
      }
    }

    std::string separator;
    if (!c.bytes(1, separator)) return end(-1);
    if (separator != "\xfe") return end(0);
  }
  // Every slot that the sizes announce must have been used by some vector.
  if (free_slots != 0) return end(0);

  std::string trailer;
  if (!c.bytes(14, trailer)) return end(-1);
  return end(trailer == "\ntuvo-db: end\n" ? 1 : 0);
}

}  // namespace orvtest
