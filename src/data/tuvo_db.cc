#include "data/tuvo_db.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "lib/alloc.h"
#include "lib/buffer.h"
#include "lib/bytestr.h"
#include "lib/env.h"
#include "lib/fd.h"
#include "lib/openfile.h"
#include "lib/uint_pack.h"

namespace {

// 1, or -1 when the stream ends first (errno EPIPE) or fails: a read error
// keeps its own errno, also after part of the bytes came in.
int get_exact(buffer* b, char* s, size_t len) {
  size_t w = 0;
  int const r = buffer_getall(b, s, len, &w);
  if (r == 1) return 1;
  if (r == 0) errno = EAGAIN;  // a descriptor that would block
  return -1;
}

// What a pass keeps of the file; it checks every rule whatever it keeps.
enum class keep {
  all,      // every array of tuvo_db_t, the vector slots included
  records,  // every array but the vector slots, which are not touched
  block,    // the string block alone; null when the file cannot hold it
};

// The NULs of a string block counted from each multiple of kStride to the
// end of the block. A vector of c strings starting at offset o lies in the
// block exactly when c NULs lie in [o, S): each string ends at the next NUL
// and the next string starts right after it. So one count per kStride
// bytes, taken once per block, answers that for any vector with fewer than
// kStride byte compares, however many vectors share the strings.
constexpr uint32_t kStride = 64;

size_t nul_index_len(uint32_t ssize) {
  return size_t{ssize / kStride} + 1;
}

void nul_index_fill(uint32_t* from, char const* s, uint32_t ssize) {
  size_t k = ssize / kStride;
  from[k] = static_cast<uint32_t>(byte_count(s + k * kStride, ssize - k * kStride, 0));
  while (k--)
    from[k] = from[k + 1] + static_cast<uint32_t>(byte_count(s + k * kStride, kStride, 0));
}

// NULs in [o, S), for o < S.
uint32_t nuls_from(uint32_t const* from, char const* s, uint32_t o) {
  uint32_t const k = o / kStride;
  return from[k] - static_cast<uint32_t>(byte_count(s + size_t{k} * kStride, o - k * kStride, 0));
}

// One past the block's last NUL, 0 when it has none: a name at offset o
// has its NUL inside the block exactly when o is below it.
uint32_t name_limit(char const* s, uint32_t ssize) {
  uint32_t i = ssize;
  while (i && s[i - 1]) --i;
  return i;
}

// The single forward pass. nul_from: storage for the NUL index of the
// block (nul_index_len entries) unless what is keep::all, which walks each
// vector's strings as it fills their slots.
int db_pass(buffer* b, tuvo_db_t* db, keep what, uint32_t* nul_from) {
  uint64_t const n = uint64_t{db->nlongrun} + db->ncommand;
  uint32_t const ssize = db->strings_size;
  uint32_t const nedges = db->nedges;
  bool const arrays = what != keep::block;

  char fixed[TUVO_DB_HEADER_LEN];
  if (get_exact(b, fixed, TUVO_DB_HEADER_LEN) < 0) return -1;
  if (memcmp(fixed, TUVO_DB_HEADER, TUVO_DB_HEADER_LEN) != 0) return 0;

  if (what == keep::block && !db->strings) {  // the file ends inside the block
    errno = EPIPE;
    return -1;
  }
  if (get_exact(b, db->strings, ssize) < 0) return -1;
  uint32_t const names_below = name_limit(db->strings, ssize);
  if (what != keep::all) nul_index_fill(nul_from, db->strings, ssize);

  uint32_t u;
  for (uint64_t i = 0; i < 2 * uint64_t{nedges}; ++i) {
    if (!tuvo_db_read_uint32(b, &u)) return -1;
    if (arrays) db->dep_list[i] = u;
    if (u >= n) return 0;
  }
  for (uint32_t i = 0; i < db->nlongrun_refs; ++i) {
    if (!tuvo_db_read_uint32(b, &u)) return -1;
    if (arrays) db->longrun_refs[i] = u;
    if (u >= db->nlongrun) return 0;
  }

  uint32_t freeslots = db->nvecslots;
  uint32_t next = 0;
  tuvo_service_t scratch;
  for (uint64_t i = 0; i < n; ++i) {
    tuvo_service_t* r = arrays ? &db->services[i] : &scratch;
    if (!tuvo_db_read_uint32(b, &r->name)) return -1;
    if (r->name >= names_below) return 0;
    uint32_t* const head[] = {&r->attr,         &r->param[0],     &r->param[1],
                              &r->dep_count[0], &r->dep_count[1], &r->dep_start[0]};
    for (uint32_t* p : head)
      if (!tuvo_db_read_uint32(b, p)) return -1;
    if (uint64_t{r->dep_start[0]} + r->dep_count[0] > nedges) return 0;
    if (!tuvo_db_read_uint32(b, &r->dep_start[1])) return -1;
    if (uint64_t{r->dep_start[1]} + r->dep_count[1] > nedges) return 0;

    if (i < db->nlongrun) {
      for (uint32_t& l : r->link)
        if (!tuvo_db_read_uint32(b, &l)) return -1;
    } else {
      for (int k = 0; k < 2; ++k) {
        uint32_t c, o;
        if (!tuvo_db_read_uint32(b, &c)) return -1;
        if (c > freeslots) return 0;
        if (!tuvo_db_read_uint32(b, &o)) return -1;
        if (c) {
          if (o >= ssize) return 0;
          if (what == keep::all ? !env_make(db->vecslots + next, c, db->strings + o, ssize - o)
                                : nuls_from(nul_from, db->strings, o) < c)
            return 0;
        }
        r->command.vec_count[k] = c;
        r->command.vec_start[k] = next;
        if (c == freeslots) return 0;  // no room for the terminator
        if (what == keep::all) db->vecslots[next + c] = nullptr;
        freeslots -= c + 1;
        next += c + 1;
      }
    }

    char sep;
    if (get_exact(b, &sep, 1) < 0) return -1;
    if (static_cast<unsigned char>(sep) != TUVO_DB_SEPARATOR) return 0;
  }
  if (freeslots) return 0;

  if (get_exact(b, fixed, TUVO_DB_TRAILER_LEN) < 0) return -1;
  return memcmp(fixed, TUVO_DB_TRAILER, TUVO_DB_TRAILER_LEN) ? 0 : 1;
}

int db_read_fd(int fd, tuvo_db_t* db, keep what, uint32_t* nul_from = nullptr) {
  char storage[8192];
  buffer b = BUFFER_INIT(fd_readv, fd, storage, sizeof storage);
  int const r = db_pass(&b, db, what, nul_from);
  fd_close(fd);
  return r;
}

// The bound on tuvo_db_load's memory: a decoded record takes no more than
// 16/15 of the bytes it comes from.
static_assert(sizeof(tuvo_service_t) * 15 <= TUVO_DB_LONGRUN_RECORD * 16);

bool counts_fit(tuvo_db_t const* db) {
  return uint64_t{db->nlongrun} + db->ncommand <= UINT32_MAX;
}

void* alloc_checked(uint64_t count, size_t size) {
  // count < 2^33 and size is small: the product cannot wrap 64 bits.
  uint64_t const bytes = count * size;
  return bytes > SIZE_MAX ? nullptr : alloc(static_cast<size_t>(bytes));
}

}  // namespace

