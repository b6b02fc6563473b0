// The gesture decision: a confident class, confirmed over eight sightings.
#include "gesture.h"

int index_1 = -1;
int index_2 = -1;
int index_3 = -1;
int count_color = 0;
