// The JSON writer. The input is a program of writer calls; a model of the
// grammar says which calls must be refused and which value the accepted
// ones build. The text written must pass a strict RFC 8259 parser held
// here, and parse back to exactly the model's value.
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "lib/buffer.h"
#include "lib/json.h"

namespace {

// One JSON value, in the form both the parser and the model build, so that the two compare with
// ==. A number keeps its text as written, so 1 and 1.0 differ; an object keeps keys[i] beside
// items[i] in the order written, duplicates included.
struct value {
  enum kind { null, boolean, number, string, array, object } k = null;
  std::string text;  // number: its digits; string: its bytes
  bool b = false;
  std::vector<value> items;       // array items, or object member values
  std::vector<std::string> keys;  // object member keys, beside items

  // Every field is compared, so a field that a kind leaves unused must stay at its default on both
  // sides, as the parser and the model both leave it.
  bool operator==(value const& o) const {
    return k == o.k && text == o.text && b == o.b && items == o.items && keys == o.keys;
  }
};

// A strict parser: no leading zeros, no trailing commas, no raw control
// characters, escapes as listed, surrogates in pairs, UTF-8 checked by its
// own decoder, blanks only where allowed, nothing after the value.
class parser {
 public:
  // Only a reference is kept: the string must outlive the parser, as the temporary in bytes_value
  // does through its full expression.
  explicit parser(std::string const& s) : s_(s) {}

  // Blanks are allowed around the one top value and nothing else may follow; on false, v may
  // already be partly filled.
  bool parse(value* v) {
    blank();
    if (!parse_value(v, 0)) return false;
    blank();
    return i_ == s_.size();
  }

 private:
  bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
  void blank() {
    while (at(' ') || at('\t') || at('\n') || at('\r')) i_++;
  }
  // Consumes w only when it appears whole at the cursor; near the end compare sees a shorter tail,
  // which never matches.
  bool word(char const* w) {
    size_t const n = strlen(w);
    if (s_.compare(i_, n, w) != 0) return false;
    i_ += n;
    return true;
  }

  bool parse_value(value* v, int depth) {
    // Bounds the recursion: depths 0 to 200 are accepted, so at most 201 levels nest.
    if (depth > 200) return false;
    if (at('{')) return parse_object(v, depth);
    if (at('[')) return parse_array(v, depth);
    if (at('"')) {
      v->k = value::string;
      return parse_string(&v->text);
    }
    if (word("true")) {
      v->k = value::boolean;
      v->b = true;
      return true;
    }
    if (word("false")) {
      v->k = value::boolean;
      return true;
    }
    if (word("null")) return true;
    return parse_number(v);
  }

  bool digits() {
    size_t const start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') i_++;
    return i_ > start;
  }

  // Follows the JSON number grammar. A leading zero ends the integer part, so of "01" only "0" is
  // taken and the caller then fails on the 1 left behind.
  bool parse_number(value* v) {
    size_t const start = i_;
    if (at('-')) i_++;
    if (at('0')) {
      i_++;
    } else if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9') {
      digits();
    } else {
      return false;
    }
    if (at('.')) {
      i_++;
      if (!digits()) return false;
    }
    if (at('e') || at('E')) {
      i_++;
      if (at('+') || at('-')) i_++;
      if (!digits()) return false;
    }
    v->k = value::number;
    v->text = s_.substr(start, i_ - start);
    return true;
  }

  // Reads exactly four hex digits of either case into *u, e.g. "00e9" gives 0xe9; any other
  // character, or fewer than four left, gives false.
  bool hex4(uint32_t* u) {
    if (s_.size() - i_ < 4) return false;
    *u = 0;
    for (int k = 0; k < 4; k++) {
      char const c = s_[i_++];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return false;
      *u = *u << 4 | static_cast<uint32_t>(d);
    }
    return true;
  }

