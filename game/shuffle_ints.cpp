// Shuffling for the deal: the order of the random draws is part of the deal,
// so replaying the same draws gives the same table.
#include "game/shuffle_ints.h"

#include "movra.h"

int (*GameRandomUpTo)(int max) = RandomUpTo;

void ShuffleInts(int32_t* array, int count) {
    for (int i = 0; i < count; ++i) {
        int j = GameRandomUpTo(count - 1);
        if (j < 0 || j >= count) continue;  // a source outside its range must not write past the array
        int32_t t = array[i];
        array[i] = array[j];
        array[j] = t;
    }
}
