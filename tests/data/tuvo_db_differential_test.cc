// The product's database readers against the plain reader of the test tree,
// over generated databases: valid ones whose vectors repeat, nest and
// overlap one another's strings, start inside a string, are empty or end at
// the block's last byte; each rule of the format broken at its limit from
// both sides; and damaged and truncated files. Seeded, so every run reads
// the same databases.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/tuvo_db.h"
#include "support/run.h"
#include "support/tuvo_db_bytes.h"
#include "support/tuvo_db_reference.h"

namespace {

using orvtest::compiled_db;
using orvtest::db_record;
using orvtest::db_sizes;
using orvtest::db_vector;
using orvtest::reference_db;

// splitmix64: the same numbers on every platform, unlike the library's
// distributions.
struct rng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  uint32_t below(uint64_t n) { return static_cast<uint32_t>(next() % n); }
  bool one_in(uint32_t n) { return below(n) == 0; }
};

// NULs of the block from offset o to its end: the strings a vector at o
// can name.
uint32_t nuls_from(std::string const& block, uint64_t o) {
  if (o >= block.size()) return 0;
  return static_cast<uint32_t>(
      std::count(block.begin() + static_cast<ptrdiff_t>(o), block.end(), '\0'));
}

// Offset of the block's last NUL; the block must have one.
uint32_t last_nul(std::string const& block) {
  return static_cast<uint32_t>(block.rfind('\0'));
}

// Offset of the string that follows the one at o.
uint32_t after_string(std::string const& block, uint32_t o) {
  return static_cast<uint32_t>(block.find('\0', o) + 1);
}

std::string word(rng& r) {
  std::string w(r.below(7), 'a');
  for (char& c : w) c = static_cast<char>('a' + r.below(26));
  return w;
}

// What the generated valid databases held, so that a change of the
// generator that loses a kind of vector shows.
struct kinds {
  std::map<std::string, int> seen;
  void saw(char const* kind) { ++seen[kind]; }
};

