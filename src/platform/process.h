#pragma once
// Starting another program: always with an argument vector, never through a shell, so nothing in
// a name or an argument can change what is run.

#include <string>
#include <vector>

// Starts program with the arguments (argv[1] on) and does not wait for it; the child is reaped in
// the background when it ends. program is a path used as it stands when it holds a "/", else a
// name looked up in PATH; names and arguments are in the file system's encoding (UTF-8).
// directory is the child's working directory; empty keeps ours.
// Returns the child's process id, or 0 when the program could not be started.
int ProcessStart(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory = {});
