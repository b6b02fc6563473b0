// Gesture recognition: the model, per-frame inference and the confirmation of a gesture.
#pragma once

// Decision state. index_1: the class last acted on; index_2: the class of the latest confident
// frame (shown by the frame loop); index_3: the class being confirmed; count_color: its
// confident sightings so far. The classes are -1 until the first confident frame.
extern int index_1;
extern int index_2;
extern int index_3;
extern int count_color;