// A valid database: command lines stored once in the block, names of their
// own or inside other strings, and vectors of every kind over them.
compiled_db valid_db(rng& r, kinds& k) {
  compiled_db b;
  uint32_t const nl = r.below(4), nc = r.below(6);
  std::vector<db_vector> lines;
  for (uint32_t i = r.below(4); i; --i) {
    std::vector<std::string> words(r.one_in(4) ? 10 + r.below(40) : r.below(6));
    for (auto& w : words) w = word(r);
    lines.push_back(b.add_vector(words));
  }
  // Names of their own, or (marked) left to point into the block later.
  std::vector<bool> shared_name(nl + nc);
  for (uint32_t i = 0; i < nl + nc; ++i) {
    shared_name[i] = r.one_in(4);
    db_record rec;
    rec.longrun = i < nl;
    if (!shared_name[i]) rec.name = b.add_string("s" + std::to_string(i) + word(r));
    b.records.push_back(rec);
  }
  if (b.strings.empty() || r.one_in(3)) b.add_string(word(r));
  if (r.one_in(5)) b.strings += word(r) + "x";  // bytes after the last NUL
  std::string const& s = b.strings;
  uint32_t const size = static_cast<uint32_t>(s.size());
  uint32_t const last = last_nul(s);

  for (uint32_t i = 0; i < nl + nc; ++i) {
    if (!shared_name[i]) continue;
    b.records[i].name = r.below(last + 1);
    k.saw("name inside the block's strings");
  }

  auto any_vector = [&](int kind) -> db_vector {
    switch (kind) {
      case 0: {  // empty: the offset is not looked at
        k.saw("empty");
        uint32_t const junk[] = {0, size, last, 0xffffffff, static_cast<uint32_t>(r.next())};
        return {0, junk[r.below(5)]};
      }
      case 1:  // a command line, as stored
        if (lines.empty()) break;
        k.saw("a line stored once");
        return lines[r.below(lines.size())];
      case 2: {  // inside a line, from one of its words on
        if (lines.empty()) break;
        db_vector const l = lines[r.below(lines.size())];
        if (!l.count) break;
        uint32_t const from = r.below(l.count);
        uint32_t o = l.offset;
        for (uint32_t j = 0; j < from; ++j) o = after_string(s, o);
        k.saw("nested in a line");
        return {1 + r.below(l.count - from), o};
      }
      case 3: {  // from any byte, over as many strings as follow
        uint32_t const o = r.below(last + 1);
        k.saw(o > 0 && s[o - 1] ? "starting inside a string" : "from a string's start");
        return {1 + r.below(nuls_from(s, o)), o};
      }
      case 4: {  // to the block's last NUL
        uint32_t const o = r.below(last + 1);
        k.saw("to the last NUL");
        if (last == size - 1) k.saw("to the block's last byte");
        return {nuls_from(s, o), o};
      }
      case 5:  // the empty string at the last NUL
        k.saw("at the last NUL");
        return {1, last};
    }
    return {0, 0};
  };
  std::vector<db_vector> used;
  for (uint32_t i = nl; i < nl + nc; ++i) {
    for (db_vector& v : b.records[i].vec) {
      // Now and then one that an earlier vector of this database names too.
      if (!used.empty() && r.one_in(4)) {
        v = used[r.below(used.size())];
        k.saw("the same as another vector");
      } else {
        v = any_vector(static_cast<int>(r.below(6)));
      }
      used.push_back(v);
    }
  }
  // The bytes each vector covers, to tell nesting from overlapping.
  auto end_of = [&](db_vector v) {
    uint32_t o = v.offset;
    for (uint32_t j = 1; j < v.count; ++j) o = after_string(s, o);
    return static_cast<uint32_t>(s.find('\0', o));
  };
  for (db_vector const& x : used)
    for (db_vector const& y : used) {
      if (!x.count || !y.count || x.offset >= y.offset) continue;
      if (y.offset > end_of(x)) continue;
      k.saw(end_of(y) <= end_of(x) ? "nested in another" : "overlapping another");
    }

  uint32_t const n = nl + nc;
  uint32_t const nedges = n ? r.below(5) : 0;
  for (uint32_t i = 0; i < 2 * nedges; ++i) b.deps.push_back(r.below(n));
  for (uint32_t i = nl ? r.below(3) : 0; i; --i) b.longrun_refs.push_back(r.below(nl));
  for (db_record& rec : b.records) {
    rec.attr = static_cast<uint32_t>(r.next());
    rec.param[0] = static_cast<uint32_t>(r.next());
    rec.param[1] = static_cast<uint32_t>(r.next());
    for (int j = 0; j < 2; ++j) {
      rec.dep_start[j] = r.below(nedges + 1);
      rec.dep_count[j] = r.below(nedges - rec.dep_start[j] + 1);
    }
    if (rec.longrun)
      for (uint32_t& l : rec.link) l = static_cast<uint32_t>(r.next());
  }
  return b;
}

class TuvoDbDifferential : public ::testing::Test {
 protected:
  orvtest::tempdir dir;
  int dirfd = -1;