int tuvo_db_read_uint32(buffer* b, uint32_t* out) {
  char s[4];
  size_t w = 0;
  if (buffer_getall(b, s, sizeof s, &w) != 1) return 0;
  uint32_unpack_big(s, out);
  return 1;
}

int tuvo_db_read_sizes(int dirfd, tuvo_db_t* db) {
  int const fd = openc_readat(dirfd, "n");
  if (fd < 0) return 0;
  char storage[TUVO_DB_SIZES_LEN + 1];
  buffer b = BUFFER_INIT(fd_readv, fd, storage, sizeof storage);
  uint32_t* const fields[] = {&db->ncommand,  &db->nlongrun, &db->strings_size,
                              &db->nvecslots, &db->nedges,   &db->nlongrun_refs};
  static_assert(std::size(fields) * 4 == TUVO_DB_SIZES_LEN);
  for (uint32_t* f : fields) {
    if (!tuvo_db_read_uint32(&b, f)) {
      fd_close(fd);
      return 0;
    }
  }
  char extra;
  ssize_t const r = buffer_get(&b, &extra, 1);
  fd_close(fd);
  if (r == 0) return 1;
  if (r > 0) errno = EINVAL;
  return 0;
}

int tuvo_db_read(int dirfd, tuvo_db_t* db) {
  if (!counts_fit(db)) return 0;
  int const fd = openc_readat(dirfd, "db");
  if (fd < 0) return -1;
  return db_read_fd(fd, db, keep::all);
}

