#include "platform/posix/posix_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

constexpr uint8_t kReady = kPrinterSelected | kPrinterNotBusy;
constexpr std::chrono::milliseconds kRetryPause{10};

PrinterCause CauseOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return PrinterCause::Missing;
    case EACCES:
    case EPERM:
    case EROFS:
      return PrinterCause::NotWritable;
    case EBUSY:
      return PrinterCause::InUse;
    case EISDIR:
      return PrinterCause::Folder;
    case ENXIO:
    case ENODEV:
      return PrinterCause::NotConnected;
    case ELOOP:
      return PrinterCause::Link;
    default:
      return PrinterCause::CannotOpen;
  }
}

}  // namespace

uint8_t PrinterStatusFromPortLines(int port) {
  uint8_t bios = 0;
  if ((port & LP_PBUSY) != 0) bios |= kPrinterNotBusy;
  if ((port & LP_PACK) == 0) bios |= kPrinterAcknowledge;
  if ((port & LP_POUTPA) != 0) bios |= kPrinterOutOfPaper;
  if ((port & LP_PSELECD) != 0) {
    bios |= kPrinterSelected;
  } else {
    bios |= kPrinterIoError;
  }
  if ((port & LP_PERRORP) == 0) bios |= kPrinterIoError;
  return bios;
}

PosixPrinter::PosixPrinter(std::string path, const std::string& modelName) : path_(std::move(path)) {
  if (path_.empty()) path_ = modelName + ".PRN";
}

PosixPrinter::~PosixPrinter() { Close(); }

void PosixPrinter::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool PosixPrinter::Open() {
  Close();
  // A print file is added to, never reached through a link: a link planted
  // under its name would have the print go into someone else's file. A link
  // is followed only to a printer device (the names udev gives printers are
  // links).
  struct stat st {}, link {};
  const bool isLink = lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  device_ = stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  if (isLink && !(device_ && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)))) {
    errno = ELOOP;
  } else if (device_) {
    // Never wait in open or write on a printer that is off or jammed.
    fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // What was opened is what was looked at, not a file a link was turned to since.
    if (fd_ >= 0 && (fstat(fd_, &st) != 0 || S_ISREG(st.st_mode))) {
      Close();
      errno = ELOOP;
    }
  } else {
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0666);
    // A hard link planted under the name is another name of someone's file.
    if (fd_ >= 0 && (fstat(fd_, &st) != 0 || st.st_nlink > 1)) {
      Close();
      errno = ELOOP;
    }
  }
  cause_ = fd_ >= 0 ? PrinterCause::None : CauseOf(errno);
  return fd_ >= 0;
}

uint8_t PosixPrinter::DeviceStatus() const {
  int port = 0;
  if (ioctl(fd_, LPGETSTATUS, &port) != 0) return kReady;  // a port that tells nothing
  return PrinterStatusFromPortLines(port);
}

uint8_t PosixPrinter::Status() {
  if (!Open()) return kPrinterIoError;
  return device_ ? DeviceStatus() : kReady;
}

uint8_t PosixPrinter::Write(uint8_t ch) {
  if (fd_ < 0 && !Open()) return kPrinterIoError;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  for (;;) {
    const ssize_t n = write(fd_, &ch, 1);
    if (n == 1) return kReady;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return kPrinterTimeout;
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, static_cast<int>(left.count()));
      // A port driver without poll answers at once: pace the retries.
      std::this_thread::sleep_for(kRetryPause);
      continue;
    }
    if (device_ && n < 0 && errno == ENOSPC) return kPrinterOutOfPaper;
    return kPrinterIoError;
  }
}