  // The caller has already made sure u is at most 0x10ffff and no lone surrogate; e.g. 0xe9
  // becomes the bytes c3 a9.
  static void put_utf8(std::string* out, uint32_t u) {
    if (u < 0x80) {
      *out += static_cast<char>(u);
    } else if (u < 0x800) {
      *out += static_cast<char>(0xc0 | u >> 6);
      *out += static_cast<char>(0x80 | (u & 0x3f));
    } else if (u < 0x10000) {
      *out += static_cast<char>(0xe0 | u >> 12);
      *out += static_cast<char>(0x80 | (u >> 6 & 0x3f));
      *out += static_cast<char>(0x80 | (u & 0x3f));
    } else {
      *out += static_cast<char>(0xf0 | u >> 18);
      *out += static_cast<char>(0x80 | (u >> 12 & 0x3f));
      *out += static_cast<char>(0x80 | (u >> 6 & 0x3f));
      *out += static_cast<char>(0x80 | (u & 0x3f));
    }
  }

  // One raw UTF-8 sequence, decoded to its code point and checked.
  bool raw_char(std::string* out) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s_[i_ + k]); };
    unsigned char const c = byte(0);
    size_t len;
    uint32_t u;
    // The lead byte gives the length and its payload bits; a continuation byte (10xxxxxx) or 0xf8
    // and above as lead is refused.
    if (c < 0x80) {
      len = 1;
      u = c;
    } else if ((c & 0xe0) == 0xc0) {
      len = 2;
      u = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      len = 3;
      u = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      len = 4;
      u = c & 0x07;
    } else {
      return false;
    }
    // Checked before any byte past the first is read; byte(0) is in range because parse_string saw
    // i_ below the size.
    if (s_.size() - i_ < len) return false;
    for (size_t k = 1; k < len; k++) {
      if ((byte(k) & 0xc0) != 0x80) return false;
      u = u << 6 | (byte(k) & 0x3f);
    }
    // Refuses overlong forms (c0 80 decodes to 0, under the two-byte least of 0x80), values past
    // 0x10ffff, and encoded surrogates such as ed a0 80.
    static uint32_t const least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (u < least[len] || u > 0x10ffff || (u >= 0xd800 && u <= 0xdfff)) return false;
    // The checked bytes go to out unchanged, so a string written as raw UTF-8 compares byte for
    // byte with the model's.
    out->append(s_, i_, len);
    i_ += len;
    return true;
  }

  // Entered with i_ on the opening quote; appends to out and leaves i_ just after the closing
  // quote.
  bool parse_string(std::string* out) {
    i_++;  // the quote
    for (;;) {
      if (i_ >= s_.size()) return false;
      unsigned char const c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        i_++;
        return true;
      }
      // Raw bytes below 0x20 must be escaped; 0x7f passes as an ordinary character.
      if (c < 0x20) return false;
      if (c != '\\') {
        if (!raw_char(out)) return false;
        continue;
      }
      i_++;
      if (i_ >= s_.size()) return false;
      char const e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          *out += e;
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          uint32_t u;
          if (!hex4(&u)) return false;
          if (u >= 0xdc00 && u <= 0xdfff) return false;
          if (u >= 0xd800 && u <= 0xdbff) {
            uint32_t lo;
            if (!word("\\u") || !hex4(&lo) || lo < 0xdc00 || lo > 0xdfff) return false;
            u = 0x10000 + ((u - 0xd800) << 10) + (lo - 0xdc00);
          }
          put_utf8(out, u);
          break;
        }
        default:
          return false;
      }
    }
  }

  // Entered on the bracket. After a comma a value must follow, so a trailing comma fails in
  // parse_value on the closing bracket.
  bool parse_array(value* v, int depth) {
    v->k = value::array;
    i_++;
    blank();
    if (at(']')) {
      i_++;
      return true;
    }
    for (;;) {
      blank();
      value item;
      if (!parse_value(&item, depth + 1)) return false;
      v->items.push_back(std::move(item));
      blank();
      if (at(']')) {
        i_++;
        return true;
      }
      if (!at(',')) return false;
      i_++;
    }
  }

  // Keys must be strings; a member's key and value are pushed together only once both have parsed.
  bool parse_object(value* v, int depth) {
    v->k = value::object;
    i_++;
    blank();
    if (at('}')) {
      i_++;
      return true;
    }
    for (;;) {
      blank();
      if (!at('"')) return false;
      std::string key;
      if (!parse_string(&key)) return false;
      blank();
      if (!at(':')) return false;
      i_++;
      blank();
      value member;
      if (!parse_value(&member, depth + 1)) return false;
      v->keys.push_back(std::move(key));
      v->items.push_back(std::move(member));
      blank();
      if (at('}')) {
        i_++;
        return true;
      }
      if (!at(',')) return false;
      i_++;
    }
  }

  std::string const& s_;
  size_t i_ = 0;
};

