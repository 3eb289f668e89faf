/*
 * bsearch comparators: key is the string itself, and row is dereferenced once for the name pointer
 * that starts the row.
 */
#include "lib/stringkey.h"

#include <strings.h>

#include <cstring>

int stringkey_bcmp(void const* key, void const* row) {
  return strcmp(static_cast<char const*>(key), *static_cast<char const* const*>(row));
}

int stringkey_bcasecmp(void const* key, void const* row) {
  return strcasecmp(static_cast<char const*>(key), *static_cast<char const* const*>(row));
}