void tuvo_db_free(tuvo_db_t* db) {
  alloc_free(db->services);
  alloc_free(db->strings);
  alloc_free(db->vecslots);
  alloc_free(db->dep_list);
  alloc_free(db->longrun_refs);
  db->services = nullptr;
  db->strings = nullptr;
  db->vecslots = nullptr;
  db->dep_list = nullptr;
  db->longrun_refs = nullptr;
}

int tuvo_db_load(int dirfd, tuvo_db_t* db) {
  db->services = nullptr;
  db->strings = nullptr;
  db->vecslots = nullptr;
  db->dep_list = nullptr;
  db->longrun_refs = nullptr;
  if (!counts_fit(db)) return 0;
  int const fd = openc_readat(dirfd, "db");
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) < 0) {
    fd_close(fd);
    return -1;
  }

  // Size of a valid file with these counts; none of the terms can wrap.
  uint64_t const ssize = db->strings_size;
  uint64_t const need = TUVO_DB_HEADER_LEN + ssize + 8 * uint64_t{db->nedges} +
                        4 * uint64_t{db->nlongrun_refs} +
                        TUVO_DB_LONGRUN_RECORD * uint64_t{db->nlongrun} +
                        TUVO_DB_COMMAND_RECORD * uint64_t{db->ncommand} + TUVO_DB_TRAILER_LEN;
  // openc_readat opens regular files only, so the size is the file's.
  uint64_t const have = static_cast<uint64_t>(st.st_size);
  // A file too short for its counts cannot be valid: the pass finds out
  // how it fails without the arrays, from the string block alone, and not
  // even that when the file ends inside the block. Every array taken thus
  // comes from a part of the file at least 15/16 of its size.
  keep const what = have < need ? keep::block : keep::records;
  uint32_t* nul_from = nullptr;
  bool ok = true;
  // The block fits whenever the records do (need counts it).
  if (what == keep::records || TUVO_DB_HEADER_LEN + ssize <= have) {
    db->strings = static_cast<char*>(alloc_checked(ssize, 1));
    nul_from = static_cast<uint32_t*>(alloc_checked(nul_index_len(db->strings_size), 4));
    ok = db->strings && nul_from;
  }
  if (what == keep::records) {
    db->services = static_cast<tuvo_service_t*>(
        alloc_checked(uint64_t{db->nlongrun} + db->ncommand, sizeof(tuvo_service_t)));
    db->dep_list = static_cast<uint32_t*>(alloc_checked(2 * uint64_t{db->nedges}, 4));
    db->longrun_refs = static_cast<uint32_t*>(alloc_checked(db->nlongrun_refs, 4));
    ok = ok && db->services && db->dep_list && db->longrun_refs;
  }
  if (!ok) {
    alloc_free(nul_from);
    tuvo_db_free(db);
    fd_close(fd);
    errno = ENOMEM;
    return -1;
  }
  int r = db_read_fd(fd, db, what, nul_from);
  alloc_free(nul_from);
  if (what == keep::block && r == 1) {
    // Only a file that grew after it was measured gets here.
    errno = EAGAIN;
    r = -1;
  }
  if (r != 1) tuvo_db_free(db);
  return r;
}
