// Comparison routines for bsearch over tables whose rows start with a name
// pointer: key is the string sought, row points to the row. The results
// are strcmp's and strcasecmp's.
#pragma once

int stringkey_bcmp(void const* key, void const* row);
int stringkey_bcasecmp(void const* key, void const* row);
