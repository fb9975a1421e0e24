// The compiled part of the header-only URL library, included once for the
// whole program.
//
// One of its sources includes <iostream> without using it, and that alone
// makes every run of the program build the standard streams and the whole
// classic locale before main (about 0.1 ms of a 1.5 ms run). The header's
// guard, defined first, keeps it out.
#define _GLIBCXX_IOSTREAM 1
#include <boost/url/src.hpp>
