// Descriptors 0, 1 and 2 open before anything else is: a program started with one of them
// closed (`cmd >&-`) would otherwise hand that number to the first file it opens, and its
// messages, written to descriptor 1 or 2, would land in that file.
#pragma once

// Opens /dev/null on each of descriptors 0 to 2 that is closed. 0 on success, -1 when one
// cannot be opened (errno set). Called first thing in main by handglow and by every tool.
int open_standard_descriptors();

// Whether descriptor fd (0 to 2) was closed when open_standard_descriptors found it: what is
// written there now goes to /dev/null, so output meant for it (handglow-record -) is refused.
bool standard_descriptor_was_closed(int fd);