// What the model expects of a string value: the bytes when they are UTF-8,
// as the parser's own decoder finds, else their values.
value bytes_value(std::string const& s) {
  std::string quoted = "\"";
  for (unsigned char c : s) {
    if (c < 0x20 || c == '"' || c == '\\') {
      char esc[7];
      // Six characters and the NUL fill esc exactly.
      snprintf(esc, sizeof esc, "\\u%04x", c);
      quoted += esc;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  quoted += '"';
  value v;
  value parsed;
  if (parser(quoted).parse(&parsed)) {
    v.k = value::string;
    v.text = s;
  } else {
    v.k = value::array;
    for (unsigned char c : s) {
      value n;
      n.k = value::number;
      n.text = std::to_string(c);
      v.items.push_back(n);
    }
  }
  return v;
}

// Everything the writer has passed to string_op for the current input; cleared at its start.
std::string out;

// The buffer's write operation: ignores the descriptor, appends every piece to out and reports all
// of them written, so no write is ever short or failing.
ssize_t string_op(int, iovec const* v, unsigned n) {
  size_t total = 0;
  for (unsigned k = 0; k < n; k++) {
    out.append(static_cast<char*>(v[k].iov_base), v[k].iov_len);
    total += v[k].iov_len;
  }
  return static_cast<ssize_t>(total);
}

// The model: the containers open, innermost last, each with the key it
// waits to give a value to.
struct frame {
  value v;
  // True from an accepted json_key until the value it waits for is added; key keeps that key for
  // add.
  bool keyed = false;
  std::string key;
};

// The grammar's state: top takes the first complete top-level value, and done then refuses any
// further one.
struct model {
  std::vector<frame> stack;
  value top;
  bool done = false;

  // A value may go at the top until one is done, anywhere in an array, and in an object only after
  // a key.
  bool value_allowed() const {
    if (stack.empty()) return !done;
    frame const& f = stack.back();
    return f.v.k == value::array || f.keyed;
  }
  // Puts a finished value in its place; in an object it pairs with the waiting key, and the object
  // is free for the next key.
  void add(value v) {
    if (stack.empty()) {
      top = std::move(v);
      done = true;
      return;
    }
    frame& f = stack.back();
    if (f.v.k == value::object) {
      f.v.keys.push_back(f.key);
      f.keyed = false;
    }
    f.v.items.push_back(std::move(v));
  }
};

}  // namespace

// Each input byte picks a writer call (byte % 10). Every call is made whether the model allows it
// or not; the writer must accept or refuse exactly as the model says, and the model changes only
// on an accepted call.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  out.clear();
  // The descriptor passed to buffer_init is used only by string_op, which ignores it, so nothing
  // reaches standard output.
  char storage[7];
  buffer b;
  FUZZ_CHECK(buffer_init(&b, string_op, 1, storage, sizeof storage));
  json j;
  json_init(&j, &b);
  model m;

  size_t i = 0;
  // Takes up to n bytes, fewer at the end of the input, and moves i past them.
  auto take = [&](size_t n) {
    std::string s(reinterpret_cast<char const*>(data) + i, std::min(n, size - i));
    i += s.size();
    return s;
  };
  while (i < size) {
    uint8_t const op = data[i++] % 10;
    int r;
    bool allowed;
    // Cleared so that the check after the call sees only what a refusal set.
    errno = 0;
    switch (op) {
      case 0:
      case 2: {
        bool const object = op == 2;
        // Opening is also refused once JSON_MAXDEPTH containers are open.
        allowed = m.value_allowed() && m.stack.size() < JSON_MAXDEPTH;
        r = object ? json_object_open(&j) : json_array_open(&j);
        if (allowed) {
          frame f;
          f.v.k = object ? value::object : value::array;
          m.stack.push_back(std::move(f));
        }
        break;
      }
      case 1:
      case 3: {
        bool const object = op == 3;
        // A close is allowed only on a container of the same kind with no key waiting for its
        // value.
        allowed = !m.stack.empty() && !m.stack.back().keyed &&
                  (m.stack.back().v.k == value::object) == object;
        r = object ? json_object_close(&j) : json_array_close(&j);
        if (allowed) {
          value v = std::move(m.stack.back().v);
          m.stack.pop_back();
          m.add(std::move(v));
        }
        break;
      }
      case 4: {
        // A key of 0 to 15 bytes; it is allowed only when its bytes are valid UTF-8, while string
        // values need not be.
        std::string const key = take(i < size ? data[i++] % 16 : 0);
        allowed = !m.stack.empty() && m.stack.back().v.k == value::object &&
                  !m.stack.back().keyed && bytes_value(key).k == value::string;
        r = json_key(&j, key.data(), key.size());
        if (allowed) {
          m.stack.back().keyed = true;
          m.stack.back().key = key;
        }
        break;
      }
      case 5: {
        // Up to 31 bytes; any bytes are allowed, and the model expects a string or an array of
        // byte values, as bytes_value decides.
        std::string const s = take(i < size ? data[i++] % 32 : 0);
        allowed = m.value_allowed();
        r = json_bytes(&j, s.data(), s.size());
        if (allowed) m.add(bytes_value(s));
        break;
      }
      case 6:
      case 7: {
        uint64_t u = 0;
        // Big-endian from up to eight bytes; fewer at the end give a smaller number, e.g. 01 02
        // gives 258, and the model keeps the plain decimal that to_string gives.
        for (unsigned char c : take(8)) u = u << 8 | c;
        allowed = m.value_allowed();
        value v;
        v.k = value::number;
        r = json_uint(&j, u);
        v.text = std::to_string(u);
        if (allowed) m.add(v);
        break;
      }
      case 8: {
        // The low bit of the next byte; false when the input has ended.
        bool const t = i < size && data[i++] & 1;
        allowed = m.value_allowed();
        r = json_bool(&j, t);
        value v;
        v.k = value::boolean;
        v.b = t;
        if (allowed) m.add(v);
        break;
      }
      default:
        allowed = m.value_allowed();
        r = json_null(&j);
        if (allowed) m.add(value{});
    }
    // An allowed call returns 1; a refused one returns 0 with errno EINVAL.
    FUZZ_CHECK(r == (allowed ? 1 : 0));
    if (!r) FUZZ_CHECK(errno == EINVAL);
  }

  // Complete the text: a value for a waiting key, then every close.
  while (!m.stack.empty()) {
    // A waiting key first gets a null, since an object with a waiting key may not close.
    if (m.stack.back().keyed) {
      FUZZ_CHECK(json_null(&j) == 1);
      m.add(value{});
    }
    bool const object = m.stack.back().v.k == value::object;
    FUZZ_CHECK((object ? json_object_close(&j) : json_array_close(&j)) == 1);
    value v = std::move(m.stack.back().v);
    m.stack.pop_back();
    m.add(std::move(v));
  }
  // With no top value written, finish must be refused with EINVAL, and a null then becomes the
  // whole document; e.g. empty input parses back to null.
  if (!m.done) {
    FUZZ_CHECK(json_finish(&j) == 0 && errno == EINVAL);
    FUZZ_CHECK(json_null(&j) == 1);
    m.add(value{});
  }
  FUZZ_CHECK(json_finish(&j) == 1);
  // The text must end with a newline; the parser's trailing blank() accepts it.
  FUZZ_CHECK(!out.empty() && out.back() == '\n');

  value parsed;
  FUZZ_CHECK(parser(out).parse(&parsed));
  FUZZ_CHECK(parsed == m.top);
  return 0;
}