  void SetUp() override {
    dirfd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirfd, 0);
  }
  void TearDown() override { close(dirfd); }

  void put(char const* name, std::string const& content) {
    unlink((dir / name).c_str());  // a fresh file: truncating in place can cost a flush
    orvtest::write_file(dir / name, content);
  }

  // Reads n and db with the product's readers and with the reference, and
  // expects the same result and, for a valid database, the same decoding.
  // Returns the reference's result (2 for a sizes file it refuses).
  int compare(std::string const& what, std::string const& n, std::string const& db) {
    put("n", n);
    put("db", db);
    db_sizes z;
    bool const sized = orvtest::reference_read_sizes(n, z);
    tuvo_db_t d{};
    EXPECT_EQ(tuvo_db_read_sizes(dirfd, &d), sized ? 1 : 0) << what;
    if (!sized) return 2;
    reference_db const ref = orvtest::reference_read(z, db);

    tuvo_db_t loaded = d;
    errno = 0;
    int const l = tuvo_db_load(dirfd, &loaded);
    int const load_errno = errno;
    EXPECT_EQ(l, ref.result) << what << ": tuvo_db_load";
    if (l == -1) {
      EXPECT_EQ(load_errno, EPIPE) << what;
    }
    if (l == 1 && ref.result == 1) {
      EXPECT_EQ(loaded.vecslots, nullptr) << what;
      expect_decoded(what + ": tuvo_db_load", loaded, ref, false);
    }
    tuvo_db_free(&loaded);

    // The caller-sized reader, when its storage is small, in blocks of
    // exactly the sizes (and a guard after each, which it must not touch).
    uint64_t const services = uint64_t{d.nlongrun} + d.ncommand;
    if (services + d.strings_size + d.nvecslots + 2 * uint64_t{d.nedges} + d.nlongrun_refs >
        (1u << 16))
      return ref.result;
    tuvo_service_t guard_service{};
    guard_service.name = 0x5a5a5a5a;
    std::vector<tuvo_service_t> sv(services + 1, guard_service);
    std::vector<char> strings(uint64_t{d.strings_size} + 1, 'g');
    char const* const guard = "guard";
    std::vector<char const*> slots(uint64_t{d.nvecslots} + 1, guard);
    std::vector<uint32_t> deps(2 * uint64_t{d.nedges} + 1, 0x5a5a5a5a);
    std::vector<uint32_t> refs(uint64_t{d.nlongrun_refs} + 1, 0x5a5a5a5a);
    d.services = sv.data();
    d.strings = strings.data();
    d.vecslots = slots.data();
    d.dep_list = deps.data();
    d.longrun_refs = refs.data();
    errno = 0;
    int const r = tuvo_db_read(dirfd, &d);
    int const read_errno = errno;
    EXPECT_EQ(r, ref.result) << what << ": tuvo_db_read";
    if (r == -1) {
      EXPECT_EQ(read_errno, EPIPE) << what;
    }
    if (r == 1 && ref.result == 1) expect_decoded(what + ": tuvo_db_read", d, ref, true);
    EXPECT_EQ(sv.back().name, 0x5a5a5a5au) << what << ": written past the services";
    EXPECT_EQ(strings.back(), 'g') << what << ": written past the string block";
    EXPECT_EQ(slots.back(), guard) << what << ": written past the vector slots";
    EXPECT_EQ(deps.back(), 0x5a5a5a5au) << what << ": written past the dependency list";
    EXPECT_EQ(refs.back(), 0x5a5a5a5au) << what << ": written past the longrun references";
    return ref.result;
  }

  static void expect_decoded(std::string const& what, tuvo_db_t const& d, reference_db const& ref,
                             bool slots) {
    ASSERT_EQ(std::string(d.strings, d.strings_size), ref.strings) << what;
    ASSERT_EQ(std::vector<uint32_t>(d.dep_list, d.dep_list + 2 * uint64_t{d.nedges}), ref.deps)
        << what;
    ASSERT_EQ(std::vector<uint32_t>(d.longrun_refs, d.longrun_refs + d.nlongrun_refs),
              ref.longrun_refs)
        << what;
    ASSERT_EQ(uint64_t{d.nlongrun} + d.ncommand, ref.services.size()) << what;
    for (size_t i = 0; i < ref.services.size(); ++i) {
      tuvo_service_t const& p = d.services[i];
      orvtest::reference_service const& q = ref.services[i];
      std::vector<uint32_t> got = {p.name,         p.attr,         p.param[0],     p.param[1],
                                   p.dep_count[0], p.dep_count[1], p.dep_start[0], p.dep_start[1]};
      std::vector<uint32_t> want = {q.name,         q.attr,         q.param[0],     q.param[1],
                                    q.dep_count[0], q.dep_count[1], q.dep_start[0], q.dep_start[1]};
      if (i < d.nlongrun) {
        got.insert(got.end(), p.link, p.link + 3);
        want.insert(want.end(), q.link, q.link + 3);
      } else {
        got.insert(got.end(), {p.command.vec_count[0], p.command.vec_count[1],
                               p.command.vec_start[0], p.command.vec_start[1]});
        want.insert(want.end(), {q.vec_count[0], q.vec_count[1], q.vec_start[0], q.vec_start[1]});
      }
      ASSERT_EQ(got, want) << what << ": service " << i;
    }
    if (!slots) return;
    ASSERT_EQ(d.nvecslots, ref.slots.size()) << what;
    for (size_t i = 0; i < ref.slots.size(); ++i) {
      char const* const want = ref.slots[i] < 0 ? nullptr : d.strings + ref.slots[i];
      ASSERT_EQ(d.vecslots[i], want) << what << ": slot " << i;
    }
  }
};

constexpr uint64_t kSeeds = 300;

TEST_F(TuvoDbDifferential, GeneratedValidDatabasesDecodeAlike) {
  kinds k;
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    rng r{seed};
    compiled_db const b = valid_db(r, k);
    ASSERT_EQ(compare("seed " + std::to_string(seed), b.n(), b.db()), 1)
        << "seed " << seed << ": the generator made an invalid database";
  }
  // Every kind of vector and name came up, many times.
  for (char const* kind :
       {"empty", "a line stored once", "nested in a line", "starting inside a string",
        "from a string's start", "to the last NUL", "to the block's last byte", "at the last NUL",
        "the same as another vector", "nested in another", "overlapping another",
        "name inside the block's strings"})
    EXPECT_GE(k.seen[kind], 20) << kind;
}

