// The tests' system when built for Windows.
#include "target_system.hpp"

namespace price::testing {

System target_system() { return System::windows; }

}  // namespace price::testing
