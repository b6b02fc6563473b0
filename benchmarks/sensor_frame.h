// A fixed frame for the stage measurements.
#pragma once

// A frame of a warm blob on a cool room, as the sensor sends it: 128 bytes.
void sensor_frame(unsigned char* bytes);
