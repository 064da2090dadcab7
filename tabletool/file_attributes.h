// The permissions a replaced table keeps beyond owner and group (POSIX):
// permission bits and extended attributes, its ACL among them.
#pragma once

#include <cstdint>

namespace tabwerk::platform {

// Gives the open file fd the permission bits mode and exactly the extended
// attributes of the user. and system. namespaces that the file named
// original has (its POSIX access ACL among them): those of fd that original
// lacks go. Security labels and trusted. attributes are the system's.
// False when one cannot be copied or removed, or the result differs.
bool keep_attributes(int fd, const char* original, std::uint32_t mode);

}  // namespace tabwerk::platform
