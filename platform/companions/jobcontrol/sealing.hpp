// Sealed job-control values: the machine key under the state root and
// libsodium's XChaCha20-Poly1305, so that passwords and authentication data
// never lie in a file in clear (plat/jobcontrol.h tells the rules).
#pragma once

#include <string>
#include <string_view>

#include "plat/types.h"

namespace melv::jobcontrol {

// Seals `text` (its UTF-16 bytes) bound to `context`: the stored form, a
// format byte, the 24-byte nonce and the sealed bytes; a damaged key file
// is put aside and a new key made. 0 or the error (ERROR_ACCESS_DENIED for
// a key file others may reach, ERROR_BADDB for one that cannot be replaced,
// ERROR_DISK_FULL or ERROR_WRITE_PROTECT, as the system said it, or
// ERROR_CANTWRITE when none can be made).
DWORD seal(std::u16string_view text, std::string_view context, std::string &stored);
// Opens a stored form with the same context; ERROR_BADDB when it is not one
// this key sealed for this context (damaged, moved or of another machine).
DWORD open_sealed(std::string_view stored, std::string_view context, std::u16string &text);

// The key file: <state root>/keys/jobcontrol.key.
std::string key_file();

}  // namespace melv::jobcontrol
