/*
 * Runs the program's single background package download. Start validates a request and, under
 * lock_, resets the state and launches Run on a below-normal thread. Run fetches into a side file,
 * checks status, size and SHA-256, renames the file into place, then records the outcome in state_
 * and posts the notify message. Cancel trips the CancelToken the web client was given, and readers
 * take lock_ for the state while reading received_ atomically for live progress.
 */
#include "integration/UpdateDownload.h"

#include "platform/digest/Sha256.h"
#include "platform/fs/DeviceFs.h"
#include "platform/net/WebClient.h"

namespace {

std::u16string Joined(const std::u16string& folder, const std::u16string& name) {
  // An empty folder gives the bare name, and a trailing backslash is not doubled: \Updates with
  // p.cab gives \Updates\p.cab.
  if (folder.empty() || folder.back() == u'\\') return folder + name;
  return folder + u'\\' + name;
}

}  // namespace

CUpdateDownload::CUpdateDownload() = default;

CUpdateDownload::~CUpdateDownload() {
  Cancel();
  thread_.Join();
}

DownloadStart CUpdateDownload::Start(const UpdateDownloadRequest& request) {
  // Checked before taking the lock, so a malformed request leaves the previous download's state
  // untouched.
  if (plat::net::NormaliseUrl(request.url).empty() || request.folder.empty() || request.fileName.empty() ||
      !request.notifyWindow || request.notifyMessage == 0 || request.expectedSize == 0 ||
      !plat::digest::IsSha256Hex(request.expectedSha256))
    return DownloadStart::kRefused;
  std::lock_guard lock(lock_);
  // running is set here, under the lock, before the thread exists: a second
  // Start while this one is being set up finds it.
  if (state_.running) return DownloadStart::kBusy;
  // The previous thread may still be returning after clearing running; Join waits for it before
  // thread_ is replaced.
  thread_.Join();  // the last thread has cleared running; let it finish returning
  // The reset also clears the previous failure and cancelRequested.
  state_ = UpdateDownloadState{};
  state_.running = true;
  state_.targetPath = Joined(request.folder, request.fileName);
  state_.notifyWindow = request.notifyWindow;
  state_.notifyMessage = request.notifyMessage;
  state_.expectedSize = request.expectedSize;
  state_.expectedSha256 = request.expectedSha256;
  received_.store(0);
  // A new token per download; the lambda holds its own copy, so Run keeps its token even after a
  // later Start replaces cancel_.
  cancel_ = std::make_shared<plat::net::CancelToken>();
  thread_ = plat::Thread();
  auto cancel = cancel_;
  // lock_ is still held while the thread starts, so Run's closing lock section cannot run before
  // Start has returned.
  if (!thread_.Start([this, request, cancel] { Run(request, cancel); }, plat::ThreadPriority::BelowNormal,
                     "update download")) {
    // A failed thread start records a failure, and no notify message is posted.
    state_.running = false;
    state_.failure = "no thread";
    return DownloadStart::kRefused;
  }
  return DownloadStart::kStarted;
}

void CUpdateDownload::Run(UpdateDownloadRequest request, std::shared_ptr<plat::net::CancelToken> cancel) {
  const std::u16string target = Joined(request.folder, request.fileName);
  const std::u16string fetched = target + u".download";
  // An earlier package is never offered for this download.
  plat::fs::DeleteFile(target);
  plat::fs::DeleteFile(fetched);

  plat::net::Request web;
  web.url = request.url;
  web.cancel = cancel;
  web.lowSpeedTimeoutMs = request.lowSpeedTimeoutMs;
  web.totalTimeoutMs = 0;  // a large package on a slow line may take long; the low-speed limit ends a dead one
  // The body is capped at the expected size, so a longer one ends with kTooLarge.
  web.maxBodyBytes = request.expectedSize;
  // Live progress goes only to the atomic, never to state_, so the callback needs no lock.
  web.progress = [this](std::uint64_t now, std::uint64_t) { received_.store(now, std::memory_order_relaxed); };
  const plat::net::Response r = plat::net::Download(web, plat::fs::ToLinuxPath(fetched));
  received_.store(r.bytesReceived, std::memory_order_relaxed);

  std::string failure;
  // The checks run in order and the first problem wins; the digest is computed only once the byte
  // count matches.
  if (r.error == plat::net::Error::kTooLarge) {
    failure = "the package is larger than announced";
  } else if (r.error != plat::net::Error::kNone) {
    failure = std::string("transfer failed: ") + plat::net::ErrorName(r.error);
  } else if (!r.Ok()) {
    failure = "the server answered " + std::to_string(r.status);
  } else if (r.bytesReceived != request.expectedSize) {
    failure = "the package has " + std::to_string(r.bytesReceived) + " bytes, not " +
              std::to_string(request.expectedSize);
  } else {
    const auto digest = plat::digest::Sha256FileHex(plat::fs::ToLinuxPath(fetched));
    if (!digest) failure = "the package could not be read back";
    else if (!plat::digest::SameDigest(*digest, request.expectedSha256)) failure = "the package's SHA-256 does not match";
    else if (!plat::fs::MoveFile(fetched, target)) failure = "the package could not be put in place";
  }
  // Any failure removes the side file; the target was deleted at the start, so neither file
  // remains.
  if (!failure.empty()) plat::fs::DeleteFile(fetched);

  plat::ui::WindowId window;
  std::uint32_t message = 0;
  std::uint64_t size = 0;
  {
    std::lock_guard lock(lock_);
    state_.httpStatus = r.status;
    state_.bytesReceived = r.bytesReceived;
    state_.failure = failure;
    state_.complete = failure.empty();
    state_.bytesWritten = failure.empty() ? r.bytesReceived : 0;
    // On failure the live counter is zeroed as well.
    if (!failure.empty()) received_.store(0, std::memory_order_relaxed);
    state_.running = false;
    window = state_.notifyWindow;
    message = state_.notifyMessage;
    size = state_.bytesWritten;
  }
  // Posted after the lock is released: 1 and the verified size on success, 0 and 0 on failure.
  plat::ui::Post(window, message, failure.empty() ? 1 : 0, static_cast<std::intptr_t>(size));
}

void CUpdateDownload::Cancel() {
  std::lock_guard lock(lock_);
  // Does nothing once running is false, so cancelRequested is set only while a download runs.
  if (!state_.running) return;
  state_.cancelRequested = true;
  if (cancel_) cancel_->Cancel();
}

bool CUpdateDownload::IsRunning() const {
  std::lock_guard lock(lock_);
  return state_.running;
}

UpdateDownloadState CUpdateDownload::State() const {
  std::lock_guard lock(lock_);
  UpdateDownloadState copy = state_;
  // While running, state_.bytesReceived is still 0, so the live count from the atomic is put in
  // its place.
  if (copy.running) copy.bytesReceived = BytesReceived();
  return copy;
}

bool CUpdateDownload::Wait(std::uint32_t timeoutMs) { return thread_.Join(timeoutMs); }

CUpdateDownload& UpdateDownloads() {
  // Constructed on first use; its destructor at program end cancels and joins any running
  // download.
  static CUpdateDownload download;
  return download;
}
