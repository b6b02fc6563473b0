// Indices of the model's first input and first output tensors, shared by model set-up and
// inference only; -1 until a model is set up.
#pragma once

extern int in_index;
extern int out_index;
