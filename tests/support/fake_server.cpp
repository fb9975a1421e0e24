#include "support/fake_server.hpp"