// A database as the reader sees it: the records and blocks, and sizes other
// than those they give when a case sets them.
struct variant {
  compiled_db b;
  std::optional<db_sizes> z;
  db_sizes sizes() const { return z ? *z : b.sizes(); }
};

// The slots the command records before record i, and vector k of record i,
// take.
uint32_t slots_before(compiled_db const& b, size_t i, int k) {
  uint32_t u = 0;
  for (size_t j = 0; j < i; ++j)
    if (!b.records[j].longrun) u += b.records[j].vec[0].count + b.records[j].vec[1].count + 2;
  return k ? u + b.records[i].vec[0].count + 1 : u;
}

// A command record of b at random, or -1 when it has none.
long some_command(compiled_db const& b, rng& r) {
  std::vector<size_t> cmds;
  for (size_t i = 0; i < b.records.size(); ++i)
    if (!b.records[i].longrun) cmds.push_back(i);
  return cmds.empty() ? -1 : static_cast<long>(cmds[r.below(cmds.size())]);
}

// One rule of the format at its limit: apply turns two copies of a valid
// database into the last case the rule accepts (at) and the first it
// refuses (past), or returns false when the database has nothing the rule
// is about. The reference and the product must both give at_result and
// past_result.
struct limit_rule {
  char const* rule;
  int at_result, past_result;
  bool (*apply)(variant& at, variant& past, rng& r);
};

uint32_t const kNoRoom = 0xffffffff;

