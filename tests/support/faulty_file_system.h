// A file system that forwards to another and fails chosen operations on
// demand, as a disk that stops answering would: the failure goes through the
// critical-error hook with the given DOS code, as the real one does.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(std::unique_ptr<FileSystem> inner) : inner_(std::move(inner)) {}

  // The nth Read from now (1 = the next one) fails, and every one after it
  // while failuresLeft lasts (a retry that fails again).
  void FailRead(int nth, int dosCode, int failures = 1) { SetFault(read_, nth, dosCode, failures); }
  void FailWrite(int nth, int dosCode, int failures = 1) { SetFault(write_, nth, dosCode, failures); }
  void FailCreate(int nth, int dosCode, int failures = 1) { SetFault(create_, nth, dosCode, failures); }
  int ReadCalls() const { return read_.calls; }

  int Open(const std::string& path, OpenMode mode) override { return Pass(inner_->Open(path, mode)); }
  int Create(const std::string& path) override;
  long Read(int handle, void* buffer, long count) override;
  long Write(int handle, const void* buffer, long count) override;
  long Seek(int handle, long offset) override { return Pass(inner_->Seek(handle, offset)); }
  long Size(int handle) override { return Pass(inner_->Size(handle)); }
  bool Sync(int handle) override { return Pass(inner_->Sync(handle)); }
  bool Close(int handle) override { return Pass(inner_->Close(handle)); }
  int GetAttributes(const std::string& path) override { return Pass(inner_->GetAttributes(path)); }
  bool SetAttributes(const std::string& path, int attributes) override {
    return Pass(inner_->SetAttributes(path, attributes));
  }
  bool Rename(const std::string& from, const std::string& to) override { return Pass(inner_->Rename(from, to)); }
  bool Remove(const std::string& path) override { return Pass(inner_->Remove(path)); }

 private:
  struct Fault {
    int calls = 0;
    int failAt = 0;  // call number of the first failure; 0 = none
    int failuresLeft = 0;
    int dosCode = 0;
  };
  static void SetFault(Fault& f, int nth, int dosCode, int failures) {
    f.failAt = f.calls + nth;
    f.failuresLeft = failures;
    f.dosCode = dosCode;
  }
  // True when this call fails; then asks the hook and says whether to retry.
  bool Strike(Fault& f, bool* retry);
  template <typename T>
  T Pass(T result) {
    lastError_ = inner_->LastError();
    return result;
  }

  std::unique_ptr<FileSystem> inner_;
  Fault read_, write_, create_;
};
