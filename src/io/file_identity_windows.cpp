// Windows' handles and the files behind them: the handle of a C runtime
// descriptor, whether two handles may be one file, and what a directory
// standing for standard input means.
#include <windows.h>

#include <io.h>
#include <cstdint>
#include <cstring>
#include <optional>

#include "standard_streams_windows.hpp"

namespace price {
namespace {

// The file's identity: its volume and its index there.
struct FileIdentity {
  std::uint64_t volume = 0;  // 0 where the system cannot tell
  std::uint8_t index[16] = {};
};

std::optional<FileIdentity> file_identity(HANDLE handle) {
  FileIdentity identity;
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
    identity.volume = id.VolumeSerialNumber;
    std::memcpy(identity.index, id.FileId.Identifier, sizeof identity.index);
    return identity;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0) {
    return std::nullopt;
  }
  identity.volume = info.dwVolumeSerialNumber;
  const DWORD index[2] = {info.nFileIndexLow, info.nFileIndexHigh};
  std::memcpy(identity.index, index, sizeof index);
  return identity;
}

// Whether two identities may name one file: the same index, and the same
// volume where both are known. Under Wine a handle that a Unix shell gave
// knows its index but not its volume.
bool may_be_one_file(const FileIdentity& a, const FileIdentity& b) {
  return std::memcmp(a.index, b.index, sizeof a.index) == 0 &&
         (a.volume == 0 || b.volume == 0 || a.volume == b.volume);
}

}  // namespace

// The handle behind a C runtime descriptor, which the runtime gives as an
// integer.
HANDLE descriptor_handle(int descriptor) {
  return reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
      _get_osfhandle(descriptor));
}

// Whether the two handles may be the same file; where no comparison can be
// made, they are taken to be.
bool may_be_same_file(HANDLE one, HANDLE other) {
  const std::optional<FileIdentity> a = file_identity(one);
  const std::optional<FileIdentity> b = file_identity(other);
  return !a || !b || may_be_one_file(*a, *b);
}

bool is_directory(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  return GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0 &&
         (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Under Wine, a standard input that a Unix shell closed is the current
// directory, which Wine opened in its place: it is reported as closed.
bool is_current_directory(HANDLE handle) {
  const HANDLE current =
      CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (current == INVALID_HANDLE_VALUE) {
    return false;
  }
  const std::optional<FileIdentity> a = file_identity(handle);
  const std::optional<FileIdentity> b = file_identity(current);
  CloseHandle(current);
  return a && b && may_be_one_file(*a, *b);
}

}  // namespace price
