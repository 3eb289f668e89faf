/*
 * Scans s once. At each position the first pair of values whose @NAME@ matches there is replaced
 * by its value; otherwise one character is copied.
 */
#include "support/placeholders.h"

namespace orvtest {

std::string fill(std::string const& s, placeholders const& values) {
  std::string r;
  for (size_t i = 0; i < s.size();) {
    bool filled = false;
    for (auto const& [name, value] : values) {
      if (s.compare(i, name.size() + 2, "@" + name + "@") == 0) {
        r += value;
        i += name.size() + 2;
        filled = true;
        break;
      }
    }
    if (!filled) r += s[i++];
  }
  return r;
}

}  // namespace orvtest
