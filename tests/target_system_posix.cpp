// The tests' system when built for a POSIX system.
#include "target_system.hpp"

namespace price::testing {

System target_system() { return System::posix; }

}  // namespace price::testing
