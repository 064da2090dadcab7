// The statically linked Linux test programs are linked with
// --wrap=getaddrinfo, so this stands in for it: the one caller is
// GoogleTest's streaming of results to a socket (--gtest_stream_result_to),
// which no test run uses, and glibc's getaddrinfo would bring the warning
// that a static program needs glibc's shared libraries at run time.
#include <netdb.h>

extern "C" int __wrap_getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**) { return EAI_FAIL; }
