#include "openrpc/transport.hpp"
