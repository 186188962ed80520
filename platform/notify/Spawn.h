// Starting a program of ours beside this one, detached: in a session of its
// own, its standard input and output on /dev/null, waited for on a thread of
// its own (nothing is left as a zombie), from an argument vector (never
// through a shell).
#pragma once

#include <string>
#include <vector>

namespace plat::notify {

// Starts argv[0] (an absolute path) with the arguments argv. False, with the
// reason in error (when given), when it could not be started.
bool StartDetached(const std::vector<std::string>& argv, std::string* error = nullptr);

// Runs argv[0] (an absolute path) with the arguments argv in place of this
// process (exec: the same process id, standard streams and environment).
// Returns only when it could not, with the reason in error (when given).
void RunInstead(const std::vector<std::string>& argv, std::string* error = nullptr);

// The folder of this process's executable ("" when unknown).
std::string ExecutableFolder();

}  // namespace plat::notify