limit_rule const rules[] = {
    {"dependency entry: N - 1, then N", 1, 0,
     [](variant& at, variant& past, rng& r) {
       if (at.b.deps.empty()) return false;
       size_t const i = r.below(at.b.deps.size());
       uint32_t const n = static_cast<uint32_t>(at.b.records.size());
       at.b.deps[i] = n - 1;
       past.b.deps[i] = n;
       return true;
     }},
    {"longrun reference: nlongrun - 1, then nlongrun", 1, 0,
     [](variant& at, variant& past, rng& r) {
       if (at.b.longrun_refs.empty()) return false;
       size_t const i = r.below(at.b.longrun_refs.size());
       at.b.longrun_refs[i] = at.b.sizes().nlongrun - 1;
       past.b.longrun_refs[i] = at.b.sizes().nlongrun;
       return true;
     }},
    {"name: the block's last NUL, then the byte after it", 1, 0,
     [](variant& at, variant& past, rng& r) {
       if (at.b.records.empty()) return false;
       size_t const i = r.below(at.b.records.size());
       at.b.records[i].name = last_nul(at.b.strings);
       past.b.records[i].name = last_nul(at.b.strings) + 1;
       return true;
     }},
    {"name: the block's only NUL is its last byte, then the block has none", 1, 0,
     [](variant& at, variant& past, rng& r) {
       if (at.b.records.empty()) return false;
       uint32_t const name = r.below(at.b.strings.size());
       for (variant* v : {&at, &past}) {
         std::string& s = v->b.strings;
         std::replace(s.begin(), s.end(), '\0', 'n');
         s.back() = v == &at ? '\0' : 'n';
         for (db_record& rec : v->b.records) {
           rec.name = name;
           rec.vec[0].count = rec.vec[1].count = 0;
         }
       }
       return true;
     }},
    {"dependency run: start + count = E, then E + 1", 1, 0,
     [](variant& at, variant& past, rng& r) {
       if (at.b.records.empty()) return false;
       size_t const i = r.below(at.b.records.size());
       int const k = static_cast<int>(r.below(2));
       uint32_t const e = at.b.sizes().nedges;
       uint32_t const start = r.below(e + 1);
       at.b.records[i].dep_start[k] = past.b.records[i].dep_start[k] = start;
       at.b.records[i].dep_count[k] = e - start;
       past.b.records[i].dep_count[k] = e - start + 1;
       return true;
     }},
    {"dependency run: empty at E, then at E + 1", 1, 0,
     [](variant& at, variant& past, rng& r) {
       if (at.b.records.empty()) return false;
       size_t const i = r.below(at.b.records.size());
       int const k = static_cast<int>(r.below(2));
       uint32_t const e = at.b.sizes().nedges;
       at.b.records[i].dep_count[k] = past.b.records[i].dep_count[k] = 0;
       at.b.records[i].dep_start[k] = e;
       past.b.records[i].dep_start[k] = e + 1;
       return true;
     }},
    {"dependency run: start + count = E, then past 2^32 to at most E", 1, 0,
     [](variant& at, variant& past, rng& r) {
       uint32_t const e = at.b.sizes().nedges;
       if (at.b.records.empty() || e == 0) return false;
       size_t const i = r.below(at.b.records.size());
       int const k = static_cast<int>(r.below(2));
       uint32_t const start = 1 + r.below(e);
       at.b.records[i].dep_start[k] = past.b.records[i].dep_start[k] = start;
       at.b.records[i].dep_count[k] = e - start;
       // start + count is 2^32 + something below start: a 32-bit sum that
       // wraps would make it look like a run inside the list.
       past.b.records[i].dep_count[k] = static_cast<uint32_t>(0 - start) + r.below(start);
       return true;
     }},
    {"vector: as many strings as NULs follow its offset, then one more", 1, 0,
     [](variant& at, variant& past, rng& r) {
       long const i = some_command(at.b, r);
       if (i < 0) return false;
       int const k = static_cast<int>(r.below(2));
       std::string const& s = at.b.strings;
       uint32_t const o = r.below(last_nul(s) + 1);
       at.b.records[i].vec[k] = {nuls_from(s, o), o};
       past.b.records[i].vec[k] = {nuls_from(s, o) + 1, o};
       return true;
     }},
    {"vector: one string at the block's last NUL, then at the byte after it", 1, 0,
     [](variant& at, variant& past, rng& r) {
       long const i = some_command(at.b, r);
       if (i < 0) return false;
       int const k = static_cast<int>(r.below(2));
       uint32_t const last = last_nul(at.b.strings);
       at.b.records[i].vec[k] = {1, last};
       past.b.records[i].vec[k] = {1, last + 1};
       return true;
     }},
    {"vector slots: none left over, then one", 1, 0,
     [](variant&, variant& past, rng&) {
       db_sizes z = past.b.sizes();
       ++z.nvecslots;
       past.z = z;
       return true;
     }},
    {"vector slots: a vector has its terminator's slot, then not", 1, 0,
     [](variant&, variant& past, rng& r) {
       long const i = some_command(past.b, r);
       if (i < 0) return false;
       int const k = static_cast<int>(r.below(2));
       db_sizes z = past.b.sizes();
       z.nvecslots = slots_before(past.b, i, k) + past.b.records[i].vec[k].count;
       past.z = z;
       return true;
     }},
    {"vector slots: a vector's strings fit, then the last has no slot", 1, 0,
     [](variant&, variant& past, rng& r) {
       long const i = some_command(past.b, r);
       if (i < 0) return false;
       int const k = static_cast<int>(r.below(2));
       if (!past.b.records[i].vec[k].count) return false;
       db_sizes z = past.b.sizes();
       z.nvecslots = slots_before(past.b, i, k) + past.b.records[i].vec[k].count - 1;
       past.z = z;
       return true;
     }},
    {"vector slots: as the records need, then 2^32 - 1", 1, 0,
     [](variant&, variant& past, rng&) {
       if (past.b.sizes().ncommand == 0) return false;
       db_sizes z = past.b.sizes();
       z.nvecslots = kNoRoom;
       past.z = z;
       return true;
     }},
    {"separator: 0xfe, then another byte", 1, 0,
     [](variant& at, variant& past, rng& r) {
       if (at.b.records.empty()) return false;
       unsigned char const other[] = {0xff, 0xfd, 0x00, 0x7e, 0xef};
       past.b.records[r.below(at.b.records.size())].separator = other[r.below(5)];
       return true;
     }},
    {"header: as it must be, then one bit changed", 1, 0,
     [](variant&, variant& past, rng& r) {
       past.b.header[r.below(15)] ^= static_cast<char>(1 << r.below(8));
       return true;
     }},
    {"trailer: as it must be, then one bit changed", 1, 0,
     [](variant&, variant& past, rng& r) {
       past.b.trailer[r.below(14)] ^= static_cast<char>(1 << r.below(8));
       return true;
     }},
    {"trailer: whole, then a byte short", 1, -1,
     [](variant&, variant& past, rng&) {
       past.b.trailer.pop_back();
       return true;
     }},
    {"bytes after the trailer: none, then some", 1, 1,
     [](variant&, variant& past, rng& r) {
       past.b.trailer += word(r) + std::string(1 + r.below(3), '\0');
       return true;
     }},
};

