#include "byte_sink.hpp"

#include <cerrno>

namespace price {

int write_all(ByteSink& sink, std::string_view bytes) {
  while (!bytes.empty()) {
    const WriteResult result = sink.write(bytes);
    switch (result.status) {
      case WriteStatus::written:
        if (result.size == 0 || result.size > bytes.size()) {
          return EIO;  // no progress, and no reason given
        }
        bytes.remove_prefix(result.size);
        break;
      case WriteStatus::would_block:
        sink.wait_writable();
        break;
      case WriteStatus::failed:
        return result.error != 0 ? result.error : EIO;
    }
  }
  return 0;
}

}  // namespace price
