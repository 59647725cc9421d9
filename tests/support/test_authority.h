#pragma once
// The throw-away certificate authority of the loopback TLS tests (tests/peers/ca.sh).

#include <filesystem>

// The one authority folder shared by every test process: made once into a private folder and
// renamed into place, so parallel tests never see half of it. Empty when it could not be made.
std::filesystem::path SharedTestAuthority();