TEST_F(TuvoDbDifferential, EachRuleAtItsLimitFromBothSides) {
  kinds unused;
  for (limit_rule const& rule : rules) {
    int applied = 0;
    for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
      rng r{seed};
      variant at{valid_db(r, unused), {}};
      variant past = at;
      if (!rule.apply(at, past, r)) continue;
      ++applied;
      std::string const what = std::string(rule.rule) + ", seed " + std::to_string(seed);
      EXPECT_EQ(compare(what + " (at)", orvtest::db_sizes_bytes(at.sizes()), at.b.db()),
                rule.at_result)
          << what;
      EXPECT_EQ(compare(what + " (past)", orvtest::db_sizes_bytes(past.sizes()), past.b.db()),
                rule.past_result)
          << what;
      if (HasFailure()) return;
    }
    EXPECT_GE(applied, 50) << rule.rule;
  }
}

// Any byte damaged, any length cut: the readers agree whatever the result.
TEST_F(TuvoDbDifferential, DamagedAndTruncatedFilesReadAlike) {
  kinds unused;
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    rng r{seed};
    compiled_db const b = valid_db(r, unused);
    std::string const n = b.n(), db = b.db();
    std::string const what = "seed " + std::to_string(seed);
    // Cut everywhere for the first databases, at a few places for the rest.
    for (size_t i = 0; i < (seed <= 10 ? db.size() : 4); ++i) {
      size_t const len = seed <= 10 ? i : r.below(db.size());
      EXPECT_EQ(compare(what + ", cut to " + std::to_string(len), n, db.substr(0, len)), -1);
    }
    for (int i = 0; i < 8; ++i) {
      std::string d = db, z = n;
      std::string& target = r.one_in(4) ? z : d;
      size_t const at = r.below(target.size());
      target[at] = static_cast<char>(r.one_in(2) ? r.next() : target[at] ^ (1 << r.below(8)));
      compare(what + ", damaged at " + std::to_string(at), z, d);
    }
    // Each count one off either way, 0 included.
    db_sizes const z0 = b.sizes();
    for (int field = 0; field < 6; ++field) {
      for (uint32_t delta : {1u, 0xffffffffu}) {
        db_sizes z = z0;
        uint32_t* const f[] = {&z.ncommand,  &z.nlongrun, &z.strings_size,
                               &z.nvecslots, &z.nedges,   &z.nlongrun_refs};
        *f[field] += delta;
        compare(what + ", count " + std::to_string(field) + " off by one",
                orvtest::db_sizes_bytes(z), db);
      }
    }
    compare(what + ", sizes a byte short", n.substr(0, 23), db);
    compare(what + ", sizes a byte long", n + "x", db);
    if (HasFailure()) return;
  }
}

// Sizes that claim far more than the file holds, and counts whose sum
// passes 32 bits: the heap reader finds what the single pass finds.
TEST_F(TuvoDbDifferential, ClaimsBeyondTheFileReadAlike) {
  kinds unused;
  uint32_t const huge[] = {0x7fffffff, 0xfffffff0, 0xffffffff};
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    rng r{seed};
    compiled_db const b = valid_db(r, unused);
    db_sizes const z0 = b.sizes();
    for (int field = 0; field < 6; ++field) {
      db_sizes z = z0;
      uint32_t* const f[] = {&z.ncommand,  &z.nlongrun, &z.strings_size,
                             &z.nvecslots, &z.nedges,   &z.nlongrun_refs};
      *f[field] = huge[r.below(3)];
      compare("seed " + std::to_string(seed) + ", field " + std::to_string(field) + " huge",
              orvtest::db_sizes_bytes(z), b.db());
    }
    // Services past 32 bits cannot be indexed; one fewer is read as far
    // as the file goes.
    db_sizes z = z0;
    z.nlongrun = 0x80000000;
    z.ncommand = 0x80000000;
    EXPECT_EQ(compare("services: 2^32", orvtest::db_sizes_bytes(z), b.db()), 0);
    z.ncommand = 0x7fffffff;
    compare("services: 2^32 - 1", orvtest::db_sizes_bytes(z), b.db());
    if (HasFailure()) return;
  }
}

}  // namespace
