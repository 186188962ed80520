// The download of an update package, on a thread of its own, one at a time.
//
// The package is fetched into "<name>.download" in the target folder (written
// aside by the web client and renamed only when the transfer ends with an
// HTTP success), then checked: its size must be the expected size and its
// SHA-256 the expected digest. Only then is it renamed to its name; in every
// other case (HTTP failure, a body cut short, a wrong size or digest, a
// cancel) nothing of it is left in the folder. A package left by an earlier
// download is removed when a new one starts.
//
// At the end the thread posts the notify message to the notify window with
// the success flag (1 or 0) as first and the package's size as second
// parameter, after the state has been updated and the file is complete.
//
// Threads: Start, Cancel and the readers may be called from any thread; the
// state is guarded by a lock and the received byte count is atomic, so the
// About page may read it while the thread runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/threads/Thread.h"
#include "platform/window/Window.h"

namespace plat::net {
class CancelToken;
}

struct UpdateDownloadRequest {
  std::string url;          // the package's address (http or https)
  std::u16string folder;    // device path of the target folder
  std::u16string fileName;  // the package's name in it
  plat::ui::WindowId notifyWindow;
  std::uint32_t notifyMessage = 0;
  std::uint64_t expectedSize = 0;  // must be > 0
  std::string expectedSha256;      // 64 hexadecimal digits
  long lowSpeedTimeoutMs = 30000;  // a server that sends nothing this long fails the download
};

struct UpdateDownloadState {
  bool running = false;
  std::u16string targetPath;      // folder + file name
  std::uint64_t bytesWritten = 0; // size of the verified package; 0 until success
  bool cancelRequested = false;
  plat::ui::WindowId notifyWindow;
  std::uint32_t notifyMessage = 0;
  bool complete = false;          // a verified package is in place
  long httpStatus = 0;            // the server's last status
  std::string failure;            // why it failed, for the log and trace
  std::uint64_t expectedSize = 0;
  std::string expectedSha256;
  std::uint64_t bytesReceived = 0;
};

enum class DownloadStart {
  kStarted,
  kRefused,  // something missing or malformed in the request
  kBusy,     // a download is running (or being set up); nothing new starts
};

class CUpdateDownload {
 public:
  CUpdateDownload();
  ~CUpdateDownload();  // cancels a running download and waits for its end
  CUpdateDownload(const CUpdateDownload&) = delete;
  CUpdateDownload& operator=(const CUpdateDownload&) = delete;

  DownloadStart Start(const UpdateDownloadRequest& request);
  // Asks the running download to stop; the partial package is removed.
  void Cancel();
  bool IsRunning() const;
  std::uint64_t BytesReceived() const { return received_.load(std::memory_order_relaxed); }
  UpdateDownloadState State() const;
  // Waits until the thread has ended (true) or timeoutMs passed.
  bool Wait(std::uint32_t timeoutMs = plat::kInfinite);

 private:
  void Run(UpdateDownloadRequest request, std::shared_ptr<plat::net::CancelToken> cancel);

  mutable std::mutex lock_;
  UpdateDownloadState state_;
  std::shared_ptr<plat::net::CancelToken> cancel_;
  std::atomic<std::uint64_t> received_{0};
  plat::Thread thread_;
};

// The program's one update download.
CUpdateDownload& UpdateDownloads();
