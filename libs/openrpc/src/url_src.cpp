// The compiled part of the header-only URL library, included once for the
// whole program.
#include <boost/url/src.hpp>
