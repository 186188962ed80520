// A server program on the loopback for the sync tests, benchmarks and
// scripts: a free port, the program started with its output in a log file,
// waited for until it answers, and stopped at the end.
#pragma once

#include <string>
#include <vector>

namespace dmtools {

class ServerProcess {
 public:
  // An unused TCP port of 127.0.0.1.
  static int FreePort();
  // Starts argv (argv[0]: the program's path) and waits until port answers.
  // False with a reason (the log's text when the program ended).
  bool Start(const std::vector<std::string>& argv, int port, const std::string& log, std::string& error);
  // Ends the program (a polite signal, then a kill); nothing when none runs.
  void Stop();
  ~ServerProcess() { Stop(); }

 private:
  int pid_ = 0;
};

}  // namespace dmtools
