// The system the tests were built for, told by that system's own source file,
// the one the build links: a test whose expectations differ between the
// systems asks here, so that no shared source tests the platform.
#pragma once

namespace price::testing {

enum class System { posix, windows };

System target_system();

}  // namespace price::testing
