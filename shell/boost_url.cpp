// Boost.URL, used header-only: its compiled parts are built here, once.
#include <boost/url/src.hpp>
