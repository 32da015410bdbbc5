// Shuffling and the one random source of the deal.
#pragma once

#include <stdint.h>

// Every draw of the deal goes through here (the library's RandomUpTo by
// default), so a recorded sequence can replay a deal exactly.
extern int (*GameRandomUpTo)(int max);

void ShuffleInts(int32_t* array, int count);
