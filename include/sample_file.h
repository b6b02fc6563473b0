// Writing a sample file so that a reader only ever sees a whole old file or a whole new one.
#pragma once

#include <cstddef>

// Temporary files are named ".<name>.tmp-XXXXXX" beside the file they become, so that a user
// can tell them from samples; this is the part after the name.
inline constexpr const char kTemporaryTag[] = ".tmp-";

// Writes size bytes to a new temporary file in the directory dir and renames it to name there.
// The rename replaces the entry of that name itself (a file, a symlink) without opening it; a
// regular file that this process may not write is kept, as opening it would keep it. A
// failure at any step leaves that entry as it was and removes the temporary file.
// False, with errno set, when a step fails. dir and name together must fit in 200 bytes.
bool replace_file(const char* dir, const char* name, const void* bytes, size_t size);

// Why the entry at path (not followed if a symlink) is no place for a sample: "a FIFO, not a
// regular file" and the like for a FIFO, socket or device, which a rename would remove; a
// null pointer for a file, a symlink or nothing yet.
const char* special_file_kind(const char* path);

// A line to write to standard error when a signal or an exit ends the process, after removing
// the temporary file: what that leaves unfinished. The text must stay as it is until the next
// call; nullptr for none.
void set_ending_note(const char* note);

// Removes temporary files that a process ended by a signal it cannot catch (SIGKILL, a power
// cut) left in dir; the samples themselves are never touched.
void remove_leftover_temporaries(const char* dir);
